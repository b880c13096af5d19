/*
 * Holds one shared reference to the live registry, which in turn refers to the controllers.
 */
#pragma once
// The game scene's registry of its controllers: every gameplay piece, screen and service finds
// them through Controller::self.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

// Declared but not included, which keeps this header light; code that uses a controller's members
// includes that controller's header.
class GameController;
class PlayerController;
class UIController;
class LevelController;
class EffectController;
class EnvironmentController;
class CurrencyController;
namespace Cam {
class CameraController;
}

class Controller : public engine::Component {
  VESKO_COMPONENT(Controller, engine::Component)
 public:
  // Empty until a Controller wakes, so code that may run earlier must test it first.
  static inline engine::Ref<Controller> self;
  static inline const engine::LaunchReset resetAtLaunch{[] { self.Reset(); }};

  engine::Ref<GameController> gameController;
  engine::Ref<Cam::CameraController> cameraController;
  engine::Ref<PlayerController> playerController;
  engine::Ref<UIController> uiController;
  engine::Ref<LevelController> levelController;
  engine::Ref<EffectController> effectController;
  engine::Ref<EnvironmentController> environmentController;
  engine::Ref<CurrencyController> currencyController;

  void OnWake() override;
};
