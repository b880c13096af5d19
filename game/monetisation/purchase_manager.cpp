#include "game/monetisation/purchase_manager.h"

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/score_displays.h"

// After the other components, so the store has registered before the manager uses it.
VESKO_REGISTER(PurchaseManager, "PurchaseManager", [](auto& t) {
  t.Method("RemoveAd", &PurchaseManager::RemoveAd);
  t.Method("RestorePurchase", &PurchaseManager::RestorePurchase);
  t.Order(100);
})

void PurchaseManager::OnWake() {
  if (!Instance) Instance = this;
}

void PurchaseManager::OnEnabled() {
  initialisedToken_ = StoreManager::OnStoreInitialized.Add([this] { OnStoreInitialized(); });
  purchaseToken_ =
      StoreManager::OnPurchaseComplete.Add([this](const std::string& id, bool success) { OnPurchaseComplete(id, success); });
}

void PurchaseManager::OnDisabled() {
  StoreManager::OnStoreInitialized.Remove(initialisedToken_);
  StoreManager::OnPurchaseComplete.Remove(purchaseToken_);
  initialisedToken_ = purchaseToken_ = 0;
}

void PurchaseManager::RemoveAd() { StoreManager::BuyRemoveAd(); }

void PurchaseManager::RestorePurchase() { StoreManager::Restore(); }

void PurchaseManager::OnPurchaseComplete(const std::string&, bool) {
  if (AdService* ads = AdService::Instance.TryGet()) ads->CheckToRemoveAd();
  UIGamePlayCurrency::UpdateCurrency(engine::Preferences::GetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 0));
  OnCurrencyBalanceChanged.Raise();
}

void PurchaseManager::OnStoreInitialized() {
  if (AdService* ads = AdService::Instance.TryGet()) ads->CheckToRemoveAd();
  engine::Log::Info("OnStoreInitialized");
}
