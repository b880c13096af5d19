#pragma once
// Seedable random numbers with the ranges the game draws from. Tests can also hand the source the
// results of its next draws, so a rule that hangs on one draw is tested on the result it needs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Random {
 public:
  // Seeds the sequence and drops any queued results.
  static void InitState(uint32_t seed);
  // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Number in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Number in [0, 1].
  static float value();

  // The next draws return these results, one a draw and in order; the seeded sequence is not drawn from
  // meanwhile and goes on where it was once they are used up. A whole-number draw takes its result
  // rounded; a result outside the range the draw asks for is brought into it, with a warning.
  static void QueueResults(std::vector<double> results);
  // Queued results not yet drawn.
  static size_t QueuedResults();
  static void ClearQueuedResults();
};

}  // namespace engine
