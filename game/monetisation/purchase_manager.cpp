/*
 * Decides what happens when a shop item is chosen: an owned one is selected, an unowned one is
 * paid for with coins through StoreManager, and the result goes out as events. Ownership and the
 * coin catalogue are read from the store, while the balance and each category's selection are read
 * from the preferences, so little state lives here. Store events come back through handlers that
 * are attached only while the component is enabled. The template lookups share one gate,
 * IsCatalogueId, before a stored id becomes part of a resource path.
 */
#include "game/monetisation/purchase_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/resources.h"
#include "engine/prefs/preferences.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/item_info.h"
#include "game/monetisation/store_manager.h"
#include "game/services/sound_manager.h"
#include "game/ui/score_displays.h"
#include "game/ui/scroll_rect_snap.h"

using engine::Log;
using engine::Preferences;

// After the other components, so the store has registered before the manager uses it.
VESKO_REGISTER(PurchaseManager, "PurchaseManager", [](auto& t) {
  t.Method("RemoveAd", &PurchaseManager::RemoveAd);
  t.Method("RestorePurchase", &PurchaseManager::RestorePurchase);
  t.Order(100);
})

std::string PurchaseManager::ItemId(const std::string& name) {
  std::string id = name;
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold for non-ASCII bytes.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return id;
}

bool PurchaseManager::IsOwned(const std::string& itemId) {
  const std::string id = ItemId(itemId);
  if (StoreManager::IsPurchased(id)) return true;
  // The default item is looked up under two spellings: "weapon1" above, then "Weapon1", the key
  // its count is kept under. Another id, such as "Weapon2", gets only the lower-case lookup.
  return id == ItemId(DEFAULT_ITEM) && StoreManager::IsPurchased(DEFAULT_ITEM);
}

const NonConsumableProduct* PurchaseManager::CoinPricedRecord(const std::string& itemId) {
  StoreManager* store = StoreManager::instance.TryGet();
  if (!store) return nullptr;
  const std::string id = ItemId(itemId);
  // The result points into the store's own list, so use it at once and do not hold it across a
  // catalogue change. Only the asked id is lowered here; a catalogue id must already be lower case
  // to match.
  for (const NonConsumableProduct& p : store->nonConsumableProducts)
    if (p.currencyType == CurrencyType::VIRTUAL && p.id == id) return &p;
  return nullptr;
}

void PurchaseManager::OnWake() {
  if (!Instance) Instance = this;
}

void PurchaseManager::OnEnabled() {
  // The events are static and the handlers capture this, so the tokens are kept for OnDisabled to
  // remove them; a handler left behind would call into a component that may be gone.
  initialisedToken_ = StoreManager::OnStoreInitialized.Add([this] { OnStoreInitialized(); });
  purchaseToken_ =
      StoreManager::OnPurchaseComplete.Add([this](const std::string& id, bool success) { OnPurchaseComplete(id, success); });
}

void PurchaseManager::OnFirstFrame() { GiveDefaultItem(); }

void PurchaseManager::OnDisabled() {
  StoreManager::OnStoreInitialized.Remove(initialisedToken_);
  StoreManager::OnPurchaseComplete.Remove(purchaseToken_);
  initialisedToken_ = purchaseToken_ = 0;
}

void PurchaseManager::Select(ItemInfo& itemInfo, bool ignoreBuying) {
  // Taken before any event is raised, because the plain reference cannot tell whether the tile
  // still exists after handlers have run.
  engine::Ref<ItemInfo> tile(&itemInfo);
  if (IsOwned(itemInfo.itemName)) {
    Unlock(itemInfo);
    // Saved before the event, so a listener that reads the preferences already finds the new
    // selection.
    SetLastSelectedItem(itemInfo);
    OnSelectItem.Raise(tile, false);
    return;
  }
  if (ignoreBuying) return;
  if (!CoinPricedRecord(itemInfo.itemName)) {
    Report(engine::LogLevel::Warning, "'" + itemInfo.itemName + "' has no coin-priced record in the catalogue; it cannot be bought");
    return;
  }
  const int32_t balance = Preferences::GetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 0);
  // A balance equal to the price is enough: 100 coins buy an item at 100. With 99 the tile's
  // listeners hear of the shortage first, then the general event, and the saved selection stays as
  // it was.
  if (balance < itemInfo.GetItemPrice()) {
    OnSelectItem.Raise(tile, true);
    OnNotEnoughCurrencyBalance.Raise();
    return;
  }
  StoreManager::Buy(itemInfo.itemName);
  // The tile may have gone with a handler of the purchase's events.
  ItemInfo* live = tile.TryGet();
  if (!live) return;
  // Buy's outcome is judged by ownership, so a purchase that did not take effect leaves the
  // earlier selection in place.
  if (!IsOwned(live->itemName)) {
    Report(engine::LogLevel::Warning, "the purchase of '" + live->itemName + "' did not go through; nothing is selected");
    return;
  }
  Unlock(*live);
  SetLastSelectedItem(*live);
  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->PlaySound(sound->celebrate);
  OnSelectItem.Raise(tile, false);
}

