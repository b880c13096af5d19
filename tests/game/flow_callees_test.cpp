// The classes the game flow calls: level and environment choice, the race registry and crown, the camera
// rig, scene navigation, the sound switch, analytics events and the advert cooldown.
#include <gtest/gtest.h>

#include "game/foundation/y_rotation.h"

#include "engine/anim/animator.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/environment_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/monetisation/ad_service.h"
#include "engine/platform/scripted_platform.h"
#include "game/services/analytics_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "tests/support/navigation_scenes.h"

using engine::GameObject;
using engine::LogLevel;
using engine::Preferences;
using engine::World;

namespace {

namespace fs = std::filesystem;

// Runs whole frames of a fixed length, so a test states its time exactly: Frame(20, 0.1) is two
// seconds of game time and Frame(4, 0.25) is one. Nothing depends on the real clock, and the
// default is one frame at 60 per second.
void Frame(int frames = 1, double dt = 1.0 / 60.0) {
  for (int i = 0; i < frames; ++i) World::Get().Frame(dt);
}

// Writes the smallest usable template: one root object with one component of the given type. The
// name matters, because the tests recognise a spawned template by it, with "(Clone)" appended.
// Name and type go into the JSON unescaped, so neither may contain a quote or a backslash.
void WriteTemplate(const fs::path& root, const std::string& path, const std::string& name, const std::string& type) {
  fs::path file = root / "Resources" / (path + ".json");
  fs::create_directories(file.parent_path());
  std::ofstream(file) << R"({ "objects": [ { "id": "root", "name": ")" << name << R"(", "components": [ { "type": ")"
                      << type << R"(" } ] } ] })";
}

// A game scene's registry with the controllers these tests reach through it.
struct Registry {
  // These are plain pointers to objects of the current world. A loop that calls World::Reset
  // builds a new Registry afterwards and must not keep the old one.
  Controller* controller = nullptr;
  LevelController* level = nullptr;
  EnvironmentController* environment = nullptr;
  PlayerController* players = nullptr;
  LevelInfoView* info = nullptr;
};

class FlowCalleesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::Get().Reset();
    World::Get().ClearSteps();
    Preferences::Close();
    Preferences::DeleteAll();
    engine::Random::InitState(7);
    // Static members live on after World::Reset, so they are put back by hand. Without this, a
    // test's result could depend on which test ran before it.
    AdService::timeCounterForInterstitial = 0;
    SoundManager::isSound = false;
    engine::ScriptedPlatform::Use();

    // mkdtemp replaces the X's in place, which is why this is a writable array and not a string
    // literal. The unique folder keeps parallel runs of the tests apart.
    char pattern[] = "/tmp/vesko-callees-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    assets = pattern;
    // Three templates of each kind, numbered 0 to 2, match the default maxLevel of 3 in
    // MakeRegistry. A test that expects a higher template number needs more files here.
    for (int i = 0; i < 3; ++i) {
      WriteTemplate(assets, "Prefabs/Levels/Level" + std::to_string(i), "Level" + std::to_string(i), "LevelView");
      WriteTemplate(assets, "Prefabs/Environments/Environment" + std::to_string(i), "Environment" + std::to_string(i),
                    "EnvironmentView");
    }
    engine::Resources::SetAssetRoot(assets);
  }

  void TearDown() override {
    // The world is emptied first, while the templates its objects came from are still on disk. The
    // asset root is then pointed back at the real assets before the temporary folder is deleted,
    // so it does not keep naming a folder that is gone.
    World::Get().Reset();
    Preferences::DeleteAll();
    engine::ScriptedPlatform::Use();
    engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR);
    fs::remove_all(assets);
  }

  // Wakes now; the first frames run with the next frame.
  Registry MakeRegistry(int maxLevel = 3) {
    Registry r;
    GameObject* go = GameObject::Create("Registry");
    r.controller = go->Add<Controller>();
    r.level = go->Add<LevelController>();
    // Fields set here come after Add, so after the component has woken. That works because the
    // level and environment are chosen in the first frame, and callers use the same gap to set
    // debugLevel, debugEnv or the pictures before they call Frame.
    r.level->maxLevel = maxLevel;
    r.environment = go->Add<EnvironmentController>();
    r.environment->environmentImages = {"env0", "env1", "env2"};
    r.players = go->Add<PlayerController>();
    // The crown is an object of its own, so the player controller can hide and show it without
    // touching the registry object.
    r.players->crown = GameObject::Create("Crown")->Add<Follower>();
    GameObject* widget = GameObject::Create("LevelInfo");
    r.info = widget->Add<LevelInfoView>();
    r.info->currentLevelImage = GameObject::Create("Current")->Add<engine::Image>();
    r.info->nextLevelImage = GameObject::Create("Next")->Add<engine::Image>();
    r.environment->levelInfoView = r.info;
    // The controllers reach one another through Controller, so these links must be in place before
    // the first frame runs.
    r.controller->levelController = r.level;
    r.controller->environmentController = r.environment;
    r.controller->playerController = r.players;
    return r;
  }

  // A runner with its rig as first child.
  PlayerView* MakeRunner(const std::string& name, bool self = false) {
    // The rig is parented before PlayerView is added, so child 0 exists whenever the view first
    // looks for it. The crown and camera tests compare against GetChild(0), so no other child may
    // come before the rig.
    GameObject* go = GameObject::Create(name);
    go->Add<engine::Rigidbody>();
    GameObject* rig = GameObject::Create(name + "Rig");
    rig->transform()->SetParent(go->transform());
    rig->Add<engine::Animator>();
    auto* view = go->Add<PlayerView>();
    // Set after the view has woken, so anything that runs on wake still sees the default value of
    // self.
    view->self = self;
    return view;
  }

  // The temporary asset folder, filled by SetUp and deleted by TearDown.
  fs::path assets;
  // Collects log lines for the whole test. Counts add up until Clear is called, so loops clear it
  // before a case that counts messages.
  engine::LogCapture log;
};

