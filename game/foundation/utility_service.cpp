/*
 * Measures time differences and limits positions to a radius around a centre, without keeping any
 * state.
 */
#include "game/foundation/utility_service.h"

#include <cmath>

double UtilityService::GetAbsTimeDifference(const engine::DateTime& dateTime) {
  return std::fabs(SecondsBetween(dateTime, engine::DateTime::Now()));
}

engine::vec3 UtilityService::ClampRadius(const engine::vec3& currentPosition,
                                            const engine::vec3& centerPosition, float radius) {
  const engine::vec3 d = currentPosition - centerPosition;
  const float r = std::sqrt(d.x * d.x + d.y * d.y);
  // An offset of (6, 8, 5) with radius 5 has r 10, so it is halved to (3, 4, 2.5).
  if (r > radius) return centerPosition + d * (radius / r);
  return currentPosition;
}

engine::vec3 UtilityService::MoveAround(const engine::vec3& currentPosition,
                                           const engine::vec3& centerPosition, const engine::vec3& radius) {
  const engine::vec3 d = currentPosition - centerPosition;
  const float r = std::sqrt(d.x * d.x + d.y * d.y);
  engine::vec3 result = currentPosition;
  if (r > radius.x) {
    const float k = radius.x / r;
    result.x = centerPosition.x + d.x * k;
    result.y = centerPosition.y + d.y * k;
  }
  const float length = glm::length(d);
  // Uses the offset from before clamping: (3, 0, 4) has length 5 and share 0.8. A near-zero offset
  // gets share 0 instead of a division by zero.
  const float n = length > 0.00001f ? d.z / length : 0.0f;
  result.z = centerPosition.z + radius.z * n;
  return result;
}
