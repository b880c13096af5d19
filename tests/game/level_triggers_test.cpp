// What the runners do at the pieces of the real levels, on the real game scene: the finish line, the
// stairs behind it, walls, heel pickups, knock-back objects, rails, the bonus end and the water, and how
// each end of the race reaches the game over, once. Runners are put at the pieces directly, with their own
// steering switched off, so only the pieces' rules move them.
#include <gtest/gtest.h>

#include "game/foundation/y_rotation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_walker.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/particle_system.h"
#include "engine/spline/spline_follower.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/bonus_end_point_view.h"
#include "game/gameplay/bot_view.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/heel_holder_view.h"
#include "game/gameplay/heels_stack_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/obstacle_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_slide_movement.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/rail_view.h"
#include "tests/support/game_scene.h"

// Counts the messages a runner's object receives.
class TriggerTestProbe : public engine::Component {
  VESKO_COMPONENT(TriggerTestProbe, engine::Component)
 public:
  int railEnded = 0;
  int hits = 0;
  void RailEnded() { ++railEnded; }
  void OnHit() { ++hits; }
};
VESKO_REGISTER(TriggerTestProbe, "TriggerTestProbe", [](auto& t) {
  t.Method("RailEnded", &TriggerTestProbe::RailEnded);
  t.Method("OnHit", &TriggerTestProbe::OnHit);
})



namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::vec3;
using testing_support::Step;
using testing_support::StepUntil;

constexpr int kPlayer = 0;  // index of the player's runner among the runners
constexpr float kEps = 1e-3f;
constexpr float kStride = 0.07f;  // a runner's steering moves it about this far each frame

int Frames(double seconds) { return static_cast<int>(std::lround(seconds * 60)); }

class LevelTriggersTest : public testing_support::GameSceneTest {
 protected:
  // The game scene with stored level `n`. The runners' own steering and navigation are off (a bot's brain
  // goes altogether: it would take shortcut offers even while disabled), and the camera rig keeps its
  // end orbit unless `withOrbit` is false.
  void Launch(int n, bool withOrbit = true) {
    testing_support::FreshLaunch();
    log.Clear();
    engine::Preferences::SetInt("Level", n);
    LoadGame();
    ASSERT_TRUE(Controller::self);
    ASSERT_EQ(Players().playerViews.size(), 5u);
    ASSERT_EQ(Level().gameObject()->name, "Level" + std::to_string(n) + "(Clone)");
    for (const auto& runner : Players().playerViews) {
      if (auto* c = runner->Find<BotView>()) engine::Destroy(c);
      if (auto* c = runner->Find<engine::NavWalker>()) c->SetEnabled(false);
      if (auto* c = runner->Find<PlayerSlideMovement>()) c->SetEnabled(false);
      runner->gameObject()->Add<TriggerTestProbe>();
    }
    Cam::CameraController& camera = *Controller::self->cameraController;
    orbit = nullptr;
    if (withOrbit) {
      if (!camera.yRotation) camera.yRotation = camera.gameObject()->Add<YRotation>();
      orbit = camera.yRotation.Get();
      orbit->SetEnabled(false);
    } else {
      camera.yRotation.Reset();
    }
    Step(30);  // colliders placed, and the rate limits since the runners were created are over
  }

  PlayerController& Players() { return *Controller::self->playerController; }
  PlayerView& Runner(int index) { return *Players().playerViews.at(index); }
  PlayerView& Self() { return Runner(kPlayer); }
  LevelView& Level() { return *Controller::self->levelController->currentLevelView; }
  GameController& Game() { return *Controller::self->gameController; }
  TriggerTestProbe& Probe(PlayerView& r) { return *r.Find<TriggerTestProbe>(); }

  // The level's objects on `layer` that have a collider, in the level's order.
  std::vector<GameObject*> Pieces(int layer) {
    std::vector<GameObject*> out;
    for (engine::Collider* c : Level().gameObject()->FindAllInChildren<engine::Collider>()) {
      GameObject* o = c->gameObject();
      if (o->layer == layer && (out.empty() || out.back() != o)) out.push_back(o);
    }
    return out;
  }
  GameObject* Stair(int k) {
    for (GameObject* s : Pieces(10))
      if (s->name == "Stair" + std::to_string(k)) return s;
    return nullptr;
  }
  ObstacleView* Wall(float height) {
    for (GameObject* w : Pieces(14))
      if (auto* v = w->Find<ObstacleView>(); v && v->heightNeeded == height) return v;
    return nullptr;
  }

