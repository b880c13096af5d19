// The runners on the real game scene and the real runner template: start-up and registration, the
// heel stack and its holders, spending heels over a gap, the jump, the boost, stairs, knock-backs and
// attacks, the runner's look and heel pickups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/drawer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/bot_view.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/heel_holder_view.h"
#include "game/gameplay/heels_stack_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_skin_view.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/race_layers.h"
#include "game/gameplay/self_player_view.h"
#include "tests/support/game_scene.h"

// Records the messages a runner sends to its own object.
class RunnerTestProbe : public engine::Component {
  VESKO_COMPONENT(RunnerTestProbe, engine::Component)
 public:
  // Keeps the values in the order they arrived, so a test can check both which changes sent a
  // message and which did not.
  std::vector<int> popUps;
  int hits = 0;
  void ShowPopUp(int value) { popUps.push_back(value); }
  void OnHit() { ++hits; }
};
// Messages are delivered by method name, so both handlers have to be registered under the names
// the runner sends. Without this the probe would stay empty whatever the runner did.
VESKO_REGISTER(RunnerTestProbe, "RunnerTestProbe", [](auto& t) {
  t.Method("ShowPopUp", &RunnerTestProbe::ShowPopUp);
  t.Method("OnHit", &RunnerTestProbe::OnHit);
})

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Transform;
using engine::vec3;
using testing_support::Step;
using testing_support::StepUntil;

// Height of one heel piece. A holder's piece number i sits at i times this, so the third piece is
// at 0.928.
constexpr float kPiece = 0.464f;
constexpr int kGround = 9;
constexpr int kStair = 10;
// The test grounds lie here, clear of the level.
constexpr float kTestX = 100;

// Positive when `t` lies in the past.
double SecondsSince(const engine::DateTime& t) { return SecondsBetween(engine::DateTime::Now(), t); }

// Gives the index of the single active variant, -1 when none is active and -2 when several are. A
// result of zero or more therefore means exactly one is shown.
int ActiveIndex(const std::vector<engine::Ref<GameObject>>& variants) {
  int found = -1;
  for (size_t i = 0; i < variants.size(); ++i)
    if (variants[i]->IsActivated()) {
      if (found >= 0) return -2;  // more than one
      found = static_cast<int>(i);
    }
  return found;
}

// The scene is loaded in SetUp, so tests start with five registered runners. Rows that need a
// clean scene call Relaunch and then fetch their runners again, because references from the scene
// before it no longer apply.
class RunnerTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // Comes before the scene loads, so no ragdoll bone gets a frame in which it could push its own
    // runner.
    KeepRagdollsOffBodies();
    Load();
  }
  // The ragdoll's bones (15) never push their own runner's body (6); the runner registry will set this
  // up at the start of the race.
  static void KeepRagdollsOffBodies() { engine::Physics::IgnoreLayerCollision(RaceLayers::runnerBody, RaceLayers::ragdoll); }
  void Load() {
    LoadGame();
    ASSERT_TRUE(Controller::self) << "scene 0 registers its controllers";
    ASSERT_EQ(Players().playerViews.size(), 5u) << "the player and four bots";
  }
  // A fresh launch of the game, for table rows that need a clean scene.
  void Relaunch() {
    testing_support::FreshLaunch();
    // Follows the same order as SetUp, with the layer rule ahead of the load. The log is emptied
    // in between, so it holds only messages from the new scene.
    KeepRagdollsOffBodies();
    log.Clear();
    Load();
  }
  PlayerController& Players() { return *Controller::self->playerController; }
  PlayerView& Self() { return *Players().selfPlayer; }

  // A bot of the scene, standing at `position` (on the test grounds), its own steering switched off so
  // only the shared rules move it.
  PlayerView& Bot(int index, const vec3& position) {
    // Index 0 is the player, so the bots are 1 to 4, and an index out of range throws.
    PlayerView& bot = *Players().playerViews.at(index);
    // The player has no BotView, hence the test for null.
    if (auto* steering = bot.Find<BotView>()) steering->SetEnabled(false);
    bot.transform()->SetPosition(position);
    return bot;
  }

  // A static block; its top face is at center.y + size.y / 2.
  GameObject* Block(const vec3& center, const vec3& size, int layer, bool trigger = false) {
    GameObject* go = GameObject::Create("TestBlock");
    go->layer = layer;
    go->transform()->SetPosition(center);
    auto* box = go->Add<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return go;
  }
  // Flat ground with its top at y = 0 from z0 to z1.
  GameObject* Ground(float z0, float z1, int layer = kGround) {
    // The block is 1 high and centred at -0.5, which puts its top at 0. It is 80 wide around x =
    // 100 and so reaches from 60 to 140.
    return Block({kTestX, -0.5f, (z0 + z1) / 2}, {80, 1, z1 - z0}, layer);
  }

  engine::LogCapture& Log() { return log; }
};

// ---- start-up ----

