/*
 * Swaps the game scene's panels as a race goes from menu to play to result, and keeps the running
 * orb count. On the first frame the coin balance is read from the preferences, 0 when none is
 * stored, and passed to the coin label. Each swap switches one panel off and the next on without
 * looking at the current state, so the caller has to keep the order.
 */
#include "game/ui/ui_controller.h"

#include <string>

#include "engine/prefs/preferences.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/score_displays.h"

VESKO_REGISTER(UIController, "UIController", [](auto& t) {
  t.Field("menu", &UIController::menu);
  t.Field("gamePlay", &UIController::gamePlay);
  t.Field("gameOver", &UIController::gameOver);
  t.Field("levelCompleteFailText", &UIController::levelCompleteFailText);
  t.Field("coinPoint", &UIController::coinPoint);
  t.Field("coinWorldPoint", &UIController::coinWorldPoint);
  t.Field("bossKillTutorial", &UIController::bossKillTutorial);
  t.Field("winParticle", &UIController::winParticle);
  t.Field("tutorial", &UIController::tutorial);
  t.Field("bossLevelUI", &UIController::bossLevelUI);
  t.Field("countDownView", &UIController::countDownView);
  t.Field("healthbarPrefab", &UIController::healthbarPrefab);
  t.Field("orbText", &UIController::orbText);
  t.Field("currentOrb", &UIController::currentOrb);
  t.Method("HideMenu", &UIController::HideMenu);
  t.Method("ShowGameOver", &UIController::ShowGameOver);
  t.Method("UpdateOrb", &UIController::UpdateOrb);
})

void UIController::OnFirstFrame() {
  UIGamePlayCurrency::UpdateCurrency(engine::Preferences::GetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 0));
}

void UIController::HideMenu() {
  menu->Activate(false);
  gamePlay->Activate(true);
}

void UIController::ShowGameOver() {
  gamePlay->Activate(false);
  gameOver->Activate(true);
}

// The value is an amount to add, not a new total: with 3 orbs held, UpdateOrb(2) shows 5.
void UIController::UpdateOrb(int value) {
  currentOrb += value;
  orbText->text = std::to_string(currentOrb);
}
