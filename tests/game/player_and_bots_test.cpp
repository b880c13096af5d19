// The race on the real game scene and level: the player's steering, heel pop-up, drowning and attack, the
// bots' start-up, navigation, shortcuts and end of game, the leader's crown and the finish order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_walker.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/animation_events.h"
#include "game/gameplay/bot_short_cut_point_view.h"
#include "game/gameplay/bot_shortcut_check_collider_view.h"
#include "game/gameplay/bot_view.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_slide_movement.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/point_pop_up_view.h"
#include "game/gameplay/race_layers.h"
#include "game/gameplay/self_player_view.h"
#include "tests/support/game_scene.h"

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Transform;
using engine::vec3;
using testing_support::Step;
using testing_support::StepUntil;

// Layer numbers of the level's water boxes and of the triggers that offer a shortcut to a bot.
constexpr int kWater = 4;
constexpr int kShortcut = 16;
constexpr double kFrame = 1.0 / 60.0;

// Distance on the ground plane. Height is left out, since a runner and the point it heads for need
// not be level.
float Flat(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Heading about the vertical axis, in (-180, 180].
float Yaw(const Transform* t) {
  // With x as the first argument of atan2, facing +z gives 0 and facing +x gives 90, the same
  // sense as the y Euler angle.
  vec3 f = t->forward();
  return static_cast<float>(std::atan2(f.x, f.z) * 180.0 / M_PI);
}

class PlayerAndBotsTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    Load();
  }
  // The checks here cover what the accessors below dereference without looking: the controllers,
  // the runners and the finish line.
  void Load() {
    LoadGame();
    ASSERT_TRUE(Controller::self) << "scene 0 registers its controllers";
    ASSERT_EQ(Players().playerViews.size(), 5u) << "the player and four bots";
    ASSERT_TRUE(Level().finishLine);
  }
  // A fresh launch, for table rows that need a clean scene.
  void Relaunch() {
    // The log is cleared so that counts belong to this row alone. The rows fetch their runners
    // again after this call, as the scene is loaded anew.
    testing_support::FreshLaunch();
    log.Clear();
    Load();
  }
  PlayerController& Players() { return *Controller::self->playerController; }
  PlayerView& Self() { return *Players().selfPlayer; }
  SelfPlayerView& SelfView() { return *Self().Find<SelfPlayerView>(); }
  PlayerSlideMovement& Slide() { return *Self().Find<PlayerSlideMovement>(); }
  Cam::CameraController& CameraRig() { return *Controller::self->cameraController; }
  LevelView& Level() { return *Controller::self->levelController->currentLevelView; }
  // Keeps the order of registration, so an index names the same bot from one call to the next.
  std::vector<PlayerView*> Bots() {
    std::vector<PlayerView*> bots;
    for (const auto& v : Players().playerViews)
      if (!v->self) bots.push_back(v.Get());
    return bots;
  }
  BotView& Brain(PlayerView& bot) { return *bot.Find<BotView>(); }
  // The countdown's way into the race, as the Play button starts it.
  void StartRace() {
    // Goes through the Play button's path, where other tests set isInGamePlay directly to skip the
    // countdown. The limit of 400 frames is under seven seconds.
    Controller::self->gameController->DoPlay();
    ASSERT_TRUE(StepUntil([] { return GlobalData::isInGamePlay; }, 400)) << "the countdown starts the race";
  }
  // Moves a runner; its body follows at the next physics step.
  void Place(PlayerView& runner, const vec3& at) { runner.transform()->SetPosition(at); }
  // Gives the position of the first water box found. With none it records a failure and returns
  // the origin, so the caller runs on but the test fails.
  vec3 WaterPoint() {
    for (auto* box : Level().gameObject()->FindAllInChildren<engine::BoxCollider>())
      if (box->gameObject()->layer == kWater) return box->transform()->position();
    ADD_FAILURE() << "the level has no water";
    return vec3(0);
  }
};

// ---- the player's steering ----

TEST_F(PlayerAndBotsTest, TheRunnerMovesForwardOnlyInPlayAndOffRailsAtItsSpeedTimesScaledTime) {
  // A row's `speed` returns what the runner should do, read from the runner itself so that tuning
  // its values does not break the test. Zero also selects the rows that get a drag.
  struct Case {
    const char* what;
    bool play, rail, boost, jumping;
    float scale;
    std::function<float(const PlayerView&)> speed;  // 0: stands still
  };
  const Case cases[] = {
      {"before play", false, false, false, false, 1, [](const PlayerView&) { return 0.f; }},
      {"on a rail", true, true, false, false, 1, [](const PlayerView&) { return 0.f; }},
      {"running", true, false, false, false, 1, [](const PlayerView& v) { return v.moveSpeed; }},
      {"running at half time", true, false, false, false, 0.5f, [](const PlayerView& v) { return v.moveSpeed; }},
      {"boosted", true, false, true, false, 1,
       [](const PlayerView& v) { return v.moveSpeed + v.speedUpMovement; }},
      {"jumping, boost or not", true, false, true, true, 1, [](const PlayerView& v) { return v.airSpeed; }},
  };
  // 20 frames are a third of a second, so a runner at moveSpeed covers a third of that number in
  // units, and a sixth at half time.
  constexpr int kFrames = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    PlayerView& r = Self();
    // The shared ground rules would end a boost or a jump on the ground at once; they stand aside for a
    // runner that is out, as while drowning, and the steering does not.
    r.dead = true;
    // The flags are set by hand after each relaunch, so every row starts from the same runner and
    // differs only in these.
    r.isInRail = c.rail;
    r.speedUp = c.boost;
    r.isJumping = c.jumping;
    GlobalData::isInGamePlay = c.play;
    engine::FrameClock().scale = c.scale;
    Place(r, {0, 0, -6});
    // One step lets the body catch up with the placement, so that the measured distance starts
    // from a settled position.
    Step(1);
    vec3 from = r.transform()->position();
    // Where the runner may not move, a drag turns nothing either.
    engine::ScriptedInput script;
    // Rows that do move get no drag, because a turn would spoil the check that x stays at 0.
    if (c.speed(r) == 0) {
      script.PressAt({270, 480, 0});
      script.DragTo({400, 480, 0}, 5);
    }
    Step(kFrames);
    float expected = c.speed(r) * kFrames * static_cast<float>(kFrame) * c.scale;
    vec3 moved = r.transform()->position() - from;
    EXPECT_NEAR(moved.z, expected, 1e-3f);
    EXPECT_NEAR(moved.x, 0, 1e-3f);
    EXPECT_NEAR(Yaw(r.transform()), 0, 1e-3f);
    // The flag must also be on in the air, since the jumping row expects motion too.
    EXPECT_EQ(r.anim->GetBool(AnimationHash::Run), expected > 0) << "the run flag comes with the motion";
  }
}

