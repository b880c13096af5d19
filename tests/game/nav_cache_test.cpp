// The navigation mesh of a level is built once and taken again when the same level loads again (every
// retry reloads the scene); another level, or other boxes or settings, get a mesh of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_walker.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

using engine::GameObject;
using engine::NavMesh;
using engine::vec3;
using testing_support::Step;
using testing_support::StepUntil;

namespace {

// Points spread over a level, to compare two meshes by what they answer.
std::vector<vec3> Probes() {
  // A grid of 190 points: x takes 10 values from -6 to 21, and z takes 19 values from -10 to 116,
  // as the next step of 7 would pass 120. Points that lie off the mesh are useful too, since a
  // miss is also an answer to compare.
  std::vector<vec3> out;
  for (float x = -6; x <= 21; x += 3)
    for (float z = -10; z <= 120; z += 7) out.emplace_back(x, 0, z);
  return out;
}

// What one mesh answers, in a form that can be compared after that mesh has been replaced. Two
// results are equal only if the polygon count, each hit or miss and each position agree.
struct Answers {
  int polygons = 0;
  std::vector<bool> hits;
  std::vector<vec3> points;
  friend bool operator==(const Answers&, const Answers&) = default;
};

// Questions whichever mesh is active at the moment, so the answers of one mesh must be taken
// before another is built.
Answers Ask() {
  Answers a;
  a.polygons = NavMesh::PolygonCount();
  for (const vec3& p : Probes()) {
    // A new hit for each probe keeps a miss from carrying over the position found by the probe
    // before it.
    engine::NavMeshHit hit;
    a.hits.push_back(NavMesh::SamplePosition(p, hit, 1.0f));
    a.points.push_back(hit.position);
  }
  return a;
}

engine::NavMeshBaker& LevelSurface() {
  // Goes through the level that is loaded now, so it needs a successful Load first, and the
  // reference must not be used after the next one.
  return *Controller::self->levelController->currentLevel->Find<engine::NavMeshBaker>();
}

// What a build of the loaded level without the kept meshes gives; the kept mesh must answer the same.
Answers FreshBuildOfTheLoadedLevel() {
  engine::LogCapture quiet;
  // This build is given no key and replaces the active mesh. Callers therefore collect the kept
  // mesh's answers before calling here.
  LevelSurface().BuildNavMesh();
  return Ask();
}

class LevelNavCacheTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The kept meshes outlive a scene, so they are dropped before and after each test. Otherwise
    // the counts and the first-time cases would depend on which tests ran earlier.
    NavMesh::ClearCache();
  }
  void TearDown() override {
    NavMesh::ClearCache();
    GameSceneTest::TearDown();
  }
  void Load(int level) {
    // The stored level number decides which level scene 0 brings up, so it has to be written
    // before the load.
    engine::Preferences::SetInt("Level", level);
    engine::World::Get().LoadSceneNow(0);
    Step(1);
    ASSERT_TRUE(Controller::self);
    ASSERT_TRUE(NavMesh::HasMesh());
  }
};

TEST_F(LevelNavCacheTest, ASecondLoadOfTheSameLevelTakesItsMeshAndAnotherLevelGetsItsOwn) {
  struct Case {
    int level;
    bool reused;
    int kept;
  };
  // The rows run in order on one cache. Level 0 is built and kept (1), then taken; level 1 is
  // built beside it (2), then taken; the last row shows that loading level 1 did not push level 0
  // out.
  const Case cases[] = {{0, false, 1}, {0, true, 1}, {1, false, 2}, {1, true, 2}, {0, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.reused ? ", again" : ", first time"));
    // Cleared before each load so that the count of "reused" lines covers this load alone.
    log.Clear();
    Load(c.level);
    EXPECT_EQ(NavMesh::LastBuildReused(), c.reused);
    EXPECT_EQ(NavMesh::CachedMeshCount(), c.kept);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "reused"), c.reused ? 1 : 0);
    EXPECT_TRUE(LevelSurface().HasActiveMesh());
    // Taken before the fresh build on the next line, which replaces the mesh being judged.
    Answers kept = Ask();
    EXPECT_EQ(kept, FreshBuildOfTheLoadedLevel()) << "the mesh taken is the one this level builds";
  }
}

