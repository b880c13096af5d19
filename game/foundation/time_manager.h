#pragma once
// Slow motion: the game at `slowdownFactor` of its speed, and a return to normal speed over 0.2 + 0.4
// seconds of real time. Reached through Instance; scene wiring may call its methods by name.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class TimeManager : public engine::Component {
  VESKO_COMPONENT(TimeManager, engine::Component)
 public:
  static inline engine::Ref<TimeManager> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  // The pause before the return, made once.
  engine::WaitRealSeconds waitForSecondsRealtime{0.2f};
  float slowdownFactor = 0.05f;
  float slowdownLength = 2;  // not read

  void OnWake() override;
  // Slows the game down; with autoOff the return starts at once.
  void DoSlowmotion(bool autoOff);
  void StopSlowmotion();

 private:
  engine::Routine IE_StopSlowmotion();
};
