#pragma once
// The store and the bank. The catalogue lists the coin packs, the owned-once products (the shop's items,
// real-money products) and the subscriptions; coin-priced products are bought here against a stored
// balance, everything else through the platform store. Every change of a stored balance or product count
// goes through here.
//
// The connection to the platform store is static and serves the whole run once it reported success. Its
// answers may arrive after the scene that asked has gone (scene 0 reloads for every level), so they act
// through the live store, its catalogue and the live busy overlay, never through the component that asked.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

namespace engine {
class StorePort;
}

enum class CurrencyType : int32_t { REAL = 0, VIRTUAL = 1 };

// Catalogue records, set in the scene data.
struct ConsumableProduct {
  std::string id;
  int32_t balance = 0;  // added to the balance per purchase
  std::string virtualCurrencyID;
};

struct NonConsumableProduct {
  std::string id;
  CurrencyType currencyType = CurrencyType::REAL;
  int32_t price = 0;  // in units of the balance named by virtualCurrencyID
  std::string virtualCurrencyID;
};

struct SubscriptionProduct {
  std::string subscriptionID;
  // Per-platform product names; nothing reads them.
  std::string productNameIosSubscription;
  std::string productNameAndroidSubscription;
};

struct VirtualCurrency {
  std::string id;  // nothing reads the list of these
};

namespace engine {
template <>
struct FieldCodec<ConsumableProduct> {
  static constexpr const char* kName = "{\"id\", \"balance\", \"virtualCurrencyID\"}";
  static ConsumableProduct Read(const DataValue& v, LoadContext& ctx);
  static void Copy(ConsumableProduct& dst, const ConsumableProduct& src, const RemapFn&) { dst = src; }
};
template <>
struct FieldCodec<NonConsumableProduct> {
  static constexpr const char* kName = "{\"id\", \"currencyType\": \"REAL\" or \"VIRTUAL\", \"price\", \"virtualCurrencyID\"}";
  static NonConsumableProduct Read(const DataValue& v, LoadContext& ctx);
  static void Copy(NonConsumableProduct& dst, const NonConsumableProduct& src, const RemapFn&) { dst = src; }
};
template <>
struct FieldCodec<SubscriptionProduct> {
  static constexpr const char* kName =
      "{\"subscriptionID\", \"productNameIosSubscription\", \"productNameAndroidSubscription\"}";
  static SubscriptionProduct Read(const DataValue& v, LoadContext& ctx);
  static void Copy(SubscriptionProduct& dst, const SubscriptionProduct& src, const RemapFn&) { dst = src; }
};
template <>
struct FieldCodec<VirtualCurrency> {
  static constexpr const char* kName = "{\"id\"}";
  static VirtualCurrency Read(const DataValue& v, LoadContext& ctx);
  static void Copy(VirtualCurrency& dst, const VirtualCurrency& src, const RemapFn&) { dst = src; }
};
}  // namespace engine

class StoreManager : public engine::Component {
  VESKO_COMPONENT(StoreManager, engine::Component)
 public:
  std::vector<VirtualCurrency> currencies;
  std::vector<ConsumableProduct> consumableProducts;
  std::vector<NonConsumableProduct> nonConsumableProducts;
  std::vector<SubscriptionProduct> subscriptionProducts;
  // Register the remove-adverts product with the platform store.
  bool isRemoveAd = false;

  // The newest store to wake; it may outlive its scene until the next one wakes.
  static inline engine::Ref<StoreManager> instance;
  // The platform store once it reported a successful initialisation; never cleared while the same
  // platform is installed.
  static inline engine::StorePort* m_StoreController = nullptr;
  static inline engine::StorePort* m_StoreExtensionProvider = nullptr;
  static inline engine::Event<std::string, bool> OnPurchaseComplete;
  static inline engine::Event<> OnStoreInitialized;
  // Key of the stored coin balance and the default currency id.
  static inline const std::string DEFAULT_VIRTUAL_CURENCY = "VIRTUAL_CURRENCY";
  // Suffix of the remove-adverts product id, after the application id.
  static inline const std::string DEFAULT_REMOVE_AD = ".removead";
  // A store product asked for before the platform store was initialised.
  std::string waitProductIdToBuy;

  void OnWake() override;
  void OnFirstFrame() override;

  static int32_t GetBalance(const std::string& id);
  static void GiveProduct(const std::string& id, int32_t amount);
  static void TakeProduct(const std::string& id, int32_t amount);
  static void TakeBalance(int32_t balance, const std::string& virtualCurrencyID);
  // A coin-priced product from the catalogue is paid here; any other id goes to the platform store.
  static void Buy(const std::string& id);
  // A stored count above 0, or a receipt the platform store holds.
  static bool IsPurchased(const std::string& id);
  static bool IsPurchasedRemoveAd();
  static void BuyRemoveAd();
  // Writes log lines only: no restore request is ever sent.
  static void Restore();
  // The application id followed by ".removead".
  static std::string RemoveAdId();

  void InitializePurchasing();
  bool IsInitialized() const;
  void BuyProductID(const std::string& productId);

  // The platform store's reports; each acts on the live store and overlay.
  static void OnInitialized();
  static void OnInitializeFailed(const std::string& reason);
  static void OnInitializeFailed(const std::string& reason, const std::string& message);
  static void ProcessPurchase(const std::string& pid);
  static void OnPurchaseFailed(const std::string& productId, const std::string& reason);

  // Forgets the connection and what is under way: for a fresh launch.
  static void ResetConnection();

 private:
  // Empty currency ids name the coin balance, in every scene's catalogue.
  void MapCurrencyIds();
  static bool Connected();
  // The platform store asked to initialise and not answered yet; replaced ports never answer.
  static bool InitialisationUnderWay();
  static inline engine::StorePort* initialising_ = nullptr;
  // Purchases the platform store approved while no live store was there to credit them.
  static inline std::vector<std::string> unprocessed_;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    instance.Reset();
    OnPurchaseComplete.Clear();
    OnStoreInitialized.Clear();
    ResetConnection();
  }};
};
