#pragma once
// Frame timing, written by the schedule and read by everyone.
#include <cstdint>

namespace engine {

struct Time {
  // Scaled seconds of this frame (the fixed step while physics steps run).
  static inline float deltaTime = 0;
  static inline float unscaledDeltaTime = 0;
  static inline float timeScale = 1;
  static inline float fixedDeltaTime = 0.02f;
  // Longest scaled time one frame may feed to the physics steps.
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  // Scaled and unscaled seconds since start, at the beginning of this frame.
  static inline double time = 0;
  static inline double unscaledTime = 0;
  static inline double fixedTime = 0;
  // Real seconds since start; follows the frame clock, so headless runs stay deterministic.
  static inline double realtimeSinceStartup = 0;
  static inline int64_t frameCount = 0;
  static inline bool inFixedTimeStep = false;

  static void Reset() {
    deltaTime = unscaledDeltaTime = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02f;
    maximumDeltaTime = 1.0f / 3.0f;
    time = unscaledTime = fixedTime = realtimeSinceStartup = 0;
    frameCount = 0;
    inFixedTimeStep = false;
  }
};

}  // namespace engine
