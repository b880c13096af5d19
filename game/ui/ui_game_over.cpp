/*
 * Shows either the win pair or the failure pair of label and button each time the screen is
 * enabled. The result is read through the global Controller, so that and its level controller must
 * exist before the panel is switched on.
 */
#include "game/ui/ui_game_over.h"

#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"

VESKO_REGISTER(UIGameOver, "UIGameOver", [](auto& t) {
  t.Field("winLabel", &UIGameOver::winLabel);
  t.Field("winButton", &UIGameOver::winButton);
  t.Field("failLabel", &UIGameOver::failLabel);
  t.Field("failButton", &UIGameOver::failButton);
  t.Field("unlockScreenUI", &UIGameOver::unlockScreenUI);
})

void UIGameOver::Awake() { Instance = this; }

void UIGameOver::OnEnable() {
  bool win = Controller::self->levelController->win;
  winButton->SetActive(win);
  winLabel->SetActive(win);
  failLabel->SetActive(!win);
  failButton->SetActive(!win);
}