TEST_F(PlayerAndBotsTest, ADragTurnsTheRunnerFromItsHeadingAtThePress) {
  PlayerView& r = Self();
  PlayerSlideMovement& slide = Slide();
  EXPECT_EQ(slide.playerView, &r);
  // The depth in front of the camera at which a touch becomes a world point. yawFor below uses the
  // same 10.
  EXPECT_FLOAT_EQ(slide.slideOffset, 10);
  EXPECT_EQ(slide.mainCam, CameraRig().touchCamera);
  EXPECT_FALSE(engine::Input::multiTouch);
  // A still camera rig keeps the touch camera's projection the same from frame to frame.
  CameraRig().stoppedFollowing = true;
  const engine::Camera& cam = *CameraRig().touchCamera;
  const vec3 press{270, 480, 0}, right{390, 480, 0}, left{200, 500, 0};
  auto yawFor = [&](const vec3& a, const vec3& b) {
    // The expected turn in degrees: both screen points are taken into the world at depth 10, and
    // their difference in x is scaled by rotationSpeed. Their difference in world y and z plays no
    // part.
    vec3 wa = cam.ScreenToWorld({a.x, a.y, 10}), wb = cam.ScreenToWorld({b.x, b.y, 10});
    return (wb.x - wa.x) * r.rotationSpeed;
  };
  // With a drag that gave almost no turn, the checks below would pass even if nothing moved.
  ASSERT_GT(std::fabs(yawFor(press, right)), 1) << "the drag is wide enough to show";

  // Pressed and dragged before play: nothing turns yet, but the press counts once play runs.
  engine::ScriptedInput script;
  script.PressAt(press);
  script.DragTo(right, 4);
  // Eight frames, more than the four of the drag, so the finger already rests at its last point
  // when play starts.
  Step(8);
  EXPECT_TRUE(slide.isDown);
  EXPECT_NEAR(Yaw(r.transform()), 0, 1e-4f);
  GlobalData::isInGamePlay = true;
  // A single frame is enough for the full turn, because the heading follows from the distance to
  // the press point and is not built up frame by frame.
  Step(1);
  EXPECT_NEAR(Yaw(r.transform()), yawFor(press, right), 1e-2f) << "relative to the press made before play";

  // Back over the press point restores the heading; the other way turns the other way.
  script.DragTo(press, 2);
  Step(3);
  EXPECT_NEAR(Yaw(r.transform()), 0, 1e-2f);
  script.DragTo(left, 2);
  Step(3);
  // Kept for the rest of the test: the heading must survive the release and then serve as the base
  // of the next drag.
  float reached = Yaw(r.transform());
  EXPECT_NEAR(reached, yawFor(press, left), 1e-2f);
  // A negative product means that the two turns have different signs.
  EXPECT_LT(reached * yawFor(press, right), 0) << "opposite sides";

  // Lifting keeps the heading; the runner runs on along it.
  script.Release();
  Step(2);
  EXPECT_FALSE(slide.isDown);
  // Taken after the release, so the ten frames that follow measure the direction of travel with no
  // finger down.
  vec3 at = r.transform()->position();
  Step(10);
  EXPECT_NEAR(Yaw(r.transform()), reached, 1e-2f);
  vec3 step = r.transform()->position() - at;
  EXPECT_NEAR(static_cast<float>(std::atan2(step.x, step.z) * 180.0 / M_PI), reached, 0.05f) << "along its facing";

  // A new press starts from the heading it has now; on a rail the drag does nothing.
  r.isInRail = true;
  // The press falls while the runner is on the rail. The turn must show up in full once the rail
  // ends, which proves that the press was recorded there.
  script.PressAt(press);
  script.DragTo(right, 2);
  Step(4);
  EXPECT_NEAR(Yaw(r.transform()), reached, 1e-2f);
  r.isInRail = false;
  Step(1);
  // Folds the sum into the range Yaw() reports: 200 degrees would become -160. Without it a drag
  // past the half turn would fail although the runner faces the right way.
  float expected = std::remainder(reached + yawFor(press, right), 360.0f);
  EXPECT_NEAR(Yaw(r.transform()), expected, 1e-2f);
}

// ---- the heel pop-up ----

