#include "engine/core/random.h"

#include <random>

#include "engine/core/launch.h"

namespace engine {
namespace {
std::mt19937& Engine() {
  static std::mt19937 engine(std::random_device{}());
  return engine;
}
// Every launch draws a new sequence unless it fixes one (Random::InitState).
const LaunchReset kLaunchSeed{[] { Engine().seed(std::random_device{}()); }};
// 24 random bits as a float in [0, 1].
float Unit() { return static_cast<float>(Engine()() >> 8) / static_cast<float>((1u << 24) - 1); }
}  // namespace

void Random::InitState(uint32_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t draw;
  do draw = Engine()();
  while (draw >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(draw % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Unit();
}

float Random::value() { return Unit(); }

}  // namespace engine
