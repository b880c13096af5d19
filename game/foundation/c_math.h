#pragma once
// Angles, percentages and number texts.
#include <string>

#include "engine/core/math.h"

class CMath {
 public:
  CMath() = delete;

  // Unsigned angle between the two vectors in degrees, negated when the y component of
  // angle1 x angel2 is negative.
  static float GetAngle(const engine::vec3& angle1, const engine::vec3& angel2);
  static float GetPercentage(float number);
  // value * percentageValue / 100 in 32-bit arithmetic (wrapping), truncated toward zero.
  static int GetPercentage(int value, int percentageValue);
  // 9999 -> "9,999", 12345 -> "12.3K", 1234567 -> "1,235K", 10^7 -> "10KK".
  static std::string FormatNumberWithK(double num);
  static std::string GetIndexPostFix(int index);
};
