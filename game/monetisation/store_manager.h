#pragma once
// The in-app store. So far only its registration and the coin balance key exist: the coin labels
// ask whether a live store is around and read the balance it keeps.
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"

class StoreManager : public engine::Component {
  VESKO_COMPONENT(StoreManager, engine::Component)
 public:
  // The newest store to wake; it may outlive its scene until the next one wakes.
  static inline engine::Ref<StoreManager> instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { instance.Reset(); }};
  // Key of the stored coin balance.
  static inline const std::string DEFAULT_VIRTUAL_CURENCY = "VIRTUAL_CURRENCY";

  void OnWake() override;
};
