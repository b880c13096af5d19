#pragma once
// Caps the frame rate when its object wakes: vertical sync off, 60 frames per second.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class FPSHandler : public engine::Component {
  VESKO_COMPONENT(FPSHandler, engine::Component)
 public:
  // Neither is read.
  static inline float currentFps = 0;
  static inline int fps = 60;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    currentFps = 0;
    fps = 60;
  }};

  void OnWake() override;
};