void PurchaseManager::SetLastSelectedItem(const ItemInfo& info) {
  // Tiles of one category share info.key, so this write replaces the category's earlier choice.
  Preferences::SetString(info.key, info.itemName);
  Log::Info(info.key + " item name " + info.itemName);
}

void PurchaseManager::RemoveAd() { StoreManager::BuyRemoveAd(); }

void PurchaseManager::RestorePurchase() { StoreManager::Restore(); }

void PurchaseManager::GiveDefaultItem() {
  // Called from both OnFirstFrame and OnStoreInitialized; the check keeps the second call from
  // giving the item again once it is owned.
  if (!StoreManager::IsPurchased(DEFAULT_ITEM)) StoreManager::GiveProduct(DEFAULT_ITEM, 1);
}

void PurchaseManager::Unlock(ItemInfo& info) {
  Log::Info("++++++++++++++++++++++++++++++++++++");
  info.AlreadyPurchesed();
}

void PurchaseManager::Lock(ItemInfo& info) { info.NotPurchased(); }

float PurchaseManager::GetItemXPos(const ScrollRectSnap* scrollRectSnap, const std::string& id) {
  if (!scrollRectSnap) {
    Log::Warning("PurchaseManager.GetItemXPos: no snap strip given");
    return 0;
  }
  // Object names are item ids, compared lower-cased like every shop id.
  const std::string wanted = ItemId(id);
  const std::vector<engine::Ref<engine::GameObject>>& items = scrollRectSnap->items;
  for (size_t i = 0; i < items.size(); ++i) {
    const engine::GameObject* item = items[i].TryGet();
    // The slot number counts, even past slots whose object is gone: with a padding of 300, a match
    // at index 2 gives 2 * -300 = -600.
    if (item && ItemId(item->name) == wanted) return static_cast<float>(i) * -scrollRectSnap->padding.x;
  }
  return 0;
}

// ---- lookups ----

bool PurchaseManager::IsCatalogueId(const std::string& itemId) const {
  const std::string id = ItemId(itemId);
  // The default item passes even without a live store, so its template can still be loaded.
  if (id == ItemId(DEFAULT_ITEM)) return true;
  StoreManager* store = StoreManager::instance.TryGet();
  if (!store) return false;
  return std::any_of(store->nonConsumableProducts.begin(), store->nonConsumableProducts.end(),
                     [&](const NonConsumableProduct& p) { return p.id == id; });
}

engine::GameObject* PurchaseManager::LoadItemTemplate(const std::string& path, const std::string& itemId) {
  // Stored ids come from a file a player can edit: only the catalogue's ids name a template.
  if (!IsCatalogueId(itemId)) {
    Report(engine::LogLevel::Warning, "'" + itemId + "' is not an item of the catalogue; no template is loaded");
    return nullptr;
  }
  try {
    // The check above ignores case, but the path keeps the caller's spelling of the id.
    return engine::Resources::Load(path + itemId);
  } catch (const std::exception& e) {
    Report(engine::LogLevel::Warning, std::string("no template for '") + itemId + "': " + e.what());
    return nullptr;
  }
}

engine::GameObject* PurchaseManager::GetCurrentItemInfo(const std::string& path, const std::string& key,
                                                        const std::string& defaultItem) {
  std::string id = Preferences::GetString(key, "");
  Log::Info("ITEM ID " + id);
  // The default is used for this call only; GetCurrentItemId, in contrast, also stores it.
  if (id.empty()) id = defaultItem;
  Log::Info(id);
  return LoadItemTemplate(path, id);
}

std::string PurchaseManager::GetCurrentItemId(const std::string& key, const std::string& defaultItem) {
  const std::string id = Preferences::GetString(key, "");
  Log::Info("ITEM ID " + id);
  if (!id.empty()) return id;
  // Stores the default as the selection, so later reads of the key find it whatever default they
  // pass.
  Preferences::SetString(key, defaultItem);
  return defaultItem;
}