  // Puts the runner at `p` and runs the physics step that reports what it touches there.
  void Touch(PlayerView& r, const vec3& p) {
    r.transform()->SetPosition(p);
    Step(2);
  }
  // Puts it well clear of everything, on the road before the start line.
  void Clear(PlayerView& r) { Touch(r, {0, 0, -6}); }

  static bool Ended() { return GlobalData::isGameOver && !GlobalData::isInGamePlay; }
  bool OrbitOn() const { return orbit && orbit->enabled(); }

  // The end wait: the game over, with `win`, comes `seconds` of game time from now, give or take the
  // frames that went into touching.
  void ExpectGameOverAfter(double seconds, bool win) {
    constexpr double kSlack = 0.1;
    Step(Frames(seconds - kSlack));
    EXPECT_FALSE(Game().GameOverDone()) << "too early";
    ASSERT_TRUE(StepUntil([&] { return Game().GameOverDone(); }, Frames(2 * kSlack)))
        << "the game over comes after " << seconds << " s";
    EXPECT_EQ(Controller::self->levelController->win, win);
  }

  YRotation* orbit = nullptr;
};

// ---- the finish line ----

TEST_F(LevelTriggersTest, TheFinishLineRecordsTheOrderAndThePlayersFinishDecides) {
  struct Row {
    const char* what;
    std::vector<int> order;  // runners crossing, in turn
    int playerHeels;
    bool ends;
    bool win;
  };
  const Row rows[] = {
      {"the player first without heels wins", {kPlayer}, 0, true, true},
      {"the player first with heels runs on to the stairs", {kPlayer}, 2, false, false},
      {"the player after a bot loses, heels or not", {1, kPlayer}, 2, true, false},
      {"bots first: recorded, the race goes on", {2, 1}, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    const float f = Level().finishLine->position().z;
    if (row.playerHeels) Self().UpdateHeels(row.playerHeels, false);
    GlobalData::isInGamePlay = true;
    for (size_t i = 0; i < row.order.size(); ++i) {
      PlayerView& r = Runner(row.order[i]);
      r.anim->SetBool(AnimationHash::Jump, true);
      Touch(r, {-3.0f + 1.5f * static_cast<float>(i), 0, f});
      if (r.self) continue;
      EXPECT_FALSE(r.anim->GetBool(AnimationHash::Jump)) << r.gameObject()->name;
      EXPECT_EQ(r.anim->GetBool(AnimationHash::Win), i == 0) << r.gameObject()->name;
      EXPECT_EQ(r.anim->GetBool(AnimationHash::Lost), i != 0) << r.gameObject()->name;
      EXPECT_FALSE(Ended()) << "a bot's finish ends nothing";
    }
    auto& reached = Players().reachedPlayer;
    ASSERT_EQ(reached.size(), row.order.size());
    for (size_t i = 0; i < row.order.size(); ++i) EXPECT_EQ(reached[i], &Runner(row.order[i])) << i;

    // Crossing again adds nothing.
    PlayerView& last = Runner(row.order.back());
    Clear(last);
    Touch(last, {0, 0, f});
    EXPECT_EQ(reached.size(), row.order.size());

    EXPECT_EQ(Ended(), row.ends);
    EXPECT_EQ(OrbitOn(), row.ends);
    if (row.ends) {
      EXPECT_EQ(Self().anim->GetBool(AnimationHash::Win), row.win);
      EXPECT_EQ(Self().anim->GetBool(AnimationHash::Lost), !row.win);
      EXPECT_FALSE(Self().anim->GetBool(AnimationHash::Jump));
      ExpectGameOverAfter(1 - 4.0 / 60, row.win);  // four frames went into crossing again
    } else {
      Step(90);
      EXPECT_FALSE(Game().GameOverDone());
      EXPECT_TRUE(GlobalData::isInGamePlay);
    }
  }
}

// ---- the stairs ----

TEST_F(LevelTriggersTest, ANewStairWithoutHeelsEndsTheRaceAsAWinForAnyRunner) {
  struct Row {
    const char* what;
    int runner;
  };
  for (Row row : {Row{"a bot", 1}, Row{"the player, over the finish line first with heels", kPlayer}}) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    PlayerView& r = Runner(row.runner);
    r.UpdateHeels(2, false);
    if (r.self) {
      GlobalData::isInGamePlay = true;
      Touch(r, {0, 0, Level().finishLine->position().z});
      ASSERT_FALSE(Ended());
      // Its steering stops with play, so the climb below runs with play off.
      GlobalData::isInGamePlay = false;
    }
    GameObject* first = Stair(0);
    GameObject* second = Stair(1);
    ASSERT_TRUE(first && second);
    Touch(r, {-3, 0, first->transform()->position().z});
    EXPECT_EQ(r.stair, first) << "lifted with heels";
    EXPECT_FALSE(Ended());
    Step(Frames(0.3));
    EXPECT_NEAR(r.transform()->position().y, first->transform()->position().y, kEps);

    r.UpdateHeels(-2, false);
    Touch(r, {-3, r.transform()->position().y, second->transform()->position().z});
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(r.anim->GetBool(AnimationHash::Win));
    EXPECT_TRUE(OrbitOn());
    EXPECT_EQ(r.stair, first) << "the last step it was lifted to";
    ExpectGameOverAfter(1, true);
  }
}

