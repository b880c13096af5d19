/*
 * Turns rotations into Euler angles in degrees and builds a rotation from a forward and an up
 * direction.
 */
#include "engine/core/math.h"

namespace engine::math {

vec3 EulerAngles(const quat& q) {
  // Inverse of Euler(): R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(q);
  // Column-major: m[col][row].
  float sx = -m[2][1];
  // Rounding can push this just past 1, where asin gives NaN.
  sx = Clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near x = ±90 degrees, y and z turn about the same axis and can't be told apart, so z becomes 0
  // and y carries the whole turn.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  // fmod keeps the sign, so -90 stays -90 and then becomes 270.
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.0f);
    return deg < 0 ? deg + 360.0f : deg;
  };
  return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

quat LookRotation(const vec3& forward, const vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return quat(1, 0, 0, 0);
  vec3 f = forward / len;
  vec3 u = up;
  vec3 r = glm::cross(u, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to up: pick any perpendicular right axis.
    r = glm::cross(std::fabs(f.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine::math
