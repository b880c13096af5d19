/*
 * Credits purchases to integer balances kept in the preferences and reports each outcome through
 * OnPurchaseComplete. Buy settles coin-priced records on the spot; other ids go through
 * BuyProductID to the platform store, whose approval comes back through ProcessPurchase. A request
 * made while initialisation is pending waits in waitProductIdToBuy until OnInitialized hands it to
 * Buy again. The connection, the pending marker and the uncredited approvals are static, so they
 * survive a scene reload, while the catalogue belongs to the live component. Buy raises the busy
 * overlay, and the path that ends the purchase has to lower it.
 */
#include "game/monetisation/store_manager.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/registry_codec.h"
#include "engine/platform/ports.h"
#include "engine/prefs/preferences.h"
#include "game/ui/loader_service.h"

using engine::Log;
using engine::Preferences;

// ---- catalogue records in the scene data ----

namespace {

using engine::Json;
using engine::LoadContext;

// The object's keys, each known; an unknown one fails naming it.
const Json& RecordObject(const engine::DataValue& data, LoadContext& ctx, const char* what,
                         std::initializer_list<const char*> keys) {
  const Json& v = data.json();
  if (!v.is_object()) engine::detail::WrongType(ctx, what, data);
  // Checking the keys first makes a misspelt one stop with its name; otherwise the readers below
  // would treat the intended key as absent and use its default.
  for (auto it = v.begin(); it != v.end(); ++it)
    if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) == keys.end())
      ctx.Fail("unknown key \"" + it.key() + "\" in a catalogue record " + what);
  return v;
}

// An absent key and an explicit null both give empty text. For virtualCurrencyID that later
// becomes the default currency in MapCurrencyIds.
std::string TextOf(const Json& v, const char* key, LoadContext& ctx) {
  if (!v.contains(key) || v[key].is_null()) return "";
  return engine::detail::ReadText(v[key], ctx);
}

// Absent means 0. The limits passed to ReadSigned are those of int32_t, so the narrowing cast
// loses nothing.
int32_t IntOf(const Json& v, const char* key, LoadContext& ctx) {
  if (!v.contains(key)) return 0;
  return static_cast<int32_t>(engine::detail::ReadSigned(v[key], ctx, std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()));
}

// Stored integers are 32-bit: a sum beyond that range stops at its end instead of wrapping.
int32_t Saturated(int64_t value) {
  // For example, a stored 2147483600 plus 100 is 2147483700, which is above the limit, so
  // 2147483647 is stored.
  if (value > std::numeric_limits<int32_t>::max()) {
    Log::Warning("StoreManager: a stored balance reached its upper limit");
    return std::numeric_limits<int32_t>::max();
  }
  if (value < std::numeric_limits<int32_t>::min()) {
    Log::Warning("StoreManager: a stored balance reached its lower limit");
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

// A key never stored counts as 0, and a negative amount is a debit. The sum is widened to 64 bits
// before adding, because a 32-bit sum would already have overflowed before Saturated could see it.
// There is no floor at zero: 30 stored with an amount of -50 becomes -20.
void AddStored(const std::string& key, int64_t amount) {
  Preferences::SetInt(key, Saturated(static_cast<int64_t>(Preferences::GetInt(key, 0)) + amount));
}

// The loader is looked up on each call, because an answer may arrive after the scene that raised
// the overlay was replaced. Without a live loader nothing happens.
void ShowOverlay() {
  if (LoaderService* loader = LoaderService::Instance.TryGet()) loader->Show();
}

void HideOverlay() {
  if (LoaderService* loader = LoaderService::Instance.TryGet()) loader->Hide();
}

// With duplicate ids the first coin-priced record wins, and a REAL record with the same id is
// passed over. The result points into the store's vector, so it is valid only while that vector is
// unchanged.
const NonConsumableProduct* FirstCoinPriced(const StoreManager& store, const std::string& id) {
  for (const NonConsumableProduct& p : store.nonConsumableProducts)
    if (p.id == id && p.currencyType == CurrencyType::VIRTUAL) return &p;
  return nullptr;
}

}  // namespace

namespace engine {

ConsumableProduct FieldCodec<ConsumableProduct>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = RecordObject(data, ctx, kName, {"id", "balance", "virtualCurrencyID"});
  // Aggregate initialisation goes by position, so these values must stay in the order in which the
  // struct declares its fields.
  return {TextOf(v, "id", ctx), IntOf(v, "balance", ctx), TextOf(v, "virtualCurrencyID", ctx)};
}

NonConsumableProduct FieldCodec<NonConsumableProduct>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = RecordObject(data, ctx, kName, {"id", "currencyType", "price", "virtualCurrencyID"});
  NonConsumableProduct out;
  out.id = TextOf(v, "id", ctx);
  if (v.contains("currencyType")) {
    const Json& type = v["currencyType"];
    // Either the name or the enum's number is accepted. A record without the key keeps REAL, the
    // struct's default.
    if (type == "REAL" || type == 0)
      out.currencyType = CurrencyType::REAL;
    else if (type == "VIRTUAL" || type == 1)
      out.currencyType = CurrencyType::VIRTUAL;
    else
      ctx.Fail("\"currencyType\" takes \"REAL\" or \"VIRTUAL\", not " + type.dump());
  }
  out.price = IntOf(v, "price", ctx);
  out.virtualCurrencyID = TextOf(v, "virtualCurrencyID", ctx);
  return out;
}

