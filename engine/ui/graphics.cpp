/*
 * Registers the interface components under their names and works out canvas scale, draw order,
 * final colour, hit tests and cached text measurements. Canvases list themselves while they exist;
 * DrawOrder picks the outermost active ones and Graphics walks each one's objects, both back to
 * front, so the event system reads them in reverse to find the topmost hit. EffectiveAlpha and
 * Raycast climb from a graphic through its parents, so a component far above can fade or block it.
 * Text measures lazily through the default font.
 */
#include "engine/ui/graphics.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"

namespace engine {

VESKO_REGISTER(Canvas, "Canvas", [](auto& t) {
  t.Field("sortingOrder", &Canvas::sortingOrder);
  t.Field("referenceResolution", &Canvas::referenceResolution);
})
VESKO_REGISTER(Graphic, "Graphic", [](auto& t) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
})
VESKO_REGISTER(Image, "Image", [](auto& t) {
  t.Field("sprite", &Image::sprite);
  t.Field("type", &Image::type);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("preserveAspect", &Image::preserveAspect);
  t.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
  t.Field("fillCenter", &Image::fillCenter);
})
VESKO_REGISTER(Text, "Text", [](auto& t) {
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("alignment", &Text::alignment);
  t.Field("bold", &Text::bold);
  t.Field("wrap", &Text::wrap);
})
VESKO_REGISTER(RectClip, "RectClip", [](auto&) {})
VESKO_REGISTER(Mask, "Mask", [](auto& t) { t.Field("showMaskGraphic", &Mask::showMaskGraphic); })
VESKO_REGISTER(PanelGroup, "PanelGroup", [](auto& t) {
  t.Field("alpha", &PanelGroup::alpha);
  t.Field("interactable", &PanelGroup::interactable);
  t.Field("blocksRaycasts", &PanelGroup::blocksRaycasts);
})

namespace {
// Built on the first call, so a canvas made during static initialisation still finds a live list.
// The pointers don't own; the constructor and destructor keep them valid.
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> all;
  return all;
}
}  // namespace

// ---- Canvas ----

Canvas::Canvas() { Canvases().push_back(this); }
Canvas::~Canvas() { std::erase(Canvases(), this); }
const std::vector<Canvas*>& Canvas::All() { return Canvases(); }

// Takes the smaller ratio so the whole reference area fits the screen: 720 x 1600 against 1080 x
// 1920 gives min(0.667, 0.833) = 0.667.
float Canvas::scaleFactor() const {
  // A reference size that is not positive is bad data; fall back to the default rather than divide by it.
  bool bad = !(referenceResolution.x > 0 && referenceResolution.y > 0);
  // The flag limits the warning to one per canvas, since this runs on every size query.
  if (bad && !warnedResolution_) {
    warnedResolution_ = true;
    Log::Warning("Canvas on '" + GetName() + "': referenceResolution (" + std::to_string(referenceResolution.x) +
                 ", " + std::to_string(referenceResolution.y) + ") is not positive; using 1080 x 1920");
  }
  float rx = bad ? 1080 : referenceResolution.x;
  float ry = bad ? 1920 : referenceResolution.y;
  // At least one pixel, because a zero factor would make size() divide by zero.
  float w = static_cast<float>(std::max(1, Screen::width));
  float h = static_cast<float>(std::max(1, Screen::height));
  return std::min(w / rx, h / ry);
}

// The screen in canvas units. One axis matches the reference and the other may exceed it: 720 x
// 1600 at 0.667 gives 1080 x 2400.
vec2 Canvas::size() const {
  float s = scaleFactor();
  return {static_cast<float>(std::max(1, Screen::width)) / s, static_cast<float>(std::max(1, Screen::height)) / s};
}

