// A runner that leaves the course, anywhere on any level, ends in the water and the level ends: off both
// sides of the road at the start and further along, off the back of the start, and, holding every heel
// the level offers, off the highest point. At the two frame times a phone gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/heels_stack_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

using engine::BoxCollider;
using engine::GameObject;
using engine::vec3;

namespace {

constexpr int kLevels = 10;
constexpr int kGround = 9, kRail = 11, kBonusEnd = 12, kFinish = 13, kObstacle = 14, kKnockBack = 18;

struct Span {
  float a, b;
};

// The z extent of a box collider in the world (the level's pieces are not turned).
Span ZOf(const BoxCollider* c) {
  const vec3 centre = c->transform()->TransformPoint(c->center);
  const float half = 0.5f * c->size.z * c->transform()->lossyScale().z;
  return {centre.z - half, centre.z + half};
}

struct Departure {
  std::string what;
  vec3 at;
  float yaw;       // heading in degrees: -90 is -x (left), 90 is +x, 180 is back along -z
  bool allHeels;   // holding every heel the level offers
};

class OffCourseTest : public testing_support::GameSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  void Load(int level) {
    testing_support::FreshLaunch();
    engine::Preferences::SetInt("Level", level);
    LoadGame();
    ASSERT_TRUE(Controller::self);
    ASSERT_TRUE(Controller::self->levelController->currentLevel);
  }
  std::vector<GameObject*> LevelObjects() {
    std::vector<GameObject*> out;
    for (engine::Transform* t : Controller::self->levelController->currentLevel->FindAllInChildren<engine::Transform>())
      out.push_back(t->gameObject());
    return out;
  }

  // Where to leave from, read off the loaded level: the start, three points along the road clear of
  // walls, rails, knock-backs and the finish (a runner crossing one of those is stopped, carried or
  // thrown, which other tests cover), and the landing at the top of the stairs.
  std::vector<Departure> Departures() {
    std::vector<Span> ground, blocked;
    Span landing{0, 0};
    float top = 0;
    int heels = 0;
    for (GameObject* o : LevelObjects()) {
      if (auto* pickup = o->Find<HeelsStackView>()) heels += pickup->value;
      auto* box = o->Find<BoxCollider>();
      if (!box) continue;
      Span z = ZOf(box);
      if (o->name == "Landing") {
        landing = z;
        top = o->transform()->position().y + 0.5f * o->transform()->lossyScale().y;
      } else if (o->layer == kGround && o->name == "Ground") {
        ground.push_back(z);
      } else if (o->layer == kRail || o->layer == kObstacle || o->layer == kKnockBack || o->layer == kFinish ||
                 o->layer == kBonusEnd) {
        blocked.push_back({z.a - 1.5f, z.b + 1.5f});
      }
    }
    heels_ = heels;
    const float finish = Controller::self->levelController->currentLevelView->finishLine->position().z;
    auto clear = [&](float z) {
      bool onGround = std::any_of(ground.begin(), ground.end(), [z](Span s) { return s.a + 1 <= z && z <= s.b - 1; });
      bool free = std::none_of(blocked.begin(), blocked.end(), [z](Span s) { return s.a <= z && z <= s.b; });
      return onGround && free;
    };
    std::vector<Departure> out = {
        {"left at the start", {0, 0, 0}, -90, false},
        {"right at the start", {0, 0, 0}, 90, false},
        {"back off the start", {0, 0, 0}, 180, false},
    };
    for (float share : {0.25f, 0.5f, 0.8f}) {
      float z = share * finish;
      for (float step = 0; step < finish && !clear(z); step += 0.5f) z = share * finish + (clear(z + step) ? step : -step);
      EXPECT_TRUE(clear(z)) << "no clear spot near " << share * finish;
      const std::string where = " at z " + std::to_string(static_cast<int>(z));
      out.push_back({"left" + where, {0, 0, z}, -90, false});
      out.push_back({"right" + where, {0, 0, z}, 90, false});
    }
    EXPECT_GT(landing.b, landing.a) << "the level has a landing";
    out.push_back({"back off the start with every heel", {0, 0, 0}, 180, true});
    out.push_back({"left off the landing with every heel", {-3.5f, top, landing.a + 0.7f}, -90, true});
    out.push_back({"right off the landing with every heel", {3.5f, top, landing.a + 0.7f}, 90, true});
    return out;
  }

