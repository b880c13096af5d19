// Whole races on the real levels, headless: the player steers by scripted drags, bots race on the
// navigation mesh, and every race ends with one result that the stored progress remembers.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_walker.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/bonus_end_point_view.h"
#include "game/gameplay/bot_view.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "engine/platform/scripted_platform.h"
#include "game/services/analytics_service.h"
#include "tests/support/game_scene.h"

using engine::Preferences;
using engine::vec3;
using testing_support::Step;
using testing_support::StepUntil;

namespace {

class RaceTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::ScriptedPlatform::Current().onDelivery = [this](const std::string& name, const AnalyticsParams&) {
      if (name == "level_finish") ++finishReports;
    };
  }

  // Loads the stored level and presses Play; returns once the countdown has started the race.
  void StartRace(int level) {
    Preferences::SetInt("Level", level);
    LoadGame();
    ASSERT_TRUE(Controller::self);
    Controller::self->gameController->DoPlay();
    ASSERT_TRUE(StepUntil([] { return GlobalData::isInGamePlay; }, 400)) << "the countdown starts the race";
  }

  PlayerView& Player() { return *Controller::self->playerController->selfPlayer; }
  std::vector<PlayerView*> Bots() {
    std::vector<PlayerView*> out;
    for (const auto& v : Controller::self->playerController->playerViews)
      if (v && !v->self) out.push_back(v.Get());
    return out;
  }
  // Holds the bots back so the player's own run decides the race.
  void SlowBots(float speed) {
    for (PlayerView* bot : Bots()) {
      bot->moveSpeed = speed;
      if (auto* agent = bot->Find<engine::NavWalker>()) agent->speed = speed;
    }
  }
  // Steps until the game-over step ran (the level's result is recorded), at most `seconds` of game time.
  bool RaceUntilResult(double seconds = 40) {
    return StepUntil([] { return Controller::self && Controller::self->gameController->GameOverDone(); },
                     static_cast<int>(seconds * 60));
  }
  // A drag that turns the runner toward +x (right) or -x (left) for `frames` frames, then lets go.
  void Steer(engine::ScriptedInput& input, float dx, int frames) {
    vec3 centre(engine::Screen::width / 2.0f, engine::Screen::height / 3.0f, 0);
    input.PressAt(centre);
    input.DragTo(centre + vec3(dx, 0, 0), frames);
    input.Release();
  }

  int finishReports = 0;
};

TEST_F(RaceTest, Level0IsWonByThePlayerAndTheLevelAdvancesOnce) {
  StartRace(0);
  SlowBots(0.5f);
  ASSERT_TRUE(RaceUntilResult());
  EXPECT_TRUE(Controller::self->levelController->win);
  EXPECT_FALSE(Player().dead);
  EXPECT_EQ(Preferences::GetInt("Level"), 1);
  EXPECT_EQ(finishReports, 1);
  Step(120);  // nothing after the result changes it again
  EXPECT_EQ(Preferences::GetInt("Level"), 1);
  EXPECT_EQ(finishReports, 1);
}

TEST_F(RaceTest, APlayerWithoutHeelsAtTheGapDrownsAndLosesOnce) {
  StartRace(0);
  SlowBots(0.5f);
  // Swerve off the line of pickups, then back to the road's middle before the gap.
  engine::ScriptedInput input;
  Steer(input, 140, 10);
  input.Wait(40);
  Steer(input, -140, 10);
  ASSERT_TRUE(StepUntil([&] { return Player().drown; }, 60 * 20)) << "the player falls into the water";
  EXPECT_FALSE(Controller::self->gameController->GameOverDone()) << "the end comes after a wait";
  ASSERT_TRUE(RaceUntilResult(5));
  EXPECT_FALSE(Controller::self->levelController->win);
  EXPECT_FALSE(Player().rb->isKinematic) << "a drowned runner keeps falling";
  EXPECT_EQ(Preferences::GetInt("Level"), 0);
  Step(180);
  EXPECT_EQ(finishReports, 1) << "one game over, however long the runner stays in the water";
}

TEST_F(RaceTest, ABotCrossingTheFinishLineFirstMakesThePlayerLose) {
  StartRace(0);
  Player().moveSpeed = 1.5f;  // the player dawdles; the bots race on
  ASSERT_TRUE(RaceUntilResult(90));
  EXPECT_FALSE(Controller::self->levelController->win);
  auto& finished = Controller::self->playerController->reachedPlayer;
  ASSERT_FALSE(finished.empty());
  EXPECT_FALSE(finished.front()->self) << "a bot crossed first";
  EXPECT_EQ(Preferences::GetInt("Level"), 0);
}

TEST_F(RaceTest, TooFewHeelsAtAnObstacleCollapseThePlayer) {
  StartRace(1);
  SlowBots(0.5f);
  // Put the player on the road between the last pickup and the first wall, with a single heel.
  PlayerView& player = Player();
  player.UpdateHeels(-100, false);
  player.UpdateHeels(1, false);
  vec3 at = player.transform()->position();
  player.transform()->SetPosition(vec3(0, at.y, 20.5f));
  ASSERT_TRUE(RaceUntilResult(10));
  EXPECT_TRUE(player.dead);
  EXPECT_FALSE(Controller::self->levelController->win);
  for (const auto& joint : player.joints)
    if (joint) EXPECT_FALSE(joint->isKinematic) << "the ragdoll takes over";
}

TEST_F(RaceTest, TheStairsOrTheBonusEndDecideAWin) {
  struct Case {
    const char* what;
    int extraHeels;
  };
  // With few heels the climb ends at the first stair it reaches without heels; with many it reaches the
  // bonus end and wins after the walk.
  for (Case c : {Case{"a short climb", 0}, Case{"a climb to the bonus end", 30}}) {
    const bool toBonus = c.extraHeels > 0;
    SCOPED_TRACE(c.what);
    testing_support::FreshLaunch();
    StartRace(0);
    SlowBots(0.5f);
    PlayerView& player = Player();
    ASSERT_TRUE(StepUntil([&] { return player.transform()->position().z > 20; }, 60 * 10)) << "past the gap";
    if (c.extraHeels > 0) player.UpdateHeels(c.extraHeels, false);
    ASSERT_TRUE(RaceUntilResult(40));
    EXPECT_TRUE(Controller::self->levelController->win);
    EXPECT_EQ(Preferences::GetInt("Level"), 1);
    // Where the win came: on the stairs, or at the end of the bonus walk past them.
    auto* bonus = Controller::self->levelController->currentLevel->FindInChildren<BonusEndPointView>();
    ASSERT_NE(bonus, nullptr);
    float z = player.transform()->position().z;
    float bonusZ = bonus->transform()->position().z;
    if (toBonus)
      EXPECT_NEAR(z, bonus->lastPointToWalk->position().z, 1.0f);
    else
      EXPECT_LT(z, bonusZ - 1.0f);
  }
}

}  // namespace
