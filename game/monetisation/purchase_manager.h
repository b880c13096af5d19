#pragma once
// The shop item manager. So far only the two balance events the coin labels listen to exist.
#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class PurchaseManager : public engine::Component {
  VESKO_COMPONENT(PurchaseManager, engine::Component)
 public:
  // Raised after every store result.
  static inline engine::Event<> OnCurrencyBalanceChanged;
  // Raised when a coin purchase is refused for too few coins.
  static inline engine::Event<> OnNotEnoughCurrencyBalance;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    OnCurrencyBalanceChanged.Clear();
    OnNotEnoughCurrencyBalance.Clear();
  }};
};
