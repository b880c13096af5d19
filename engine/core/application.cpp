/*
 * Restores the frame-loop settings to their launch values and turns a frame rate cap into seconds:
 * 50 gives 0.02.
 */
#include "engine/core/application.h"

#include "engine/core/launch.h"

namespace engine {

namespace {
const LaunchReset kLaunchValues{[] { Application::Reset(); }};
}  // namespace

double Application::TargetFrameInterval(double fallback) {
  return frameRateCap > 0 ? 1.0 / frameRateCap : fallback;
}

void Application::Reset() {
  frameRateCap = -1;
  vsyncInterval = 1;
  quitRequested = false;
}

}  // namespace engine
