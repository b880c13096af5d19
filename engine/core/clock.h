#pragma once
// Frame timing: the world's frame writes it, everyone reads it through FrameClock(). The world owns the
// one clock, and a launch (or a reset) starts it afresh.
#include <cstdint>

namespace engine {

struct Clock {
  // Scaled seconds of this frame (the physics step while physics steps run).
  float frameTime = 0;
  float unscaledFrameTime = 0;
  // How fast game time runs against real time: 0 stops it, 1 is normal.
  float scale = 1;
  // Scaled seconds of one physics step.
  float physicsStep = 0.02f;
  // Longest scaled time one frame may feed to the physics steps.
  float maxPhysicsTime = 1.0f / 3.0f;
  // Scaled and unscaled seconds since start, at the beginning of this frame.
  double elapsed = 0;
  double unscaledElapsed = 0;
  double physicsElapsed = 0;
  // Real seconds since start; follows the frame clock, so headless runs stay deterministic.
  double realElapsed = 0;
  int64_t frame = 0;
  bool inPhysicsStep = false;
};

// The world's clock.
Clock& FrameClock();

}  // namespace engine
