#include "game/foundation/swipe_gesture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/input/input.h"

VESKO_REGISTER(SwipeGesture, "SwipeGesture", [](auto& t) {
  t.Field("minVelocity", &SwipeGesture::minVelocity);
  t.Field("minSwipeDistance", &SwipeGesture::minSwipeDistance);
  t.Field("mXAxis", &SwipeGesture::mXAxis);
  t.Field("mYAxis", &SwipeGesture::mYAxis);
  t.Field("angleRange", &SwipeGesture::angleRange);
})

using engine::Input;
using engine::vec2;
using engine::vec3;

namespace {

// Degrees between two directions, worked out in double and kept as a float: a swipe at exactly 45
// degrees then measures 45, not a rounding below it that would count it as one of the four.
float Angle(const vec2& a, const vec2& b) {
  double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  double lengths = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
  if (lengths < 1e-15) return 0;
  double cosine = std::clamp((ax * bx + ay * by) / lengths, -1.0, 1.0);
  return static_cast<float>(std::acos(cosine) * 180.0 / 3.14159265358979323846);
}

}  // namespace

void SwipeGesture::OnFrame() {
  if (!OnSwipe.HasHandlers()) return;
  float now = static_cast<float>(engine::FrameClock().elapsed);
  if (Input::PointerPressed(0)) {
    vec3 p = Input::PointerPosition();
    startPos = {p.x, p.y};
    startTime = now;
    return;
  }
  if (!Input::PointerReleased(0)) return;
  vec3 p = Input::PointerPosition();
  endPos = {p.x, p.y};
  vec2 v = endPos - startPos;
  float distance = glm::length(v);
  float elapsed = now - startTime;
  // A stopped clock makes any movement infinitely fast, and none no swipe (no 0/0).
  float speed = elapsed > 0 ? distance / elapsed : distance > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  if (!(speed > minVelocity && distance > minSwipeDistance)) return;

  float a = Angle(v, mXAxis);
  float b = Angle(v, mYAxis);
  if (a < angleRange)
    OnSwipe.Raise("right", vec3(0, 0, -90), vec3(0, 0, -90));
  else if (180 - a < angleRange)
    OnSwipe.Raise("left", vec3(0, 0, 90), vec3(0, 0, 90));
  else if (b < angleRange)
    OnSwipe.Raise("up", vec3(90, 0, 0), vec3(0, 0, 0));
  else if (180 - b < angleRange)
    OnSwipe.Raise("down", vec3(-90, 0, 0), vec3(0, 0, 180));
}
