#pragma once
// The shop item manager. So far: the balance events the coin labels listen to, and passing every store
// result on to the coin displays and the remove-adverts state.
#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class PurchaseManager : public engine::Component {
  VESKO_COMPONENT(PurchaseManager, engine::Component)
 public:
  // The first live manager.
  static inline engine::Ref<PurchaseManager> Instance;
  // Raised after every store result.
  static inline engine::Event<> OnCurrencyBalanceChanged;
  // Raised when a coin purchase is refused for too few coins.
  static inline engine::Event<> OnNotEnoughCurrencyBalance;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    OnCurrencyBalanceChanged.Clear();
    OnNotEnoughCurrencyBalance.Clear();
  }};

  void OnWake() override;
  void OnEnabled() override;
  void OnDisabled() override;

  void RemoveAd();
  void RestorePurchase();

 private:
  void OnPurchaseComplete(const std::string& id, bool success);
  void OnStoreInitialized();
  engine::EventToken purchaseToken_ = 0, initialisedToken_ = 0;
};
