#pragma once
// Seedable random numbers with the ranges the game draws from.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint32_t seed);
  // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Number in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Number in [0, 1].
  static float value();
};

}  // namespace engine
