/*
 * Fills the enemy counter, health bar and score label of the race screen, and marks the race as
 * running on the first frame. Values are pushed, not polled: the counter is rebuilt when the
 * screen is enabled and on its first frame, while the bar and the score change only when UpdateHp
 * or UpdateScore is called.
 */
#include "game/ui/ui_game_play.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/services/sound_manager.h"
#include "game/ui/score_manager.h"

VESKO_REGISTER(UIGamePlay, "UIGamePlay", [](auto& t) {
  t.Field("anim", &UIGamePlay::anim);
  t.Field("currentLevel", &UIGamePlay::currentLevel);
  t.Field("progress", &UIGamePlay::progress);
  t.Field("progressImage", &UIGamePlay::progressImage);
  t.Field("giantButtons", &UIGamePlay::giantButtons);
  t.Field("giantUI", &UIGamePlay::giantUI);
  t.Field("score", &UIGamePlay::score);
  t.Field("enemyRemaining", &UIGamePlay::enemyRemaining);
  t.Field("playerHpFill", &UIGamePlay::playerHpFill);
  t.Method("UpdateHp", &UIGamePlay::UpdateHp);
  t.Method("UpdateScore", &UIGamePlay::UpdateScore);
  t.Method("GoToGameOver", &UIGamePlay::GoToGameOver);
  t.Method("OnExit", &UIGamePlay::OnExit);
  t.Method("OnUIDisabling", &UIGamePlay::OnUIDisabling);
})

void UIGamePlay::OnEnabled() {
  Instance = this;
  UpdateEnemyStatus();
}

void UIGamePlay::OnFirstFrame() {
  // Starts the race even if the countdown has not; never once the level is over.
  if (!GlobalData::isGameOver) GlobalData::isInGamePlay = true;
  // OnEnabled has already written the counter; writing it again picks up counts that changed
  // between enabling and the first frame.
  UpdateEnemyStatus();
}

void UIGamePlay::UpdateEnemyStatus() {
  LevelController& level = *Controller::self->levelController;
  // Killed enemies come first, then the total: 3 of 12 reads "3/12".
  enemyRemaining->text = std::to_string(level.currentKilledEnemies) + "/" + std::to_string(level.totalEnemies);
}

void UIGamePlay::UpdateHp(int hp) {
  // The cast comes before the division, so 45 gives 0.45 and not an integer 0. A value of 130
  // fills the bar and -5 empties it.
  playerHpFill->fillAmount = std::clamp(static_cast<float>(hp) / 100.0f, 0.0f, 1.0f);
}

void UIGamePlay::UpdateScore() { score->text = std::to_string(ScoreManager::score); }

void UIGamePlay::GoToGameOver() { SoundManager::Instance->PlaySound(SoundManager::Instance->button); }

void UIGamePlay::OnExit() {
  if (isFinished) isFinished(true);
}

void UIGamePlay::OnUIDisabling(engine::YesNo isFinished) {
  if (!isFinished) {
    engine::Log::Warning("UIGamePlay.OnUIDisabling: no completion callback given; nothing to answer");
    return;
  }
  isFinished(true);
}