SubscriptionProduct FieldCodec<SubscriptionProduct>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v =
      RecordObject(data, ctx, kName, {"subscriptionID", "productNameIosSubscription", "productNameAndroidSubscription"});
  return {TextOf(v, "subscriptionID", ctx), TextOf(v, "productNameIosSubscription", ctx),
          TextOf(v, "productNameAndroidSubscription", ctx)};
}

VirtualCurrency FieldCodec<VirtualCurrency>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = RecordObject(data, ctx, kName, {"id"});
  return {TextOf(v, "id", ctx)};
}

}  // namespace engine

VESKO_REGISTER(StoreManager, "StoreManager", [](auto& t) {
  t.Field("currencies", &StoreManager::currencies);
  t.Field("consumableProducts", &StoreManager::consumableProducts);
  t.Field("nonConsumableProducts", &StoreManager::nonConsumableProducts);
  t.Field("subscriptionProducts", &StoreManager::subscriptionProducts);
  t.Field("isRemoveAd", &StoreManager::isRemoveAd);
})

// ---- start-up ----

void StoreManager::OnWake() {
  instance = this;
  // Needed here as well as in InitializePurchasing: with a connection already up, OnFirstFrame
  // skips that call, yet this scene's catalogue still has its empty ids.
  MapCurrencyIds();
}

void StoreManager::OnFirstFrame() {
  if (!Connected()) InitializePurchasing();
  // Approvals that came while no store was live are credited now, once.
  std::vector<std::string> waiting;
  // The swap empties the shared list before any crediting. ProcessPurchase may append to that list
  // if no store is live, which would otherwise invalidate the loop, and a second pass cannot
  // credit the same entries again.
  waiting.swap(unprocessed_);
  for (const std::string& pid : waiting) ProcessPurchase(pid);
}

// Touches only empty ids, so running it repeatedly changes nothing further.
void StoreManager::MapCurrencyIds() {
  for (ConsumableProduct& p : consumableProducts)
    if (p.virtualCurrencyID.empty()) p.virtualCurrencyID = DEFAULT_VIRTUAL_CURENCY;
  for (NonConsumableProduct& p : nonConsumableProducts)
    if (p.virtualCurrencyID.empty()) p.virtualCurrencyID = DEFAULT_VIRTUAL_CURENCY;
}

bool StoreManager::Connected() {
  // A connection to ports that have since been replaced is no connection.
  return m_StoreController && m_StoreExtensionProvider && m_StoreController == &engine::Platform::Store();
}

bool StoreManager::IsInitialized() const { return Connected(); }

// Comparing with the current port means a question put to replaced ports does not block a new one.
bool StoreManager::InitialisationUnderWay() { return initialising_ && initialising_ == &engine::Platform::Store(); }

void StoreManager::ResetConnection() {
  m_StoreController = m_StoreExtensionProvider = nullptr;
  initialising_ = nullptr;
  unprocessed_.clear();
}

