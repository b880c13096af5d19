#pragma once
// What the game's buttons do. Each button's click is bound by name to one of these; they keep no state.
#include "engine/core/registry.h"

class UIButton : public engine::Component {
  VESKO_COMPONENT(UIButton, engine::Component)
 public:
  // ---- game flow, scenes and menu ----
  void Back();
  void CloseSettingsButton();
  void DeactiveButton(engine::Ref<engine::GameObject> g);
  void Home();
  void More();
  // After a win the stored level has already moved on; after a failure it reloads the same one.
  void NextLevel();
  void OpenFreeGiftPanel();
  void OpenCharacterGiftPanel();
  // Only between races and with no purchase page open.
  void Play();
  void PlayButtonSound();
  void Rank();
  void Revive();
  // Skips a failed level through a rewarded video (which restarts it the revive way).
  void Skip();
  void Replay();
  // Toggles the settings drop-down, then clicks.
  void Settings();
  void ShowHome();
  void GoToStandScene();
  // Clicks only when the switch turned the sound on: the click follows the change.
  void ToggleSound();
  void DisableButton(engine::Ref<engine::GameObject> b);
  void OpenShop();
  void CloseShop();
  void GoToWorkShop();

  // ---- game services and sharing ----
  void Achievements();
  void Leaderboard();
  void Share();
  // Opens the maker's social-network page.
  void Like();
  // Marks the game as rated, hides the menu's rate button, then opens the store page.
  void Rate();

  // ---- store ----
  // 1000, 5000 or 10000: buys that coin pack; any other amount does nothing.
  void PurchaseCoin(int coins);
  // Opens the shop page in place of the current page.
  void Purchase();
  // Opens the coin box.
  void PurchasePopUp();
  void RemoveAd();
  // A rewarded video for 50 coins.
  void WatchAd();
  void GiveCoin();
  void FreeGift();
  void RestorePurchase();
  // Reports the unlock; the flag is not used.
  void UnlockItem(bool isBall);
#ifdef VESKO_DEBUG_AIDS
  // 1000 free coins: a debug aid only.
  void GiveTestCurrency();
#endif

 private:
  static void Click();
  static void Load(int scene);
  static void SwitchOff(const engine::Ref<engine::GameObject>& object, const char* handler);
};
