#pragma once
// Carries its object along a Spline at a steady speed (the runner on a rail).
//
// Each frame, while enabled and `follow` is set, it moves `followSpeed` x scaled frame time along the
// curve, puts its object there (world placement, so a parent of any kind is fine) and, with
// `applyRotation`, turns it to face along the curve. On reaching the end it stops following, raises
// `onEndReached` once and sends "RailEnded" (no argument) to its own object.
#include <string>

#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/spline/spline.h"

namespace engine {

// A place on a spline: the curve point, the direction of travel and the frame that faces it (up
// taken from the spline's object).
struct SplineSample {
  vec3 position{0};
  vec3 forward{0, 0, 1};
  quat rotation{1, 0, 0, 0};
  double percent = 0;
};

class SplineFollower : public Component {
  VESKO_COMPONENT(SplineFollower, Component)
 public:
  Ref<Spline> spline;
  float followSpeed = 10;  // world units per second
  bool follow = false;
  bool applyRotation = true;
  vec3 offset{0};  // in the frame of the curve point: x to the right, y up, z along the curve

  Event<> onEndReached;

  // Takes another spline and goes back to its start (the object moves at the next placement).
  void SetSpline(Spline* value);
  // Places the object at `percent` (clamped to 0..1) now.
  void SetPercent(double percent);
  // Places the object at `fromPercent` and follows from there: a new ride, with its own end event.
  void Restart(double fromPercent = 0);
  // Where the follower is on its spline.
  const SplineSample& result() const { return result_; }

  void OnFrame() override;

 private:
  bool Place(Spline& s);
  void ReachEnd();

  double percent_ = 0;
  bool endReached_ = false;
  bool warned_ = false;
  SplineSample result_;
};

}  // namespace engine
