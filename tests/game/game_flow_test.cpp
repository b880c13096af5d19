// The game flow of one level on the real game scene: play, countdown, game over, replay, revive.
#include <gtest/gtest.h>

#include <climits>

#include "engine/physics/rigidbody.h"
#include "engine/prefs/preferences.h"
#include "engine/render/particle_system.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/currency_controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "engine/platform/scripted_platform.h"
#include "game/services/analytics_service.h"
#include "game/ui/navigation.h"
#include "game/ui/ui_controller.h"
#include "tests/support/game_scene.h"

using engine::Preferences;
using testing_support::Step;
using testing_support::StepUntil;

namespace {

// One delivered analytics event. Name and parameters are held by value, so a test can read them
// long after the callback that delivered them has returned.
struct Recorded {
  std::string name;
  AnalyticsParams params;
};

// The value of one event parameter, as text, for compact checks.
std::string Param(const Recorded& e, const std::string& key) {
  // The first entry with the key wins. A missing key yields the marker text below, so a check
  // fails with a readable message instead of stopping on an empty result.
  for (const auto& [k, v] : e.params)
    if (k == key)
      return std::visit(
          [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // Text and bool need branches of their own: std::to_string takes no string, and it
            // would turn true into "1". Numbers go through std::to_string, so an integer 2 and the
            // text "2" both read as "2".
            if constexpr (std::is_same_v<T, std::string>)
              return x;
            else if constexpr (std::is_same_v<T, bool>)
              return x ? "true" : "false";
            else
              return std::to_string(x);
          },
          v);
  return "<absent>";
}

class GameFlowTest : public testing_support::GameSceneTest {
 protected:
  // Each delivered event is appended to `events` in order of delivery, so tests can check how
  // often something was reported as well as what it said.
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::ScriptedPlatform::Current().onDelivery = [this](const std::string& name, const AnalyticsParams& params) {
      events.push_back({name, params});
    };
  }
  // The level is stored before the scene loads, so that the scene starts with it already in the
  // preferences. Without an argument the game starts from level 0.
  void Launch(int storedLevel = 0) {
    Preferences::SetInt("Level", storedLevel);
    LoadGame();
    ASSERT_TRUE(Controller::self) << "scene 0 registers its controllers";
  }
  // Looks the controller up anew on each call. After a scene reload this gives the new scene's
  // controller, while a reference kept from before would still mean the old one.
  Controller& C() { return *Controller::self; }
  // The pointers lead into `events`, which may move its elements when another event arrives. Use
  // the result before the game runs on, or ask again.
  std::vector<const Recorded*> Events(const std::string& name) {
    std::vector<const Recorded*> out;
    for (const auto& e : events)
      if (e.name == name) out.push_back(&e);
    return out;
  }
  std::vector<Recorded> events;
};

TEST_F(GameFlowTest, SceneStartClearsTheRaceFlagsButNotTheRevive) {
  // All the flags start as true, so a false after the launch can only come from the scene start,
  // and a true only from a flag it left alone.
  GlobalData::isInGamePlay = GlobalData::isGameOver = GlobalData::isInPreGame = true;
  GlobalData::isReviveTaken = true;
  Launch();
  EXPECT_FALSE(GlobalData::isInGamePlay);
  EXPECT_FALSE(GlobalData::isGameOver);
  EXPECT_FALSE(GlobalData::isInPreGame);
  EXPECT_TRUE(GlobalData::isReviveTaken);
  EXPECT_TRUE(C().uiController->menu->IsActivated());
  EXPECT_FALSE(C().playerController->crown->gameObject()->IsActivated()) << "the crown hides until play";
}

TEST_F(GameFlowTest, PlayShowsTheCountdownAndReportsTheStartWithoutStartingTheRace) {
  Launch(2);
  int starts = 0;
  // The handler is added after the launch and before the play request, so `starts` counts just
  // what DoPlay raises.
  GameController::OnGameStart.Add([&] { ++starts; });
  C().gameController->DoPlay();
  UIController& ui = *C().uiController;
  EXPECT_FALSE(ui.menu->IsActivated());
  EXPECT_TRUE(ui.gamePlay->IsActivated());
  EXPECT_TRUE(ui.countDownView->IsActivated());
  EXPECT_TRUE(C().playerController->crown->gameObject()->IsActivated());
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(GlobalData::isInGamePlay) << "the countdown's end starts the race";
  auto started = Events("level_start");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(Param(*started[0], "level_name"), "2");
  EXPECT_EQ(Param(*started[0], "level_random"), "false");
}

