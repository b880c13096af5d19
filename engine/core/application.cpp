/*
 * Derives the frame interval from the target rate (50 gives 0.02 seconds) and restores launch
 * settings.
 */
#include "engine/core/application.h"

namespace engine {

double Application::TargetFrameInterval(double fallback) {
  return targetFrameRate > 0 ? 1.0 / targetFrameRate : fallback;
}

void Application::Reset() {
  targetFrameRate = -1;
  vSyncCount = 1;
  quitRequested = false;
}

}  // namespace engine
