/*
 * Scrolls a content rectangle by changing its anchoredPosition. OnBeginDrag records where the
 * pointer and content started, OnDrag places the content from those two points, and OnAfterFrame
 * measures its speed meanwhile. Once the drag ends, OnAfterFrame uses that speed to coast, spring
 * back or stop at an edge, depending on the edges setting. OutOfBounds reads the content's current
 * position, so a new position must be written before it is tested.
 */
#include "engine/ui/scroll_view.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/ui/graphics.h"

namespace engine {

VESKO_REGISTER(ScrollView, "ScrollView", [](auto& t) {
  t.Field("content", &ScrollView::content);
  t.Field("horizontal", &ScrollView::horizontal);
  t.Field("vertical", &ScrollView::vertical);
  t.Field("edges", &ScrollView::edges);
  t.Field("elasticity", &ScrollView::elasticity);
  t.Field("inertia", &ScrollView::inertia);
  t.Field("decelerationRate", &ScrollView::decelerationRate);
})

namespace {

// How far a drag past an edge shows: the further out, the less it follows the finger.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // Approaches viewSize but does not pass it: 100 units out on a 500-unit view shows about 50. The
  // sign follows the input.
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.f : 1.f);
}

// A critically damped spring toward `target`, reaching it in about `smoothTime`.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  // Approximates e^-x without calling the exponential function.
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * exp;
  float result = target + (change + temp) * exp;
  if ((target - current > 0) == (result > target)) {  // no overshoot
    result = target;
    speed = dt > 0 ? (result - target) / dt : 0;
  }
  return result;
}

// Along one axis: the move that brings [min, max] inside [viewMin, viewMax]; content smaller than the
// view rests against its start (left, or top).
float AxisOffset(float min, float max, float viewMin, float viewMax, bool fromTop) {
  // A positive result moves content right or up. For a view of 0 to 500, content from 20 to 620
  // gives -20, and content from -200 to 400 gives 100.
  if (max - min < viewMax - viewMin) return fromTop ? viewMax - max : viewMin - min;
  if (min > viewMin) return viewMin - min;
  if (max < viewMax) return viewMax - max;
  return 0;
}

}  // namespace

bool ScrollView::Ready() {
  if (content) return true;
  ReportOnce("content", LogLevel::Error, "no content to scroll");
  return false;
}

float ScrollView::PixelsPerUnit() const {
  const Canvas* canvas = Canvas::Of(gameObject());
  const float s = canvas ? canvas->scaleFactor() : 1;
  // Callers divide by this, so a zero scale must not get through.
  return s > 0 ? s : 1;
}

vec2 ScrollView::OutOfBounds() const {
  if (!content) return vec2(0);
  const Rect view = CanvasRectOf(gameObject());
  const Rect box = CanvasRectOf(content->gameObject());
  vec2 offset(0);
  if (horizontal) offset.x = AxisOffset(box.x, box.xMax(), view.x, view.xMax(), false);
  if (vertical) offset.y = AxisOffset(box.y, box.yMax(), view.y, view.yMax(), true);
  return offset;
}

void ScrollView::SetContentPosition(vec2 position) {
  vec2& at = content->anchoredPosition;
  if (horizontal) at.x = position.x;
  if (vertical) at.y = position.y;
}

void ScrollView::OnInitializePotentialDrag(PointerEvent& e) {
  if (e.button != 0) return;
  velocity = vec2(0);  // a finger on the list stops it
}

void ScrollView::OnBeginDrag(PointerEvent& e) {
  if (e.button != 0 || !Ready()) return;
  dragging_ = true;
  // Measured from the press, so movement made before the drag was recognised still counts.
  pointerStart_ = e.pressPosition;
  contentStart_ = content->anchoredPosition;
  previous_ = contentStart_;
  velocity = vec2(0);
}

void ScrollView::OnDrag(PointerEvent& e) {
  if (!dragging_ || e.button != 0 || !content) return;
  const vec2 moved = (e.position - pointerStart_) / PixelsPerUnit();
  vec2 position = contentStart_ + moved;
  const vec2 before = content->anchoredPosition;
  SetContentPosition(position);
  const vec2 offset = OutOfBounds();
  // The raw position was applied just to measure its overshoot; it is undone before the edge rule
  // decides the final one.
  content->anchoredPosition = before;
  if (edges == ScrollEdges::Springy) {
    // Held at the edge, then let out by a part of how far the finger went past it.
    position += offset;
    const Rect view = CanvasRectOf(gameObject());
    // Pulled 100 past the left edge of a 500-wide view, offset.x is -100: the line above returns
    // the content to the edge and this lets it out again by about 50.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
  } else if (edges == ScrollEdges::Hard) {
    position += offset;
  }
  SetContentPosition(position);
}

void ScrollView::OnEndDrag(PointerEvent& e) {
  if (e.button != 0) return;
  dragging_ = false;
}

void ScrollView::OnDisabled() {
  dragging_ = false;
  velocity = vec2(0);
}

void ScrollView::OnAfterFrame() {
  if (!content) return;
  const float dt = FrameClock().frameTime;
  if (dt <= 0) return;
  vec2 position = content->anchoredPosition;
  // The blend weight is dt * 10, so a 0.02 s frame takes in a fifth of the latest speed, and
  // holding the finger still lets the old speed fade before release.
  if (dragging_) {
    // The speed the content had under the finger, smoothed, is what it coasts with once let go.
    if (inertia) velocity = glm::mix(velocity, (position - previous_) / dt, std::min(1.f, dt * 10));
    previous_ = position;
    return;
  }
  const vec2 offset = edges == ScrollEdges::Open ? vec2(0) : OutOfBounds();
  if (offset == vec2(0) && velocity == vec2(0)) {
    previous_ = position;
    return;
  }
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal : vertical)) {
      velocity[axis] = 0;
      continue;
    }
    // The spring comes before inertia, so content past an edge returns even with inertia off.
    if (edges == ScrollEdges::Springy && offset[axis] != 0) {
      float speed = velocity[axis];
      position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
      velocity[axis] = std::fabs(speed) < 1 ? 0 : speed;
    } else if (inertia) {
      // decelerationRate is the share of speed left after one second, whatever the frame rate: at
      // 0.1, 1000 falls to 100.
      velocity[axis] *= std::pow(decelerationRate, dt);
      if (std::fabs(velocity[axis]) < 1) velocity[axis] = 0;
      position[axis] += velocity[axis] * dt;
    } else {
      velocity[axis] = 0;
    }
  }
  SetContentPosition(position);
  if (edges == ScrollEdges::Hard) {
    const vec2 rest = OutOfBounds();
    if (rest != vec2(0)) {
      SetContentPosition(content->anchoredPosition + rest);
      velocity = vec2(0);
    }
  }
  // Read back from the content because the hard edge may have moved it after position was
  // computed.
  previous_ = content->anchoredPosition;
}

}  // namespace engine
