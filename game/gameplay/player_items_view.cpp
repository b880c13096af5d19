/*
 * Applies the saved shop choices to the runner in two stages. OnWake writes the look's indices
 * into the skin, which reads them in its first frame, so doing it later would have no effect.
 * OnFirstFrame needs the shop's instance and the hand, and spawns the stick there. Each stage
 * gives up on its own, so a missing look does not stop the stick.
 */
#include "game/gameplay/player_items_view.h"

#include "engine/prefs/preferences.h"
#include "game/gameplay/player_skin_view.h"
#include "game/monetisation/purchase_manager.h"

VESKO_REGISTER(PlayerItemsView, "PlayerItemsView", [](auto& t) {
  t.Field("skin", &PlayerItemsView::skin);
  t.Field("playerKey", &PlayerItemsView::playerKey);
  t.Field("lookIds", &PlayerItemsView::lookIds);
  t.Field("dressIndices", &PlayerItemsView::dressIndices);
  t.Field("hairIndices", &PlayerItemsView::hairIndices);
  t.Field("bodyIndices", &PlayerItemsView::bodyIndices);
  t.Field("stickKey", &PlayerItemsView::stickKey);
  t.Field("defaultStick", &PlayerItemsView::defaultStick);
  t.Field("stickPath", &PlayerItemsView::stickPath);
  t.Field("handPath", &PlayerItemsView::handPath);
  t.Field("handOffset", &PlayerItemsView::handOffset);
})

void PlayerItemsView::OnWake() {
  PlayerSkinView* look = skin.TryGet();
  if (!look) {
    ReportOnce("skin", engine::LogLevel::Error, "no skin to dress");
    return;
  }
  const std::string id = engine::Preferences::GetString(playerKey, "");
  // No saved choice, or one that is not owned, leaves the skin's indices untouched.
  if (id.empty() || !PurchaseManager::IsOwned(id)) return;
  for (size_t i = 0; i < lookIds.size(); ++i) {
    // The listed ids go through ItemId before the comparison, so the saved id has to be in that
    // same form.
    if (PurchaseManager::ItemId(lookIds[i]) != id) continue;
    // The four lists run in parallel. All three indices are checked before any is written, so a
    // short list cannot leave a half-changed look.
    if (i >= dressIndices.size() || i >= hairIndices.size() || i >= bodyIndices.size()) {
      ReportOnce("looks", engine::LogLevel::Warning, "the look of '" + id + "' lacks an index; the runner keeps its own");
      return;
    }
    look->dressIndex = dressIndices[i];
    look->hairIndex = hairIndices[i];
    look->bodyIndex = bodyIndices[i];
    return;
  }
}

void PlayerItemsView::OnFirstFrame() {
  PlayerSkinView* look = skin.TryGet();
  PurchaseManager* shop = PurchaseManager::Instance.TryGet();
  if (!look || !shop) return;
  std::string id = engine::Preferences::GetString(stickKey, "");
  // The default stands in for an empty choice and must pass the same ownership test below.
  if (id.empty()) id = defaultStick;
  if (!PurchaseManager::IsOwned(id)) return;
  // The path is resolved from the skin's object, not from this component's.
  engine::Transform* hand = look->transform()->Find(handPath);
  if (!hand) {
    ReportOnce("hand", engine::LogLevel::Error, "no hand at \"" + handPath + "\"; no stick is held");
    return;
  }
  engine::GameObject* stick = shop->GetItemInfo(stickPath, PurchaseManager::ItemId(id), stickKey);
  if (!stick) return;
  engine::GameObject* held = engine::Spawn(stick, hand);
  // Local to the hand, so the stick moves with it.
  held->transform()->SetLocalPosition(handOffset);
  stick_ = held;
}
