#pragma once
// The busy overlay, up while a store purchase is under way. No count: one Hide ends it.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class LoaderService : public engine::Component {
  VESKO_COMPONENT(LoaderService, engine::Component)
 public:
  static inline engine::Ref<LoaderService> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  engine::Ref<engine::GameObject> loader;

  void OnWake() override;
  void Show();
  void Hide();

 private:
  void Switch(bool on);
};