TEST_F(GameFlowTest, PlayWhileARaceRunsChangesNothing) {
  Launch();
  // The flag alone stands for a running race. DoPlay has not been called before, so the menu is
  // still up and any change to the screens would show.
  GlobalData::isInGamePlay = true;
  int starts = 0;
  GameController::OnGameStart.Add([&] { ++starts; });
  C().gameController->DoPlay();
  EXPECT_TRUE(C().uiController->menu->IsActivated());
  EXPECT_FALSE(C().uiController->countDownView->IsActivated());
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(Events("level_start").empty());
}

TEST_F(GameFlowTest, CountdownEndStartsTheRaceOnlyBeforeTheLevelEnded) {
  Launch();
  C().gameController->DoPlay();
  auto* countdown = C().uiController->countDownView->Find<CountDownView>();
  ASSERT_NE(countdown, nullptr);
  countdown->Show("2");
  EXPECT_EQ(countdown->text->text, "2");
  // The refused start comes first, while isInGamePlay is still false. In the other order the flag
  // would already be true and the refusal could not be seen.
  GlobalData::isGameOver = true;
  countdown->OnStart();
  EXPECT_FALSE(GlobalData::isInGamePlay);
  GlobalData::isGameOver = false;
  countdown->OnStart();
  EXPECT_TRUE(GlobalData::isInGamePlay);
  EXPECT_FALSE(C().uiController->tutorial->IsActivated());
}

TEST_F(GameFlowTest, WinReportsTheFinishedLevelThenAdvancesIt) {
  Launch(3);
  C().gameController->DoPlay();
  Step(150);  // 2.5 s of play
  C().gameController->DoGameOver(true, true);
  auto finished = Events("level_finish");
  ASSERT_EQ(finished.size(), 1u);
  // The event carries 3 while the stored level is 4 afterwards: the report has to be made before
  // the level advances, or it would name the next level.
  EXPECT_EQ(Param(*finished[0], "level_name"), "3");
  EXPECT_EQ(Param(*finished[0], "result"), "win");
  // 150 frames make 2.5 seconds, and the report drops the fraction, giving "2".
  EXPECT_EQ(Param(*finished[0], "time"), "2") << "whole seconds since the play request";
  EXPECT_EQ(Preferences::GetInt("Level"), 4);
  EXPECT_TRUE(C().levelController->win);
  EXPECT_TRUE(GlobalData::isGameOver);
  EXPECT_FALSE(GlobalData::isInGamePlay);
  EXPECT_TRUE(C().uiController->gameOver->IsActivated());
  EXPECT_FALSE(C().uiController->gamePlay->IsActivated());
  EXPECT_TRUE(C().playerController->selfPlayer->rb->isKinematic);
  EXPECT_TRUE(C().uiController->winParticle->Find<engine::ParticleSystem>()->isPlaying());
}

TEST_F(GameFlowTest, LossKeepsTheLevelAndReplayLoadsItAgain) {
  Launch(5);
  C().gameController->DoPlay();
  // Starts as true, so the check for false also proves that the event was raised at all.
  bool finishedWin = true;
  GameController::OnGameFinished.Add([&](bool win) { finishedWin = win; });
  C().gameController->DoGameOver(false, true);
  EXPECT_FALSE(finishedWin);
  EXPECT_EQ(Preferences::GetInt("Level"), 5);
  EXPECT_FALSE(C().uiController->winParticle->Find<engine::ParticleSystem>()->isPlaying());
  // This reference turns false once the old scene's controller is destroyed. That is how the test
  // notices the reload, which comes some frames after the request.
  engine::Ref<Controller> before = Controller::self;
  C().gameController->DoReplay();
  ASSERT_TRUE(StepUntil([&] { return !before; }, 120)) << "the replay reloads the scene after its fade";
  Step(1);
  ASSERT_TRUE(Controller::self);
  // The index is read from the new scene's level controller, so this covers the stored level and
  // its use on loading.
  EXPECT_EQ(C().levelController->GetCurrentLevelIndex(), 5);
  EXPECT_FALSE(GlobalData::isGameOver);
}

