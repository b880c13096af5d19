// The level markers of the current group of five, and the level's one-time build of the bots'
// navigation mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphics.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "tests/support/game_scene.h"

using engine::GameObject;
using engine::LogLevel;
using engine::vec3;

namespace {

// The marker tests build a LevelStatusView by hand, set its current level and call Init directly,
// then read the labels, the switched-on markers and the log. The navigation tests call
// GenerateNavmesh on the loaded scene's level or on a bare LevelView. There the navmeshBuild flag
// decides whether a call does any work, and sample points on a widened road show whether the mesh
// was really built anew.
class LevelStatusTest : public testing_support::GameSceneTest {};

TEST_F(LevelStatusTest, MarkersNumberTheGroupOfFiveAndShowTheLevelsUpToTheCurrentOne) {
  struct Case {
    int current;
    int first;  // the number on the first marker
    int shown;  // markers switched on
  };
  // The first number is one past a multiple of five: level 10 still closes the group 6 to 10, and
  // level 11 opens 11 to 15 with one marker on. Level 0 shows the first group with none on.
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {3, 1, 3}, {5, 1, 5}, {6, 6, 1}, {10, 6, 5}, {11, 11, 1}, {23, 21, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.current));
    // Each case starts with an empty world and log, so the count of exactly one log line below
    // belongs to this case alone.
    engine::World::Get().Reset();
    log.Clear();
    auto* view = GameObject::Create("LevelStatus")->Add<LevelStatusView>();
    std::vector<engine::Text*> labels;
    for (int i = 0; i < 5; ++i) {
      GameObject* marker = GameObject::Create("Marker" + std::to_string(i));
      marker->transform()->SetParent(view->transform());
      GameObject* text = GameObject::Create("Text");
      text->transform()->SetParent(marker->transform());
      labels.push_back(text->Add<engine::Text>());
      view->levels.emplace_back(marker);
    }
    // Set before Init, which takes the numbers and the visible markers from it.
    view->currentLevelIndex = c.current;
    view->Init();
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(labels[i]->text, std::to_string(c.first + i));
      const bool on = view->levels[i]->IsActivated();
      EXPECT_EQ(on, c.first + i <= c.current) << "marker " << i;
      shown += on;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(log.Count(LogLevel::Info, "Current level " + std::to_string(c.current)), 1);
  }
}

TEST_F(LevelStatusTest, AMarkerWithoutItsLabelOrAMissingOneIsLoggedAndTheRestAreNumbered) {
  auto* view = GameObject::Create("LevelStatus")->Add<LevelStatusView>();
  GameObject* bare = GameObject::Create("Bare");
  GameObject* good = GameObject::Create("Good");
  GameObject* text = GameObject::Create("Text");
  text->transform()->SetParent(good->transform());
  auto* label = text->Add<engine::Text>();
  // The empty reference sits in the middle to show that it still uses up number 2.
  view->levels = {engine::Ref<GameObject>(bare), engine::Ref<GameObject>(), engine::Ref<GameObject>(good)};
  view->currentLevelIndex = 2;
  EXPECT_NO_THROW(view->Init());
  EXPECT_EQ(log.Count(LogLevel::Warning, "no child text label"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "missing"), 1);
  EXPECT_TRUE(bare->IsActivated()) << "level 1 is reached";
  EXPECT_EQ(label->text, "3") << "the third marker counts on past the missing one";
  EXPECT_FALSE(good->IsActivated());
}

// ---- the navigation mesh ----

TEST_F(LevelStatusTest, TheLevelBuildsItsNavigationMeshOnceAsItLoads) {
  // Drops any cached mesh first, so that the one checked below comes from this load.
  engine::NavMesh::ClearCache();
  LoadGame();
  LevelView& level = *Controller::self->levelController->currentLevelView;
  EXPECT_TRUE(level.navmeshBuild) << "the level controller had the level build it";
  auto* surface = level.Find<engine::NavMeshBaker>();
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(surface->HasActiveMesh());

  // Widen the road far to the side; the point out there is on no mesh until one is built from it.
  GameObject* road = nullptr;
  for (auto* box : level.gameObject()->FindAllInChildren<engine::BoxCollider>())
    if (box->gameObject()->name == "Ground" && !road) road = box->gameObject();
  ASSERT_NE(road, nullptr);
  vec3 scale = road->transform()->localScale();
  // Only x changes, so the top of the road stays at its height.
  road->transform()->SetLocalScale({60, scale.y, scale.z});
  const vec3 aside(25, 0, road->transform()->position().z);
  engine::NavMeshHit hit;
  // The point must be off the mesh beforehand, or finding it later would prove nothing.
  ASSERT_FALSE(engine::NavMesh::SamplePosition(aside, hit, 0.5f));
  level.GenerateNavmesh();
  EXPECT_FALSE(engine::NavMesh::SamplePosition(aside, hit, 0.5f)) << "built once: a second call does nothing";
  // Clearing the flag is what lets the next call build again.
  level.navmeshBuild = false;
  level.GenerateNavmesh();
  EXPECT_TRUE(level.navmeshBuild);
  EXPECT_TRUE(engine::NavMesh::SamplePosition(aside, hit, 0.5f)) << "built again from the widened road";
  // The mesh of the widened road must not be left for later tests.
  engine::NavMesh::ClearCache();
}

TEST_F(LevelStatusTest, ALevelWithoutANavigationSurfaceSaysSoOnce) {
  auto* level = GameObject::Create("Level")->Add<LevelView>();
  level->GenerateNavmesh();
  level->GenerateNavmesh();
  // The flag is set even though there was nothing to build with, which is why the second call adds
  // no warning.
  EXPECT_TRUE(level->navmeshBuild);
  EXPECT_EQ(log.Count(LogLevel::Warning, "no NavMeshBaker"), 1);
}

}  // namespace