// Suites by class, so each can be run on its own.
class LevelControllerTest : public FlowCalleesTest {};
class EnvironmentControllerTest : public FlowCalleesTest {};
class PlayerControllerTest : public FlowCalleesTest {};
class AdServiceTest : public FlowCalleesTest {};
class AnalyticsServiceTest : public FlowCalleesTest {};
class SoundManagerTest : public FlowCalleesTest {};

// ---- level and environment choice ----

TEST_F(LevelControllerTest, ChoiceFollowsStoredProgressAndDebugOverride) {
  // Optional values keep "key absent" apart from "stored 0". Below maxLevel the stored Level picks
  // the template directly. From maxLevel on, the level is a repeat and PrefabLevelIndex picks it.
  // A value out of range falls back to 0 with a warning that names the key.
  struct Case {
    const char* what;
    std::optional<int> level, prefab;
    int debugLevel;
    int expectedTemplate;
    bool expectedRandom;
    const char* warning;  // a warning naming this key, or nullptr for none
  };
  // The last row traced: Level 5 is not below maxLevel 3, so the repeat flag is set and the stored
  // index would give template 2. debugLevel 1 then replaces the template but leaves the flag,
  // giving Level1 with isRandom true. A debugLevel of -1 means no override.
  const Case cases[] = {
      {"first launch", {}, {}, -1, 0, false, nullptr},
      {"last authored level", 2, 0, -1, 2, false, nullptr},
      {"Level == maxLevel repeats from the cycling index", 3, {}, -1, 0, true, nullptr},
      {"repeat takes PrefabLevelIndex", 4, 1, -1, 1, true, nullptr},
      {"PrefabLevelIndex out of range", 7, 5, -1, 0, true, "PrefabLevelIndex"},
      {"negative PrefabLevelIndex", 7, -2, -1, 0, true, "PrefabLevelIndex"},
      {"negative Level", -4, {}, -1, 0, false, "\"Level\""},
      {"debugLevel overrides the template", 0, {}, 2, 2, false, nullptr},
      {"debugLevel keeps the repeat flag", 5, 2, 1, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    Preferences::DeleteAll();
    log.Clear();
    if (c.level) Preferences::SetInt("Level", *c.level);
    if (c.prefab) Preferences::SetInt("PrefabLevelIndex", *c.prefab);
    Registry r = MakeRegistry();
    r.level->debugLevel = c.debugLevel;
    // Held by Ref and not by a plain pointer, because a Ref turns false once its object is
    // destroyed. That is how the check after the frame can tell that the placed level was removed.
    engine::Ref<GameObject> editTimeLevel = GameObject::Create("EditTimeLevel");
    r.level->currentLevel = editTimeLevel;
    Frame();
    EXPECT_FALSE(editTimeLevel) << "a level placed in the scene is replaced";
    // ASSERT and not EXPECT, since the next lines dereference the level and would crash the whole
    // run if it were missing.
    ASSERT_TRUE(r.level->currentLevel);
    EXPECT_EQ(r.level->currentLevel->name, "Level" + std::to_string(c.expectedTemplate) + "(Clone)");
    EXPECT_TRUE(r.level->currentLevel->IsActive());
    ASSERT_TRUE(r.level->currentLevelView);
    EXPECT_EQ(r.level->currentLevelView->gameObject(), r.level->currentLevel.Get());
    EXPECT_EQ(r.level->isRandom, c.expectedRandom);
    EXPECT_TRUE(r.environment->current) << "the environment follows the level";
    if (c.warning)
      EXPECT_GE(log.Count(LogLevel::Warning, c.warning), 1);
    else
      EXPECT_EQ(log.Count(LogLevel::Warning, "stored"), 0);
  }
}

// Preferences are deliberately kept between rounds while the world is rebuilt, so progress passes
// from round to round only through what IncreaseLevel stored. The template index moves in step
// with the level: after three wins it has wrapped to 0, so level 3 repeats template 0 and level 6
// does so again.
TEST_F(LevelControllerTest, AnUninterruptedRunOfWinsRepeatsTheTemplatesInOrder) {
  // maxLevel 3: stored levels 0..6 use templates 0, 1, 2, then 0, 1, 2, 0 as repeats.
  const int expectedTemplate[] = {0, 1, 2, 0, 1, 2, 0};
  for (int level = 0; level < 7; ++level) {
    SCOPED_TRACE("stored level " + std::to_string(level));
    World::Get().Reset();
    Registry r = MakeRegistry();
    Frame();
    ASSERT_EQ(Preferences::GetInt("Level"), level);
    ASSERT_TRUE(r.level->currentLevel);
    EXPECT_EQ(r.level->currentLevel->name, "Level" + std::to_string(expectedTemplate[level]) + "(Clone)");
    EXPECT_EQ(r.level->isRandom, level >= 3);
    // Stores the progress that the next round reads back after its reset. It runs last, because
    // the checks above concern the level just played.
    r.level->IncreaseLevel();
  }
}

// No frame is run, so IncreaseLevel must work from the stored values alone. The environment moves
// when the new level, not the old one, is a multiple of 5.
TEST_F(LevelControllerTest, IncreaseLevelAdvancesLevelTemplateAndEveryFifthTheEnvironment) {
  struct Case {
    int level, prefab, environment;
    int expectedLevel, expectedPrefab, expectedEnvironment;
  };
  // Row {14, 2, 1} traced: the level becomes 15, the template index 2 + 1 wraps at 3 to 0, and
  // since 15 is a multiple of 5 the environment goes from 1 to 2. In the last row the stored 7 is
  // read as 0 and then advanced to 1.
  const Case cases[] = {
      {0, 0, 0, 1, 1, 0},
      {3, 0, 0, 4, 1, 0},   // 4 is not a multiple of 5
      {4, 1, 0, 5, 2, 1},   // 5 is
      {2, 2, 0, 3, 0, 0},   // the template index wraps at maxLevel
      {9, 0, 2, 10, 1, 0},  // the environment wraps at max
      {14, 2, 1, 15, 0, 2},
      {4, 0, 7, 5, 1, 1},   // a stored environment out of range counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " env " + std::to_string(c.environment));
    World::Get().Reset();
    Preferences::SetInt("Level", c.level);
    Preferences::SetInt("PrefabLevelIndex", c.prefab);
    Preferences::SetInt("Environment", c.environment);
    Registry r = MakeRegistry();
    r.level->IncreaseLevel();
    EXPECT_EQ(Preferences::GetInt("Level"), c.expectedLevel);
    EXPECT_EQ(Preferences::GetInt("PrefabLevelIndex"), c.expectedPrefab);
    EXPECT_EQ(Preferences::GetInt("Environment"), c.expectedEnvironment);
  }
}

TEST_F(EnvironmentControllerTest, ChoiceShowsItsPictureAndTheNextOne) {
  struct Case {
    int stored, debugEnv;
    std::vector<std::string> images;
    const char* template_;
    std::string current, next;  // "" = left as it was
  };
  // In the last row environment 2 has no picture in a list of one, so the current image is left
  // alone. The next environment wraps from 2 to 0, which does have a picture, so env0 is still
  // shown. The third row shows debugEnv 1 winning over the stored 0, with the next picture
  // following the override.
  const Case cases[] = {
      {0, -1, {"env0", "env1", "env2"}, "Environment0(Clone)", "env0", "env1"},
      {2, -1, {"env0", "env1", "env2"}, "Environment2(Clone)", "env2", "env0"},
      {0, 1, {"env0", "env1", "env2"}, "Environment1(Clone)", "env1", "env2"},
      {2, -1, {"env0"}, "Environment2(Clone)", "", "env0"},  // too few pictures: logged, the rest still shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_);
    World::Get().Reset();
    log.Clear();
    Preferences::SetInt("Environment", c.stored);
    Registry r = MakeRegistry();
    // Set before the first frame, in which the environment is chosen and the pictures are
    // assigned.
    r.environment->debugEnv = c.debugEnv;
    r.environment->environmentImages = c.images;
    Frame();
    ASSERT_TRUE(r.environment->current);
    EXPECT_EQ(r.environment->current->gameObject()->name, c.template_);
    EXPECT_EQ(r.info->currentLevelImage->sprite, c.current);
    EXPECT_EQ(r.info->nextLevelImage->sprite, c.next);
    // A list shorter than the three environments gives exactly one warning, even if more than one
    // picture is missing.
    EXPECT_EQ(log.Count(LogLevel::Warning, "environment pictures"), c.images.size() < 3 ? 1 : 0);
  }
}

TEST_F(LevelControllerTest, InfoViewColoursTheDotsOfTheGroupOfFive) {
  const engine::Color done{0, 1, 0, 1};
  struct Case {
    int level, coloured;
  };
  // The number of coloured dots is level % 5 + 1, so the level being played counts as coloured:
  // level 4 fills all five, and level 5 starts a new group with one.
  for (Case c : {Case{0, 1}, Case{3, 4}, Case{4, 5}, Case{5, 1}, Case{9, 5}, Case{10, 1}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    World::Get().Reset();
    Preferences::SetInt("Level", c.level);
    // With maxLevel 20 the levels tried here, 10 at the highest, stay below the point where
    // repeats begin.
    Registry r = MakeRegistry(20);
    r.info->completedColor = done;
    for (int i = 0; i < 5; ++i) r.info->dots.emplace_back(GameObject::Create("Dot")->Add<engine::Image>());
    Frame();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.info->dots[i]->color == done, i < c.coloured) << "dot " << i;
  }
}

// ---- race registry, crown, names ----

TEST_F(PlayerControllerTest, CrownGoesToTheClosestRunnerFirstRegisteredOnTies) {
  struct Case {
    const char* what;
    std::vector<float> distances;  // by registration order; runner 0 is the player's
    int leader;
  };
  // Only a strictly smaller distance takes the lead. With {6, 2, 2} runner 1 beats runner 0, and
  // runner 2 with the same 2 does not displace it. With three equal distances runner 0 keeps the
  // crown.
  const Case cases[] = {
      {"closest bot", {5, 3, 4}, 1},
      {"tie goes to the first registered", {6, 2, 2}, 1},
      {"all equal", {1, 1, 1}, 0},
      {"the player leads", {0.5f, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    Registry r = MakeRegistry();
    // Creation order is registration order, which settles the ties and decides which distance
    // belongs to which runner.
    for (size_t i = 0; i < c.distances.size(); ++i) MakeRunner("Runner" + std::to_string(i), i == 0);
    // The first frame registers the runners, renames them and hides the crown. The distances can
    // be set only after it, because playerViews is not filled before.
    Frame();
    auto& views = r.players->playerViews;
    ASSERT_EQ(views.size(), c.distances.size());
    EXPECT_FALSE(r.players->crown->gameObject()->IsActivated()) << "the crown hides until play";
    for (size_t i = 0; i < views.size(); ++i) {
      // Registration replaces the object names: "Runner0" becomes "Player1", counting from 1 in
      // registration order.
      EXPECT_EQ(views[i]->gameObject()->name, "Player" + std::to_string(i + 1));
      views[i]->self = i == 0;
      views[i]->distanceFromFinishLine = c.distances[i];
    }
    Frame();
    PlayerView& leader = *views[c.leader];
    EXPECT_EQ(r.players->crown->target, leader.rig);
    EXPECT_EQ(leader.rig.Get(), leader.transform()->GetChild(0));
    // The crown sits slightly lower over the player's own runner, 1.9 against 1.99 for a bot.
    EXPECT_EQ(r.players->crown->offset, leader.self ? engine::vec3(0, 1.9f, 0) : engine::vec3(0, 1.99f, 0));

    // Once a runner has finished, the crown stays on the last leader.
    r.players->reachedPlayer.push_back(views[c.leader]);
    int other = (c.leader + 1) % static_cast<int>(views.size());
    // At -100 this runner would be by far the closest if distances were still compared. The
    // unchanged target below therefore shows that the crown is frozen, not merely that the leader
    // still leads.
    views[other]->distanceFromFinishLine = -100;
    Frame();
    EXPECT_EQ(r.players->crown->target, leader.rig);
    // The win depends on who has finished, not on the distance: the other runner is closer to the
    // line here and still has not won.
    EXPECT_TRUE(r.players->isWin(&leader));
    EXPECT_FALSE(r.players->isWin(views[other].Get()));
  }
}

TEST_F(PlayerControllerTest, HandsOutEveryNameAndFlagOnceThenNone) {
  struct Case {
    std::vector<std::string> pool;
    bool flags;
  };
  const Case cases[] = {
      {{"k!ttyParty", "DreamlessG!rl", "BoyzCrush", "Pr!nces", "Cut3G!rl"}, false},  // the default names
      {{"flagA", "flagB"}, true},
      {{}, true},
  };
  for (const Case& c : cases) {
    World::Get().Reset();
    log.Clear();
    Registry r = MakeRegistry();
    if (c.flags) r.players->flags = c.pool;
    // Draws come in random order, so they are compared as a multiset, which ignores order but
    // still notices a name handed out twice or left out.
    std::multiset<std::string> drawn;
    for (size_t i = 0; i < c.pool.size(); ++i) drawn.insert(c.flags ? r.players->GetFlag() : r.players->GetName());
    EXPECT_EQ(drawn, std::multiset<std::string>(c.pool.begin(), c.pool.end()));
    EXPECT_EQ(log.Count(LogLevel::Warning, "left"), 0);
    // One draw more than the pool holds. In the third case the pool starts empty, so this is the
    // very first draw and it must behave the same way.
    EXPECT_EQ(c.flags ? r.players->GetFlag() : r.players->GetName(), "") << "an empty pool hands out nothing";
    EXPECT_EQ(log.Count(LogLevel::Warning, "left"), 1);
  }
}

// ---- camera rig ----

struct Rig {
  // Helper and camera are both children of parent. Moving or turning the parent carries them
  // along, so the distance between camera and helper shows the zoom by itself.
  Cam::CameraController* cam;
  GameObject* parent;
  engine::Transform* helper;
  engine::Camera* camera;
  PlayerView* player;
};

class CameraControllerTest : public FlowCalleesTest {
 protected:
  Rig MakeRig() {
    Registry r = MakeRegistry();
    Rig rig;
    rig.player = MakeRunner("Runner", true);
    // Assigned by hand, so the camera finds its runner through the registry without a race having
    // been set up.
    r.players->selfPlayer = rig.player;
    rig.parent = GameObject::Create("CameraParent");
    GameObject* helper = GameObject::Create("Helper");
    helper->transform()->SetParent(rig.parent->transform());
    rig.helper = helper->transform();
    GameObject* camera = GameObject::Create("MainCamera");
    camera->transform()->SetParent(rig.parent->transform());
    rig.camera = camera->Add<engine::Camera>();
    GameObject* go = GameObject::Create("CameraRig");
    rig.cam = go->Add<Cam::CameraController>();
    // Slot 0 is a fixed object at the origin. Slot 1 starts empty and is filled by the camera
    // controller with the player's rig in the first frame, so the list needs two entries for the
    // runner to be framed.
    rig.cam->targets = {GameObject::Create("OnFirstFrame")->transform(), nullptr};
    rig.cam->cameraParent = rig.parent->transform();
    rig.cam->helper = rig.helper;
    rig.cam->mainCamera = rig.camera;
    r.controller->cameraController = rig.cam;
    return rig;
  }
};

TEST_F(CameraControllerTest, DistanceGrowsWithTheHeightSpreadAndCentresTheTargets) {
  struct Case {
    float spread, distance;
  };
  // The distance runs from 10 to 40 as the height spread goes from 0 to 50, then stops growing. A
  // spread of 25 is halfway: 10 + 30 * 25 / 50 = 25. A spread of 80 is past the end and stays at
  // 40.
  for (Case c : {Case{0, 10}, Case{25, 25}, Case{50, 40}, Case{80, 40}}) {
    SCOPED_TRACE("spread " + std::to_string(c.spread));
    World::Get().Reset();
    Rig rig = MakeRig();
    rig.cam->offset = {0, 5, -10};
    rig.player->transform()->SetPosition({4, 0, 8});
    // The two targets are now (0, 0, 0) and (4, spread, 8). Their midpoint is (2, spread / 2, 4),
    // and adding the offset (0, 5, -10) gives the centre checked below. It is reached within a
    // single frame.
    rig.player->transform()->GetChild(0)->SetLocalPosition({0, c.spread, 0});
    Frame();
    EXPECT_EQ(rig.cam->targets[1], rig.player->transform()->GetChild(0)) << "the player's rig replaces target 1";
    EXPECT_NEAR(engine::math::Distance(rig.camera->transform()->position(), rig.helper->position()), c.distance, 1e-3);
    engine::vec3 centre = rig.parent->transform()->position();
    EXPECT_NEAR(centre.x, 2, 1e-4);
    EXPECT_NEAR(centre.y, c.spread / 2 + 5, 1e-4);
    EXPECT_NEAR(centre.z, 4 - 10, 1e-4);
  }
}

TEST_F(CameraControllerTest, TurnsWithTheRunnerUnlessTheOrbitOrDrowningTookOver) {
  // Turning and moving are separate outcomes: an enabled orbit takes over the turning but the rig
  // still moves with its targets, while stoppedFollowing halts both.
  struct Case {
    const char* what;
    bool orbitEnabled, stopped;
    bool turns, moves;
  };
  const Case cases[] = {
      {"follows", false, false, true, true},
      {"end orbit turns it instead", true, false, false, true},
      {"stopped following after drowning", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    Rig rig = MakeRig();
    auto* orbit = GameObject::Create("Orbit")->Add<YRotation>();
    orbit->SetEnabled(c.orbitEnabled);
    rig.cam->yRotation = orbit;
    rig.cam->stoppedFollowing = c.stopped;
    rig.cam->speedUpFov = 70;
    rig.player->speedUp = true;
    // The runner faces 90 degrees while the rig starts at 0, so one frame of easing must land
    // somewhere between. Moving the runner away from the origin likewise gives the rig a new
    // centre to go to.
    rig.player->transform()->SetEulerAngles({0, 90, 0});
    rig.player->transform()->SetPosition({0, 0, 30});
    Frame();
    float yaw = rig.parent->transform()->eulerAngles().y;
    if (c.turns) {
      EXPECT_GT(yaw, 1.0f);
      EXPECT_LT(yaw, 90.0f) << "eased, not snapped";
    } else {
      EXPECT_NEAR(yaw, 0.0f, 1e-3);
    }
    EXPECT_EQ(rig.parent->transform()->position() != engine::vec3(0), c.moves);
    // One frame covers 0.08 of the gap from the view angle of 60 to speedUpFov 70, which gives
    // 60.8. The check applies in all three cases, so the widening goes on even when following has
    // stopped.
    EXPECT_NEAR(rig.camera->fieldOfView, 60 + 10 * 0.08f, 1e-4) << "the boost widens the view every frame";
  }
}

TEST_F(CameraControllerTest, WithOneTargetItSkipsTheRunnersSlotWithOneLineAndFramesThatTarget) {
  Rig rig = MakeRig();
  // Removes the slot the runner's rig would be written to. The controller must leave the list as
  // it is and frame the one target that remains.
  rig.cam->targets.resize(1);
  rig.cam->offset = {0, 5, -10};
  rig.cam->targets[0]->SetPosition({3, 2, 40});
  // If this rig were framed, the spread would no longer be zero and the distance would exceed the
  // 10 expected below.
  rig.player->transform()->GetChild(0)->SetLocalPosition({0, 30, 0});  // would widen the view if framed
  Frame(3);
  EXPECT_TRUE(rig.cam->enabled()) << "the rig carries on";
  ASSERT_EQ(rig.cam->targets.size(), 1u) << "no slot written or added";
  EXPECT_EQ(log.Count(LogLevel::Warning, "targets[1] is not set"), 1) << "one line, not every frame";
  EXPECT_EQ(log.Count(LogLevel::Error, "CameraController"), 0);
  EXPECT_NEAR(engine::math::Distance(rig.parent->transform()->position(), engine::vec3(3, 7, 30)), 0, 1e-4)
      << "centred on targets[0] plus the offset";
  EXPECT_NEAR(engine::math::Distance(rig.camera->transform()->position(), rig.helper->position()), 10, 1e-3)
      << "one target has no height spread";
}

TEST_F(CameraControllerTest, WithoutTheRunnerLogsOnceAndStops) {
  struct Case {
    const char* what;
    // Breaks the finished rig before its first frame, which is when the controller looks for the
    // runner.
    std::function<void(Rig&)> spoil;
    const char* logged;
  };
  const Case cases[] = {
      {"no runner registry", [](Rig&) { Controller::self->playerController.Reset(); }, "the player's runner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    log.Clear();
    Rig rig = MakeRig();
    c.spoil(rig);
    // Three frames, so a message repeated per frame would be counted three times. The controller
    // disables itself instead, and the parent stays at the origin.
    Frame(3);
    EXPECT_FALSE(rig.cam->enabled());
    EXPECT_EQ(log.Count(LogLevel::Error, c.logged), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "CameraController"), 1) << "once, not every frame";
    EXPECT_EQ(rig.parent->transform()->position(), engine::vec3(0));
  }
}

// ---- advert cooldown and ownership ----

TEST_F(AdServiceTest, InterstitialCooldownIsStrictlyGreaterThanTen) {
  struct Case {
    float counter;
    const char* passed;
  };
  // One service is enough for all cases, because the counter is static and is set anew in each
  // round.
  GameObject::Create("Ads")->Add<AdService>();
  // The boundary belongs to the waiting time: exactly 10 has not passed, 10.1 has.
  for (Case c : {Case{0, "False"}, Case{10.0f, "False"}, Case{10.1f, "True"}, Case{30, "True"}}) {
    log.Clear();
    AdService::timeCounterForInterstitial = c.counter;
    AdService::Instance->CheckToShowInterstitialAd();
    // Exact lines are compared, so changing the wording or number of these log messages, or their
    // order, breaks this test.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, std::string("ADS HasMinimalAdsShowTimePassed ") + c.passed);
    EXPECT_EQ(log.Lines()[1].text, "ADS Check Called");
    EXPECT_EQ(AdService::timeCounterForInterstitial, c.counter) << "no interstitial has loaded, none is shown";
  }
}

TEST_F(AdServiceTest, CountsGameTimeAndTheNewestServiceWins) {
  GameObject* go = GameObject::Create("Ads");
  // The object is inactive while the service is added, so waking is put off until Activate(true).
  // By then the Android key is set and can be copied. Added to an active object, the service would
  // wake before the key was there.
  go->Activate(false);
  auto* ads = go->Add<AdService>();
  ads->MediationAndroidAppKey = "key-a";
  go->Activate(true);
  EXPECT_EQ(AdService::Instance.Get(), ads);
  EXPECT_EQ(ads->MediationAppKey, "key-a") << "taken from the Android key on wake";
  // Four frames of 0.25 add one second to the counter. The same four frames with the clock scale
  // at 0 then add nothing.
  Frame(4, 0.25);
  EXPECT_NEAR(AdService::timeCounterForInterstitial, 1.0f, 1e-5);
  engine::FrameClock().scale = 0;
  Frame(4, 0.25);
  EXPECT_NEAR(AdService::timeCounterForInterstitial, 1.0f, 1e-5) << "game time, not real time";

  // A later AdService takes over Instance. SoundManager does the opposite and keeps the first one,
  // so the two must not be changed to match without care.
  auto* newer = GameObject::Create("Ads2")->Add<AdService>();
  EXPECT_EQ(AdService::Instance.Get(), newer);
  bool called = false;
  newer->ShowVideoAd([&](bool) { called = true; });
  EXPECT_FALSE(called) << "no video, no callback";
}

TEST_F(AdServiceTest, RemoveAdvertsOwnershipSilencesBannerAndInterstitial) {
  struct Case {
    std::optional<int> stored;
    bool owned;
  };
  auto* ads = GameObject::Create("Ads")->Add<AdService>();
  // Absent and 0 both mean not owned, while 1 and 3 both mean owned: the stored number need not be
  // exactly 1.
  for (Case c : {Case{{}, false}, Case{0, false}, Case{1, true}, Case{3, true}}) {
    Preferences::DeleteAll();
    if (c.stored) Preferences::SetInt("com.quorvane.tralox.vesko.removead", *c.stored);
    log.Clear();
    ads->bannerShowing = false;
    // 20 is well past the cooldown, so silence in the owned cases can come only from ownership and
    // not from the waiting time.
    AdService::timeCounterForInterstitial = 20;
    ads->CheckToShowInterstitialAd();
    ads->ShowBanner();
    EXPECT_EQ(ads->bannerShowing, !c.owned);
    EXPECT_EQ(log.Lines().empty(), c.owned) << "owned: not a single log line";
    EXPECT_EQ(log.Count("Banner:Trying to Show"), c.owned ? 0 : 1);
    // Set by hand so there is a banner to take away. CheckToRemoveAd must clear the flag for an
    // owner and leave it alone otherwise.
    ads->bannerShowing = true;
    ads->CheckToRemoveAd();
    EXPECT_EQ(ads->bannerShowing, !c.owned);
  }
}

// ---- analytics ----

TEST_F(AnalyticsServiceTest, LevelEventsCarryTheirParametersInOrder) {
  Preferences::SetInt("Level", 3);
  MakeRegistry();
  struct Sent {
    std::string name;
    AnalyticsParams params;
    // The number of log lines at the moment of delivery shows whether a call logs before or after
    // it sends. LevelStart has already written its line, so 1 is recorded. LevelFinish is
    // delivered while that is still the only line, so it records 1 too and adds its own
    // afterwards.
    size_t logLinesBefore;
  };
  std::vector<Sent> sent;
  engine::ScriptedPlatform::Current().onDelivery = [&](const std::string& name, const AnalyticsParams& params) {
    sent.push_back({name, params, log.Lines().size()});
  };
  log.Clear();
  AnalyticsService::LevelStart("3", true);
  AnalyticsService::LevelFinish(false, "3", 42, true);
  AnalyticsService::Report(AnalyticsService::REVIVIAL_SCENE);

  ASSERT_EQ(sent.size(), 2u) << "Report sends nothing";
  EXPECT_EQ(sent[0].name, "level_start");
  // The parameters are compared as an ordered list, types included. Text is wrapped in std::string
  // explicitly, so that a literal is not taken for another type the value can hold.
  EXPECT_EQ(sent[0].params, (AnalyticsParams{{"level_number", 3},
                                             {"level_name", std::string("3")},
                                             {"level_random", true},
                                             {"level_count", 1}}));
  EXPECT_EQ(sent[0].logLinesBefore, 1u) << "LevelStart logs before it sends";
  EXPECT_EQ(sent[1].name, "level_finish");
  EXPECT_EQ(sent[1].params, (AnalyticsParams{{"level_number", 3},
                                             {"result", std::string("lose")},
                                             {"level_name", std::string("3")},
                                             {"time", 42},
                                             {"level_random", true},
                                             {"level_count", 1}}));
  EXPECT_EQ(sent[1].logLinesBefore, 1u) << "LevelFinish logs after it sends";
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "analytics_service: LevelStart: levelName: 3 level_random: True count 1");
  EXPECT_EQ(log.Lines()[1].text, "analytics_service: LevelFinish: levelName: 3 level_random: True count 1");
  // Still 1 after a start and a finish: LevelFinish reports the count without raising it.
  EXPECT_EQ(Preferences::GetInt("level_count"), 1);

  AnalyticsService::LevelStart("3", false);
  EXPECT_EQ(Preferences::GetInt("level_count"), 2) << "every start counts";
  // level_count is the last parameter of a start event, which is why back() finds it.
  EXPECT_EQ(std::get<int>(sent.back().params.back().second), 2);
  // From here on delivery throws. The count still rises to 3, so it does not depend on the event
  // getting through, and the exception must not reach the game.
  engine::ScriptedPlatform::Current().deliveryThrows = true;
  const size_t before = sent.size();
  EXPECT_NO_THROW(AnalyticsService::LevelStart("3", false));  // a failed delivery: nothing sent, the count still rises
  EXPECT_EQ(Preferences::GetInt("level_count"), 3);
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << "a failed delivery is no error of the game";
}

// ---- navigation ----

class NavigationTest : public FlowCalleesTest, protected testing_support::NavigationScenes {
 protected:
  // Lets the tests call the helper through the fixture. The counters and flags they read, such as
  // builds and alphaAtLoad, come from the same NavigationScenes base.
  void UseScenes() { UseNavigationScenes(); }
};

TEST_F(NavigationTest, TwoLoadsInOneFrameLoadOnceAfterTheFade) {
  UseScenes();
  World::Get().LoadSceneNow(0);
  // Forgets the load just made, so the count covers only what the two requests below cause.
  builds = 0;
  Frame(20, 0.1);  // the new scene's fade-out
  Navigation& nav = *Navigation::Instance;
  // A half-opaque panel makes the restart visible: if the fade went on from the current alpha, it
  // could not be below 0.2 right after the call.
  nav.panel->color.a = 0.5f;
  nav.LoadScene(1, true, 0);
  // Arrives while the first request is still fading, so it must be dropped. It is neither queued
  // nor allowed to replace the target.
  nav.LoadScene(2, true, 0);
  EXPECT_TRUE(nav.IsLoading());
  // Set to 0, then the fade's first step (inside the call) moves it by one frame.
  EXPECT_LT(nav.panel->color.a, 0.2f) << "the fade starts from transparent";
  EXPECT_TRUE(nav.canvas->gameObject()->IsActivated());
  Frame(3, 0.1);
  EXPECT_EQ(builds, 0) << "not before the panel is opaque";
  Frame(20, 0.1);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(World::Get().ActiveSceneIndex(), 1) << "the first request wins";
  EXPECT_EQ(alphaAtLoad, 1.0f);
}

TEST_F(NavigationTest, NewSceneFadesItsPanelOutAndAcceptsRequestsAgain) {
  UseScenes();
  World::Get().LoadSceneNow(0);  // the first scene at launch fades out too
  // The Ref shows later that the old navigation was destroyed. The plain reference nav must not be
  // used after the frames that load scene 2.
  engine::Ref<Navigation> first = Navigation::Instance;
  Navigation& nav = *first;
  EXPECT_FALSE(nav.IsLoading());
  Frame(2, 0.1);
  EXPECT_GT(nav.panel->color.a, 0.0f);
  EXPECT_LT(nav.panel->color.a, 1.0f);
  EXPECT_TRUE(nav.canvas->gameObject()->IsActivated());

  // A request during the fade-out is taken, and the old fade-out no longer switches the canvas off.
  nav.LoadScene(2, true, 0.5f);
  Frame(20, 0.1);
  // Two builds: the launch load of scene 0 and the requested scene 2.
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(canvasOnAtLoad);
  EXPECT_EQ(alphaAtLoad, 1.0f);

  EXPECT_FALSE(first) << "the old scene's navigation went with it";
  // Fetched again, because the new scene brings its own Navigation. It needs further frames to
  // finish its fade-out and switch its canvas off.
  Navigation& next = *Navigation::Instance;
  Frame(10, 0.1);
  EXPECT_EQ(next.panel->color.a, 0.0f);
  EXPECT_FALSE(next.canvas->gameObject()->IsActivated());
  EXPECT_FALSE(next.IsLoading());
}

TEST_F(NavigationTest, IndexOutsideTheBuildIsLoggedAndIgnored) {
  UseScenes();
  World::Get().LoadSceneNow(0);
  Frame(20, 0.1);
  Navigation& nav = *Navigation::Instance;
  // The valid indices are 0 to 2, so 3 is the first one beyond the end. Each index is tried with
  // and without a fade, which gives the two errors counted below.
  for (int index : {-1, 3, 99}) {
    log.Clear();
    nav.LoadScene(index, true, 0);
    nav.LoadScene(index, false, 0);
    EXPECT_FALSE(nav.IsLoading()) << index;
    EXPECT_EQ(log.Count(LogLevel::Error, "not in the build"), 2) << index;
  }
  Frame(20, 0.1);
  // The one build is the launch load. Two seconds of frames would have been enough for a wrongly
  // accepted request to show up.
  EXPECT_EQ(builds, 1);
  nav.LoadScene(2, false, 0);  // still free to load a real scene, at once without a fade
  Frame();
  EXPECT_EQ(builds, 2);
}

// ---- sound switch ----

TEST_F(SoundManagerTest, ReadsTheStoredSwitchAndToggles) {
  struct Case {
    std::optional<int> stored;
    bool on;
    int storedAfterToggle;
  };
  // The stored number is inverted: absent or 0 means sound on, and anything else tried here means
  // off. Toggling from on therefore stores 1, and toggling from the stored 2 stores a plain 0.
  for (Case c : {Case{{}, true, 1}, Case{0, true, 1}, Case{1, false, 0}, Case{2, false, 0}}) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    // The first live service keeps the slot, so without a reset the one from the previous round
    // would still hold it.
    World::Get().Reset();
    Preferences::DeleteAll();
    if (c.stored) Preferences::SetInt("isSound", *c.stored);
    GameObject* button = GameObject::Create("SoundButton");
    // The icon and its sprites are ready before the service is added, because no frame is run here
    // and the picture must already be right when the service has woken.
    auto* icon = button->Add<UISound>();
    icon->soundOnSprite = "on";
    icon->soundOffSprite = "off";
    icon->soundImage = button->Add<engine::Image>();
    auto* sound = GameObject::Create("Sound")->Add<SoundManager>();
    GameObject::Create("Sound2")->Add<SoundManager>();
    EXPECT_EQ(SoundManager::Instance.Get(), sound) << "the live service keeps the slot";
    EXPECT_EQ(SoundManager::isSound, c.on);
    EXPECT_EQ(icon->soundImage->sprite, c.on ? "on" : "off");

    std::vector<bool> told;
    sound->ToggleSound([&](bool on) { told.push_back(on); });
    EXPECT_EQ(SoundManager::isSound, !c.on);
    EXPECT_EQ(told, std::vector<bool>{!c.on});
    // The default of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(Preferences::GetInt("isSound", -1), c.storedAfterToggle);
    EXPECT_EQ(icon->soundImage->sprite, c.on ? "off" : "on");
  }
}

}  // namespace
