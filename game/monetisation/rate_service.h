#pragma once
// The rating prompt. Only the rated flag that the menu reads is here so far; the prompt box, its
// due-rule and its answers come later.
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"

class RateService : public engine::Component {
  VESKO_COMPONENT(RateService, engine::Component)
 public:
  static inline engine::Ref<RateService> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  static inline const std::string ALREADY_RATED = "ALREADY_RATED";

  void OnWake() override;

  // The stored "ALREADY_RATED" is not 0.
  bool IsAlreadyRated();
};