TEST_F(LevelTriggersTest, AStairLiftsOnceAndAStepTouchedDuringALiftCountsOnALaterTouch) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  PlayerView& r = Runner(2);
  r.UpdateHeels(3, false);
  GameObject* s0 = Stair(0);
  GameObject* s1 = Stair(1);
  ASSERT_TRUE(s0 && s1);
  const float z0 = s0->transform()->position().z, z1 = s1->transform()->position().z;

  Touch(r, {-3, 0, z0});
  ASSERT_TRUE(r.changingStair);
  EXPECT_TRUE(r.isInStair);
  EXPECT_EQ(r.stair, s0);
  const float during = r.transform()->position().y;
  EXPECT_GT(during, 0);
  EXPECT_LT(during, s0->transform()->position().y) << "the lift takes 0.3 s";

  // The next step, touched while the lift runs, is not recorded.
  r.transform()->SetPosition({-3, during, z1});
  Step(2);
  EXPECT_EQ(r.stair, s0);
  Step(Frames(0.3));
  EXPECT_FALSE(r.changingStair);
  EXPECT_NEAR(r.transform()->position().y, s0->transform()->position().y, kEps) << "the first lift finished";

  // Touched again later, it lifts.
  Touch(r, {-3, r.transform()->position().y, z0});
  Touch(r, {-3, r.transform()->position().y, z1});
  EXPECT_EQ(r.stair, s1);
  EXPECT_TRUE(r.changingStair);
  Step(Frames(0.35));
  EXPECT_NEAR(r.transform()->position().y, s1->transform()->position().y, kEps);

  // The same step once more, from beside the stairs: no second lift.
  Touch(r, {-6, r.transform()->position().y, z1});
  Touch(r, {-3, r.transform()->position().y, z1});
  EXPECT_FALSE(r.changingStair);
  EXPECT_FLOAT_EQ(r.currentHeight, 3 * Players().heelHeight) << "stairs cost no heels";
  EXPECT_FALSE(Ended());
}

// ---- walls ----

