#pragma once
// The result screen: the win group or the failure group, by the level's result.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class UIGameOver : public engine::Component {
  VESKO_COMPONENT(UIGameOver, engine::Component)
 public:
  // The last result screen that woke.
  static inline engine::Ref<UIGameOver> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::GameObject> winLabel;
  engine::Ref<engine::GameObject> winButton;
  engine::Ref<engine::GameObject> failLabel;
  engine::Ref<engine::GameObject> failButton;
  engine::Ref<engine::GameObject> unlockScreenUI;

  void OnWake() override;
  // The result is recorded before the panel is switched on, so it is read here each time.
  void OnEnabled() override;
};
