/*
 * Turns button presses into calls on the game's shared managers: navigation, pages, sound,
 * advertising, the store and analytics. The handlers keep no state of their own; the conditions
 * they test live in GlobalData and in the managers' Instance references. Many use an Instance
 * without a check, so such a button belongs only where that manager or page is alive. Coins from a
 * video, a gift or a plain grant all pass through GiveCoins, while the coin packs go to the store.
 */
#include "game/ui/ui_button.h"

#include "engine/core/log.h"
#include "engine/platform/ports.h"
#include "game/foundation/constant.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/rate_service.h"
#include "game/monetisation/store_manager.h"
#include "game/services/analytics_service.h"
#include "game/services/social_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/ui.h"
#include "game/ui/ui_game_over.h"
#include "game/ui/ui_menu.h"
#include "game/ui/ui_purchase.h"

// Bindings find a handler by its string, so renaming one here breaks the data that names it, even
// though the code still builds.
VESKO_REGISTER(UIButton, "UIButton", [](auto& t) {
  t.Method("Back", &UIButton::Back);
  t.Method("CloseSettingsButton", &UIButton::CloseSettingsButton);
  t.Method("DeactiveButton", &UIButton::DeactiveButton);
  t.Method("Home", &UIButton::Home);
  t.Method("More", &UIButton::More);
  t.Method("NextLevel", &UIButton::NextLevel);
  t.Method("OpenFreeGiftPanel", &UIButton::OpenFreeGiftPanel);
  t.Method("OpenCharacterGiftPanel", &UIButton::OpenCharacterGiftPanel);
  t.Method("Play", &UIButton::Play);
  t.Method("PlayButtonSound", &UIButton::PlayButtonSound);
  t.Method("Rank", &UIButton::Rank);
  t.Method("Revive", &UIButton::Revive);
  t.Method("Replay", &UIButton::Replay);
  t.Method("Skip", &UIButton::Skip);
  t.Method("Settings", &UIButton::Settings);
  t.Method("ShowHome", &UIButton::ShowHome);
  t.Method("GoToStandScene", &UIButton::GoToStandScene);
  t.Method("ToggleSound", &UIButton::ToggleSound);
  t.Method("DisableButton", &UIButton::DisableButton);
  t.Method("OpenShop", &UIButton::OpenShop);
  t.Method("CloseShop", &UIButton::CloseShop);
  t.Method("GoToWorkShop", &UIButton::GoToWorkShop);
  t.Method("Achievements", &UIButton::Achievements);
  t.Method("Leaderboard", &UIButton::Leaderboard);
  t.Method("Share", &UIButton::Share);
  t.Method("Like", &UIButton::Like);
  t.Method("Rate", &UIButton::Rate);
  t.Method("RestorePurchase", &UIButton::RestorePurchase);
  t.Method("UnlockItem", &UIButton::UnlockItem);
#ifdef VESKO_DEBUG_AIDS
  // Shares its guard with the method's definition; registering it without that definition would
  // not link.
  t.Method("GiveTestCurrency", &UIButton::GiveTestCurrency);
#endif
  t.Method("PurchaseCoin", &UIButton::PurchaseCoin);
  t.Method("Purchase", &UIButton::Purchase);
  t.Method("PurchasePopUp", &UIButton::PurchasePopUp);
  t.Method("WatchAd", &UIButton::WatchAd);
  t.Method("GiveCoin", &UIButton::GiveCoin);
  t.Method("FreeGift", &UIButton::FreeGift);
  t.Method("RemoveAd", &UIButton::RemoveAd);
})

void UIButton::Click() { SoundManager::Instance->PlaySound(SoundManager::Instance->button); }

// An animated change; dropped while another is under way.
void UIButton::Load(int scene) { Navigation::Instance->LoadScene(scene, true, 0); }

// An empty or dead reference is logged and ignored. `handler` serves only the message, so that the
// log tells which button's binding to look at.
void UIButton::SwitchOff(const engine::Ref<engine::GameObject>& object, const char* handler) {
  if (!object) {
    engine::Log::Warning(std::string("UIButton.") + handler + ": the binding gave no live object to switch off");
    return;
  }
  object->Activate(false);
}

void UIButton::Back() { Navigation::Instance->Back(); }

void UIButton::CloseSettingsButton() { UIMenu::Instance->CloseSettingsButton(); }

void UIButton::DeactiveButton(engine::Ref<engine::GameObject> g) { SwitchOff(g, "DeactiveButton"); }

// Scene 0 is also what NextLevel loads; GoToWorkShop loads 1 and GoToStandScene 2.
void UIButton::Home() { Load(0); }

void UIButton::More() { Click(); }

void UIButton::NextLevel() { Load(0); }

void UIButton::OpenFreeGiftPanel() { Click(); }

void UIButton::OpenCharacterGiftPanel() { Click(); }

// The tests come before the click, so a press during play, after game over or with the purchase
// page present does nothing and makes no sound.
void UIButton::Play() {
  if (GlobalData::isInGamePlay) return;
  if (GlobalData::isGameOver) return;
  if (UIPurchase::Instance) return;
  Click();
  SoundManager::Instance->HapticLight();
  Controller::self->gameController->DoPlay();
}

void UIButton::PlayButtonSound() { Click(); }

void UIButton::Rank() { Click(); }

// Revives at once, with no video; Skip is the handler that makes a video the condition.
void UIButton::Revive() { Controller::self->gameController->DoRevive(); }

