#pragma once
// The flow of one level: play request, countdown, game over, replay and revive.
#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class GameController : public engine::Component {
  VESKO_COMPONENT(GameController, engine::Component)
 public:
  using GameStart = engine::Event<>;
  using GameFinished = engine::Event<bool>;
  static inline GameStart OnGameStart;
  static inline GameFinished OnGameFinished;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    OnGameStart.Clear();
    OnGameFinished.Clear();
  }};

  bool debugUnits = false;

  void OnFirstFrame() override;

  void DoPlay();
  void DoGameOver(bool win, bool ignoreGOCheck);
  void DoReplay();
  void DoRevive();
  void DoReset();
  void DoPause();

  // Whether this scene's level has already ended through DoGameOver.
  bool GameOverDone() const { return gameOverDone_; }

 private:
  engine::Routine WaitAndShowGameOver(bool win);
  bool gameOverDone_ = false;
};

// The countdown label; its clip calls Show for each text and OnStart at its end.
class CountDownView : public engine::Component {
  VESKO_COMPONENT(CountDownView, engine::Component)
 public:
  engine::Ref<engine::Text> text;

  void Show(std::string value);
  void OnStart();
};