TEST_F(GameFlowTest, AGameOverRunsOncePerScene) {
  Launch(1);
  // Two wins and a loss are reported in one scene. Only the first counts: the level goes from 1 to
  // 2, not to 3, and a single finish event is sent.
  C().gameController->DoGameOver(true, true);
  C().gameController->DoGameOver(true, true);
  C().gameController->DoGameOver(false, false);
  EXPECT_EQ(Preferences::GetInt("Level"), 2) << "one advance, however often the end is reported";
  EXPECT_EQ(Events("level_finish").size(), 1u);
  EXPECT_TRUE(log.Contains("game over already ran"));
  // The next scene's level can end again.
  engine::World::Get().LoadSceneNow(0);
  Step(1);
  C().gameController->DoGameOver(true, true);
  // From 2 to 3: the guard against a second game over belongs to the scene, so a reload lifts it.
  EXPECT_EQ(Preferences::GetInt("Level"), 3);
}

TEST_F(GameFlowTest, ADrownedRunnerIsNotFrozenByTheGameOver) {
  struct Case {
    bool drown;
    bool kinematic;
  };
  for (Case c : {Case{true, false}, Case{false, true}}) {
    // Each case gets its own launch, since a scene accepts only one game over and the second case
    // would otherwise be ignored.
    testing_support::FreshLaunch();
    Launch();
    PlayerView& player = *C().playerController->selfPlayer;
    player.drown = c.drown;
    // Cleared by hand, so that a kinematic body afterwards is the work of DoGameOver. Only the
    // runner that did not drown ends up frozen.
    player.rb->isKinematic = false;
    C().gameController->DoGameOver(false, true);
    EXPECT_EQ(player.rb->isKinematic, c.kinematic) << "drown " << c.drown;
  }
}

TEST_F(GameFlowTest, ReviveReloadsTheSameLevelAndTheReviveFlagSurvives) {
  Launch(2);
  C().gameController->DoPlay();
  C().gameController->DoGameOver(false, true);
  // Time scale and pause are moved off their normal values first, so the checks after DoRevive
  // show that it restores both at once, without waiting for the reload.
  engine::FrameClock().scale = 0.5f;
  GlobalData::isInPause = true;
  engine::Ref<Controller> before = Controller::self;
  C().gameController->DoRevive();
  EXPECT_TRUE(GlobalData::isReviveTaken);
  EXPECT_FALSE(GlobalData::isInPause);
  EXPECT_EQ(engine::FrameClock().scale, 1.0f);
  ASSERT_TRUE(StepUntil([&] { return !before; }, 120));
  Step(1);
  ASSERT_TRUE(Controller::self);
  // Checked a second time in the new scene, because a scene start clears the other race flags and
  // this one has to come through it.
  EXPECT_TRUE(GlobalData::isReviveTaken);
  EXPECT_EQ(Preferences::GetInt("Level"), 2);
  EXPECT_EQ(C().levelController->GetCurrentLevelIndex(), 2);
  EXPECT_TRUE(C().uiController->menu->IsActivated()) << "the reloaded scene starts at the menu";
}

TEST(CurrencyControllerTest, NumberFormat) {
  struct Case {
    int64_t money;
    const char* text;
  };
  // At most two decimals are kept and trailing zeros dropped: 1500 gives "1.5K", 1234567 gives
  // "1.23M". Rounding does not move a value to the next suffix, so 999999 reads "1000K". Negative
  // amounts are written out in full, and Q is the last suffix, so the largest 64-bit value keeps
  // four digits before the point.
  const Case cases[] = {
      {0, "0"},         {5, "5"},          {999, "999"},           {1000, "1K"},
      {1500, "1.5K"},   {1234567, "1.23M"}, {999999, "1000K"},     {-5, "-5"},
      {-123456, "-123456"}, {2500000000LL, "2.5B"}, {1000000000000000LL, "1Q"},
      {INT64_MAX, "9223.37Q"},
  };
  CurrencyController formatter;
  for (const auto& c : cases) EXPECT_EQ(formatter.NumberFormat(c.money), c.text) << c.money;
}

}  // namespace
