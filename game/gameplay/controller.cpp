/*
 * Publishes the scene's registry through Controller::self when it wakes, and registers its
 * controller references as fields. OnWake checks none of them, so code that goes through self must
 * allow for an empty one.
 */
#include "game/gameplay/controller.h"

#include "game/gameplay/camera_controller.h"
#include "game/gameplay/currency_controller.h"
#include "game/gameplay/effect_controller.h"
#include "game/gameplay/environment_controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/ui/ui_controller.h"

// The names given here are separate strings, so renaming a member leaves its registered name as it
// was.
VESKO_REGISTER(Controller, "Controller", [](auto& t) {
  t.Field("gameController", &Controller::gameController);
  t.Field("cameraController", &Controller::cameraController);
  t.Field("playerController", &Controller::playerController);
  t.Field("uiController", &Controller::uiController);
  t.Field("levelController", &Controller::levelController);
  t.Field("effectController", &Controller::effectController);
  t.Field("environmentController", &Controller::environmentController);
  t.Field("currencyController", &Controller::currencyController);
})

void Controller::OnWake() {
  // Keep a live registry; the old scene's one is gone by the time a new scene wakes.
  if (!self) self = this;
}
