#pragma once
// An information panel that can hide itself, and a holder of one object reference.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class UIGameInfo : public engine::Component {
  VESKO_COMPONENT(UIGameInfo, engine::Component)
 public:
  static inline engine::Ref<UIGameInfo> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  void OnWake() override;
  void Hide();
};

class UICategoryView : public engine::Component {
  VESKO_COMPONENT(UICategoryView, engine::Component)
 public:
  engine::Ref<engine::GameObject> objectToActive;
};
