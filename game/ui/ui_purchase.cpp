/*
 * Connects the shop page to its two carousels and to PurchaseManager. The selection listener lives
 * from enable to disable, the carousel listeners from the first frame until the page is destroyed.
 * An owned tile that comes to rest is passed to PurchaseManager, and a refusal for lack of coins
 * comes back through OnSelectItem to NotEnoughVC.
 */
#include "game/ui/ui_purchase.h"

#include "engine/anim/animator.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/item_info.h"
#include "game/monetisation/purchase_manager.h"
#include "game/services/analytics_service.h"
#include "game/ui/scroll_snap_layout_group.h"
#include "engine/prefs/preferences.h"

VESKO_REGISTER(UIPurchase, "UIPurchase", [](auto& t) {
  t.Field("canvas", &UIPurchase::canvas);
  t.Field("currency", &UIPurchase::currency);
  t.Field("notEnoughVCAnim", &UIPurchase::notEnoughVCAnim);
  t.Field("shakeStateHash", &UIPurchase::shakeStateHash);
  t.Field("coinRoot", &UIPurchase::coinRoot);
  t.Field("playerGroup", &UIPurchase::playerGroup);
  t.Field("stickGroup", &UIPurchase::stickGroup);
  t.Method("OnUIDisabling", &UIPurchase::OnUIDisabling);
  t.Method("NotEnoughVC", &UIPurchase::NotEnoughVC);
})

void UIPurchase::OnWake() {
  if (!Instance) Instance = this;
}

void UIPurchase::OnEnabled() {
  AnalyticsService::Report(AnalyticsService::PURCHASE_SCENE);
  // The listener captures this while the event belongs to PurchaseManager, so the token is kept
  // for OnDisabled to remove it; otherwise the event would go on calling a page that is disabled
  // or gone.
  selectToken_ = PurchaseManager::OnSelectItem.Add(
      [this](engine::Ref<ItemInfo> info, bool notEnough) { OnSelectItem(std::move(info), notEnough); });
}

void UIPurchase::OnDisabled() {
  PurchaseManager::OnSelectItem.Remove(selectToken_);
  selectToken_ = 0;
}

void UIPurchase::OnFirstFrame() {
  if (AdService* ads = AdService::Instance.TryGet()) ads->CheckToRemoveAd();
  ScrollSnapLayoutGroup* players = playerGroup.TryGet();
  ScrollSnapLayoutGroup* sticks = stickGroup.TryGet();
  // One missing list does not stop the other: each step below tests its own pointer.
  if (!players || !sticks) ReportOnce("groups", engine::LogLevel::Error, "a list (playerGroup or stickGroup) is missing");
  // The order matters: each list is moved to its saved item while its holder is inactive, then
  // activated, and only then listened to. An OnSelect raised during this set-up therefore does not
  // reach OnItemCentred.
  if (players) SetPositions(*players);
  if (sticks) SetPositions(*sticks);
  if (players) players->gameObject()->Activate(true);
  if (sticks) sticks->gameObject()->Activate(true);
  auto centred = [this](engine::GameObject* item) { OnItemCentred(item); };
  if (players) playerToken_ = players->OnSelect.Add(centred);
  if (sticks) stickToken_ = sticks->OnSelect.Add(centred);
}

void UIPurchase::OnDestroyed() {
  if (ScrollSnapLayoutGroup* players = playerGroup.TryGet()) players->OnSelect.Remove(playerToken_);
  if (ScrollSnapLayoutGroup* sticks = stickGroup.TryGet()) sticks->OnSelect.Remove(stickToken_);
  // The shake works on the coin counter's transform and may still be running when the page is
  // destroyed.
  notEnoughCurrencySequence.Kill();
}

void UIPurchase::OnUIDisabling(engine::YesNo isFinished) {
  if (isFinished) isFinished(true);
}

// The list's item holder is inactive until the first frame, so the carousel has not woken: its items are
// the holder's active children, read here directly.
void UIPurchase::SetPositions(ScrollSnapLayoutGroup& group) {
  engine::RectTransform* holder = group.scrollPanel.TryGet();
  if (!holder || holder->transform()->children().empty()) return;
  std::string saved;
  // The first tile that has an ItemInfo supplies the preference key for the whole list, so the
  // tiles of one list must share a key.
  for (engine::Transform* child : holder->transform()->children())
    if (ItemInfo* info = child->gameObject()->Find<ItemInfo>()) {
      saved = engine::Preferences::GetString(info->key, "");
      break;
    }
  // With nothing saved, or no active tile that matches, the list is left where it is.
  if (saved.empty()) return;
  for (engine::Transform* child : holder->transform()->children()) {
    if (!child->gameObject()->IsActivated()) continue;
    // The saved selection is the lower-case item id; the tiles' names may carry capitals.
    if (PurchaseManager::ItemId(child->gameObject()->name) == saved) {
      group.MoveTo(child->gameObject());
      return;
    }
  }
}

void UIPurchase::OnItemCentred(engine::GameObject* item) {
  if (!item) return;
  ItemInfo* info = item->Find<ItemInfo>();
  if (!info) return;
  // Centring an item the player does not own never buys it.
  if (!PurchaseManager::IsOwned(PurchaseManager::ItemId(item->name))) return;
  if (PurchaseManager* manager = PurchaseManager::Instance.TryGet()) manager->Select(*info, true);
}

// Hears every selection but acts only on a refusal, so the item itself is not needed.
void UIPurchase::OnSelectItem(engine::Ref<ItemInfo>, bool notEnoughCurrency) {
  if (notEnoughCurrency) NotEnoughVC();
}

void UIPurchase::NotEnoughVC() {
  // The coin box is opened before the counter is looked up, so a page without coinRoot loses only
  // the shake.
  if (IncentivePopUp* popUp = IncentivePopUp::Instance.TryGet()) popUp->OpenCoinPopUp();
  // A second refusal during the 0.3 s shake would otherwise leave two sequences moving the same
  // transform.
  if (notEnoughCurrencySequence.IsActive()) notEnoughCurrencySequence.Kill();
  engine::GameObject* root = coinRoot.TryGet();
  if (!root) {
    ReportOnce("coinRoot", engine::LogLevel::Warning, "no coin counter (coinRoot) to shake");
    return;
  }
  engine::Transform* t = root->transform();
  notEnoughCurrencySequence = engine::Sequence();
  // Three moves of 0.1 s each take local x to -9, to 9 and then to 0. The shake ends at 0, not at
  // a remembered start, so the counter's resting place has to be local x 0.
  notEnoughCurrencySequence.Append(engine::Tweens::LocalMoveX(t, -9, 0.1f))
      .Append(engine::Tweens::LocalMoveX(t, 9, 0.1f))
      .Append(engine::Tweens::LocalMoveX(t, 0, 0.1f));
}