TEST_F(LevelNavCacheTest, BotsRaceOnATakenMesh) {
  Load(0);
  // The first load builds the mesh and the second takes it, which is the state the race is to be
  // run in.
  Load(0);
  ASSERT_TRUE(NavMesh::LastBuildReused());
  Controller::self->gameController->DoPlay();
  ASSERT_TRUE(StepUntil([] { return GlobalData::isInGamePlay; }, 400)) << "the countdown starts the race";
  std::vector<std::pair<PlayerView*, vec3>> bots;
  for (const auto& v : Controller::self->playerController->playerViews)
    if (v && !v->self) bots.emplace_back(v.Get(), v->transform()->position());
  ASSERT_FALSE(bots.empty());
  Step(120);
  for (auto& [bot, start] : bots) {
    SCOPED_TRACE(bot->gameObject()->name);
    auto* agent = bot->Find<engine::NavWalker>();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->isOnNavMesh());
    // More than 3 units in 120 steps shows that the walkers really move along the taken mesh, and
    // do not merely stand on it.
    EXPECT_GT(engine::math::Distance(bot->transform()->position(), start), 3.0f) << "two seconds of racing";
  }
}

// ---- what a kept mesh is matched on ----

class NavCacheKeyTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    NavMesh::ClearCache();
  }
  void TearDown() override {
    NavMesh::ClearCache();
    GameSceneTest::TearDown();
  }
  // A pad of 10 x 10 with a second one, 4 wide, beside it on layer 3.
  static engine::NavMeshBaker* Level() {
    // The first pad covers x from -5 to 5 and the second x from 10 to 14, leaving a gap of 5. Both
    // are 1 high and centred at -0.5, so their tops lie at y = 0, the height of the probes.
    GameObject* root = GameObject::Create("Level");
    auto* surface = root->Add<engine::NavMeshBaker>();
    for (float x : {0.0f, 12.0f}) {
      GameObject* pad = GameObject::Create("Pad");
      pad->transform()->SetParent(root->transform());
      pad->transform()->SetPosition({x, -0.5f, 0});
      // Layer 3 belongs to the second pad alone, so the mask ~(1 << 3) in the cases below leaves
      // out that pad and keeps the first.
      pad->layer = x == 0 ? 0 : 3;
      pad->Add<engine::BoxCollider>()->size = {x == 0 ? 10.0f : 4.0f, 1, 10};
    }
    return surface;
  }
};