void StoreManager::InitializePurchasing() {
  if (IsInitialized()) return;
  // One question at a time: its answer reaches whichever store is live then.
  if (InitialisationUnderWay()) return;
  // Covers records added or changed since the component woke.
  MapCurrencyIds();
  std::vector<engine::StoreProduct> products;
  for (const ConsumableProduct& p : consumableProducts) products.push_back({p.id, true});
  // Coin-priced records are left out, since Buy settles them without the platform store.
  for (const NonConsumableProduct& p : nonConsumableProducts)
    if (p.currencyType == CurrencyType::REAL) products.push_back({p.id, false});
  if (isRemoveAd) products.push_back({RemoveAdId(), false});
  engine::StorePort& store = engine::Platform::Store();
  // Marked before the call, because the answer may come from inside Initialise; marking afterwards
  // would then leave an answered question looking pending.
  initialising_ = &store;
  store.Initialise(products, [&store](bool ok, const std::string& detail) {
    // An answer from ports that have been replaced since is stale.
    if (&store != &engine::Platform::Store()) return;
    // Cleared on success and failure alike, so a later InitializePurchasing can ask again after a
    // failure.
    initialising_ = nullptr;
    if (ok) {
      OnInitialized();
      return;
    }
    // Only the first separator splits the text: "A: b: c" gives the reason "A" and the message "b:
    // c". The 2 skips the colon and the space.
    size_t colon = detail.find(": ");
    if (colon == std::string::npos)
      OnInitializeFailed(detail);
    else
      OnInitializeFailed(detail.substr(0, colon), detail.substr(colon + 2));
  });
}

// ---- balances and counts ----

int32_t StoreManager::GetBalance(const std::string& id) { return Preferences::GetInt(id, 0); }

// The id may name a currency or a product, as both are counts under their own key. The event
// follows the write, so listeners read the new value.
void StoreManager::GiveProduct(const std::string& id, int32_t amount) {
  AddStored(id, amount);
  OnPurchaseComplete.Raise(id, true);
}

void StoreManager::TakeProduct(const std::string& id, int32_t amount) {
  // Widened before negating, because the negative of the lowest 32-bit value does not fit in 32
  // bits.
  AddStored(id, -static_cast<int64_t>(amount));
  OnPurchaseComplete.Raise(id, true);
}

// The amount comes first here, unlike in TakeProduct. Nothing checks that the balance covers it,
// so callers must compare with GetBalance beforehand.
void StoreManager::TakeBalance(int32_t balance, const std::string& virtualCurrencyID) {
  AddStored(virtualCurrencyID, -static_cast<int64_t>(balance));
  OnPurchaseComplete.Raise(virtualCurrencyID, true);
}

std::string StoreManager::RemoveAdId() { return engine::Platform::Application().ApplicationId() + DEFAULT_REMOVE_AD; }

bool StoreManager::IsPurchased(const std::string& id) {
  // A receipt is enough even when the stored count is 0. Without a connection only the stored
  // count decides.
  if (Connected() && m_StoreController->HasReceipt(id)) return true;
  return Preferences::GetInt(id, 0) > 0;
}

bool StoreManager::IsPurchasedRemoveAd() { return IsPurchased(RemoveAdId()); }

void StoreManager::BuyRemoveAd() { Buy(RemoveAdId()); }

// ---- buying ----

void StoreManager::Buy(const std::string& id) {
  // Raised before anything is decided, so each way out below must hide it or leave that to
  // BuyProductID and the store's reports.
  ShowOverlay();
  StoreManager* store = instance.TryGet();
  if (!store) {
    Log::Warning("StoreManager.Buy('" + id + "'): no live store in this scene; nothing is bought");
    HideOverlay();
    return;
  }
  const NonConsumableProduct* record = FirstCoinPriced(*store, id);
  if (!record) {
    store->BuyProductID(id);
    return;
  }
  // Copies: the events below may reach code that changes the catalogue.
  const std::string recordId = record->id;
  const std::string currency = record->virtualCurrencyID;
  const int32_t price = record->price;
  const int32_t balance = Preferences::GetInt(currency, 0);
  // An exact balance is enough: 100 coins pay a price of 100 and leave 0. A refusal is reported as
  // false and stores nothing.
  if (balance < price) {
    HideOverlay();
    OnPurchaseComplete.Raise(recordId, false);
    return;
  }
  // Ownership is set to 1, not added to. Both writes come before the event, so a listener sees the
  // product owned and the coins already gone.
  Preferences::SetInt(recordId, 1);
  Preferences::SetInt(currency, Saturated(static_cast<int64_t>(balance) - price));
  HideOverlay();
  OnPurchaseComplete.Raise(recordId, true);
}

