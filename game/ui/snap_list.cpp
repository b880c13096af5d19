/*
 * Reads and moves rectangles by the sum of anchored position and local offset, and builds the
 * lists' eases and measurements on that sum.
 */
#include "game/ui/snap_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace SnapList {

float Anchored(const engine::GameObject* go, int axis) {
  const engine::RectTransform* rt = go->Find<engine::RectTransform>();
  return (rt ? rt->anchoredPosition[axis] : 0.f) + go->transform()->localPosition()[axis];
}

// Changes only the anchored part, leaving the local offset to the layout: for -300 with a local
// offset of 50 it stores -350. Without a rectangle the transform takes the whole value.
void SetAnchored(engine::GameObject* go, int axis, float value) {
  engine::RectTransform* rt = go->Find<engine::RectTransform>();
  const float local = go->transform()->localPosition()[axis];
  if (rt) {
    rt->anchoredPosition[axis] = value - local;
  } else {
    engine::vec3 p = go->transform()->localPosition();
    p[axis] = value;
    go->transform()->SetLocalPosition(p);
  }
}

float Share(float rate) { return std::clamp(engine::FrameClock().frameTime * rate, 0.f, 1.f); }

// From 0 toward -300 with t 0.4 the place becomes -120, then -192; t = 1 lands on the target.
void EaseAnchored(engine::GameObject* go, int axis, float target, float t) {
  const float now = Anchored(go, axis);
  SetAnchored(go, axis, now + (target - now) * t);
}

void EaseScale(engine::GameObject* item, float target, float t) {
  const engine::vec3 s = item->transform()->localScale();
  item->transform()->SetLocalScale(s + (engine::vec3(target) - s) * t);
}

bool IsOutOfScreen(const engine::GameObject* item, float margin) {
  const float x = engine::ScreenRectOf(item).center().x;
  return x - margin > static_cast<float>(engine::Screen::width) || x + margin < 0;
}

// The direction is lost, so a caller that needs it must supply the sign.
int ItemStep(const engine::GameObject* first, const engine::GameObject* second, int axis) {
  return static_cast<int>(std::fabs(Anchored(second, axis) - Anchored(first, axis)));
}

float Nearest(const std::vector<float>& distance) {
  return distance.empty() ? 0.f : *std::min_element(distance.begin(), distance.end());
}

}  // namespace SnapList