TEST_F(LevelTriggersTest, AWallNeedsMoreHeelsThanItsHeightAndCostsItsWholeHeels) {
  struct Row {
    const char* what;
    float height;
    int heels;
    int runner;
    bool passes;
    int left;
  };
  const Row rows[] = {
      {"height 1, one heel: a bot is held up", 1, 1, 1, false, 1},
      {"height 1, two heels: over it with one left", 1, 2, 1, true, 1},
      {"height 2.5, two heels: a bot is held up", 2.5f, 2, 3, false, 2},
      {"height 2.5, three heels: over it with one left", 2.5f, 3, 3, true, 1},
      {"height 1, one heel: the player collapses and loses", 1, 1, kPlayer, false, 1},
      {"height 2.5, three heels: the player gets over", 2.5f, 3, kPlayer, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(Launch(5));
    ObstacleView* wall = Wall(row.height);
    ASSERT_NE(wall, nullptr);
    const float wz = wall->transform()->position().z;
    const float halfDepth = wall->transform()->lossyScale().z / 2;
    PlayerView& r = Runner(row.runner);
    r.UpdateHeels(row.heels, false);
    GlobalData::isInGamePlay = true;
    Touch(r, {0, 0, wz - 1.5f});
    engine::Transform* hips = r.rig->Find("Hips");
    ASSERT_NE(hips, nullptr);
    const float hipsY = hips->position().y;

    // Runs at the wall as its steering would, a stride a frame.
    for (int i = 0; i < 50 && !r.dead; ++i) {
      vec3 p = r.transform()->position();
      r.transform()->SetPosition({p.x, p.y, p.z + kStride});
      Step(1);
    }
    const float z = r.transform()->position().z;
    Step(Frames(0.85));  // the rig lowers over 0.8 s after a wall
    EXPECT_FLOAT_EQ(r.currentHeight, row.left * Players().heelHeight);
    EXPECT_NEAR(r.rig->localPosition().y, r.currentHeight, kEps);
    EXPECT_EQ(r.leftHeelHolderView->heels.size(), static_cast<size_t>(row.left));

    if (row.passes) {
      EXPECT_GT(z, wz + halfDepth) << "over the wall";
      EXPECT_FALSE(Ended());
      EXPECT_FALSE(r.dead);
    } else if (!r.self) {
      EXPECT_TRUE(wall->IsHolding(&r));
      EXPECT_NEAR(z, wz - halfDepth - 0.3f, 0.01f) << "held against the wall's near face";
      EXPECT_FALSE(Ended()) << "a bot held up ends nothing";
      EXPECT_FALSE(r.dead);
    } else {
      EXPECT_TRUE(r.dead);
      EXPECT_LT(z, wz) << "stopped at the wall";
      EXPECT_FALSE(r.anim->enabled());
      for (const auto& joint : r.joints) EXPECT_FALSE(joint->isKinematic) << joint->gameObject()->name;
      EXPECT_LT(hips->position().y, hipsY - 0.3f) << "the ragdoll collapses";
      EXPECT_TRUE(Ended());
      EXPECT_FALSE(OrbitOn()) << "no end orbit for a collapse";
      // 50 frames of running, less the frames since the collapse, went by already.
      EXPECT_TRUE(Game().GameOverDone() || StepUntil([&] { return Game().GameOverDone(); }, 60));
      EXPECT_FALSE(Controller::self->levelController->win);
    }
  }
}

// ---- heel pickups ----

TEST_F(LevelTriggersTest, APickupGivesItsHeelsInPlayAndOnlyToItsFirstTaker) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  ASSERT_FALSE(Level().heelsStackViews.empty());
  HeelsStackView& pickup = *Level().heelsStackViews[0];
  engine::Ref<GameObject> alive(pickup.gameObject());
  const vec3 at = pickup.transform()->position();
  const size_t listed = Level().heelsStackViews.size();
  PlayerView& a = Runner(1);
  PlayerView& b = Runner(2);

  struct Outside {
    const char* what;
    bool over;
  };
  for (Outside o : {Outside{"before play", false}, Outside{"after the end", true}}) {
    SCOPED_TRACE(o.what);
    GlobalData::isInGamePlay = false;
    GlobalData::isGameOver = o.over;
    Touch(a, at);
    Clear(a);
    EXPECT_FLOAT_EQ(a.currentHeight, 0);
    EXPECT_FALSE(pickup.pick);
    EXPECT_EQ(Level().heelsStackViews.size(), listed) << "it stays in the level";
  }
  Step(30);
  ASSERT_TRUE(alive);

  GlobalData::isGameOver = false;
  GlobalData::isInGamePlay = true;
  Touch(a, at);
  EXPECT_FLOAT_EQ(a.currentHeight, pickup.value * Players().heelHeight);
  EXPECT_TRUE(pickup.pick);
  Touch(b, at + vec3(0.3f, 0, 0));  // while it shrinks
  EXPECT_FLOAT_EQ(b.currentHeight, 0) << "taken already";
  EXPECT_EQ(Level().heelsStackViews.size(), listed - 1);
  Step(30);
  EXPECT_FALSE(alive) << "gone once shrunk";
}

