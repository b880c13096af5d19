#pragma once
// Keeps the first object carrying it alive across scene loads; copies that later scenes bring remove
// themselves as they wake.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class DontDestroy : public engine::Component {
  VESKO_COMPONENT(DontDestroy, engine::Component)
 public:
  static inline engine::Ref<DontDestroy> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  void OnWake() override;
};
