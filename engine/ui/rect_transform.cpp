#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/ui/graphics.h"

namespace engine {

VESKO_REGISTER(RectTransform, "RectTransform", [](auto& t) {
  t.Field("anchorMin", &RectTransform::anchorMin);
  t.Field("anchorMax", &RectTransform::anchorMax);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("anchoredPosition", &RectTransform::anchoredPosition);
  t.Field("sizeDelta", &RectTransform::sizeDelta);
})

namespace {

// The rectangle of `rt` in its parent's units relative to its pivot, and where the pivot sits in the
// parent's rectangle (relative to the parent's pivot), given the parent's rectangle.
struct Anchored {
  Rect local;
  vec2 pivotInParent{0};
};

Anchored Anchor(const RectTransform& rt, const Rect& parent) {
  vec2 pmin{parent.x, parent.y}, psize{parent.width, parent.height};
  vec2 amin = pmin + rt.anchorMin * psize;
  vec2 amax = pmin + rt.anchorMax * psize;
  vec2 size = (amax - amin) + rt.sizeDelta;
  // A rectangle squeezed past nothing is empty, not inside out; it keeps its pivot where it was.
  size = glm::max(size, vec2(0));
  vec2 ref = amin + (amax - amin) * rt.pivot;
  Anchored a;
  a.pivotInParent = ref + rt.anchoredPosition;
  a.local = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
  return a;
}

// Where an object's rectangle sits: its own rectangle about its pivot (unscaled units), and the
// canvas-space origin (its pivot) and scale its units are drawn at.
struct Placement {
  Rect local;
  vec2 origin{0};
  vec2 scale{1};
  bool onCanvas = false;

  Rect CanvasRect() const {
    if (!onCanvas) return {};
    vec2 a = origin + scale * vec2(local.x, local.y);
    vec2 b = origin + scale * vec2(local.xMax(), local.yMax());
    vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
};

// Walks down from the top-most canvas above `go` (or from the root when there is none), so every
// answer is computed afresh from the fields as they are now: re-parenting and offsets set this frame
// count at once.
Placement PlacementOf(const GameObject* go) {
  if (!go) return {};
  thread_local std::vector<const GameObject*> chain;
  chain.clear();
  size_t top = SIZE_MAX;  // index in `chain` of the top-most canvas
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    chain.push_back(t->gameObject());
    if (t->gameObject()->Find<Canvas>()) top = chain.size() - 1;
  }
  Placement p;
  size_t from = chain.size();
  if (top != SIZE_MAX) {
    // The canvas is the window: its own transform does not move it.
    vec2 size = chain[top]->Find<Canvas>()->size();
    p.onCanvas = true;
    p.local = {0, 0, size.x, size.y};
    from = top;
  }
  for (size_t i = from; i-- > 0;) {
    const GameObject* o = chain[i];
    const Transform* t = o->transform();
    vec2 lp{t->localPosition().x, t->localPosition().y};
    vec2 ls{t->localScale().x, t->localScale().y};
    vec2 pivotInParent{0};
    if (const auto* rt = o->Find<RectTransform>()) {
      Anchored a = Anchor(*rt, p.local);
      p.local = a.local;
      pivotInParent = a.pivotInParent;
    }  // without one it keeps the parent's rectangle whole, about the parent's pivot
    p.origin = p.origin + p.scale * (pivotInParent + lp);
    p.scale = p.scale * ls;
  }
  return p;
}

}  // namespace

vec2 RectTransform::offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
vec2 RectTransform::offsetMax() const { return anchoredPosition + sizeDelta * (vec2(1) - pivot); }

void RectTransform::SetOffsetMin(const vec2& v) {
  vec2 change = v - offsetMin();
  sizeDelta -= change;
  anchoredPosition += change * (vec2(1) - pivot);
}

void RectTransform::SetOffsetMax(const vec2& v) {
  vec2 change = v - offsetMax();
  sizeDelta += change;
  anchoredPosition += change * pivot;
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

Rect RectTransform::rect() const { return PlacementOf(gameObject()).local; }

Rect RectTransform::CanvasRect() const { return CanvasRectOf(gameObject()); }
Rect RectTransform::ScreenRect() const { return ScreenRectOf(gameObject()); }

Canvas* RectTransform::canvas() const {
  for (const Transform* t = transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->Find<Canvas>()) return c;
  return nullptr;
}

Rect CanvasRectOf(const GameObject* object) { return PlacementOf(object).CanvasRect(); }

Rect ScreenRectOf(const GameObject* object) {
  Canvas* canvas = object ? Canvas::Of(object) : nullptr;
  if (!canvas) return {};
  Rect r = CanvasRectOf(object);
  float s = canvas->scaleFactor();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Rect LocalRectOf(const GameObject* object) { return PlacementOf(object).local; }

}  // namespace engine
