/*
 * Serves random draws from one generator and one queue of preset results, both shared by the whole
 * program. Draws try the queue first and advance the generator only when nothing is queued.
 * Seeding also empties the queue, so results have to be queued after InitState, not before.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <string>

#include "engine/core/launch.h"
#include "engine/core/log.h"

namespace engine {
namespace {

struct RandomState {
  std::mt19937 engine{std::random_device{}()};
  std::deque<double> queued;
};

RandomState& State() {
  static RandomState state;
  return state;
}

// Every launch draws a new sequence unless it fixes one (Random::InitState), with nothing queued.
const LaunchReset kLaunchSeed{[] {
  State().engine.seed(std::random_device{}());
  State().queued.clear();
}};

// 24 random bits as a float in [0, 1].
float Unit() { return static_cast<float>(State().engine() >> 8) / static_cast<float>((1u << 24) - 1); }

// The next queued result, brought into [lo, hi]; false when none is queued.
bool TakeQueued(double lo, double hi, double& out) {
  std::deque<double>& queued = State().queued;
  if (queued.empty()) return false;
  double v = queued.front();
  queued.pop_front();
  // Written as a negated test so that NaN, which fails both comparisons, is caught too and becomes
  // lo.
  if (!(v >= lo && v <= hi)) {
    double fixed = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    Log::Warning("Random: queued result " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                 std::to_string(hi) + "; drawing " + std::to_string(fixed));
    v = fixed;
  }
  out = v;
  return true;
}

}  // namespace

void Random::InitState(uint32_t seed) {
  State().engine.seed(seed);
  State().queued.clear();
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range returns before the queue is touched, so a queued result stays for the next
  // draw.
  if (maxExclusive <= minInclusive) return minInclusive;
  // The top is maxExclusive - 1: in Range(0, 5) a queued 4.6 is clamped to 4 with a warning, while
  // 2.6 rounds to 3.
  if (double q; TakeQueued(minInclusive, static_cast<double>(maxExclusive) - 1, q))
    return static_cast<int>(std::lround(q));
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t draw;
  // For a span of 6 the limit is 4294967292, so the four highest draws are thrown away and each
  // remainder keeps an equal share.
  do draw = State().engine();
  while (draw >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(draw % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  // std::clamp needs lo <= hi, so reversed ends are sorted first.
  if (double q; TakeQueued(std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive), q))
    return static_cast<float>(q);
  return minInclusive + (maxInclusive - minInclusive) * Unit();
}

float Random::value() {
  if (double q; TakeQueued(0, 1, q)) return static_cast<float>(q);
  return Unit();
}

void Random::QueueResults(std::vector<double> results) {
  State().queued.insert(State().queued.end(), results.begin(), results.end());
}

size_t Random::QueuedResults() { return State().queued.size(); }

void Random::ClearQueuedResults() { State().queued.clear(); }

}  // namespace engine