TEST_F(PlayerAndBotsTest, HeelGainsAddUpInThePopUpWhileItShows) {
  PlayerView& r = Self();
  SelfPlayerView& self = SelfView();
  ASSERT_TRUE(self.pointView);
  PointPopUpView& popUp = *self.pointView;
  GameObject* shown = popUp.gameObject();
  EXPECT_EQ(self.playerView, &r);
  // The pop-up hangs under the runner's root and not under the rig, so it has to be moved along
  // when heels raise the rig.
  EXPECT_EQ(shown->transform()->parent(), r.transform()->root());
  EXPECT_FALSE(shown->IsActivated()) << "hidden until a gain";
  auto label = [&] { return popUp.text->text; };

  // The first gain switches the pop-up on and starts its count. The second argument stays false
  // throughout these tests.
  r.UpdateHeels(1, false);
  EXPECT_TRUE(shown->IsActivated());
  EXPECT_EQ(label(), "+1");
  Step(10);
  r.UpdateHeels(2, false);
  EXPECT_EQ(label(), "+3") << "a gain while it animates adds up";
  Step(10);
  // Makes sure the pop-up is still showing, so that the loss below is tried during the animation
  // and not after it.
  ASSERT_TRUE(shown->IsActivated());
  r.UpdateHeels(-1, false);
  EXPECT_EQ(label(), "+3") << "a loss shows nothing";

  // It rides above the rig at every height.
  Step(30);
  // Compared in local space, with the rig's own height included: pop-up position equals rig
  // position plus offset.
  EXPECT_NEAR(glm::length(shown->transform()->localPosition() - (r.rig->localPosition() + self.offset)), 0, 1e-5f);
  // The gains and the loss leave 1 + 2 - 1 = 2 heels, so the rig stands two heel heights up while
  // the label still reads +3.
  EXPECT_NEAR(r.rig->localPosition().y, 2 * Players().heelHeight, 1e-4f);

  ASSERT_TRUE(StepUntil([&] { return !shown->IsActivated(); }, 120)) << "the clip's end hides it";
  r.UpdateHeels(2, false);
  EXPECT_TRUE(shown->IsActivated());
  // Had the old count been kept, this would read +5.
  EXPECT_EQ(label(), "+2") << "a fresh count once it has hidden";
}

// ---- drowning ----

TEST_F(PlayerAndBotsTest, WaterDrownsThePlayersRunnerAndEndsTheLevelOnceAfterTheWait) {
  PlayerView& r = Self();
  vec3 water = WaterPoint();
  // Play is switched on directly, without the countdown, so the runner starts moving in the next
  // frame.
  GlobalData::isInGamePlay = true;
  // Off the side of the road, over the water: it jumps off and falls in.
  Place(r, {6, 0, 2});
  ASSERT_TRUE(StepUntil([&] { return r.drown; }, 180)) << "it falls into the water";
  EXPECT_TRUE(r.dead);
  EXPECT_TRUE(CameraRig().stoppedFollowing);
  EXPECT_TRUE(GlobalData::isInGamePlay) << "play runs on during the wait";
  EXPECT_FALSE(GlobalData::isGameOver);
  EXPECT_FALSE(r.rb->isKinematic);
  // Game time and not wall time, since the wait before the game over is measured on the frame
  // clock below.
  const double drownedAt = engine::FrameClock().elapsed;
  // Position of the camera rig at the moment of drowning, compared exactly at the end: any
  // following at all would change it.
  vec3 rigAt = CameraRig().cameraParent->position();
  vec3 runnerAt = r.transform()->position();

  // Out of the water and back in during the wait: no second game over comes of it.
  Step(10);
  // The surface is taken as one unit above the water box's position. The runner is put 0.2 above
  // it and must then sink 0.2 below it.
  const float surface = water.y + 1;
  // Keeps the current z, so that the forward motion measured at the end is the runner's own and
  // not the placement's.
  Place(r, {6, surface + 0.2f, r.transform()->position().z});
  Step(1);
  // 10 + 1 + at most 30 frames stay under the 60 of the one-second wait, so the level must not
  // have ended yet when this is done.
  ASSERT_TRUE(StepUntil([&] { return r.transform()->position().y < surface - 0.2f; }, 30)) << "back in";
  EXPECT_FALSE(GlobalData::isGameOver);

  ASSERT_TRUE(StepUntil([] { return GlobalData::isGameOver; }, 120));
  // Both moments are noticed at the end of a frame, hence the two frames of tolerance.
  EXPECT_NEAR(engine::FrameClock().elapsed - drownedAt, 1.0, 2 * kFrame) << "one second of game time";
  EXPECT_FALSE(GlobalData::isInGamePlay);
  EXPECT_FALSE(Controller::self->levelController->win);
  EXPECT_FALSE(r.rb->isKinematic) << "a drowned body is not frozen";
  EXPECT_GT(r.transform()->position().z, runnerAt.z + 0.5f) << "it kept moving forward during the wait";
  EXPECT_EQ(CameraRig().cameraParent->position(), rigAt) << "the camera stopped following";
  // Two more seconds give the end of the level time to finish, and a second game over time to
  // reach the log, before both are checked.
  Step(120);
  EXPECT_TRUE(Controller::self->gameController->GameOverDone());
  EXPECT_EQ(log.Count("game over already ran"), 0) << "one game over";
}

TEST_F(PlayerAndBotsTest, WaterChangesNothingAfterTheEndOrForABot) {
  struct Case {
    const char* what;
    bool bot;
    bool ended;  // the level has already ended
  };
  for (Case c : {Case{"the player after the end", false, true}, Case{"a bot in play", true, false}}) {
    SCOPED_TRACE(c.what);
    Relaunch();
    PlayerView& r = c.bot ? *Bots().at(0) : Self();
    // The end is set by flags alone and no game over is run, so GameOverDone() staying false shows
    // that the water started none.
    GlobalData::isInGamePlay = !c.ended;
    GlobalData::isGameOver = c.ended;
    vec3 water = WaterPoint();
    // Put right into the box, without a jump or fall, so the contact with the water is certain in
    // both rows.
    Place(r, {6, water.y, 2});  // in the water
    Step(120);
    EXPECT_FALSE(r.drown);
    EXPECT_FALSE(r.dead);
    // In the row with the bot, the player must not be drowned in its place either.
    EXPECT_FALSE(Self().drown);
    EXPECT_FALSE(CameraRig().stoppedFollowing);
    EXPECT_FALSE(Controller::self->gameController->GameOverDone());
  }
}

// ---- the attack ----

