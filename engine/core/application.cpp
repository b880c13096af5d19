#include "engine/core/application.h"

namespace engine {

double Application::TargetFrameInterval(double fallback) {
  return frameRateCap > 0 ? 1.0 / frameRateCap : fallback;
}

void Application::Reset() {
  frameRateCap = -1;
  vsyncInterval = 1;
  quitRequested = false;
}

}  // namespace engine
