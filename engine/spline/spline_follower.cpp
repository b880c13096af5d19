#include "engine/spline/spline_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"

namespace engine {
VESKO_REGISTER(SplineFollower, "SplineFollower", [](auto& t) {
  t.Field("spline", &SplineFollower::spline);
  t.Field("followSpeed", &SplineFollower::followSpeed);
  t.Field("follow", &SplineFollower::follow);
  t.Field("applyRotation", &SplineFollower::applyRotation);
  t.Field("offset", &SplineFollower::offset);
})

namespace {
// Frame times are floats: a ride of L / (v dt) frames, a whole number, must not need one frame more
// because the float step came out a hair short.
constexpr double kEndTolerance = 1e-6;

double ClampPercent(double p) { return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0; }
}  // namespace

void SplineFollower::SetSpline(Spline* value) {
  spline = value;
  percent_ = 0;
  endReached_ = false;
  warned_ = false;
  result_ = {};
}

void SplineFollower::SetPercent(double percent) {
  percent_ = ClampPercent(percent);
  endReached_ = false;
  if (Spline* s = spline.TryGet()) Place(*s);
  else result_.percent = percent_;
}

void SplineFollower::Restart(double fromPercent) {
  warned_ = false;
  SetPercent(fromPercent);
  follow = true;
}

bool SplineFollower::Place(Spline& s) {
  result_.percent = percent_;
  if (s.PointCount() == 0) return false;
  vec3 point = s.Evaluate(percent_);
  vec3 tangent = s.EvaluateTangent(percent_);
  quat frame = tangent == vec3(0) ? s.transform()->rotation() : math::LookRotation(tangent, s.transform()->up());
  result_.position = point;
  result_.forward = tangent == vec3(0) ? frame * vec3(0, 0, 1) : tangent;
  result_.rotation = frame;

  Transform* t = transform();
  vec3 placed = point + frame * offset;
  if (applyRotation && tangent != vec3(0)) t->SetPositionAndRotation(placed, frame);
  else t->SetPosition(placed);
  return true;
}

void SplineFollower::ReachEnd() {
  follow = false;
  if (endReached_) return;
  endReached_ = true;
  onEndReached.Raise();
  Send("RailEnded");
}

void SplineFollower::OnFrame() {
  if (!follow) return;
  Spline* s = spline.TryGet();
  if (!s) {
    if (!warned_) Log::Warning("SplineFollower on '" + name() + "' has no spline to follow; it stops");
    warned_ = true;
    follow = false;
    return;
  }
  if (endReached_) {  // follow set again at the end without a restart: nothing more to ride
    follow = false;
    return;
  }
  const double step = static_cast<double>(followSpeed) * FrameClock().frameTime;
  const double length = s->Length();
  if (length > 0) percent_ = ClampPercent(percent_ + step / length);
  else if (step > 0) percent_ = 1;
  const bool reached = step > 0 && percent_ >= 1 - kEndTolerance;
  if (reached) percent_ = 1;

  // A spline without points cannot place anything; the ride still ends so its rider is never stuck
  // (the spline logs what is wrong with it).
  Place(*s);
  if (reached) ReachEnd();
}

}  // namespace engine
