#pragma once
// The shop's rules between the tiles and the store: selecting an owned item, buying an item with coins,
// reporting too few coins, remembering the selected item of each category, giving every player the
// default item, and passing store results on to the coin displays and the remove-adverts state.
//
// Item ids are lower case everywhere (tile, catalogue, saved selection); the default item's stored count
// keeps its key "Weapon1", which stored files rely on, so it counts as owning "weapon1".
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class ItemInfo;
class ScrollRectSnap;
struct NonConsumableProduct;

class PurchaseManager : public engine::Component {
  VESKO_COMPONENT(PurchaseManager, engine::Component)
 public:
  // The first live manager.
  static inline engine::Ref<PurchaseManager> Instance;
  // Raised by Select: the tile, and whether the coins were short.
  static inline engine::Event<engine::Ref<ItemInfo>, bool> OnSelectItem;
  // Raised after every store result.
  static inline engine::Event<> OnCurrencyBalanceChanged;
  // Raised when a coin purchase is refused for too few coins.
  static inline engine::Event<> OnNotEnoughCurrencyBalance;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    OnSelectItem.Clear();
    OnCurrencyBalanceChanged.Clear();
    OnNotEnoughCurrencyBalance.Clear();
  }};

  static inline const std::string DEFAULT_ITEM = "Weapon1";
  static inline const std::string ITEM = "item_";
  std::vector<std::string> notPurchasedItemList;

  void OnWake() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

  // Selects an owned item; buys an unowned one with coins unless ignoreBuying.
  void Select(ItemInfo& itemInfo, bool ignoreBuying);
  void SetLastSelectedItem(const ItemInfo& info);
  void RemoveAd();
  void RestorePurchase();
  void GiveDefaultItem();

  // Lookups for callers outside the game's code. Templates load only for catalogue ids (or the default
  // item), from under `path` in the resources; anything else is logged and gives none.
  engine::GameObject* GetCurrentItemInfo(const std::string& path, const std::string& key,
                                         const std::string& defaultItem);
  std::string GetCurrentItemId(const std::string& key, const std::string& defaultItem);
  std::string GetLastSelectedItem(const std::string& key, const std::string& defaultItem) const;
  // The tile whose item is saved under `key`, else the first tile; none for an empty list.
  ItemInfo* GetLastSelectedItem(const std::vector<engine::Ref<ItemInfo>>& infos, const std::string& key) const;
  engine::GameObject* GetItemInfo(const std::string& path, const std::string& itemId, const std::string& key);
  engine::GameObject* GetGameObjectFromResource(const std::string& path, const std::string& key,
                                                const std::string& itemId);
  // Pictures are named, so the texture is the name of the picture under `path`.
  std::string GetTextureFromResource(const std::string& path, const std::string& key, const std::string& itemId);
  void CheckLockUnlock(const std::vector<engine::Ref<engine::GameObject>>& infos);
  bool IsCharacterAvailable() const;
  // Buys a random unowned item and returns the tile of its template; none when everything is owned.
  ItemInfo* UnlockRandomCharacter(const std::string& path, const std::string& key);
  // Where the strip's content stands when the item named `id` rests in its middle: minus its index times
  // the horizontal padding; 0 when no item matches, the strip is empty or there is none.
  static float GetItemXPos(const ScrollRectSnap* scrollRectSnap, const std::string& id);

  // ---- shared by the tiles and the shop page ----
  static std::string ItemId(const std::string& name);
  static bool IsOwned(const std::string& itemId);
  // The record a coin purchase of the item charges: the first coin-priced one of its id in the live
  // store's catalogue, or none.
  static const NonConsumableProduct* CoinPricedRecord(const std::string& itemId);

 private:
  void Unlock(ItemInfo& info);
  void Lock(ItemInfo& info);
  bool IsCatalogueId(const std::string& itemId) const;
  engine::GameObject* LoadItemTemplate(const std::string& path, const std::string& itemId);
  void OnPurchaseComplete(const std::string& id, bool success);
  void OnStoreInitialized();
  engine::EventToken purchaseToken_ = 0, initialisedToken_ = 0;
};