// Nested canvases are left out because the outermost one already collects their graphics; listing
// them would return those twice. The stable sort keeps equal sortingOrder values in construction
// order.
std::vector<Canvas*> Canvas::DrawOrder() {
  std::vector<Canvas*> out;
  for (Canvas* c : Canvases())
    if (c->gameObject() && c->IsEnabledAndActive() && Of(c->gameObject()) == c) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

namespace {
// Parents come before children and earlier siblings before later ones. An object that is not
// activated drops its whole subtree.
void CollectGraphics(const GameObject* go, std::vector<Graphic*>& out) {
  if (!go->IsActivated()) return;
  for (const auto& c : go->components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back(g);
  for (const Transform* child : go->transform()->children()) CollectGraphics(child->gameObject(), out);
}
}  // namespace

std::vector<Graphic*> Canvas::Graphics() const {
  std::vector<Graphic*> out;
  if (gameObject() && gameObject()->IsActive()) CollectGraphics(gameObject(), out);
  return out;
}

// Keeps overwriting the result on the way up, so the outermost canvas wins; null when there is
// none. Callers check enabled themselves.
Canvas* Canvas::Of(const GameObject* object) {
  Canvas* top = nullptr;
  for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
    if (auto* c = t->gameObject()->Find<Canvas>()) top = c;
  return top;
}

// ---- Graphic ----

float Graphic::EffectiveAlpha() const {
  // Every enabled group on the way up multiplies in: colour 0.8, tint 0.5 and one group at 0.5
  // give 0.2. Only group alphas are clamped.
  float a = color.a * tint.a;
  for (const Transform* t = transform(); t; t = t->parent())
    for (const PanelGroup* g : t->gameObject()->FindAll<PanelGroup>())
      if (g->enabled()) a *= math::Clamp01(g->alpha);
  return a;
}

Color Graphic::DrawnColor() const {
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, EffectiveAlpha()};
}

bool Graphic::Raycast(const vec2& screenPoint) const {
  if (!raycastTarget || !IsEnabledAndActive()) return false;
  Canvas* canvas = Canvas::Of(gameObject());
  if (!canvas || !canvas->enabled()) return false;
  // A rectangle with no area (a box zoomed to nothing) takes no taps.
  Rect r = ScreenRectOf(gameObject());
  if (r.width <= 0 || r.height <= 0 || !r.Contains(screenPoint)) return false;
  // Starts at the graphic's own object, so a clip or group beside it counts too.
  for (const Transform* t = transform(); t; t = t->parent()) {
    const GameObject* go = t->gameObject();
    for (const auto& c : go->components()) {
      if (!c->enabled()) continue;
      if (auto* g = dynamic_cast<const PanelGroup*>(c.get())) {
        // One such group anywhere above is enough; an inner group cannot turn blocking back on.
        if (!g->blocksRaycasts) return false;
      } else if (dynamic_cast<const RectClip*>(c.get()) || dynamic_cast<const Mask*>(c.get())) {
        // A Mask is tested by its rectangle, not by the shape its graphic draws.
        Rect clip = ScreenRectOf(go);
        if (clip.width <= 0 || clip.height <= 0 || !clip.Contains(screenPoint)) return false;
      }
    }
  }
  return true;
}

// ---- Text ----

void Text::EnsureLayout() const {
  Rect r = LocalRectOf(gameObject());
  const Cache& c = cache_;
  // Height and alignment are not compared because they only place the glyphs; the count and size
  // kept here don't depend on them. Anything new that affects those must join this test.
  if (c.valid && c.text == text && c.fontSize == fontSize && c.width == r.width && c.bold == bold && c.wrap == wrap)
    return;
  TextStyle style;
  style.fontSize = static_cast<float>(fontSize);
  style.alignment = alignment;
  style.bold = bold;
  style.wrap = wrap;
  TextLayout layout = Font::Default().Layout(text, {r.width, r.height}, style);
  cache_ = Cache{true, text, fontSize, r.width, bold, wrap, layout.characterCount, layout.size};
}

int Text::characterCount() const {
  EnsureLayout();
  return cache_.characterCount;
}

vec2 Text::preferredSize() const {
  EnsureLayout();
  return cache_.size;
}

}  // namespace engine
