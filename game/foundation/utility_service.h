#pragma once
// Wall-clock differences and radius clamps.
#include "engine/core/date_time.h"
#include "engine/core/math.h"

class UtilityService {
 public:
  UtilityService() = delete;

  // |dateTime - now| in seconds. A stamp that was never set (zero) is millennia away, so the first
  // rate-limited event always passes.
  static double GetAbsTimeDifference(const engine::DateTime& dateTime);

  // Pulls currentPosition back onto the circle of `radius` around centerPosition; only x and y count
  // toward the distance, but all three components are scaled.
  static engine::vec3 ClampRadius(const engine::vec3& currentPosition, const engine::vec3& centerPosition,
                                     float radius);

  // x and y clamped as in ClampRadius against radius.x; z is always placed on centerPosition.z plus
  // radius.z times the z share of the full offset. radius.y is unused.
  static engine::vec3 MoveAround(const engine::vec3& currentPosition, const engine::vec3& centerPosition,
                                    const engine::vec3& radius);
};