TEST_F(PlayerAndBotsTest, TouchingARunnerStartsAnAttackUnlessItIsIgnored) {
  // `before` puts the pair into its state once the first attack limit has passed and just ahead of
  // the contact.
  struct Case {
    const char* what;
    std::function<void(PlayerView& self, PlayerView& bot)> before;
    bool attacks;
  };
  const Case cases[] = {
      {"a runner", [](PlayerView&, PlayerView&) {}, true},
      {"while being knocked back", [](PlayerView& self, PlayerView&) { self.gotHit = true; }, false},
      {"a runner already under attack", [](PlayerView& self, PlayerView& bot) { self.playerToHit = &bot; }, false},
      {"a runner that is out", [](PlayerView&, PlayerView& bot) { bot.dead = true; }, false},
      {"while out itself", [](PlayerView& self, PlayerView&) { self.dead = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    PlayerView& self = Self();
    PlayerView& bot = *Bots().at(0);
    Step(30);  // past the first 0.2 s
    c.before(self, bot);
    // Taken after `before`, because one row itself fills in playerToHit. A refused contact must
    // leave both values exactly as they were.
    engine::Ref<PlayerView> pendingBefore = self.playerToHit;
    engine::DateTime stampBefore = SelfView().lastTimeHit;
    Place(bot, self.transform()->position() + vec3(0.45f, 0, 0));  // bodies touching
    // The first frame moves the bot's body to its new place, and the contact can then be reported.
    Step(2);
    // The animator may already have used up the trigger and gone into the attack state, so either
    // one counts as a started attack.
    EXPECT_EQ(self.anim->GetTrigger(AnimationHash::Attack) || self.anim->CurrentStateName() == "attack", c.attacks);
    if (c.attacks) {
      EXPECT_EQ(self.playerToHit, &bot);
      EXPECT_GT(SelfView().lastTimeHit, stampBefore);
    } else {
      EXPECT_EQ(self.playerToHit, pendingBefore);
      EXPECT_EQ(SelfView().lastTimeHit, stampBefore);
    }
  }

  // Not a runner, or the runner itself: nothing.
  Relaunch();
  Step(30);
  // The contacts are made by hand and passed straight to the handler, which allows the runner to
  // meet itself, something the physics step would hardly produce.
  engine::Collision wall;
  wall.gameObject = GameObject::Create("Wall");
  SelfView().OnContactBegin(wall);
  engine::Collision own;
  own.gameObject = Self().gameObject();
  SelfView().OnContactBegin(own);
  EXPECT_FALSE(Self().playerToHit);
  EXPECT_FALSE(Self().anim->GetTrigger(AnimationHash::Attack));
}

TEST_F(PlayerAndBotsTest, AttacksComeAtMostEveryFifthOfASecondAndLandAtTheBlow) {
  PlayerView& self = Self();
  std::vector<PlayerView*> bots = Bots();
  Step(30);
  // Play has not begun, so the player stands still and this position holds for the first two bots.
  vec3 at = self.transform()->position();
  Place(*bots[0], at + vec3(0.45f, 0, 0));
  Step(2);
  ASSERT_EQ(self.playerToHit, bots[0]);
  // The time stamp of the accepted attack. It must stay unchanged when the second bot touches
  // within the limit.
  engine::DateTime first = SelfView().lastTimeHit;
  // Another runner within 0.2 s of the accepted one.
  Place(*bots[1], at + vec3(-0.45f, 0, 0));
  // Two frames are about 0.03 s, well inside the 0.2 s.
  Step(2);
  EXPECT_EQ(self.playerToHit, bots[0]);
  EXPECT_EQ(SelfView().lastTimeHit, first);

  // Without this component on the rig the clip's blow would reach nobody, and playerToHit would
  // stay set.
  ASSERT_NE(self.rig->Find<AnimationEvents>(), nullptr)
      << "the runner template's rig relays the attack clip's blow (AnimationEvents)";
  EXPECT_EQ(self.rig->Find<AnimationEvents>()->playerView, &self);
  // The blow of the attack clip knocks the target back and clears the pending attack.
  ASSERT_TRUE(StepUntil([&] { return !self.playerToHit; }, 60)) << "the blow lands";
  EXPECT_TRUE(bots[0]->gotHit);
  // A kinematic body ignores forces, so the knock-back has to release it first. This makes the
  // flag a sign of a push in the checks below as well.
  EXPECT_FALSE(bots[0]->rb->isKinematic);
  ASSERT_TRUE(Brain(*bots[0]).agent);
  EXPECT_FALSE(Brain(*bots[0]).agent->enabled()) << "the knock-back stops its steering";

  // A target already knocked back is not pushed again by the next blow.
  ASSERT_TRUE(StepUntil([&] { return SecondsBetween(engine::DateTime::Now(), first) > 0.25; }, 30));
  // Only the flag is set. The body is still kinematic, so a second push would be visible as
  // isKinematic turning false.
  bots[2]->gotHit = true;  // in the middle of a knock-back of its own
  engine::DateTime pushedAt = bots[2]->lastHit;
  Place(*bots[2], self.transform()->position() + vec3(0, 0, 0.45f));
  // The attack is still accepted against a runner that is being knocked back; it is the blow that
  // has no effect on it.
  ASSERT_TRUE(StepUntil([&] { return self.playerToHit == bots[2]; }, 10));
  ASSERT_TRUE(StepUntil([&] { return !self.playerToHit; }, 60));
  // The stamp of the last hit is the second witness: a push would have renewed it.
  EXPECT_EQ(bots[2]->lastHit, pushedAt);
  EXPECT_TRUE(bots[2]->rb->isKinematic) << "no second push";
}

// ---- bots ----

TEST_F(PlayerAndBotsTest, EachBotRegistersWithANameFlagAndFinishPointOfItsOwn) {
  // The scene's pool of names, before the bots took theirs.
  const std::vector<std::string> allNames{"k!ttyParty", "DreamlessG!rl", "BoyzCrush", "Pr!nces", "Cut3G!rl"};
  std::vector<PlayerView*> bots = Bots();
  ASSERT_EQ(bots.size(), 4u);
  // Sets drop duplicates, so four entries after four bots mean that no value was given out twice.
  std::set<std::string> names, flags;
  std::set<Transform*> targets;
  Transform* points = Level().transform()->Find("FinishPoints");
  ASSERT_NE(points, nullptr);
  for (PlayerView* bot : bots) {
    SCOPED_TRACE(bot->gameObject()->name);
    BotView& brain = Brain(*bot);
    EXPECT_EQ(brain.playerView, bot);
    EXPECT_EQ(bot->Find<SelfPlayerView>(), nullptr);
    ASSERT_TRUE(brain.agent);
    EXPECT_EQ(brain.agent->gameObject(), bot->gameObject());
    // The speed of each bot lies between 4.5 and 5.1. Other tests rely on this range when they
    // allow time for a distance.
    EXPECT_GE(bot->moveSpeed, 4.5f);
    EXPECT_LE(bot->moveSpeed, 5.1f);
    EXPECT_FLOAT_EQ(brain.agent->speed, bot->moveSpeed);
    // At such an acceleration the agent is in effect at full speed at once, which keeps its pace
    // comparable with moveSpeed.
    EXPECT_GE(brain.agent->acceleration, 2147483648.0f);
    ASSERT_TRUE(brain.target);
    // The target has to be a child of this level's FinishPoints, not merely some transform.
    EXPECT_EQ(brain.target->parent(), points) << "one of the level's finish points";
    targets.insert(brain.target.Get());
    ASSERT_TRUE(bot->PlayerNameView);
    const std::string& name = bot->PlayerNameView->text->text;
    EXPECT_NE(std::find(allNames.begin(), allNames.end(), name), allNames.end()) << name;
    names.insert(name);
    ASSERT_TRUE(bot->PlayerNameView->spriteRenderer->gameObject()->IsActivated());
    flags.insert(bot->PlayerNameView->spriteRenderer->sprite);
    EXPECT_EQ(bot->PlayerNameView->follower->target, bot->rig);
  }
  EXPECT_EQ(names.size(), 4u) << "no two bots share a name";
  EXPECT_EQ(flags.size(), 4u) << "or a flag";
  EXPECT_EQ(targets.size(), 4u) << "or a finish point";
  // Taking removes from the shared pool: of five names one is left, and the loops below check that
  // nothing left over is also in use.
  EXPECT_EQ(Players().names.size(), allNames.size() - 4);
  for (const auto& left : Players().names) EXPECT_EQ(names.count(left), 0u);
  for (const auto& left : Players().flags) EXPECT_EQ(flags.count(left), 0u);
  // Finish points are used up the same way, four fewer than the children of FinishPoints.
  ASSERT_EQ(Level().finishPointsOfBots.size(), static_cast<size_t>(points->childCount()) - 4);
  for (const auto& left : Level().finishPointsOfBots) EXPECT_EQ(targets.count(left.Get()), 0u);

  // The player's own tag: the stored name, no flag, hidden.
  ASSERT_TRUE(Self().PlayerNameView);
  EXPECT_FALSE(Self().PlayerNameView->gameObject()->IsActivated());
  EXPECT_FALSE(Self().PlayerNameView->spriteRenderer->gameObject()->IsActivated());
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(PlayerAndBotsTest, ABotWithNothingLeftToTakeRunsNamelessFlaglessToTheFinishLine) {
  // All three pools are emptied before the extra bot appears, so it has to take every fallback at
  // once.
  Players().names.clear();
  Players().flags.clear();
  Level().finishPointsOfBots.clear();
  // Cleared just before the spawn, so each warning counted below comes from this one bot.
  log.Clear();
  GameObject* runner = engine::Spawn(engine::Resources::Load("Prefabs/Runner"));
  runner->transform()->SetPosition({0, 0, -4});
  // The bot registers and looks for its name, flag and target within this frame; the checks need
  // it.
  Step(1);
  PlayerView& bot = *runner->Find<PlayerView>();
  ASSERT_NE(runner->Find<BotView>(), nullptr);
  // A late arrival goes to the end of the list, which also puts it last in a tie for the crown.
  EXPECT_EQ(Players().playerViews.back(), &bot);
  EXPECT_EQ(bot.PlayerNameView->text->text, "");
  EXPECT_FALSE(bot.PlayerNameView->spriteRenderer->gameObject()->IsActivated());
  // With no point of its own left, the bot heads for the finish line itself.
  EXPECT_EQ(Brain(bot).target, Level().finishLine);
  EXPECT_EQ(log.Count(LogLevel::Warning, "no bot names left"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "no bot flags left"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "finish line"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(PlayerAndBotsTest, BotsWaitForPlayThenRunTheNavigationMeshToTheirFinishPoints) {
  ASSERT_TRUE(engine::NavMesh::HasMesh()) << "the level builds its navigation mesh";
  // An agent that could not be placed on the mesh would log a NavWalker warning and then not walk.
  EXPECT_EQ(log.Count(LogLevel::Warning, "NavWalker"), 0) << "every agent is on the mesh";
  std::vector<PlayerView*> bots = Bots();
  std::vector<vec3> start;
  for (PlayerView* bot : bots) start.push_back(bot->transform()->position());
  // One second in which an agent that ignored the start signal would have moved several units.
  Step(60);
  for (size_t i = 0; i < bots.size(); ++i) {
    EXPECT_NEAR(glm::length(bots[i]->transform()->position() - start[i]), 0, 1e-4f) << "still before play";
    EXPECT_FALSE(bots[i]->anim->GetBool(AnimationHash::Run));
  }

  StartRace();
  std::vector<float> before;
  // Measured to each bot's own target, so progress is counted along its way and not just along z.
  for (PlayerView* bot : bots) before.push_back(Flat(bot->transform()->position(), Brain(*bot).target->position()));
  Step(60);
  for (size_t i = 0; i < bots.size(); ++i) {
    PlayerView& bot = *bots[i];
    SCOPED_TRACE(bot.gameObject()->name);
    BotView& brain = Brain(bot);
    EXPECT_TRUE(bot.anim->GetBool(AnimationHash::Run));
    // Half a unit of room is left between the agent's destination and the point itself.
    EXPECT_LT(Flat(brain.agent->destination(), brain.target->position()), 0.5f) << "heading for its own point";
    float gained = before[i] - Flat(bot.transform()->position(), brain.target->position());
    // Exactly one second has passed, so units gained compare directly with the speed. At 4.5 the
    // gain must be above 2.7 and below about 4.73.
    EXPECT_GT(gained, 0.6f * bot.moveSpeed) << "about its speed for a second (less its start and avoidance)";
    EXPECT_LT(gained, bot.moveSpeed * 1.05f);
  }
}

TEST_F(PlayerAndBotsTest, AtTheEndBotsStopAndLoseUnlessThePlayerIsOut) {
  struct Case {
    const char* what;
    bool win;
    bool playerOut;  // drowned before the end
  };
  const Case cases[] = {{"the player lost", false, false}, {"the player won", true, false},
                        {"the player drowned", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    StartRace();
    Step(20);
    if (c.playerOut) {
      // Over the water beside the road. The wait covers the fall, the drowning and the one second
      // before the game over.
      Place(Self(), {6, 0, 2});
      ASSERT_TRUE(StepUntil([] { return GlobalData::isGameOver; }, 300)) << "drowned, then the game over";
    } else {
      // Ends the level directly, so the same check runs for a win and a loss without racing to the
      // finish.
      Controller::self->gameController->DoGameOver(c.win, false);
    }
    for (PlayerView* bot : Bots()) {
      SCOPED_TRACE(bot->gameObject()->name);
      // The bots get the Lost flag even when the player lost too. Only a player that is out leaves
      // them as they were.
      EXPECT_EQ(bot->anim->GetBool(AnimationHash::Lost), !c.playerOut);
      EXPECT_EQ(Brain(*bot).agent->enabled(), c.playerOut) << "stopped, or left walking as it was";
    }
    std::vector<vec3> at;
    // Bots() gives the same order each time, so index i stands for the same bot before and after
    // the 30 frames.
    for (PlayerView* bot : Bots()) at.push_back(bot->transform()->position());
    Step(30);
    for (size_t i = 0; i < at.size(); ++i) {
      float moved = glm::length(Bots()[i]->transform()->position() - at[i]);
      if (c.playerOut) {
        // At 4.5 or more, half a second is over two units, so one unit is a modest demand even
        // with some avoidance.
        EXPECT_GT(moved, 1) << "an enabled agent walks on to its last destination";
      } else {
        EXPECT_LT(moved, 1e-3f);
      }
    }
  }
  // A bot leaves the event when it goes.
  size_t listening = GameController::OnGameFinished.Count();
  // The event outlives the bot. A handler that stayed behind would be called for a destroyed
  // object at the next game end, so the count must drop by exactly one.
  engine::DestroyNow(Brain(*Bots().at(0)).gameObject());
  EXPECT_EQ(GameController::OnGameFinished.Count(), listening - 1);
}

// ---- shortcuts ----

class ShortcutTest : public PlayerAndBotsTest {
 protected:
  // A shortcut offer as the levels place them: a trigger on layer 16 and its shortcut's points, on the
  // lane of the bot.
  BotShortCutPointView& Offer(ShortcutType type, int heelsRequired, const vec3& at, bool randomPosition = false) {
    // The piece itself has no collider. It carries the offer's data, while the contact is made by
    // the separate trigger object further down.
    GameObject* piece = GameObject::Create("Shortcut");
    piece->transform()->SetPosition(at);
    auto* p = piece->Add<BotShortCutPointView>();
    p->shortcutType = type;
    p->heelsRequired = heelsRequired;
    p->randomPosition = randomPosition;
    GameObject* start = GameObject::Create("OnFirstFrame");
    start->transform()->SetParent(piece->transform());
    // Start and end lie on different headings: from the piece to the start is about 27 degrees,
    // from the start to the end about -14. A bot that failed to turn at the start is thereby
    // noticed.
    start->transform()->SetLocalPosition({2, 0, 4});
    GameObject* end = GameObject::Create("End");
    end->transform()->SetParent(piece->transform());
    end->transform()->SetLocalPosition({1, 0, 8});
    p->start = start->transform();
    p->end = end->transform();
    GameObject* trigger = GameObject::Create("ShortcutTrigger");
    trigger->layer = kShortcut;
    trigger->transform()->SetPosition(at);
    auto* box = trigger->Add<engine::BoxCollider>();
    box->isTrigger = true;
    // Reaches one unit to each side, half a unit along z and from the ground up to 2, so a bot two
    // units in front stands clear of it.
    box->size = {2, 2, 1};
    box->center = {0, 1, 0};
    // The link through which the touched trigger leads the bot to the offer.
    trigger->Add<BotShortcutCheckColliderView>()->BotShortCutPointView = p;
    return *p;
  }
  // Walks the bot into the trigger with the coin set to come out `travel` (0 goes); returns whether the
  // coin was drawn.
  bool Touch(PlayerView& bot, const vec3& at, bool travel) {
    // Steps out in front of the trigger first, so that a repeated call enters it afresh instead of
    // still being inside.
    Place(bot, at + vec3(0, 0, -2));
    Step(2);
    // The result is queued after the bot has settled in front, so that nothing drawn in those two
    // frames can use it up.
    engine::Random::QueueResults({travel ? 0.0 : 1.0});
    Place(bot, at);
    Step(2);
    // An empty queue means that the bot drew its coin; a result still waiting means that the offer
    // was refused without one.
    const bool drawn = engine::Random::QueuedResults() == 0;
    // An unused result would otherwise be handed to the next random draw of any kind.
    engine::Random::ClearQueuedResults();
    return drawn;
  }
};

TEST_F(ShortcutTest, AnOfferPassesTheHeelTestOrARailAndThenTheCoinDecides) {
  struct Case {
    const char* what;
    ShortcutType type;
    int required, heels;
    bool accepted;
  };
  // The heel test accepts equality: 2 of 2 passes, 1 of 2 fails. The rail asks for 3 and is
  // accepted with none.
  const Case cases[] = {
      {"a box with exactly the heels", ShortcutType::Box, 2, 2, true},
      {"a box one heel short", ShortcutType::Box, 2, 1, false},
      {"a rail with no heels", ShortcutType::Rail, 3, 0, true},
  };
  for (const Case& c : cases) {
    for (bool travel : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (travel ? ", coin says go" : ", coin says stay"));
      Relaunch();
      PlayerView& bot = *Bots().at(0);
      BotView& brain = Brain(bot);
      if (c.heels) bot.UpdateHeels(c.heels, false);
      // On the bot's own lane, so the trigger is met by moving along z alone.
      vec3 at{bot.transform()->position().x, 0, 2};
      BotShortCutPointView& p = Offer(c.type, c.required, at);
      EXPECT_EQ(Touch(bot, at, travel), c.accepted) << "the coin is drawn once for an accepted offer only";
      // An accepted offer is remembered whichever way the coin falls; this memory is what stops a
      // second draw.
      EXPECT_EQ(brain.botShortCutPointView == &p, c.accepted);
      EXPECT_EQ(brain.travelling, c.accepted && travel);
      // The agent is off only while the bot travels, since two sources of motion would pull the
      // runner in different directions.
      EXPECT_EQ(brain.agent->enabled(), !(c.accepted && travel));
    }
  }
}

TEST_F(ShortcutTest, ALostCoinFlipIsNotDrawnAgainUntilAShortcutIsDone) {
  PlayerView& bot = *Bots().at(0);
  BotView& brain = Brain(bot);
  vec3 at{bot.transform()->position().x, 0, 2};
  BotShortCutPointView& p = Offer(ShortcutType::Rail, 0, at);
  EXPECT_TRUE(Touch(bot, at, false));
  // The lost flip leaves the bot on its normal way but with the offer kept.
  ASSERT_EQ(brain.botShortCutPointView, &p);
  ASSERT_FALSE(brain.travelling);
  // The second flip is loaded to say go, so travelling would begin if it were drawn.
  EXPECT_FALSE(Touch(bot, at, true)) << "the same offer again draws nothing";
  EXPECT_FALSE(brain.travelling);

  // Done with a shortcut (the end of a rail ride), the same trigger offers it again.
  bot.gameObject()->Send("RailEnded");
  // Ending a ride clears the memory, and with it the bar on this offer.
  EXPECT_FALSE(brain.botShortCutPointView);
  EXPECT_TRUE(Touch(bot, at, true));
  EXPECT_TRUE(brain.travelling);
}

TEST_F(ShortcutTest, ATravelWalksToTheStartThenForABoxToTheEnd) {
  struct Case {
    const char* what;
    ShortcutType type;
    bool randomPosition;
    bool knockedBack;  // on the way to the start
  };
  const Case cases[] = {
      {"box", ShortcutType::Box, false, false},
      {"box, scattered", ShortcutType::Box, true, false},
      {"box, knocked back on the way", ShortcutType::Box, false, true},
      {"rail", ShortcutType::Rail, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    PlayerView& bot = *Bots().at(0);
    BotView& brain = Brain(bot);
    vec3 at{bot.transform()->position().x, 0, 2};
    BotShortCutPointView& p = Offer(c.type, 0, at, c.randomPosition);
    Step(30);  // past the knock-back limit a runner starts with
    Touch(bot, at, true);
    ASSERT_TRUE(brain.travelling);
    // With the bot at x on z 2, the start is at (x + 2, 6) and the end at (x + 1, 10).
    const vec3 start = p.start->position(), end = p.end->position();
    // The sideways room allowed for a scattered offer. The other rows must hit the points
    // themselves, to within a frame's walk or rounding.
    const float scatter = c.randomPosition ? 1.3f : 0;
    // The longest miss that a moving runner can show between two frames: at 4.5 to 5.1 it is 0.075
    // to 0.085 units.
    const float perFrame = bot.moveSpeed * static_cast<float>(kFrame);
    auto headingTo = [](const vec3& a, const vec3& b) {
      return static_cast<float>(std::atan2(b.x - a.x, b.z - a.z) * 180.0 / M_PI);
    };
    vec3 from = bot.transform()->position();
    // Measured from the trigger's place and compared with the unscattered start, so a random
    // offset must not show in the facing.
    EXPECT_NEAR(Yaw(bot.transform()), headingTo(at, start), 0.5f) << "faces the start point itself";
    if (c.knockedBack) {
      // The row then goes through the same checks as the others: a hit during the travel must
      // neither slow the bot nor bend its path.
      bot.Hit(vec3(1, 0, 0));
      ASSERT_TRUE(bot.gotHit);
    }
    // At its speed, in a straight line.
    Step(15);
    // 15 frames cover about 1.2 units of the 4.5 to the start, so the bot is still on the first
    // leg and the distance is a straight line.
    EXPECT_NEAR(Flat(bot.transform()->position(), from), 15 * perFrame, 0.02f);
    float nearest = 1e9f;
    bool turned = false;
    // For a box this ends one unit past the start. A bot on a rail waits at the start, so all 240
    // frames run and show that it does not wander off.
    for (int frame = 0; frame < 240 && brain.travelling && bot.transform()->position().z < start.z + 1; ++frame) {
      Step(1);
      nearest = std::min(nearest, Flat(bot.transform()->position(), start));
      // The first leg is about 40 degrees off the second, so a bot within 20 degrees of the second
      // heading must have turned.
      turned |= c.type == ShortcutType::Box && std::fabs(Yaw(bot.transform()) - headingTo(start, end)) < 20;
    }
    // The bot is seen only once per frame, so the nearest sighting may be up to one frame's walk
    // from the point.
    EXPECT_LE(nearest, scatter + perFrame + 1e-3f) << "it passes the start point";
    EXPECT_FALSE(brain.agent->enabled());
    if (c.type == ShortcutType::Rail) {
      EXPECT_LE(Flat(bot.transform()->position(), start), scatter + 1e-3f) << "and stays there";
      Step(30);
      EXPECT_TRUE(brain.travelling) << "the rail takes it on from here";
      // Stands in for the end of the ride, as no real rail is present in this scene. For a box,
      // reaching the end point does the same job.
      bot.gameObject()->Send("RailEnded");
    } else {
      EXPECT_TRUE(turned) << "then faces the end point";
      ASSERT_TRUE(StepUntil([&] { return !brain.travelling; }, 120)) << "walks on to the end";
      // Along z the end is exact even for a scattered offer; the random offset shows in x alone.
      EXPECT_NEAR(bot.transform()->position().z, end.z, 1e-3f);
      EXPECT_LE(std::fabs(bot.transform()->position().x - end.x), scatter + 1e-3f);
    }
    EXPECT_FALSE(brain.travelling);
    EXPECT_FALSE(brain.botShortCutPointView);
    EXPECT_TRUE(brain.agent->enabled()) << "back on the navigation mesh";
  }
}

// ---- the crown and the finish order ----

TEST_F(PlayerAndBotsTest, TheCrownMarksTheRunnerNearestTheFinishTheFirstRegisteredOnATie) {
  Follower& crown = *Players().crown;
  EXPECT_FALSE(crown.gameObject()->IsActivated()) << "hidden until play is asked for";
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(RaceLayers::runnerBody, RaceLayers::ragdoll)) << "runner bodies and ragdoll bones";
  // The race is on from the game-play panel's first frame: everyone stands still here, so ties are exact.
  Self().moveSpeed = 0;
  for (PlayerView* bot : Bots()) {
    bot->moveSpeed = 0;
    // The agent keeps a speed of its own, copied at the start, so clearing moveSpeed would not
    // stop it.
    Brain(*bot).agent->speed = 0;
  }
  Controller::self->gameController->DoPlay();
  EXPECT_TRUE(crown.gameObject()->IsActivated());
  Step(2);
  EXPECT_EQ(crown.target, Self().rig) << "the player starts nearest";

  // The crown sits at a different offset on the player than on a bot, so the offset must change
  // together with the target.
  EXPECT_EQ(crown.offset, Players().selfPlayerCrownOffset);

  // The player drops back; the two bots beside the middle are level with each other.
  Place(Self(), {0, 0, -6});
  // Picks the two bots that stand 1.5 to either side of the middle.
  std::vector<PlayerView*> tied;
  for (PlayerView* bot : Bots())
    if (std::fabs(std::fabs(bot->transform()->position().x) - 1.5f) < 1e-4f) tied.push_back(bot);
  ASSERT_EQ(tied.size(), 2u);
  Step(2);
  // The tie must be exact to the last bit. Otherwise one bot would simply be nearer and the order
  // of registration would not be tested.
  ASSERT_EQ(tied[0]->distanceFromFinishLine, tied[1]->distanceFromFinishLine) << "an exact tie";
  // Found by walking playerViews, the list whose order decides the tie, and not by assuming which
  // of the two came first.
  PlayerView* first = nullptr;
  for (const auto& v : Players().playerViews)
    if (!first && (v == tied[0] || v == tied[1])) first = v.Get();
  EXPECT_EQ(crown.target, first->rig) << "the one registered first";
  EXPECT_EQ(crown.offset, Players().notPlayerCrownOffset);
  EXPECT_NEAR(glm::length(crown.transform()->position() - (first->rig->position() + crown.offset)), 0, 1e-4f);

  // Once someone has finished the crown stays where it was.
  Players().reachedPlayer.emplace_back(tied[1]);
  // Far ahead of the bots now, the player would take the crown if the finish entry above did not
  // hold it in place.
  Place(Self(), {0, 0, 10});
  Step(2);
  EXPECT_EQ(crown.target, first->rig);
}

TEST_F(PlayerAndBotsTest, ABotCrossingTheFinishLineFirstWinsTheRace) {
  Transform* finish = Level().finishLine.Get();
  StartRace();
  PlayerView& bot = *Bots().at(1);
  // Just before the line, on its way to its point behind it.
  Place(bot, {finish->position().x - 1.5f, 0, finish->position().z - 2});
  // Two units remain to the line, well under a second's run; the limit is two seconds.
  ASSERT_TRUE(StepUntil([&] { return !Players().reachedPlayer.empty(); }, 120)) << "it crosses the line";
  EXPECT_EQ(Players().reachedPlayer[0], &bot);
  // Winning depends on being first in reachedPlayer, so it is settled at this moment and the
  // player's later arrival cannot change it.
  EXPECT_TRUE(Players().isWin(&bot));
  EXPECT_TRUE(bot.anim->GetBool(AnimationHash::Win));
  EXPECT_FALSE(GlobalData::isGameOver) << "a bot's finish does not end the level";

  // The player comes second and loses; the winner stops with the others.
  Place(Self(), {finish->position().x + 1.5f, 0, finish->position().z - 1});
  // The player is placed on the other side of the middle, three units from the bot, so the two
  // cannot touch and start an attack.
  ASSERT_TRUE(StepUntil([] { return GlobalData::isGameOver; }, 60)) << "the player's finish ends the race";
  ASSERT_TRUE(StepUntil([] { return Controller::self->gameController->GameOverDone(); }, 90)) << "then the game over";
  EXPECT_EQ(Players().reachedPlayer.size(), 2u);
  EXPECT_EQ(Players().reachedPlayer[1], &Self());
  EXPECT_FALSE(Players().isWin(&Self()));
  EXPECT_FALSE(Controller::self->levelController->win);
  // The end of the race treats all bots alike, so even the one that came first gets the Lost flag
  // and has its agent stopped.
  EXPECT_TRUE(bot.anim->GetBool(AnimationHash::Lost));
  EXPECT_FALSE(Brain(bot).agent->enabled());
}

}  // namespace