// Availability is reported either way. With no advert service or no video ready the press ends
// there, without a revive.
void UIButton::Skip() {
  AdService* ads = AdService::Instance.TryGet();
  if (!ads || !ads->IsVideoAvailable()) {
    AnalyticsService::VideoAdsAvailable("rewarded", "skip_level", "not_available");
    return;
  }
  AnalyticsService::VideoAdsAvailable("rewarded", "skip_level", "success");
  // The revive is the reward: it comes only when the video reports one, and only to the game flow of
  // the scene that asked.
  Controller* registry = Controller::self.TryGet();
  engine::Ref<GameController> game = registry ? registry->gameController : engine::Ref<GameController>();
  ads->ShowVideoAd([game](bool rewarded) {
    if (rewarded && game) game->DoRevive();
  });
}

void UIButton::Replay() { Controller::self->gameController->DoReplay(); }

void UIButton::Settings() {
  UIMenu::Instance->OpenSettingsButton();
  Click();
}

void UIButton::ShowHome() { UIMenu::Instance->ShowHome(); }

void UIButton::GoToStandScene() { Load(2); }

// The click and the icon wait for the callback, so the icon shows the state the sound manager
// reports and not one assumed here.
void UIButton::ToggleSound() {
  SoundManager::Instance->ToggleSound([](bool isSoundOn) {
    Click();
    UISound::UpdateSoundIcon(isSoundOn);
  });
}

void UIButton::DisableButton(engine::Ref<engine::GameObject> b) { SwitchOff(b, "DisableButton"); }

void UIButton::OpenShop() {
  Click();
  UIMenu::Instance->OpenShop();
}

void UIButton::CloseShop() {
  Click();
  UIMenu::Instance->CloseShop();
}

void UIButton::GoToWorkShop() { Load(1); }

void UIButton::Achievements() {
  Click();
  SocialService::ShowAchievement();
}

void UIButton::Leaderboard() {
  Click();
  SocialService::ShowLeaderBoard();
}

// The event goes out before the share starts, so it counts presses, not completed shares.
void UIButton::Share() {
  AnalyticsService::Report(AnalyticsService::SHARE_BUTTON_CLICKED);
  Click();
  SocialService::Instance->Share(true);
}

// The amount only selects a product and must match a case exactly: 5000 buys the pack ending in
// 5000, while 2000 buys nothing and logs nothing. The coins are not added here.
void UIButton::PurchaseCoin(int coins) {
  switch (coins) {
    case 1000: StoreManager::Buy("com.quorvane.tralox.vesko.coin_pack_1000"); break;
    case 5000: StoreManager::Buy("com.quorvane.tralox.vesko.coin_pack_5000"); break;
    case 10000: StoreManager::Buy("com.quorvane.tralox.vesko.coin_pack_10000"); break;
    default: break;
  }
}

void UIButton::Purchase() {
  GlobalData::isInPurchasePage = true;
  // The two flags have the current page destroyed and the loading overlay shown during the change.
  UI::Instance->Show(UI::Instance->purchasePrefab, true, true);
}

void UIButton::PurchasePopUp() { IncentivePopUp::Instance->OpenCoinPopUp(); }

void UIButton::RemoveAd() { PurchaseManager::Instance->RemoveAd(); }

namespace {
// Coins given at once, and the coin pop-up saying so; its button does nothing more.
void GiveCoins(int coins) {
  // The coins are given before the pop-up is looked up, so a scene without one still pays and only
  // the message is left out.
  StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, coins);
  if (IncentivePopUp* popUp = IncentivePopUp::Instance.TryGet())
    popUp->Open("", std::to_string(coins) + " COINS!", "OK", false, [](bool) {});
}
}  // namespace

void UIButton::WatchAd() {
  Click();
  // The coins come only when the video reports its reward (see the advert service).
  AdService::Instance->ShowVideoAd([](bool rewarded) {
    if (rewarded) GiveCoins(50);
  });
  // Sent outside the reward callback, so it does not depend on the video being watched to its end.
  // The presence of the game-over page picks the event.
  AnalyticsService::Report(UIGameOver::Instance ? AnalyticsService::COIN_VIDEO_TAKEN_FROM_GAMEOVER
                                                : AnalyticsService::COIN_VIDEO_OFFERED_FROM_PURCHASE_PAGE);
}

// Pays the same 50 coins as WatchAd, but without a video.
void UIButton::GiveCoin() { GiveCoins(50); }

// Does not test whether a gift is due: each call pays 25 coins and saves the time anew.
void UIButton::FreeGift() {
  AnalyticsService::Report(AnalyticsService::FREE_GIFT_TAKEN);
  GiveCoins(25);
  IncentiveService::SaveCurrentTime(IncentiveService::DAILY_OFFER_TIME);
  IncentiveService::SetFlagToFirstTimeOffer();
}

void UIButton::Like() {
  AnalyticsService::Report(AnalyticsService::FB_LIKE_CLICKED);
  Click();
  // The address is a setting and is never logged.
  if (!engine::Platform::Application().OpenUrl(CONSTANT::FB_PAGE)) engine::Log::Warning("UIButton.Like: the page could not be opened");
}

void UIButton::Rate() {
  AnalyticsService::Report(AnalyticsService::RATE_CLICKED);
  Click();
  // The flag is set and the button hidden before the rating action starts, so both hold whatever
  // comes of it. The menu page must be alive.
  RateService::SetFlagToRate();
  UIMenu::Instance->HideRateButton();
  RateService::RateAction();
}

void UIButton::RestorePurchase() {
  Click();
  PurchaseManager::Instance->RestorePurchase();
}

void UIButton::UnlockItem(bool /*isBall*/) { AnalyticsService::Report(AnalyticsService::CHARACTER_UNLOCK_OFFER_TAKEN); }

#ifdef VESKO_DEBUG_AIDS
void UIButton::GiveTestCurrency() { StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, 1000); }
#endif
