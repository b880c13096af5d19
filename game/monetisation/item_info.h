#pragma once
// A shop tile. The tile object's name, lower-cased, is the item id; every tile of one category saves the
// category's selection under the same key.
#include <cstdint>
#include <string>

#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class ItemInfo : public engine::Component {
  VESKO_COMPONENT(ItemInfo, engine::Component)
 public:
  std::string key;
  std::string itemName;
  bool buyable = true;
  engine::Ref<engine::Image> itemBGImage;
  engine::Ref<engine::Image> itemIconImage;
  engine::Ref<engine::Image> purchaseImage;
  engine::Ref<engine::Text> itemPriceText;  // optional
  engine::Ref<engine::Text> itemNameText;
  std::string itemDisplayName;
  std::string purchaseableBGSprite;
  std::string alreadyPurchasedBGSprite;
  std::string itemIconSprite;
  std::string purchaseableSprite;
  std::string alreadyPurchasedSprite;
  // From the catalogue record the purchase charges (the first coin-priced one of this id).
  int32_t itemPrice = 0;

  void OnWake() override;
  void OnFirstFrame() override;

  // Bound to the tile's control, with a tile (its object) as the argument.
  void BuyCharacter(engine::Ref<engine::GameObject> itemInfo);
  const std::string& GetItemName() const { return itemName; }
  int32_t GetItemPrice() const;
  void AlreadyPurchesed();
  void NotPurchased();
};
