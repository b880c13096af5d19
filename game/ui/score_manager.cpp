/*
 * Counts the run's score and keeps the best one in the preferences. The score is static, so it
 * outlives the component and carries on when another keeper takes over. IncreaseScore adds to it
 * and pushes it to the in-game label; SetBestScore compares it with the stored best, saves it and
 * tells the caller through a callback when to celebrate.
 */
#include "game/ui/score_manager.h"

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/constant.h"
#include "game/foundation/pv.h"
#include "game/services/social_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/score_displays.h"
#include "game/ui/ui_game_play.h"

VESKO_REGISTER(ScoreManager, "ScoreManager", [](auto& t) {
  t.Field("celebration", &ScoreManager::celebration);
  t.Field("rubyParent", &ScoreManager::rubyParent);
  t.Field("UIGamePlayRuby", &ScoreManager::UIGamePlayRuby);
  t.Field("circle", &ScoreManager::circle);
  t.Method("ResetScore", &ScoreManager::ResetScore);
  t.Method("IncreaseScore", &ScoreManager::IncreaseScore);
  t.Method("SetBestScore", &ScoreManager::SetBestScore);
  t.Method("StopCelebration", &ScoreManager::StopCelebration);
  t.Method("ShowBestScoreCelebration", &ScoreManager::ShowBestScoreCelebration);
  t.Method("HideBestScoreCelebration", &ScoreManager::HideBestScoreCelebration);
  t.Method("SetScoreToGameOverUI", &ScoreManager::SetScoreToGameOverUI);
})

void ScoreManager::OnWake() {
  // Keep a live keeper; a new scene's keeper takes over once the old one is destroyed.
  if (!Instance) Instance = this;
}

// Clears the number only: the in-game label keeps its old text until the next IncreaseScore.
void ScoreManager::ResetScore() { score = 0; }

void ScoreManager::IncreaseScore(int) {
  // The game-play screen decides whether points count; a missing score label does not stop them.
  if (!UIGamePlay::Instance) return;
  score += 10;
  UIGamePlayScore::UpdateCurrentScore(score);
}

int ScoreManager::GetBestScore() { return engine::Preferences::GetInt(CONSTANT::BEST_SCORE_KEY, 0); }

void ScoreManager::SetBestScore(std::function<void(bool)> isToCelebrate) {
  // A tie is not a new best: with 40 stored, 40 returns here and 50 goes on. The callback runs
  // last, so it already reads the new best from GetBestScore.
  if (GetBestScore() >= score) return;
  SocialService::SetScore(score);
  engine::Preferences::SetInt(CONSTANT::BEST_SCORE_KEY, score);
  if (score <= 5) return;
  if (!isToCelebrate) {
    engine::Log::Warning("ScoreManager.SetBestScore: new best " + std::to_string(score) +
                         " stored, but no callback was given to celebrate it");
    return;
  }
  isToCelebrate(true);
}

engine::Routine ScoreManager::CelebrateBestScore() {
  isCelebrated = true;
  SoundManager::Instance->PlaySound(SoundManager::Instance->celebrate);
  co_yield PV::wait_4s;
}

engine::Routine ScoreManager::HideCelebration() { co_yield nullptr; }

void ScoreManager::ShowCoinGroup(bool show) {
  // Inside this function score is the live keeper and hides the static number of the same name.
  if (ScoreManager* score = Instance.TryGet())
    if (score->rubyParent) score->rubyParent->Activate(show);
}
