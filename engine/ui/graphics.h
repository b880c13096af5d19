#pragma once
// Interface elements: the canvas they sit on, images, text labels and masks.
//
// A canvas in screen space covers the window; its reference size is 1080 x 1920 units and it is scaled
// by scaleFactor() = min(Screen::width / 1080, Screen::height / 1920), so the layout keeps its portrait
// proportions and adapts to the window (the canvas rectangle is the window in units: wider or taller
// windows get more room on that axis). Canvases draw over the 3D scene in ascending sortingOrder, a
// canvas's graphics in hierarchy order (parents before children, children in sibling order), and the
// event system hits them in the reverse order.
//
// A graphic that is not under any canvas (a runner's floating name tag, for example) is drawn in the
// world: a quad or text facing the camera at its transform, worldUnitsPerUnit world units per canvas unit.
#include <array>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

class RectTransform;
class Graphic;

class Canvas : public Component {
  VESKO_COMPONENT(Canvas, Component)
 public:
  int sortingOrder = 0;
  vec2 referenceResolution{1080, 1920};

  static constexpr float kWorldUnitsPerUnit = 0.01f;

  // Pixels per canvas unit for the current window.
  float scaleFactor() const;
  // The canvas's rectangle in its own units: (0, 0, Screen::width / scaleFactor, Screen::height / scaleFactor).
  vec2 size() const;
  // The top-most canvas at or above `object`, or nullptr.
  static Canvas* Of(const GameObject* object);

  // Every canvas component that exists (templates' included), in creation order.
  static const std::vector<Canvas*>& All();
  // The active, enabled top-level canvases in drawing order: ascending sortingOrder, then creation
  // order. The event system hits them in the reverse order.
  static std::vector<Canvas*> DrawOrder();
  // This canvas's graphics on active objects, enabled, in drawing order (parents before children,
  // children in sibling order, an object's graphics in component order).
  std::vector<Graphic*> Graphics() const;
  Canvas();
  ~Canvas() override;

 private:
  mutable bool warnedResolution_ = false;
};

// Something an interface draws: a colour and whether taps stop at it.
class Graphic : public Component {
  VESKO_COMPONENT(Graphic, Component)
 public:
  Color color = Color::White();
  // Taps on the graphic's rectangle stop here (and go to handlers on it or its parents) instead of
  // reaching what lies behind.
  bool raycastTarget = true;
  // Set by a control that owns this graphic (a button's pressed or disabled look); multiplies `color`
  // when drawn, so tweens of `color` and the control's look do not overwrite each other.
  Color tint = Color::White();

  // Alpha of `color` (and the tint) times the alpha of every PanelGroup above; what is drawn.
  float EffectiveAlpha() const;
  // The colour to draw: `color` times `tint`, with EffectiveAlpha as alpha.
  Color DrawnColor() const;
  // Whether a screen point (pixels) hits this graphic: active and enabled, raycastTarget, inside its
  // rectangle and inside every mask above it.
  virtual bool Raycast(const vec2& screenPoint) const;
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };
// The values a data file may give these fields.
constexpr auto FieldEnumValues(ImageType) { return std::array{0, 1, 3}; }
constexpr auto FieldEnumValues(FillMethod) { return std::array{0, 1, 4}; }

// A sprite or a plain colour filling the rectangle. Sprites are made by the renderer from their names:
// "" or "white" (plain), "rounded" (rounded corners), "circle", "ring", "gradient" (top to bottom),
// "check", "arrow", "star", "speaker", "speaker_off", "coin", "gear", "flag_<name>" (any letters and digits:
// a two- or three-stripe flag of its own colours), and the tileable "checker", "stripes", "noise". An
// unknown name draws plain and is logged once.
//
// Sliced images are nine-slice pictures: the corners keep their size whatever the rectangle's shape,
// the edges stretch along their side and the centre both ways, so a rounded box keeps round corners
// of one size. The border is drawn at one canvas unit per picture pixel (the pictures are 128 pixels
// across; "rounded" has a 23-pixel border) divided by pixelsPerUnitMultiplier: 2 draws corners half
// as big. On a rectangle narrower or lower than two borders, the borders shrink, both axes by the
// same factor, so corners stay round. A picture without a border ("white", "star", ...) draws Sliced
// as Simple; preserveAspect does not square a sliced picture that has a border.
class Image : public Graphic {
  VESKO_COMPONENT(Image, Graphic)
 public:
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // 0 left/bottom, 1 right/top
  float fillAmount = 1;
  bool preserveAspect = false;
  // Sliced: picture pixels per canvas unit of the border. Zero, negative or not a number draws with 1
  // and is logged once.
  float pixelsPerUnitMultiplier = 1;
  // Sliced: draw the centre cell; off leaves a frame.
  bool fillCenter = true;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
constexpr auto FieldEnumValues(TextAnchor) { return std::array{0, 1, 2, 3, 4, 5, 6, 7, 8}; }

// A label in the game's font. fontSize is in canvas units (the height of a line is about 1.2 x that).
class Text : public Graphic {
  VESKO_COMPONENT(Text, Graphic)
 public:
  std::string text;
  int fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  // Wrap lines at the rectangle's width; without it lines run on.
  bool wrap = true;

  // Characters the current text lays out into (UTF-8 code points, line breaks included), from a
  // layout cached until text, fontSize or the rectangle's width change. Works without a renderer.
  int characterCount() const;
  // Width and height of the laid-out text in canvas units.
  vec2 preferredSize() const;

 private:
  void EnsureLayout() const;
  struct Cache {
    bool valid = false;
    std::string text;
    int fontSize = 0;
    float width = 0;
    bool bold = false, wrap = false;
    int characterCount = 0;
    vec2 size{0};
  };
  mutable Cache cache_;
};

// Children are drawn and hit only inside this object's rectangle.
class RectClip : public Component {
  VESKO_COMPONENT(RectClip, Component)
};

// The same clipping through a graphic on the same object (which is drawn unless showMaskGraphic is off).
class Mask : public Component {
  VESKO_COMPONENT(Mask, Component)
 public:
  bool showMaskGraphic = true;
};

// Fades and blocks a whole subtree.
class PanelGroup : public Component {
  VESKO_COMPONENT(PanelGroup, Component)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

}  // namespace engine
