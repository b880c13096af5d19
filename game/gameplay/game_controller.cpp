#include "game/gameplay/game_controller.h"

#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/foundation/global_data.h"
#include "game/foundation/utility_service.h"
#include "game/foundation/wait.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/monetisation/ad_service.h"
#include "game/services/analytics_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/ui_controller.h"

// One race, end to end
// ---------------------
// Scene 0 loads (every way onward from a result reloads it): components wake and register in their
// static slots, then in their first frame the level controller builds the stored level and its
// environment, the runners give themselves a brain (the player's steering or a bot's navigation), look
// and heel holders, and this controller clears the race flags. The menu shows. Play asks DoPlay: the menu
// hides, the game-play panel and the countdown show, analytics hears "level_start" and play begins
// (GlobalData::isInGamePlay) in the game-play screen's first frame. Each frame the runners check the ground,
// spend and gain heels, ride rails and meet obstacles (PlayerView, player_view_pieces.cpp); the player's
// runner turns by dragging and the bots steer for their finish point. An end event (finish line, stairs,
// bonus end, an obstacle too high, water) stops play; a second later DoGameOver records the result,
// advances the stored level on a win, shows the result screen and asks for an interstitial. Next, Replay,
// Revive or Skip reload scene 0 through Navigation, and the next race starts from the stored progress.

VESKO_REGISTER(GameController, "GameController", [](auto& t) {
  t.Field("debugUnits", &GameController::debugUnits);
  t.Method("DoPlay", &GameController::DoPlay);
  t.Method("DoReplay", &GameController::DoReplay);
  t.Method("DoRevive", &GameController::DoRevive);
  t.Method("DoReset", &GameController::DoReset);
  t.Method("DoPause", &GameController::DoPause);
})

VESKO_REGISTER(CountDownView, "CountDownView", [](auto& t) {
  t.Field("text", &CountDownView::text);
  t.Method("Show", &CountDownView::Show);
  t.Method("OnStart", &CountDownView::OnStart);
})

namespace {
// Seconds as a 32-bit integer, fraction dropped, clamped rather than wrapped.
int ClampToInt(double seconds) {
  // Only NaN differs from itself. It has to go first, because both range tests below are false for
  // it and casting it to int is undefined.
  if (!(seconds == seconds)) return 0;
  // Out-of-range casts are undefined too, so the limits are tested before the cast: 3e9 seconds
  // gives 2147483647, while 59.9 gives 59.
  if (seconds >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (seconds <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(seconds);
}
}  // namespace

void GameController::OnFirstFrame() { DoReset(); }

void GameController::DoReset() {
  GlobalData::isInPreGame = false;
  GlobalData::isInGamePlay = false;
  GlobalData::isGameOver = false;
}

void GameController::DoPause() {}

void GameController::DoPlay() {
  if (GlobalData::isInGamePlay) return;
  Controller& c = *Controller::self;
  c.uiController->HideMenu();
  c.uiController->countDownView->Activate(true);
  c.levelController->levelStartTime = engine::DateTime::Now();
  AnalyticsService::LevelStart(std::to_string(c.levelController->GetCurrentLevelIndex()),
                               c.levelController->isRandom);
  c.playerController->crown->gameObject()->Activate(true);
  if (OnGameStart.HasHandlers()) OnGameStart.Raise();
}

void GameController::DoGameOver(bool win, bool ignoreGOCheck) {
  if (GlobalData::isGameOver && !ignoreGOCheck) return;
  // A level ends once per scene, whatever the callers ask.
  if (gameOverDone_) {
    engine::Log::Warning("game over already ran for this level; ignoring a second one (win " +
                         std::string(win ? "true" : "false") + ")");
    return;
  }
  gameOverDone_ = true;
  GlobalData::isInGamePlay = false;
  GlobalData::isGameOver = true;
  Controller& c = *Controller::self;
  LevelController& level = *c.levelController;
  level.win = win;
  std::string levelName = std::to_string(level.GetCurrentLevelIndex());
  int time = ClampToInt(UtilityService::GetAbsTimeDifference(level.levelStartTime));
  AnalyticsService::LevelFinish(win, levelName, time, level.isRandom);
  c.uiController->ShowGameOver();
  AdService::Instance->CheckToShowInterstitialAd();
  if (win) level.IncreaseLevel();
  PlayerView& player = *c.playerController->selfPlayer;
  if (!player.drown) player.rb->isKinematic = true;
  if (win) {
    c.uiController->winParticle->Find<engine::ParticleSystem>()->Play();
    SoundManager::Instance->HapticSuccess();
  }
  if (OnGameFinished.HasHandlers()) OnGameFinished.Raise(win);
}

void GameController::DoReplay() { Navigation::Instance->LoadScene(0, true, 0); }

void GameController::DoRevive() {
  GlobalData::isInPause = false;
  GlobalData::isReviveTaken = true;
  engine::FrameClock().scale = 1;
  AnalyticsService::Report(AnalyticsService::REVIVIAL_SCENE);
  Navigation::Instance->LoadScene(0, true, 0);
}

engine::Routine GameController::WaitAndShowGameOver(bool win) {
  co_yield Wait::point5;
  // True lets this go ahead even if isGameOver was set during the wait.
  DoGameOver(win, true);
}

void CountDownView::Show(std::string value) { text->text = value; }

void CountDownView::OnStart() {
  // The race starts only while the level has not already ended.
  if (!GlobalData::isGameOver) GlobalData::isInGamePlay = true;
  Controller::self->uiController->tutorial->Activate(false);
}
