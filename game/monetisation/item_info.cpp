/*
 * Runs one shop tile: it takes its id from the object's name on waking, then on the first frame
 * fills in icon, name and price and picks the owned or unowned pictures. BuyCharacter checks the
 * tile it is given and hands it to PurchaseManager::Select, which calls back AlreadyPurchesed once
 * the item is owned. Ownership is not kept here but asked of PurchaseManager.
 */
#include "game/monetisation/item_info.h"

#include "engine/core/log.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"

// itemName and itemPrice are not registered, since OnWake and OnFirstFrame work them out.
VESKO_REGISTER(ItemInfo, "ItemInfo", [](auto& t) {
  t.Field("key", &ItemInfo::key);
  t.Field("buyable", &ItemInfo::buyable);
  t.Field("itemBGImage", &ItemInfo::itemBGImage);
  t.Field("itemIconImage", &ItemInfo::itemIconImage);
  t.Field("purchaseImage", &ItemInfo::purchaseImage);
  t.Field("itemPriceText", &ItemInfo::itemPriceText);
  t.Field("itemNameText", &ItemInfo::itemNameText);
  t.Field("itemDisplayName", &ItemInfo::itemDisplayName);
  t.Field("purchaseableBGSprite", &ItemInfo::purchaseableBGSprite);
  t.Field("alreadyPurchasedBGSprite", &ItemInfo::alreadyPurchasedBGSprite);
  t.Field("itemIconSprite", &ItemInfo::itemIconSprite);
  t.Field("purchaseableSprite", &ItemInfo::purchaseableSprite);
  t.Field("alreadyPurchasedSprite", &ItemInfo::alreadyPurchasedSprite);
  t.Method("BuyCharacter", &ItemInfo::BuyCharacter);
})

void ItemInfo::OnWake() { itemName = PurchaseManager::ItemId(gameObject()->name); }

void ItemInfo::OnFirstFrame() {
  if (itemIconImage) itemIconImage->sprite = itemIconSprite;
  if (itemNameText) itemNameText->text = itemDisplayName;
  // With no live store or no coin-priced record, itemPrice stays 0 and the price text is left as
  // it was.
  if (const NonConsumableProduct* record = PurchaseManager::CoinPricedRecord(itemName)) {
    itemPrice = record->price;
    if (itemPriceText) itemPriceText->text = std::to_string(itemPrice);
  }
  if (PurchaseManager::IsOwned(itemName))
    AlreadyPurchesed();
  else
    NotPurchased();
}

void ItemInfo::BuyCharacter(engine::Ref<engine::GameObject> itemInfo) {
  ItemInfo* tile = itemInfo ? itemInfo->Find<ItemInfo>() : nullptr;
  if (!tile) {
    Report(engine::LogLevel::Warning, "BuyCharacter without a tile; nothing is bought");
    return;
  }
  if (PurchaseManager::IsOwned(tile->itemName)) {
    engine::Log::Info("_________ Already Purchesed! _________");
    return;
  }
  PurchaseManager* manager = PurchaseManager::Instance.TryGet();
  if (!manager) {
    Report(engine::LogLevel::Warning, "no shop manager in this scene; nothing is bought");
    return;
  }
  // The flag is turned round: buyable false becomes ignoreBuying true, and Select then leaves an
  // unowned item alone. It is read from the component the method runs on, while the item comes
  // from the argument's tile.
  manager->Select(*tile, !buyable);
}

int32_t ItemInfo::GetItemPrice() const {
  engine::Log::Info("itemPrice:             " + std::to_string(itemPrice));
  return itemPrice;
}

void ItemInfo::AlreadyPurchesed() {
  engine::Log::Info("------------------------------------");
  if (itemBGImage) itemBGImage->sprite = alreadyPurchasedBGSprite;
  if (purchaseImage) purchaseImage->sprite = alreadyPurchasedSprite;
}

void ItemInfo::NotPurchased() {
  if (itemBGImage) itemBGImage->sprite = purchaseableBGSprite;
  if (purchaseImage) purchaseImage->sprite = purchaseableSprite;
}
