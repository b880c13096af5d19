#pragma once
// Frame timing, written by the schedule and read by everyone.
#include <cstdint>

namespace engine {

struct Clock {
  // Scaled seconds of this frame (the physics step while physics steps run).
  static inline float frameTime = 0;
  static inline float unscaledFrameTime = 0;
  // How fast game time runs against real time: 0 stops it, 1 is normal.
  static inline float scale = 1;
  // Scaled seconds of one physics step.
  static inline float physicsStep = 0.02f;
  // Longest scaled time one frame may feed to the physics steps.
  static inline float maxPhysicsTime = 1.0f / 3.0f;
  // Scaled and unscaled seconds since start, at the beginning of this frame.
  static inline double elapsed = 0;
  static inline double unscaledElapsed = 0;
  static inline double physicsElapsed = 0;
  // Real seconds since start; follows the frame clock, so headless runs stay deterministic.
  static inline double realElapsed = 0;
  static inline int64_t frame = 0;
  static inline bool inPhysicsStep = false;

  static void Reset() {
    frameTime = unscaledFrameTime = 0;
    scale = 1;
    physicsStep = 0.02f;
    maxPhysicsTime = 1.0f / 3.0f;
    elapsed = unscaledElapsed = physicsElapsed = realElapsed = 0;
    frame = 0;
    inPhysicsStep = false;
  }
};

}  // namespace engine
