#pragma once
// Interface layout: a rectangle placed inside its parent's rectangle by anchors, pivot, anchored
// position and size, all in canvas reference units (the canvas is 1080 x 1920 units in portrait, scaled
// to the window; see Canvas).
//
// An object's rectangle is found from its parent's: the anchors pick a sub-rectangle of the parent
// (0..1 on each axis), the offsets stretch it (offsetMin at the lower-left corner, offsetMax at the
// upper-right), and the pivot is the point of the rectangle (0..1) that sits at the anchored position.
// The object's Transform adds on top of that: its local position (x, y) moves the rectangle, its local
// scale scales it about the pivot, its local rotation about z turns it. So tweens of position and scale
// move and zoom interface objects the way they move 3D ones.
//
// An object without a RectTransform under a canvas takes its parent's rectangle whole.
#include "engine/core/registry.h"

namespace engine {

class Canvas;

// x, y the lower-left corner; width and height may be 0, never negative once laid out.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(const vec2& p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform : public Component {
  VESKO_COMPONENT(RectTransform, Component)
 public:
  vec2 anchorMin{0.5f, 0.5f};
  vec2 anchorMax{0.5f, 0.5f};
  vec2 pivot{0.5f, 0.5f};
  vec2 anchoredPosition{0, 0};
  vec2 sizeDelta{100, 100};

  // Corner offsets from the anchors (lower-left and upper-right), as a layout editor shows them.
  vec2 offsetMin() const;
  vec2 offsetMax() const;
  void SetOffsetMin(const vec2& v);
  void SetOffsetMax(const vec2& v);
  // Anchors, offsets and pivot that make the rectangle fill its parent exactly.
  void Stretch();

  // The rectangle in the parent's space relative to the pivot, before this transform's own position,
  // scale and rotation: x, y is the lower-left corner relative to the pivot point.
  Rect rect() const;

  // Where the rectangle ends up: canvas units from the canvas's lower-left corner, the transforms of
  // this object and its parents applied (rotation ignored for the box, which stays axis-aligned).
  Rect CanvasRect() const;
  // The same in screen pixels from the bottom-left of the window (Screen::width x Screen::height).
  Rect ScreenRect() const;

  // The canvas this rectangle is laid out on (the nearest one above or on it), or nullptr.
  Canvas* canvas() const;
};

// The rectangle an object is laid out in, whether it carries a RectTransform or takes its parent's:
// canvas units, and screen pixels. Objects outside any canvas give an empty rectangle.
Rect CanvasRectOf(const GameObject* object);
Rect ScreenRectOf(const GameObject* object);
// The object's own rectangle about its pivot, before its transform's scale (what rect() gives, also
// for objects without a RectTransform); the canvas's for a canvas.
Rect LocalRectOf(const GameObject* object);

}  // namespace engine
