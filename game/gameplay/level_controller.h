#pragma once
// The stored level progress, the choice of the level template, and the result of the last game over.
#include "engine/core/date_time.h"
#include "engine/core/registry.h"

class LevelView;

class LevelController : public engine::Component {
  VESKO_COMPONENT(LevelController, engine::Component)
 public:
  engine::Ref<LevelView> currentLevelView;
  int maxLevel = 0;
  bool win = false;
  int debugLevel = -1;
  bool isRandom = false;
  engine::DateTime levelStartTime;
  int totalEnemies = 0;
  int currentKilledEnemies = 0;
  engine::Ref<engine::GameObject> redButton;
  engine::Ref<engine::GameObject> greenButton;
  engine::Ref<engine::GameObject> blueButton;
  engine::Ref<engine::GameObject> yellowButton;
  engine::Ref<engine::GameObject> currentLevel;

  void OnFirstFrame() override;

  // The stored "Level" (0-based, no upper bound); a negative value counts as 0.
  int GetCurrentLevelIndex();
  void IncreaseLevel();
  void CheckToUnlockLevel(bool win);

 private:
  // The stored "PrefabLevelIndex"; a value outside [0, maxLevel) counts as 0.
  int GetPrefabLevelIndex();
};