void StoreManager::BuyProductID(const std::string& productId) {
  if (!IsInitialized()) {
    Log::Info("BuyProductID FAIL. Not initialized.");
    // There is one waiting slot, so a second request before the answer replaces the first.
    if (InitialisationUnderWay()) {
      // Bought once the platform store answers; the overlay stays up until then.
      waitProductIdToBuy = productId;
    } else {
      // No answer is coming that could buy it later.
      HideOverlay();
    }
    return;
  }
  if (!m_StoreController->IsAvailable(productId)) {
    Log::Info("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
    HideOverlay();
    return;
  }
  Log::Info("Purchasing product asychronously: '" + productId + "'");
  // The callback holds its own copies of the port pointer and the id, as the component and the
  // caller's string may be gone when the answer comes.
  engine::StorePort* store = m_StoreController;
  store->Purchase(productId, [store, productId](bool ok, const std::string& detail) {
    if (store != &engine::Platform::Store()) return;
    if (ok)
      ProcessPurchase(productId);
    else
      OnPurchaseFailed(productId, detail);
  });
}

void StoreManager::Restore() {
  if (!Connected()) {
    Log::Info("RestorePurchases FAIL. Not initialized.");
    return;
  }
  const std::string platform = engine::Platform::Application().PlatformName();
  if (platform == "iOS" || platform == "Mac OS X") {
    Log::Info("RestorePurchases started ...");
    return;
  }
  Log::Info("RestorePurchases FAIL. Not supported on this platform. Current = " + platform);
}

// ---- the platform store's reports ----

void StoreManager::OnInitialized() {
  Log::Info("OnInitialized: PASS");
  // Must be set before the event and before Buy below, since both may lead to code that checks
  // Connected.
  m_StoreController = &engine::Platform::Store();
  m_StoreExtensionProvider = m_StoreController;
  OnStoreInitialized.Raise();
  StoreManager* store = instance.TryGet();
  if (store && !store->waitProductIdToBuy.empty()) {
    std::string id;
    // Emptied before buying, so the request runs once and the id no longer depends on the store
    // component.
    id.swap(store->waitProductIdToBuy);
    Buy(id);
  } else {
    HideOverlay();
  }
}

void StoreManager::OnInitializeFailed(const std::string& reason) {
  Log::Info("OnInitializeFailed InitializationFailureReason:" + reason);
  HideOverlay();
}

// Handled as the one-reason report: without it a pending purchase would keep the overlay up for good.
void StoreManager::OnInitializeFailed(const std::string& reason, const std::string& message) {
  OnInitializeFailed(reason);
  Log::Info("OnInitializeFailed message: " + message);
}

// Looks through consumables, then owned-once products, then subscriptions, then the remove-adverts
// id; the first match ends the search, so an id listed twice is handled once.
void StoreManager::ProcessPurchase(const std::string& pid) {
  StoreManager* store = instance.TryGet();
  if (!store) {
    // Kept for the next store that starts, so an approved purchase is credited exactly once.
    unprocessed_.push_back(pid);
    return;
  }
  bool matched = false;
  for (const ConsumableProduct& p : store->consumableProducts)
    if (p.id == pid) {
      // Credited under the currency's key, not the pack's id: 250 stored and a pack of 100 give
      // 350, and the pack itself never gets a count.
      AddStored(p.virtualCurrencyID, p.balance);
      Log::Info("Currency ID : " + p.virtualCurrencyID + " Balance : " + std::to_string(p.balance));
      matched = true;
      break;
    }
  if (!matched)
    for (const NonConsumableProduct& p : store->nonConsumableProducts)
      if (p.id == pid) {
        Log::Info("Purchased ID : " + p.id);
        // Setting 1 instead of adding keeps a repeated report for the same product harmless.
        Preferences::SetInt(p.id, 1);
        matched = true;
        break;
      }
  if (!matched)
    for (const SubscriptionProduct& p : store->subscriptionProducts)
      if (p.subscriptionID == pid) {
        // Nothing is stored for a subscription, so IsPurchased recognises it by the platform
        // store's receipt.
        Log::Info("Purchased ID : " + p.subscriptionID);
        matched = true;
        break;
      }
  // The remove-adverts product is the store's own, listed in the catalogue or not.
  if (!matched && pid == RemoveAdId()) {
    Log::Info("Purchased ID : " + pid);
    // The same key that IsPurchasedRemoveAd reads when there is no receipt to go by.
    Preferences::SetInt(pid, 1);
    matched = true;
  }
  HideOverlay();
  // Raised for unrecognised ids too, with false, after the writes and with the overlay already
  // down.
  OnPurchaseComplete.Raise(pid, matched);
  if (!matched) Log::Info("ProcessPurchase: FAIL. Unrecognized product: '" + pid + "'");
}

// Ends the purchase with the overlay down and a log line; OnPurchaseComplete is not raised.
void StoreManager::OnPurchaseFailed(const std::string& productId, const std::string& reason) {
  HideOverlay();
  Log::Info("OnPurchaseFailed: FAIL. Product: '" + productId + "', PurchaseFailureReason: " + reason);
}
