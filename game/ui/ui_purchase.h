#pragma once
// The purchase (shop) page. Only its registration exists so far: the Play button and the back action
// test whether a live one is on screen.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class UIPurchase : public engine::Component {
  VESKO_COMPONENT(UIPurchase, engine::Component)
 public:
  static inline engine::Ref<UIPurchase> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  void OnWake() override;
  // Page protocol: the page manager asks the page to get out of the way.
  void OnUIDisabling(engine::YesNo isFinished);
};