// ---- knock-back objects ----

TEST_F(LevelTriggersTest, KnockBackObjectsPushAwayAtMostOnceInAFifthOfASecond) {
  ASSERT_NO_FATAL_FAILURE(Launch(5));
  std::vector<GameObject*> pushers = Pieces(18);
  ASSERT_GE(pushers.size(), 2u) << "a bumper and a hammer";
  PlayerView& r = Runner(1);
  TriggerTestProbe& probe = Probe(r);

  // Out of play too, as knock-backs work whatever the game state: just right of the first one's centre.
  const vec3 first = pushers[0]->transform()->position();
  Touch(r, first + vec3(0.5f, 0, 0));
  ASSERT_EQ(probe.hits, 1);
  const engine::DateTime stamp = r.lastTimeHit;
  Step(2);
  vec3 v = r.rb->velocity();
  EXPECT_GT(v.x, 5) << "away from the object";
  EXPECT_NEAR(v.z, 0, 0.5f) << "in the ground plane";

  // The second object within 0.2 s: dropped.
  Touch(r, pushers[1]->transform()->position() + vec3(0, -0.9f, 0.2f));
  EXPECT_EQ(r.lastTimeHit, stamp);
  EXPECT_EQ(probe.hits, 1);

  // Past 0.2 s the object's own limit lets it through; the runner, still knocked back, takes no second push.
  Clear(r);
  Step(Frames(0.2));
  Touch(r, first + vec3(0.5f, 0, 0));
  EXPECT_GT(SecondsBetween(r.lastTimeHit, stamp), 0.2);
  EXPECT_EQ(probe.hits, 1);
}

// ---- rails ----

TEST_F(LevelTriggersTest, ARailCarriesTheRunnerAlongItsPathAndItsEndBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(Launch(5));
  std::vector<GameObject*> entries = Pieces(11);
  ASSERT_FALSE(entries.empty());
  GameObject* entry = entries[0];
  auto* piece = entry->Find<RailColliderView>();
  ASSERT_TRUE(piece && piece->railView && piece->railView->spline);
  engine::Spline& path = *piece->railView->spline;
  PlayerView& r = Runner(1);
  TriggerTestProbe& probe = Probe(r);
  r.UpdateHeels(2, false);
  GlobalData::isInGamePlay = true;
  const vec3 a = entry->transform()->position();
  Touch(r, a - vec3(0, 0, 1.2f));
  ASSERT_FALSE(r.isInRail);

  Touch(r, a - vec3(0, 0, 0.5f));
  ASSERT_TRUE(r.isInRail);
  EXPECT_EQ(r.lastMainPlayerHeight, a - vec3(0, 0, 0.5f));
  EXPECT_TRUE(r.anim->GetBool(AnimationHash::Rail));
  ASSERT_TRUE(r.splineController);
  EXPECT_TRUE(r.splineController->enabled());
  EXPECT_TRUE(r.splineController->follow);
  EXPECT_EQ(r.splineController->spline, &path);

  // The ride: on the path, over the gap, spending nothing; the body comes down to the rail.
  float highest = 0, rigAfterOneSecond = -1;
  int frames = 0;
  while (probe.railEnded == 0 && frames++ < 240) {
    Step(1);
    vec3 p = r.transform()->position();
    EXPECT_NEAR(engine::math::Distance(p, path.Evaluate(path.Project(p))), 0, 0.01f) << "frame " << frames;
    highest = std::max(highest, p.y);
    if (frames == Frames(1) + 1 && probe.railEnded == 0) rigAfterOneSecond = r.rig->localPosition().y;
  }
  ASSERT_EQ(probe.railEnded, 1) << "the end of the ride tells the runner once";
  EXPECT_GT(highest, 1) << "up over the gap";
  EXPECT_NEAR(engine::math::Distance(r.transform()->position(), path.Evaluate(1)), 0, kEps);
  EXPECT_TRUE(r.platformPositions.empty()) << "no heels spent in the air on a rail";
  EXPECT_FLOAT_EQ(r.currentHeight, 2 * Players().heelHeight) << "the heels stay for after the rail";
  ASSERT_GE(rigAfterOneSecond, 0) << "a ride of more than a second";
  EXPECT_NEAR(rigAfterOneSecond, 0, kEps);

  // Back: off the rail 0.3 s later, upright, and the body back on its heels after 1 s.
  EXPECT_FALSE(r.anim->GetBool(AnimationHash::Rail));
  EXPECT_TRUE(r.isInRail);
  EXPECT_NEAR(r.transform()->up().y, 1, kEps) << "standing upright again";
  Step(Frames(0.3) + 1);
  EXPECT_FALSE(r.isInRail);
  EXPECT_FALSE(r.splineController->enabled());
  EXPECT_NEAR(r.transform()->position().y, r.lastMainPlayerHeight.y, kEps);
  Step(Frames(0.7));
  EXPECT_NEAR(r.rig->localPosition().y, r.currentHeight, kEps);
  EXPECT_EQ(probe.railEnded, 1);
  EXPECT_FALSE(Ended());
}