TEST_F(RunnerTest, EveryRunnerOfTheSceneRegistersInOrderAndStartsReady) {
  auto& views = Players().playerViews;
  engine::Animator* anyAnimator = nullptr;
  for (size_t i = 0; i < views.size(); ++i) {
    PlayerView& r = *views[i];
    SCOPED_TRACE(r.gameObject()->name);
    // The names count from 1 while the list counts from 0, so the player is Player1 and the last
    // bot is Player5.
    EXPECT_EQ(r.gameObject()->name, "Player" + std::to_string(i + 1)) << "named by registration order";
    EXPECT_EQ(r.self, i == 0) << "only the registry's player runner is the player's own";
    EXPECT_EQ(r.Find<SelfPlayerView>() != nullptr, r.self);
    EXPECT_EQ(r.Find<BotView>() != nullptr, !r.self);
    // The rig has to be the runner's first child, so adding another child in front of it in the
    // template breaks the runner.
    EXPECT_EQ(r.rig.Get(), r.transform()->GetChild(0));
    EXPECT_EQ(r.rig->gameObject()->name, "Rig");
    ASSERT_TRUE(r.anim);
    EXPECT_EQ(r.anim->gameObject(), r.rig->gameObject());
    EXPECT_FLOAT_EQ(r.anim->GetFloat(AnimationHash::RunSpeed), 3);
    EXPECT_TRUE(r.rb->isKinematic);
    ASSERT_TRUE(r.splineController);
    EXPECT_EQ(r.splineController->gameObject(), r.gameObject());
    EXPECT_FALSE(r.splineController->enabled()) << "until a rail";
    EXPECT_EQ(r.joints.size(), 7u) << "hips, spine, head and the four leg bones";
    // While the joints are kinematic, physics does not move them and the animation alone poses the
    // bones.
    for (const auto& joint : r.joints) EXPECT_TRUE(joint->isKinematic);
    EXPECT_EQ(r.leftFootParent->gameObject()->name, "LeftFoot");
    EXPECT_EQ(r.rightFootParent->gameObject()->name, "RightFoot");
    ASSERT_TRUE(r.leftHeelHolderView && r.rightHeelHolderView);
    // The holder is attached to the first child of the foot, not to the foot itself, at local
    // position zero.
    EXPECT_EQ(r.leftHeelHolderView->transform()->parent(), r.leftFootParent->GetChild(0));
    EXPECT_EQ(r.rightHeelHolderView->transform()->parent(), r.rightFootParent->GetChild(0));
    EXPECT_EQ(r.leftHeelHolderView->transform()->localPosition(), vec3(0));
    EXPECT_FLOAT_EQ(r.currentHeight, 0);
    anyAnimator = r.anim.Get();
  }
  EXPECT_EQ(views[0], Players().selfPlayer);
  EXPECT_EQ(Controller::self->cameraController->targets.at(1), Self().rig) << "the camera follows the player's rig";
  EXPECT_NE(anyAnimator, nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "PlayerView"), 0);

  // The distance is worked out during a frame, so one has to run before it can be compared.
  Step(1);
  Transform* finish = Controller::self->levelController->currentLevelView->finishLine.Get();
  for (const auto& view : views)
    EXPECT_NEAR(view->distanceFromFinishLine, engine::math::Distance(view->transform()->position(), finish->position()),
                1e-4f);
}

