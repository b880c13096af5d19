/*
 * Slows the frame clock at once and brings it back gradually through a routine. Both public calls
 * stop running routines first, so an earlier return never competes with a new request.
 */
#include "game/foundation/time_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"

VESKO_REGISTER(TimeManager, "TimeManager", [](auto& t) {
  t.Field("slowdownFactor", &TimeManager::slowdownFactor);
  t.Field("slowdownLength", &TimeManager::slowdownLength);
  t.Method("DoSlowmotion", &TimeManager::DoSlowmotion);
  t.Method("StopSlowmotion", &TimeManager::StopSlowmotion);
})

using engine::FrameClock;

namespace {
constexpr float kPhysicsStep = 0.02f;
constexpr float kReturnSeconds = 0.4f;
}  // namespace

void TimeManager::OnWake() {
  // The first component to wake keeps the role; later ones leave it alone.
  if (!Instance) Instance = this;
}

void TimeManager::DoSlowmotion(bool autoOff) {
  StopAllRoutines();
  // Time never runs backwards: a negative factor from the data stops it instead.
  float factor = slowdownFactor;
  // Written as a negation so that NaN is caught too.
  if (!(factor >= 0)) {
    Report(engine::LogLevel::Warning, "slowdownFactor " + std::to_string(slowdownFactor) + " is below 0; using 0");
    factor = 0;
  }
  FrameClock().scale = factor;
  // The step shrinks with the scale: factor 0.05 gives 0.001.
  FrameClock().physicsStep = factor * kPhysicsStep;
  if (autoOff) StartRoutine(IE_StopSlowmotion());
}

void TimeManager::StopSlowmotion() {
  StopAllRoutines();
  StartRoutine(IE_StopSlowmotion());
}

engine::Routine TimeManager::IE_StopSlowmotion() {
  float s = FrameClock().scale;
  float t = 0;
  co_yield waitForSecondsRealtime;
  while (t < 1) {
    // Unscaled time keeps the return moving even from scale 0. Starting at 0.05, halfway through
    // gives 0.525.
    t += FrameClock().unscaledFrameTime / kReturnSeconds;
    // Exactly 1 at the end: s + (1 - s) can round to a hair below it.
    FrameClock().scale = t >= 1 ? 1.0f : s + (1 - s) * std::min(t, 1.0f);
    FrameClock().physicsStep = kPhysicsStep;
    co_yield nullptr;
  }
}
