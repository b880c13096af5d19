#pragma once
// The game-play screen: the enemy counter, a health bar and the score. Its first start starts the race.
#include "engine/anim/animator.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class UIGamePlay : public engine::Component {
  VESKO_COMPONENT(UIGamePlay, engine::Component)
 public:
  // The last enabled game-play screen.
  static inline engine::Ref<UIGamePlay> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::Text> currentLevel;
  engine::Ref<engine::Text> progress;
  engine::Ref<engine::Image> progressImage;
  engine::Ref<engine::GameObject> giantButtons;
  engine::Ref<engine::GameObject> giantUI;
  engine::Ref<engine::Text> score;
  engine::Ref<engine::Text> enemyRemaining;
  engine::Ref<engine::Image> playerHpFill;

  void OnEnabled() override;
  void OnFirstFrame() override;

  // Fills the bar by hp / 100, clamped to [0, 1].
  void UpdateHp(int hp);
  void UpdateScore();
  void GoToGameOver();
  void OnExit();
  // Page protocol: this screen is out of the way at once.
  void OnUIDisabling(engine::YesNo isFinished);

 private:
  void UpdateEnemyStatus();
  engine::YesNo isFinished;
};