TEST_F(RunnerTest, ARunnerWithoutRigAnimatorOrBodyReportsItOnceAndStaysOut) {
  struct Case {
    const char* what;
    bool rig, animator, body;
  };
  // Each row's text is both its label and the message searched for in the log, so it must keep the
  // runner's own wording. A runner without a rig has no Animator either, but only the first gap is
  // looked for.
  const Case cases[] = {
      {"no rig", false, false, true},
      {"no Animator", true, false, true},
      {"no Rigidbody", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    size_t before = Players().playerViews.size();
    GameObject* go = GameObject::Create("Broken");
    if (c.body) go->Add<engine::Rigidbody>();
    if (c.rig) {
      GameObject* rig = GameObject::Create("Rig");
      rig->transform()->SetParent(go->transform());
      if (c.animator) rig->Add<engine::Animator>();
    }
    // Added last, so that the body and the rig are already there when the runner starts up.
    auto* view = go->Add<PlayerView>();
    // Several frames, because a runner that repeated its report on each one would not show up
    // after a single frame.
    Step(3);
    EXPECT_EQ(log.Count(LogLevel::Error, c.what), 1) << "reported once";
    EXPECT_FALSE(view->enabled());
    EXPECT_EQ(Players().playerViews.size(), before);
  }
}

TEST_F(RunnerTest, TheNameTagShowsABotsNameAndFlagAndHidesThePlayers) {
  // A name tag built like its template, handed to the registry.
  GameObject* tag = GameObject::Create("NameTag");
  auto* tagView = tag->Add<PlayerNameView>();
  tagView->text = tag->Add<engine::Text>();
  tagView->follower = tag->Add<Follower>();
  GameObject* flag = GameObject::Create("Flag");
  flag->transform()->SetParent(tag->transform());
  tagView->spriteRenderer = flag->Add<engine::Image>();
  Players().playerNamePrefab = tag;
  // With one name and one flag to draw from, the random choice can have only one outcome.
  Players().names = {"OnlyName"};
  Players().flags = {"onlyFlag"};
  engine::Preferences::SetString("playername", "Zed");

  GameObject* runnerTemplate = engine::Resources::Load("Prefabs/Runner");
  ASSERT_NE(runnerTemplate, nullptr);
  struct Case {
    bool self;
    const char* name;
    const char* flag;  // "" = none shown
  };
  for (Case c : {Case{true, "Zed", ""}, Case{false, "OnlyName", "onlyFlag"}}) {
    SCOPED_TRACE(c.name);
    auto& view = *engine::Spawn(runnerTemplate)->Find<PlayerView>();
    // Set between spawning and the first frame, since start-up decides from it whose name the tag
    // shows and whether the tag is hidden.
    view.self = c.self;
    Step(1);
    ASSERT_TRUE(view.PlayerNameView);
    EXPECT_NE(view.PlayerNameView->gameObject(), tag) << "its own copy";
    EXPECT_EQ(view.PlayerNameView->text->text, c.name);
    EXPECT_EQ(view.PlayerNameView->follower->target, view.rig);
    EXPECT_EQ(view.PlayerNameView->gameObject()->IsActivated(), !c.self) << "the player's tag is hidden";
    EXPECT_EQ(view.PlayerNameView->spriteRenderer->gameObject()->IsActivated(), *c.flag != 0);
    if (*c.flag) { EXPECT_EQ(view.PlayerNameView->spriteRenderer->sprite, c.flag); }
  }
}

// ---- heel changes ----

TEST_F(RunnerTest, UpdateHeelsMovesTheRigLinearlyAndKeepsTheHoldersInStep) {
  struct Case {
    const char* what;
    int start, value;
    bool fromObstacle;
    int heels;        // heels after the change
    float duration;   // of the rig's move
    bool removal;     // the holders' removal ran
  };
  // The rows cover a gain, a loss from an obstacle, a loss larger than the stack and a change of
  // nothing. Two heels less four would be -2 and is held at 0. The obstacle's move takes 0.8 s,
  // the others 0.2 s.
  const Case cases[] = {
      {"three gained", 0, 3, false, 3, 0.2f, false},
      {"an obstacle costs one", 3, -1, true, 2, 0.8f, true},
      {"four off two clamps at zero", 2, -4, false, 0, 0.2f, true},
      {"zero still calls the removal", 2, 0, false, 2, 0.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    PlayerView& r = Self();
    float heel = Players().heelHeight;
    // Skipped for a start of zero, because a change of zero is not without effect: it runs the
    // holders' removal, as the last row shows.
    if (c.start) r.UpdateHeels(c.start, false);
    // One second, so the opening 0.2 s move has ended and the measured one starts from rest.
    Step(60);
    float from = r.rig->localPosition().y;
    ASSERT_NEAR(from, c.start * heel, 1e-4f);
    log.Clear();

    r.UpdateHeels(c.value, c.fromObstacle);
    float to = c.heels * heel;
    // The height and the holders' piece counts change at once, before any frame runs. Only the rig
    // takes time to follow.
    EXPECT_FLOAT_EQ(r.currentHeight, to);
    EXPECT_EQ(r.leftHeelHolderView->heels.size(), static_cast<size_t>(c.heels));
    EXPECT_EQ(r.rightHeelHolderView->heels.size(), static_cast<size_t>(c.heels));
    // The logged number is the amount asked for, not the amount removed: taking four off two still
    // logs 4.
    EXPECT_EQ(log.Count("RM Heel " + std::to_string(std::abs(c.value))), c.removal ? 2 : 0)
        << "once per holder";

    // Half the move in frames: 6 for 0.2 s and 24 for 0.8 s. Rounding matters because the float
    // product may fall just under the whole number, and a plain cast would then lose a frame.
    int half = static_cast<int>(std::lround(c.duration / 2 * 60));
    Step(half);
    EXPECT_NEAR(r.rig->localPosition().y, (from + to) / 2, 1e-3f) << "linear";
    Step(half - 1);
    // The row with a change of zero starts where it ends, so there is no movement left to see.
    if (from != to) {
      EXPECT_GT(std::fabs(r.rig->localPosition().y - to), 1e-3f) << "still moving a frame before the end";
    }
    Step(1);
    EXPECT_NEAR(r.rig->localPosition().y, to, 1e-4f);
  }
}

// The heels go 3, then 2, then 4. The slow move would last 48 frames, while the quick one starts
// at frame 6 and ends at 18. If the older move kept running it would pull the rig back to the
// height of two heels, so the rig is checked after both times have passed.
TEST_F(RunnerTest, ALaterHeightChangeIsNotUndoneByAnEarlierSlowerOne) {
  PlayerView& r = Self();
  r.UpdateHeels(3, false);
  Step(20);
  r.UpdateHeels(-1, true);  // 0.8 s
  Step(6);
  r.UpdateHeels(2, false);  // 0.2 s, finishes first
  Step(60);
  EXPECT_FLOAT_EQ(r.currentHeight, 4 * Players().heelHeight);
  EXPECT_NEAR(r.rig->localPosition().y, r.currentHeight, 1e-4f);
}

TEST_F(RunnerTest, GainsShowThePlayersPopUpAndKnockBacksTellTheRunner) {
  PlayerView& player = Self();
  PlayerView& bot = *Players().playerViews.at(1);
  auto* playerProbe = player.gameObject()->Add<RunnerTestProbe>();
  auto* botProbe = bot.gameObject()->Add<RunnerTestProbe>();
  // Both runners go through the same changes of +2, -1 and +1. The player's list holds 2 and 1, so
  // the loss sent no pop-up.
  for (PlayerView* r : {&player, &bot}) {
    r->UpdateHeels(2, false);
    r->UpdateHeels(-1, false);
    r->UpdateHeels(1, false);
  }
  EXPECT_EQ(playerProbe->popUps, (std::vector<int>{2, 1}));
  EXPECT_TRUE(botProbe->popUps.empty()) << "bots have no pop-up";

  Step(30);  // past the knock-back limit that starts with the runner
  bot.Hit(vec3(1, 0, 0));
  // The knock-back reaches the probe as a message to the runner's own object, so another component
  // there can react without the runner knowing it.
  EXPECT_EQ(botProbe->hits, 1);
}

// ---- gaps, jumps, boosts and stairs ----

TEST_F(RunnerTest, LeavingAnEdgeSpendsHeelsThenJumpsOrDrops) {
  // Describes one way of leaving an edge: what the runner carries, which ground it leaves and what
  // must come of it. A jump also makes the body dynamic, so `drops` stands for that change without
  // a jump.
  struct Case {
    const char* what;
    int heels;
    int startLayer;      // of the ground the runner leaves
    bool changingStair;  // a stair lift is running
    size_t spends;
    int boostAt;         // the spend that starts the boost, 0 for none
    bool jumps;
    bool drops;          // turns dynamic without jumping
  };
  // Three heels run out over the gap and end in a jump. Six are enough: five are spent, the fourth
  // starts the boost and one is left on the far side. Without heels, a runner leaving a stair
  // falls, unless a stair lift holds it.
  const Case cases[] = {
      {"three heels over a gap", 3, kGround, false, 3, 0, true, false},
      {"six heels cross with a boost", 6, kGround, false, 5, 4, false, false},
      {"no heels off a stair drops", 0, kStair, false, 0, 0, false, true},
      {"no heels during a stair lift holds", 0, kStair, true, 0, 0, false, false},
  };
  constexpr float kStep = 0.07f;  // per frame: 4.2 units per second
  // The gap is 4 units long, between z = 10 and z = 14.
  constexpr float kEdge = 10, kFar = 14;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    Ground(-10, kEdge, c.startLayer);
    Ground(kFar, 40);
    PlayerView& r = Bot(1, {kTestX, 0, 8});
    const float min = r.minDistanceToSpawnPlatform;
    if (c.heels) r.UpdateHeels(c.heels, false);
    GlobalData::isInGamePlay = true;
    // Lets the runner find the ground below it and finish the rig's 0.2 s move before it sets off.
    Step(20);
    ASSERT_TRUE(r.isInGround);
    EXPECT_EQ(r.isInStair, c.startLayer == kStair);
    // Written straight into the field after the runner has settled, so the row needs no real stair
    // lift.
    r.changingStair = c.changingStair;

    int boostAt = 0;
    bool everDynamic = false;
    float z = 8;
    // Ends when the runner is a unit past the far edge, jumps or turns dynamic. After that the
    // test must stop placing it by hand, or it would overwrite the movement of the jump or fall.
    while (z < kFar + 1 && !r.isJumping && r.rb->isKinematic) {
      z += kStep;
      r.transform()->SetPosition({kTestX, 0, z});
      Step(1);
      // Each spend adds one position, so the size on the first boosted frame is the number of the
      // spend that started it.
      if (r.speedUp && !boostAt) boostAt = static_cast<int>(r.platformPositions.size());
      everDynamic |= !r.rb->isKinematic;
    }

    ASSERT_EQ(r.platformPositions.size(), c.spends);
    for (size_t i = 0; i < r.platformPositions.size(); ++i) {
      if (i == 0) {
        // The runner is checked once per frame, so the first spend lies past 10 but at most one
        // step further, at 10.07.
        EXPECT_GT(r.platformPositions[0].z, kEdge) << "the first heel goes at once off the edge";
        EXPECT_LE(r.platformPositions[0].z, kEdge + kStep + 1e-4f);
      } else {
        // Later spends wait until the distance from the last one exceeds the minimum. The
        // overshoot is again at most one frame's step, with a little room for float rounding.
        float d = engine::math::Distance(r.platformPositions[i], r.platformPositions[i - 1]);
        EXPECT_GT(d, min) << "spend " << i;
        EXPECT_LE(d, min + kStep + 1e-4f) << "spend " << i;
      }
    }
    EXPECT_EQ(boostAt, c.boostAt);
    EXPECT_EQ(r.isJumping, c.jumps);
    EXPECT_EQ(everDynamic, c.jumps || c.drops);
    EXPECT_EQ(r.anim->GetBool(AnimationHash::Jump), c.jumps);

    // From six heels five are spent and one stays. The height and both holders have to agree on
    // that number.
    int left = std::max(0, c.heels - static_cast<int>(c.spends));
    EXPECT_FLOAT_EQ(r.currentHeight, left * Players().heelHeight);
    EXPECT_EQ(r.leftHeelHolderView->heels.size(), static_cast<size_t>(left));
    EXPECT_EQ(r.rightHeelHolderView->heels.size(), static_cast<size_t>(left));

    if (c.boostAt) {
      // It reached the far side with heels to spare: landing ends the boost.
      EXPECT_TRUE(r.isInGround);
      // The boost was seen during the crossing, so finding it off here, with the shortcut count
      // back at zero, shows that the landing reset it.
      EXPECT_FALSE(r.speedUp);
      EXPECT_EQ(r.countShortcut, 0);
      EXPECT_FALSE(r.speedUpParticle->isPlaying());
      EXPECT_EQ(r.speedUpParticle->PlayCount(), 1);
    }
    if (c.jumps) {
      float y0 = r.transform()->position().y;
      Step(10);
      EXPECT_GT(r.transform()->position().y, y0 + 0.2f) << "the jump goes up";
      EXPECT_GT(r.transform()->position().z, z + 0.2f) << "and forward";
      ASSERT_TRUE(StepUntil([&] { return !r.isJumping; }, 240)) << "it lands on the far side";
      EXPECT_TRUE(r.rb->isKinematic);
      EXPECT_FALSE(r.anim->GetBool(AnimationHash::Jump));
      EXPECT_GT(r.transform()->position().z, kFar);
    }
    if (c.drops) {
      // Carried on clear of the edge, as its steering would.
      r.transform()->SetPosition({kTestX, r.transform()->position().y, kEdge + 1});
      Step(30);
      EXPECT_LT(r.transform()->position().y, -0.5f) << "it falls";
      EXPECT_FALSE(r.isJumping);
    }
  }
}

TEST_F(RunnerTest, SpentHeelPiecesStayBehindInTheWorld) {
  Ground(-10, 10);
  PlayerView& r = Bot(2, {kTestX, 0, 9.5f});
  r.UpdateHeels(2, false);
  GlobalData::isInGamePlay = true;
  Step(20);
  // A copy taken before the spend, because the holder drops a released piece from its own list.
  std::vector<engine::Ref<GameObject>> pieces = r.leftHeelHolderView->heels;
  ASSERT_EQ(pieces.size(), 2u);
  r.transform()->SetPosition({kTestX, 0, 10.05f});
  // Read after the runner was moved but before the frame that spends the heel. The piece moves
  // along with the runner, so this is the place where it should be left.
  vec3 top = pieces[1]->transform()->position();
  Step(1);
  ASSERT_EQ(r.platformPositions.size(), 1u);
  ASSERT_TRUE(pieces[1]);
  EXPECT_EQ(pieces[1]->transform()->parent(), nullptr);
  EXPECT_NEAR(engine::math::Distance(pieces[1]->transform()->position(), top), 0, 1e-4f) << "left where it was";
  // The newest piece, index 1, goes first, and the older one stays on the holder.
  EXPECT_EQ(pieces[0]->transform()->parent(), r.leftHeelHolderView->root.Get());
  Step(60);
  EXPECT_TRUE(pieces[1]) << "never destroyed";
}

// ---- knock-backs and attacks ----

TEST_F(RunnerTest, AKnockBackIsRateLimitedAndRecoversOnGroundAfterItsTime) {
  struct Case {
    const char* what;
    bool ceiling;  // holds the runner down, so it is on ground all along
  };
  // The ceiling separates the two conditions for recovery. Held on the ground, the runner waits
  // for the time alone. Flying off, it also has to land.
  for (Case c : {Case{"on ground all along", true}, Case{"flying off", false}}) {
    SCOPED_TRACE(c.what);
    Relaunch();
    Ground(-20, 20);
    if (c.ceiling) Block({kTestX, 2.45f, 0}, {80, 1, 40}, 0);  // underside at 1.95, over the 1.8 capsule
    PlayerView& r = Bot(3, {kTestX, 0, 0});
    GlobalData::isInGamePlay = true;
    Step(30);

    engine::DateTime hitAt = engine::DateTime::Now();
    r.Hit(vec3(1, 0, 0));
    ASSERT_TRUE(r.gotHit);
    EXPECT_FALSE(r.rb->isKinematic);
    // The height at the moment of the hit is kept, and the root returns to it after recovery.
    EXPECT_FLOAT_EQ(r.lastY, 0);
    engine::DateTime stamp = r.lastHit;
    r.Hit(vec3(-1, 0, 0));
    // An unchanged stamp shows that the second call was dropped entirely. Had it renewed the
    // stamp, repeated hits would push the recovery further and further away.
    EXPECT_EQ(r.lastHit, stamp) << "a second knock-back while one runs is ignored";

    // Between frames the clock reads what the last frame saw.
    constexpr double kFrame = 1.0 / 60.0;
    bool sawAir = false;
    double recoveredAt = -1;
    // Runs for four seconds at most. The value -1 means not recovered yet, so a runner that stays
    // knocked back fails the assertion after the loop.
    for (int frame = 0; frame < 240 && recoveredAt < 0; ++frame) {
      Step(1);
      sawAir |= !r.isInGround;
      if (!r.gotHit) {
        recoveredAt = SecondsSince(hitAt);
        EXPECT_TRUE(r.isInGround);
        EXPECT_TRUE(r.rb->isKinematic);
        // Taking one frame off gives the time seen on the frame before. That was not yet past 0.3
        // s, so no frame was wasted.
        if (c.ceiling) { EXPECT_LE(recoveredAt - kFrame, 0.3 + 1e-9) << "the first frame past 0.3 s"; }
      } else {
        EXPECT_FALSE(r.rb->isKinematic) << "dynamic until it recovers";
      }
    }
    ASSERT_GT(recoveredAt, 0.3) << "recovers, and not before 0.3 s";
    // Confirms the setup itself: the ceiling really kept the runner on the ground, and without it
    // the runner really left it.
    EXPECT_EQ(sawAir, !c.ceiling);
    if (!c.ceiling) { EXPECT_GT(recoveredAt, 0.5) << "waits for the landing"; }

    // Knock-backs come at most every 0.4 s, also once recovered.
    if (recoveredAt <= 0.4) {
      // Reached only if recovery came within 0.4 s. The runner is no longer knocked back, yet the
      // limit counts from the last hit, so this one has no effect.
      r.Hit(vec3(0, 0, 1));
      EXPECT_FALSE(r.gotHit);
    }
    // The root settles back to the height it was hit at.
    Step(20);
    EXPECT_NEAR(r.transform()->position().y, r.lastY, 1e-3f);
    ASSERT_GT(SecondsSince(hitAt), 0.4);
    r.Hit(vec3(0, 0, 1));
    EXPECT_TRUE(r.gotHit);
  }
}

TEST_F(RunnerTest, AnAttackPushesAwayInTheGroundPlane) {
  struct Case {
    const char* what;
    vec3 offset;  // of the target from the attacker
    vec3 dir;     // expected push, before the 10 units of impulse
  };
  // The direction is normalised in three dimensions and its height is then dropped. For (3, 4, 0)
  // the length is 5, which leaves 0.6 sideways and not a full 1. With no distance between the two
  // runners the push must be zero rather than a division by zero.
  const Case cases[] = {
      {"apart", {3, 0, 4}, {0.6f, 0, 0.8f}},
      {"apart and above: not normalised again", {3, 4, 0}, {0.6f, 0, 0}},
      {"straight above", {0, 2, 0}, {0, 0, 0}},
      {"same place: only upward", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Relaunch();
    // High in the air and out of play, so only the impulses move them.
    PlayerView& attacker = Bot(1, {kTestX, 50, 0});
    PlayerView& target = Bot(2, vec3(kTestX, 50, 0) + c.offset);
    // Runners at one place would shove each other apart as well.
    engine::Physics::IgnoreCollision(attacker.Find<engine::Collider>(), target.Find<engine::Collider>());
    // Half a second, past the limit of 0.4 s that starts with the runner. An earlier attack would
    // be ignored.
    Step(30);
    attacker.playerToHit = &target;
    // Without an argument the runner is the attacker: the push goes to `playerToHit`, and the
    // attacker itself is not knocked back.
    attacker.Hit();
    ASSERT_TRUE(target.gotHit);
    EXPECT_FALSE(attacker.gotHit);
    Step(3);
    vec3 v = target.rb->velocity();
    // A component of 0.6 becomes a sideways speed of 6.
    EXPECT_NEAR(v.x, c.dir.x * 10, 0.05f);
    EXPECT_NEAR(v.z, c.dir.z * 10, 0.05f);
    EXPECT_GT(v.y, 3) << "5 up, less a few steps of gravity";
  }
}

// ---- heel holders ----

TEST_F(RunnerTest, AHolderStacksPiecesAndReleasesTheNewestFirst) {
  struct Case {
    int add, remove;
  };
  // The pairs cover an ordinary removal, one larger than the stack, a removal of nothing, a
  // removal from an empty holder and a negative gain, which adds no piece.
  const Case cases[] = {{3, 1}, {2, 5}, {3, 0}, {0, 2}, {-2, 1}};
  GameObject* holderTemplate = engine::Resources::Load("Prefabs/HeelHolders/Heel0/LeftHeelHolder");
  ASSERT_NE(holderTemplate, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE("add " + std::to_string(c.add) + ", remove " + std::to_string(c.remove));
    auto* holder = engine::Spawn(holderTemplate)->Find<HeelHolderView>();
    ASSERT_NE(holder, nullptr);
    // Away from the origin, so a released piece that kept its local position instead of its world
    // position would visibly jump.
    holder->transform()->SetPosition({5, 3, 1});
    holder->AddHeel(c.add);
    int n = std::max(0, c.add);
    ASSERT_EQ(holder->heels.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Transform* piece = holder->heels[i]->transform();
      EXPECT_EQ(piece->parent(), holder->root.Get());
      EXPECT_NEAR(piece->localPosition().y, i * kPiece, 1e-5f);
      EXPECT_EQ(piece->localPosition().x, 0);
      EXPECT_EQ(piece->localScale(), vec3(1));
    }
    // `lastY` is the offset at which the next piece goes: 1.392 after three pieces, and back to
    // 0.928 when one is removed.
    EXPECT_NEAR(holder->lastY, n * kPiece, 1e-5f);
    if (n) { EXPECT_FLOAT_EQ(holder->height, kPiece); }

    // Pieces and places are noted before the removal, since the holder forgets the released ones
    // and their positions must be compared afterwards.
    std::vector<engine::Ref<GameObject>> before = holder->heels;
    std::vector<vec3> places;
    for (const auto& p : before) places.push_back(p->transform()->position());
    log.Clear();
    holder->Remove(c.remove);
    // The line is logged once per call with the number asked for, even if the holder is empty or
    // the number is zero.
    EXPECT_EQ(log.Count("RM Heel " + std::to_string(c.remove)), 1);
    int kept = std::max(0, n - c.remove);
    ASSERT_EQ(holder->heels.size(), static_cast<size_t>(kept));
    EXPECT_NEAR(holder->lastY, kept * kPiece, 1e-5f);
    for (int i = 0; i < n; ++i) {
      Transform* piece = before[i]->transform();
      // Pieces are stored oldest first, so the released ones are those at the end. With three
      // pieces and one removed, index 2 goes.
      bool released = i >= kept;
      EXPECT_EQ(piece->parent() == nullptr, released) << "piece " << i;
      EXPECT_NEAR(engine::math::Distance(piece->position(), places[i]), 0, 1e-4f) << "piece " << i;
    }
  }
  // The stack grows downward from the foot.
  auto* holder = engine::Spawn(holderTemplate)->Find<HeelHolderView>();
  holder->AddHeel(2);
  // The local offsets grow upward while the world height falls, so the template must turn the
  // stack over. Losing that rotation would build the heels up into the leg.
  EXPECT_LT(holder->heels[1]->transform()->position().y, holder->heels[0]->transform()->position().y);
}

TEST_F(RunnerTest, HeelsAreSetUpOnce) {
  PlayerView& r = Self();
  engine::Ref<HeelHolderView> left = r.leftHeelHolderView, right = r.rightHeelHolderView;
  engine::Ref<GameObject> platform = r.platformPrefab;
  ASSERT_TRUE(platform);
  int leftChildren = r.leftFootParent->GetChild(0)->childCount();
  int rightChildren = r.rightFootParent->GetChild(0)->childCount();
  // Picks a different shoe out of three, wrapping from 2 back to 0, so a second set-up that took
  // effect would change the platform.
  int other = (ActiveIndex(r.Find<PlayerSkinView>()->shoes) + 1) % 3;
  // The heels were already set up when the runner started. This call must return without adding a
  // second pair of holders or changing the heel set.
  r.InitialiseHeels(other);
  EXPECT_EQ(r.leftHeelHolderView, left);
  EXPECT_EQ(r.rightHeelHolderView, right);
  EXPECT_EQ(r.platformPrefab, platform);
  EXPECT_EQ(r.leftFootParent->GetChild(0)->childCount(), leftChildren);
  EXPECT_EQ(r.rightFootParent->GetChild(0)->childCount(), rightChildren);
}

// ---- looks ----

TEST_F(RunnerTest, EachRunnerShowsOneOfEachVariantAndTheHeelsOfItsShoes) {
  for (const auto& view : Players().playerViews) {
    SCOPED_TRACE(view->gameObject()->name);
    auto& skin = *view->Find<PlayerSkinView>();
    EXPECT_EQ(skin.playerView, view);
    int shoe = ActiveIndex(skin.shoes);
    // Rejects both -1 and -2, so the shoe number is certain before it is used to build the heel
    // set's path.
    ASSERT_GE(shoe, 0);
    EXPECT_GE(ActiveIndex(skin.hairs), 0);
    EXPECT_GE(ActiveIndex(skin.dresses), 0);
    engine::Color body = skin.bodyMesh->material().GetColor("_BaseColor");
    EXPECT_NE(std::find(skin.bodyColors.begin(), skin.bodyColors.end(), body), skin.bodyColors.end());
    std::string set = "Prefabs/HeelHolders/Heel" + std::to_string(shoe);
    // Compared by address: the holder must refer to the same loaded resource and not to a copy of
    // it.
    EXPECT_EQ(view->leftHeelHolderView->prefab.Get(), engine::Resources::Load(set + "/Heel"));
    EXPECT_EQ(view->rightHeelHolderView->prefab.Get(), engine::Resources::Load(set + "/Heel"));
    EXPECT_EQ(view->platformPrefab.Get(), engine::Resources::Load(set + "/Platform"));
  }
}

TEST_F(RunnerTest, TheLookIsDrawnInTheOrderShoeHairDressBodyOrFixed) {
  GameObject* runnerTemplate = engine::Resources::Load("Prefabs/Runner");
  ASSERT_NE(runnerTemplate, nullptr);
  // A new runner of the template; `setUp` adjusts it before its first frame.
  auto spawn = [&](const std::function<void(PlayerView&, PlayerSkinView&)>& setUp) -> PlayerSkinView& {
    GameObject* go = engine::Spawn(runnerTemplate);
    go->transform()->SetPosition({kTestX, 0, 0});
    auto& view = *go->Find<PlayerView>();
    auto& skin = *go->Find<PlayerSkinView>();
    view.self = true;  // no bot name is drawn before the look
    // Runs before the first frame, when the look is drawn, so changes made here still count.
    setUp(view, skin);
    Step(1);
    return skin;
  };
  // Gives the size of the list if the colour is not in it. That matches no valid index, so the
  // comparison fails.
  auto bodyIndexOf = [](PlayerSkinView& skin) {
    engine::Color c = skin.bodyMesh->material().GetColor("_BaseColor");
    return static_cast<int>(std::find(skin.bodyColors.begin(), skin.bodyColors.end(), c) - skin.bodyColors.begin());
  };

  bool orderShows = false;
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99999u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeds the generator after the spawn and just before the first frame, so that the runner's
    // look uses the first numbers of the sequence.
    PlayerSkinView& skin = spawn([&](PlayerView&, PlayerSkinView&) { engine::Random::InitState(seed); });
    // The same seed is set again and the numbers are drawn here in the expected order. A draw
    // added or moved in the runner shifts the later results and fails the test.
    engine::Random::InitState(seed);
    int shoe = engine::Random::Range(0, static_cast<int>(skin.shoes.size()));
    int hair = engine::Random::Range(0, static_cast<int>(skin.hairs.size()));
    int dress = engine::Random::Range(0, static_cast<int>(skin.dresses.size()));
    int body = engine::Random::Range(0, static_cast<int>(skin.bodyColors.size()));
    // If shoe, hair and dress had the same index for all seeds, a changed order would go
    // unnoticed. At least one seed has to tell them apart.
    orderShows |= shoe != hair || hair != dress;
    EXPECT_EQ(ActiveIndex(skin.shoes), shoe);
    EXPECT_EQ(ActiveIndex(skin.hairs), hair);
    EXPECT_EQ(ActiveIndex(skin.dresses), dress);
    EXPECT_EQ(bodyIndexOf(skin), body);
  }
  EXPECT_TRUE(orderShows) << "the seeds tell the draws apart";

  struct Fixed {
    const char* what;
    int shoe, hair, dress, body;
    bool noHairs;
    // Kept apart from the requested indices because they can differ: shoe 7 shows no shoe at all,
    // but the runner still gets heel set 0 and so has usable heels.
    int shownShoe, shownHair, heelSet;
    const char* warning;
  };
  const Fixed cases[] = {
      {"all fixed", 1, 2, 0, 3, false, 1, 2, 1, nullptr},
      {"a shoe that does not exist", 7, 0, 0, 0, false, -1, 0, 0, "shoes 7 of 3 does not exist"},
      {"no hairs at all", 2, -1, 1, 0, true, 2, -1, 2, "no hair"},
  };
  for (const Fixed& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    PlayerSkinView& skin = spawn([&](PlayerView&, PlayerSkinView& s) {
      s.shoeIndex = c.shoe;
      s.hairIndex = c.hair;
      s.dressIndex = c.dress;
      s.bodyIndex = c.body;
      if (c.noHairs) {
        // The variants are hidden before the list is emptied, because afterwards the runner has no
        // way to reach them and an active one would stay visible.
        for (auto& h : s.hairs) h->Activate(false);
        s.hairs.clear();
      }
    });
    EXPECT_EQ(ActiveIndex(skin.shoes), c.shownShoe);
    if (!c.noHairs) { EXPECT_EQ(ActiveIndex(skin.hairs), c.shownHair); }
    EXPECT_EQ(ActiveIndex(skin.dresses), c.dress);
    EXPECT_EQ(bodyIndexOf(skin), c.body);
    EXPECT_EQ(skin.playerView->platformPrefab.Get(),
              engine::Resources::Load("Prefabs/HeelHolders/Heel" + std::to_string(c.heelSet) + "/Platform"));
    if (c.warning) { EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1); }
    EXPECT_EQ(log.Count(LogLevel::Error, "PlayerSkinView"), 0);
  }
}

