/*
 * Picks the win or the failure group from the level controller's win flag each time the result
 * screen is enabled.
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

void UIGameOver::OnWake() { Instance = this; }

void UIGameOver::OnEnabled() {
  bool win = Controller::self->levelController->win;
  // All four objects are set on every enable, so nothing of an earlier result stays on screen.
  winButton->Activate(win);
  winLabel->Activate(win);
  failLabel->Activate(!win);
  failButton->Activate(!win);
}
