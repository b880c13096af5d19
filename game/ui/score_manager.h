#pragma once
// The running score of the whole run and the stored best score.
#include <functional>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class ScoreManager : public engine::Component {
  VESKO_COMPONENT(ScoreManager, engine::Component)
 public:
  static inline engine::Ref<ScoreManager> Instance;
  engine::Ref<engine::GameObject> celebration;
  // The in-game coin group; the gift screens hide it while they show.
  engine::Ref<engine::GameObject> rubyParent;
  // Shows or hides the live score keeper's coin group (the gift screens hide it while they are up).
  static void ShowCoinGroup(bool show);
  engine::Ref<engine::Text> UIGamePlayRuby;
  // Lives for the whole run; only ResetScore clears it.
  static inline int score = 0;
  static inline int currentRuby = 0;
  static inline bool isCelebrated = false;
  engine::Ref<engine::GameObject> circle;
  static inline bool isShownInGameCelebration = false;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    score = currentRuby = 0;
    isCelebrated = isShownInGameCelebration = false;
  }};

  void OnWake() override;
  void OnFirstFrame() override {}

  void ResetScore();
  // +10 per call while a game-play screen is up; the argument is not used.
  void IncreaseScore(int s);
  // The stored best, 0 when absent.
  int GetBestScore();
  // A strictly higher score becomes the best; above 5 it is worth a celebration.
  void SetBestScore(std::function<void(bool)> isToCelebrate);
  void StopCelebration() {}
  void ShowBestScoreCelebration() {}
  void HideBestScoreCelebration() {}
  void SetScoreToGameOverUI() {}

 private:
  engine::Routine CelebrateBestScore();
  engine::Routine HideCelebration();
};