  int heels_ = 0;
};

TEST_P(OffCourseTest, EveryRunnerLeavingTheCourseDrownsAndTheLevelEnds) {
  const int level = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load(level));
  const std::vector<Departure> departures = Departures();
  for (double dt : {1.0 / 60.0, 1.0 / 30.0}) {
    for (const Departure& d : departures) {
      // Holding every heel it goes farthest on the longer frames (a heel is spent up to a frame's walk
      // late), so those runs are made there only.
      if (d.allHeels && dt < 1.0 / 40) continue;
      SCOPED_TRACE(d.what + ", frames of 1/" + std::to_string(static_cast<int>(std::lround(1 / dt))) + " s");
      ASSERT_NO_FATAL_FAILURE(Load(level));
      Controller::self->gameController->DoPlay();
      testing_support::Step(1, dt);
      ASSERT_TRUE(GlobalData::isInGamePlay);
      PlayerView& player = *Controller::self->playerController->selfPlayer;
      if (d.allHeels) player.UpdateHeels(heels_, false);
      player.transform()->SetPosition(d.at);
      player.transform()->SetEulerAngles({0, d.yaw, 0});
      // Long enough to spend every heel, fall from the top and wait out the end.
      const double seconds = d.allHeels ? 6 + heels_ * 0.9 / player.moveSpeed : 6;
      ASSERT_TRUE(testing_support::StepUntil([] { return Controller::self->gameController->GameOverDone(); },
                                             static_cast<int>(seconds / dt), dt))
          << "no game over; the runner is at " << player.transform()->position().x << ", "
          << player.transform()->position().y << ", " << player.transform()->position().z;
      EXPECT_TRUE(player.drown) << "it ended in the water";
      EXPECT_FALSE(Controller::self->levelController->win);
      EXPECT_TRUE(GlobalData::isGameOver);
    }
  }
}

// The jump when the heels run out leaves with what the rule gives it (upward plus forward along the
// runner's facing, mass 1), not with the running speed the kinematic body carried.
TEST_F(OffCourseTest, TheOutOfHeelsJumpFromARunningBodyHasTheRulesVelocity) {
  struct Case {
    const char* what;
    vec3 from;
    float yaw;
  };
  // Level 0: into its gap at z 12, and off the road's right side.
  for (Case c : {Case{"into the gap", {2, 0, 6}, 0}, Case{"off the side", {1, 0, 2}, 90}}) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(0));
    Controller::self->gameController->DoPlay();
    PlayerView& player = *Controller::self->playerController->selfPlayer;
    player.transform()->SetPosition(c.from);
    player.transform()->SetEulerAngles({0, c.yaw, 0});
    testing_support::Step(10);
    ASSERT_TRUE(player.rb->isKinematic);
    ASSERT_GT(glm::length(player.rb->velocity()), 0.5f * player.moveSpeed) << "running";
    ASSERT_TRUE(testing_support::StepUntil([&] { return player.isJumping; }, 120)) << "it runs out of road";
    const vec3 want = vec3(0, player.upForce, 0) + player.transform()->forward() * player.forwardForce;
    const vec3 got = player.rb->velocity();
    EXPECT_NEAR(glm::length(got - want), 0, 1e-4f) << "velocity " << got.x << ", " << got.y << ", " << got.z;
    EXPECT_FALSE(player.rb->isKinematic);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, OffCourseTest, ::testing::Range(0, kLevels),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