std::string PurchaseManager::GetLastSelectedItem(const std::string& key, const std::string& defaultItem) const {
  const std::string id = Preferences::GetString(key, "");
  return id.empty() ? defaultItem : id;
}

ItemInfo* PurchaseManager::GetLastSelectedItem(const std::vector<engine::Ref<ItemInfo>>& infos,
                                               const std::string& key) const {
  const std::string saved = Preferences::GetString(key, "");
  ItemInfo* first = nullptr;
  for (const engine::Ref<ItemInfo>& ref : infos) {
    ItemInfo* info = ref.TryGet();
    if (!info) continue;
    // The first live tile is remembered during the search and serves as the fallback when nothing
    // matches the saved id.
    if (!first) first = info;
    if (info->itemName == saved) return info;
  }
  if (!first) Log::Warning("PurchaseManager.GetLastSelectedItem: no tiles to choose from");
  return first;
}

engine::GameObject* PurchaseManager::GetItemInfo(const std::string& path, const std::string& itemId,
                                                 const std::string&) {
  // The id comes second here but third in GetGameObjectFromResource. Both are strings, so the
  // compiler will not notice a swap; the key is ignored in both.
  return LoadItemTemplate(path, itemId);
}

engine::GameObject* PurchaseManager::GetGameObjectFromResource(const std::string& path, const std::string&,
                                                               const std::string& itemId) {
  return LoadItemTemplate(path, itemId);
}

std::string PurchaseManager::GetTextureFromResource(const std::string& path, const std::string&,
                                                    const std::string& itemId) {
  if (!IsCatalogueId(itemId)) {
    Report(engine::LogLevel::Warning, "'" + itemId + "' is not an item of the catalogue; no picture");
    return "";
  }
  // Only the name is built; whether such a picture exists is not checked here.
  return path + itemId;
}

void PurchaseManager::CheckLockUnlock(const std::vector<engine::Ref<engine::GameObject>>& infos) {
  for (const engine::Ref<engine::GameObject>& ref : infos) {
    engine::GameObject* go = ref.TryGet();
    ItemInfo* info = go ? go->Find<ItemInfo>() : nullptr;
    if (!info) continue;
    if (IsOwned(info->itemName))
      Unlock(*info);
    else
      info->NotPurchased();
  }
}

bool PurchaseManager::IsCharacterAvailable() const {
  StoreManager* store = StoreManager::instance.TryGet();
  if (!store) return false;
  const int32_t balance = Preferences::GetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 0);
  return std::any_of(store->nonConsumableProducts.begin(), store->nonConsumableProducts.end(),
                     [&](const NonConsumableProduct& p) { return p.price <= balance && !IsOwned(p.id); });
}

ItemInfo* PurchaseManager::UnlockRandomCharacter(const std::string& path, const std::string&) {
  // The list is a member and is rebuilt on each call, so ids left from an earlier call cannot be
  // drawn again after they were bought.
  notPurchasedItemList.clear();
  if (StoreManager* store = StoreManager::instance.TryGet())
    for (const NonConsumableProduct& p : store->nonConsumableProducts)
      if (!IsOwned(p.id)) notPurchasedItemList.push_back(p.id);
  if (notPurchasedItemList.empty()) {
    Report(engine::LogLevel::Info, "every item is owned; nothing to unlock");
    return nullptr;
  }
  const int index = engine::Random::Range(0, static_cast<int>(notPurchasedItemList.size()));
  // A copy, not a reference into the list: handlers that run during Buy could call this method
  // again and clear the list while the id is still needed.
  const std::string id = notPurchasedItemList[static_cast<size_t>(index)];
  StoreManager::Buy(id);
  Log::Info(id);
  engine::GameObject* item = LoadItemTemplate(path, id);
  return item ? item->Find<ItemInfo>() : nullptr;
}

// ---- store results ----

void PurchaseManager::OnPurchaseComplete(const std::string&, bool) {
  // The id and the success flag are ignored: after a failed purchase, too, the state is read
  // afresh. The coin display is updated before the event, so listeners find it current.
  if (AdService* ads = AdService::Instance.TryGet()) ads->CheckToRemoveAd();
  UIGamePlayCurrency::UpdateCurrency(Preferences::GetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 0));
  OnCurrencyBalanceChanged.Raise();
}

void PurchaseManager::OnStoreInitialized() {
  GiveDefaultItem();
  if (AdService* ads = AdService::Instance.TryGet()) ads->CheckToRemoveAd();
  Log::Info("OnStoreInitialized");
}