TEST_F(NavCacheKeyTest, OnlyTheSameKeyBoxesAndSettingsTakeTheKeptMesh) {
  struct Case {
    const char* what;
    // Edits the second level or its key after the first mesh was kept and before the second is
    // asked for. Each row changes one thing, so a refusal can be put down to that thing.
    void (*change)(engine::NavMeshBaker&, std::string& key);
    bool reused;
  };
  const Case cases[] = {
      {"the same", [](engine::NavMeshBaker&, std::string&) {}, true},
      {"another key", [](engine::NavMeshBaker&, std::string& key) { key = "Prefabs/Levels/Other"; }, false},
      {"a moved box",
       [](engine::NavMeshBaker& s, std::string&) { s.transform()->GetChild(1)->SetPosition({20, -0.5f, 0}); },
       false},
      {"a box switched off",
       [](engine::NavMeshBaker& s, std::string&) { s.transform()->GetChild(1)->gameObject()->Activate(false); },
       false},
      {"a wider agent", [](engine::NavMeshBaker& s, std::string&) { s.agentRadius = 1.2f; }, false},
      {"another layer mask", [](engine::NavMeshBaker& s, std::string&) { s.layerMask = ~(1 << 3); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::World::Get().Reset();
    // Each case starts with nothing kept, or a mesh from an earlier row could be taken in place of
    // the one built here.
    NavMesh::ClearCache();
    engine::LogCapture quiet;
    Level()->BuildOrReuseNavMesh("Prefabs/Levels/Test");
    ASSERT_FALSE(NavMesh::LastBuildReused());
    // Only the world is reset this time and the kept mesh stays. The second level consists of new
    // objects, so a match has to rest on the key, boxes and settings and not on the objects
    // themselves.
    engine::World::Get().Reset();

    engine::NavMeshBaker* again = Level();
    std::string key = "Prefabs/Levels/Test";
    c.change(*again, key);
    again->BuildOrReuseNavMesh(key);
    EXPECT_EQ(NavMesh::LastBuildReused(), c.reused);
    Answers got = Ask();
    // The active mesh is dropped before the plain build, so the second set of answers cannot come
    // from the mesh just questioned.
    engine::NavMesh::Clear();
    again->BuildNavMesh();
    EXPECT_EQ(got, Ask()) << "whichever way, the mesh of these boxes and settings";
  }
}

TEST_F(NavCacheKeyTest, KeepsOnlyTheMostRecentMeshes) {
  engine::LogCapture quiet;
  engine::NavMeshBaker* surface = Level();
  // The loop runs to kCachedMeshes inclusive and so asks for one key more than can be kept. The
  // boxes never change, so the keys alone tell the meshes apart.
  for (int i = 0; i <= NavMesh::kCachedMeshes; ++i)
    surface->BuildOrReuseNavMesh("Prefabs/Levels/Level" + std::to_string(i));
  EXPECT_EQ(NavMesh::CachedMeshCount(), NavMesh::kCachedMeshes);
  surface->BuildOrReuseNavMesh("Prefabs/Levels/Level" + std::to_string(NavMesh::kCachedMeshes));
  EXPECT_TRUE(NavMesh::LastBuildReused());
  // The dropped key is asked for last, because building it again stores it and pushes out another
  // mesh.
  surface->BuildOrReuseNavMesh("Prefabs/Levels/Level0");
  EXPECT_FALSE(NavMesh::LastBuildReused()) << "the oldest went to make room";
}

// ---- meshes kept on disk between launches ----

namespace fs = std::filesystem;

// The store folder of a test of its own; the meshes kept in memory are forgotten, as by a new launch.
class NavStoreTest : public LevelNavCacheTest {
 protected:
  void SetUp() override {
    LevelNavCacheTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder. A
    // folder left by an earlier process with the same id is removed next.
    folder = fs::temp_directory_path() / ("vesko-nav-store-" + std::to_string(getpid()));
    fs::remove_all(folder);
    NavMesh::SetStoreFolder(folder);
  }
  void TearDown() override {
    // The store is pointed away from the folder before the folder is deleted, so nothing is
    // written there afterwards.
    NavMesh::SetStoreFolder({});
    fs::remove_all(folder);
    LevelNavCacheTest::TearDown();
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code passed in, a folder that does not exist gives an empty list and no
    // exception.
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
  }
  fs::path folder;
};

TEST_F(NavStoreTest, ALaterLaunchReadsTheMeshAnEarlierOneBakedByteForByte) {
  Load(0);
  ASSERT_FALSE(NavMesh::LastBuildFromStore());
  const std::vector<unsigned char> baked = NavMesh::ActiveMeshBytes();
  ASSERT_FALSE(baked.empty());
  const Answers bakedAnswers = Ask();
  ASSERT_EQ(Files().size(), 1u) << "one file for the level";

  // Forgetting the meshes in memory leaves the file as the only source, as after a new launch.
  // Without this the next load would report reused and never read the file.
  NavMesh::ClearCache();
  Load(0);
  EXPECT_TRUE(NavMesh::LastBuildFromStore());
  EXPECT_FALSE(NavMesh::LastBuildReused());
  // Compared byte by byte as well as by answers, since two different meshes could agree at all the
  // probes.
  EXPECT_EQ(NavMesh::ActiveMeshBytes(), baked);
  EXPECT_EQ(Ask(), bakedAnswers);
  EXPECT_EQ(NavMesh::CachedMeshCount(), 1) << "kept in memory for the next reload too";
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "navigation mesh"), 0);

  Load(0);
  EXPECT_TRUE(NavMesh::LastBuildReused()) << "a reload in the same launch takes the mesh in memory";

  // Another level gets a file of its own.
  NavMesh::ClearCache();
  Load(1);
  EXPECT_FALSE(NavMesh::LastBuildFromStore());
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(NavStoreTest, ADamagedOrStaleFileIsBakedAgainWithAWarningAndReplaced) {
  struct Case {
    const char* what;
    // Part of the warning expected for this damage. It ties each row to its own check, so a file
    // refused for the wrong reason fails the test.
    const char* warning;
    void (*damage)(std::string& bytes);  // nullptr: the file is baked from a wider agent instead
  };
  // The rows reach different checks. Halving the file leaves its header whole but the size wrong;
  // flipping a bit keeps the size and upsets only the check sum; the last text is 8 characters put
  // over 8 bytes, so again the length stays the same.
  const Case cases[] = {
      {"empty", "cut short", [](std::string& b) { b.clear(); }},
      {"cut short", "does not match its header", [](std::string& b) { b.resize(b.size() / 2); }},
      {"a byte of the mesh changed", "check sum", [](std::string& b) { b[b.size() - 40] ^= 0x20; }},
      {"a byte of the boxes changed", "check sum", [](std::string& b) { b[100] ^= 0x01; }},
      {"another kind of file", "not a navigation mesh file", [](std::string& b) { b.replace(0, 8, "{\"a\": 1}"); }},
      {"baked from a wider agent", "other boxes or settings", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    NavMesh::ClearCache();
    Load(0);
    // The undamaged mesh is the reference for both later loads, so it is copied before the file is
    // touched.
    const std::vector<unsigned char> baked = NavMesh::ActiveMeshBytes();
    ASSERT_EQ(Files().size(), 1u);
    if (c.damage) {
      std::string bytes;
      {
        std::ifstream in(Files()[0], std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      c.damage(bytes);
      // The temporary stream closes at the end of this statement, so the damaged bytes are on disk
      // before the level loads again.
      std::ofstream(Files()[0], std::ios::binary | std::ios::trunc) << bytes;
    } else {
      engine::LogCapture quiet;
      engine::NavMeshBaker& surface = LevelSurface();
      const float radius = surface.agentRadius;
      surface.agentRadius = radius * 2;
      NavMesh::ClearCache();
      // Written under the level's own key, so it takes the place of the level's file. The result
      // is a well-formed file whose only fault is that its settings differ from the level's.
      surface.BuildOrReuseNavMesh("Prefabs/Levels/Level0");
      surface.agentRadius = radius;
    }

    // Otherwise the mesh in memory would be taken and the file on disk would not be looked at.
    NavMesh::ClearCache();
    log.Clear();
    Load(0);
    EXPECT_FALSE(NavMesh::LastBuildFromStore());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "baking it again"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.warning), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
    EXPECT_EQ(NavMesh::ActiveMeshBytes(), baked) << "the level's own mesh, baked again";

    // Cleared once more so that this load can succeed from the store only if the new bake was
    // written there.
    NavMesh::ClearCache();
    Load(0);
    EXPECT_TRUE(NavMesh::LastBuildFromStore()) << "the new bake replaced the file";
    EXPECT_EQ(NavMesh::ActiveMeshBytes(), baked);
  }
}

TEST_F(NavStoreTest, AFolderThatCannotBeWrittenOnlyCostsTheStore) {
  fs::create_directories(folder.parent_path());
  // SetUp removed the folder, so its path is free for a plain file, and no folder can be made at a
  // path that a file holds.
  std::ofstream(folder) << "a file where the folder would be";
  Load(0);
  EXPECT_TRUE(NavMesh::HasMesh());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "not kept on disk"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
  fs::remove(folder);
}

}  // namespace