// ---- the bonus end ----

TEST_F(LevelTriggersTest, TheBonusEndWalksThePlayerToItsLastPointAndWinsThere) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  std::vector<GameObject*> ends = Pieces(12);
  ASSERT_EQ(ends.size(), 1u);
  auto* end = ends[0]->Find<BonusEndPointView>();
  ASSERT_TRUE(end && end->lastPointToWalk);
  const vec3 at = ends[0]->transform()->position();
  const vec3 last = end->lastPointToWalk->position();
  ASSERT_NEAR(engine::math::Distance(at, last), 5, kEps);
  GlobalData::isInGamePlay = true;

  // A bot there does nothing.
  Touch(Runner(1), at + vec3(-2, 0, 0));
  EXPECT_FALSE(Ended());

  PlayerView& r = Self();
  r.transform()->SetPosition(at);
  ASSERT_TRUE(StepUntil([] { return GlobalData::isGameOver; }, 3));
  EXPECT_TRUE(Ended());
  EXPECT_FLOAT_EQ(r.anim->GetFloat(AnimationHash::RunSpeed), 1) << "walking";
  EXPECT_TRUE(OrbitOn());
  engine::ParticleSystem& confetti = *Level().confetti;
  EXPECT_TRUE(confetti.isPlaying());
  EXPECT_NEAR(confetti.transform()->position().y, r.rig->position().y, kEps);

  // 5 units at 1 a second.
  Step(Frames(2.5));
  EXPECT_NEAR(engine::math::Distance(r.transform()->position(), last), 2.5f, 0.05f);
  Step(Frames(2.5) - 3);
  EXPECT_FALSE(Game().GameOverDone());
  EXPECT_FALSE(r.anim->GetBool(AnimationHash::Win));
  ASSERT_TRUE(StepUntil([&] { return Game().GameOverDone(); }, 6));
  EXPECT_TRUE(r.anim->GetBool(AnimationHash::Win));
  EXPECT_NEAR(engine::math::Distance(r.transform()->position(), last), 0, kEps);
  EXPECT_TRUE(Controller::self->levelController->win);
}

// ---- the water ----

TEST_F(LevelTriggersTest, ARunnerFallingIntoTheWaterSplashesOnItsSurfaceOnce) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  auto splashes = [] {
    std::vector<GameObject*> out;
    for (const auto& o : engine::World::Get().Objects())
      if (o->name == "Splash(Clone)") out.push_back(o.get());
    return out;
  };
  ASSERT_TRUE(splashes().empty());
  // Bones go in with the body; only the body splashes.
  Touch(Runner(1), {2, -3.5f, 14});
  std::vector<GameObject*> made = splashes();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->transform()->position(), vec3(2, 0.22f, 14));
  Step(10);
  EXPECT_EQ(splashes().size(), 1u);
}