// ---- pickups ----

TEST_F(RunnerTest, APickupGivesItsHeelsOnceAndShrinksAway) {
  LevelView& level = *Controller::self->levelController->currentLevelView;
  auto& listed = level.heelsStackViews;
  std::vector<HeelsStackView*> inLevel = level.gameObject()->FindAllInChildren<HeelsStackView>();
  ASSERT_FALSE(inLevel.empty()) << "the first level has heel pickups";
  // Equal sizes together with a count of one for each pickup rule out duplicates as well as
  // entries from elsewhere.
  ASSERT_EQ(listed.size(), inLevel.size()) << "each pickup lists itself once";
  for (HeelsStackView* p : inLevel) EXPECT_EQ(std::count(listed.begin(), listed.end(), engine::Ref<HeelsStackView>(p)), 1);

  HeelsStackView* pickup = inLevel[0];
  ASSERT_GT(pickup->value, 0);
  Transform* stack = pickup->transform()->GetChild(0);
  // Follows the object's lifetime and turns false once it is destroyed, so the end of the test can
  // ask without using the raw pickup pointer.
  engine::Ref<GameObject> alive(pickup->gameObject());
  // What the runner's pickup rule does on each touch.
  PlayerView& r = Self();
  auto touch = [&] {
    // The pick flag is what stops a second touch from giving heels again, so it has to be set
    // inside Picked and not once the shrinking ends.
    if (pickup->pick) return;
    r.UpdateHeels(pickup->value, false);
    pickup->Picked();
  };
  touch();
  touch();
  // Called past the flag check on purpose: a repeated call must not remove another entry or start
  // the shrinking over.
  pickup->Picked();
  EXPECT_FLOAT_EQ(r.currentHeight, pickup->value * Players().heelHeight);
  EXPECT_EQ(r.leftHeelHolderView->heels.size(), static_cast<size_t>(pickup->value));
  EXPECT_TRUE(pickup->pick);
  // The pickup leaves the level's list as soon as it is picked, while its object lives on for the
  // shrinking.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), engine::Ref<HeelsStackView>(pickup)), 0);
  EXPECT_EQ(listed.size(), inLevel.size() - 1);

  // Taken before another frame runs, so it is still the full size against which the shrinking is
  // measured.
  vec3 full = stack->localScale();
  Step(9);  // 0.15 s
  ASSERT_TRUE(alive);
  vec3 shrunk = stack->localScale();
  EXPECT_GT(shrunk.x, 0);
  EXPECT_LT(shrunk.x, full.x);
  EXPECT_NEAR(shrunk.x / full.x, shrunk.y / full.y, 1e-4f) << "uniformly";
  // Brings the total to 19 frames, about 0.32 s, by which time the object must be gone.
  Step(10);
  EXPECT_FALSE(alive) << "gone once shrunk";
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

}  // namespace