// ---- who the end rules skip, and how often a level ends ----

TEST_F(LevelTriggersTest, ARunnerThatIsOutEndsNothing) {
  ASSERT_NO_FATAL_FAILURE(Launch(1));
  PlayerView& r = Self();
  r.dead = true;  // as drowned
  GlobalData::isInGamePlay = true;
  ObstacleView* wall = Wall(1);
  ASSERT_NE(wall, nullptr);
  const float wz = wall->transform()->position().z;
  struct Place {
    const char* what;
    vec3 at;
  };
  const Place places[] = {
      {"a wall", {0, 0, wz - 0.45f}},
      {"the finish line", {0, 0, Level().finishLine->position().z}},
      {"a stair without heels", {0, 0, Stair(0)->transform()->position().z}},
      {"the bonus end", Pieces(12)[0]->transform()->position()},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    Clear(r);
    Touch(r, p.at);
    EXPECT_FALSE(Ended());
  }
  EXPECT_TRUE(Players().reachedPlayer.empty());
  EXPECT_TRUE(r.anim->enabled());
  Step(70);
  EXPECT_FALSE(Game().GameOverDone());
}

TEST_F(LevelTriggersTest, ALevelEndsOnceWhateverEndsItLater) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  const float f = Level().finishLine->position().z;
  GlobalData::isInGamePlay = true;
  Touch(Runner(2), {-1.5f, 0, f});  // a bot first over the line
  // Another bot runs out of heels on the stairs: the level ends as a win.
  Touch(Runner(1), {-3, 0, Stair(0)->transform()->position().z});
  ASSERT_TRUE(Ended());
  // The player finishing after the bot would lose; a third bot on a new stair would win again.
  Touch(Self(), {0, 0, f});
  Touch(Runner(3), {1.5f, 0, Stair(1)->transform()->position().z});
  EXPECT_TRUE(Self().anim->GetBool(AnimationHash::Lost));
  EXPECT_FALSE(Runner(3).anim->GetBool(AnimationHash::Win)) << "the stairs end nothing once the level is over";

  ASSERT_TRUE(StepUntil([&] { return Game().GameOverDone(); }, 70));
  EXPECT_TRUE(Controller::self->levelController->win);
  Step(70);
  EXPECT_TRUE(Controller::self->levelController->win) << "the player's late loss changes nothing";
  EXPECT_EQ(engine::Preferences::GetInt("Level", 0), 1) << "advanced once";
  EXPECT_EQ(log.Count(LogLevel::Warning, "game over already ran"), 1);
}

// ---- pieces without what their rule reads ----

TEST_F(LevelTriggersTest, APieceMissingItsComponentIsReportedAndChangesNothing) {
  struct Row {
    const char* what;
    int layer;
    bool trigger;
  };
  const Row rows[] = {
      {"heel pickup", 8, true}, {"rail entry", 11, true}, {"bonus end", 12, true}, {"wall", 14, false}};
  ASSERT_NO_FATAL_FAILURE(Launch(0, false));
  PlayerView& r = Self();
  GlobalData::isInGamePlay = true;
  float x = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    GameObject* piece = GameObject::Create(std::string("Bare ") + row.what);
    piece->layer = row.layer;
    piece->transform()->SetPosition({x, 1, 0});
    auto* box = piece->Add<engine::BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = row.trigger;
    Step(2);
    Touch(r, {x, 0, 0});
    EXPECT_EQ(log.Count(LogLevel::Error, "'" + piece->name + "'"), 1);
    EXPECT_FLOAT_EQ(r.currentHeight, 0);
    EXPECT_FALSE(r.isInRail);
    EXPECT_FALSE(r.dead);
    EXPECT_FALSE(Ended());
    x += 10;
  }
  // The orbit missing is only worth a line: the finish still ends the race.
  Touch(r, {0, 0, Level().finishLine->position().z});
  EXPECT_TRUE(Ended());
  EXPECT_EQ(log.Count(LogLevel::Warning, "end orbit"), 1);
}

}  // namespace
