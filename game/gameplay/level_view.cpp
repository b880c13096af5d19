/*
 * Shows progress in groups of five levels and starts the level's navigation mesh build.
 * LevelInfoView lights its dots once, in its first frame, from the stored 0-based level index.
 * LevelStatusView works instead from its own 1-based currentLevelIndex, which must be set before
 * Init runs. LevelView keeps its build to a single attempt through the navmeshBuild flag.
 */
#include "game/gameplay/level_view.h"

#include <string>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"

VESKO_REGISTER(LevelView, "LevelView", [](auto& t) {
  t.Field("finishLine", &LevelView::finishLine);
  t.Field("confetti", &LevelView::confetti);
  t.Field("navmeshBuild", &LevelView::navmeshBuild);
  t.Field("autoGenerate", &LevelView::autoGenerate);
  t.Field("finishPointsOfBots", &LevelView::finishPointsOfBots);
})

VESKO_REGISTER(LevelStatusView, "LevelStatusView", [](auto& t) {
  t.Field("currentLevelIndex", &LevelStatusView::currentLevelIndex);
  t.Field("levels", &LevelStatusView::levels);
  t.Method("Init", &LevelStatusView::Init);
})

VESKO_REGISTER(LevelInfoView, "LevelInfoView", [](auto& t) {
  t.Field("currentLevelImage", &LevelInfoView::currentLevelImage);
  t.Field("nextLevelImage", &LevelInfoView::nextLevelImage);
  t.Field("dots", &LevelInfoView::dots);
  t.Field("completedColor", &LevelInfoView::completedColor);
  t.Field("uncompltedColor", &LevelInfoView::uncompltedColor);
})

void LevelInfoView::OnFirstFrame() {
  int n = Controller::self->levelController->GetCurrentLevelIndex();
  engine::Log::Info("CCC currentLevel" + std::to_string(n));
  // In 64 bits: the end of the last group of five would not fit an int for the largest levels.
  long long end = 5;
  // The end is the first multiple of five above n: for n = 7 it is (7 / 5 + 1) * 5 = 10, so 3
  // remain, `last` is 2 and three dots light.
  if (n >= 5) end = (static_cast<long long>(n) / 5 + 1) * 5;
  engine::Log::Info("CCC endIndex " + std::to_string(end));
  int remaining = static_cast<int>(end - n);
  engine::Log::Info("CCC remaingingCompletedIndex " + std::to_string(remaining));
  // Dots 0 to n mod 5 light up: one on the first level of a group, all five on its last.
  int last = 5 - remaining;
  if (last >= static_cast<int>(dots.size()))
    Report(engine::LogLevel::Warning, std::to_string(dots.size()) + " dots, level needs " + std::to_string(last + 1));
  // Dots past `last` are left as they are. The size check covers a list shorter than the group
  // needs.
  for (int i = 0; i <= last && i < static_cast<int>(dots.size()); ++i)
    if (dots[i]) dots[i]->color = completedColor;
}

void LevelView::GenerateNavmesh() { GenerateNavmesh(std::string()); }

void LevelView::GenerateNavmesh(const std::string& reuseKey) {
  if (navmeshBuild) return;
  // Set before the search, so a level without a baker is not searched again and warns once.
  navmeshBuild = true;
  auto* surface = Find<engine::NavMeshBaker>();
  if (!surface) {
    engine::Log::Warning("LevelView on '" + gameObject()->name +
                         "': no NavMeshBaker on the level's object; the bots have no navigation mesh");
    return;
  }
  // An empty key means there is nothing to look an earlier mesh up by, so the mesh is built
  // afresh.
  if (reuseKey.empty())
    surface->BuildNavMesh();
  else
    surface->BuildOrReuseNavMesh(reuseKey);
}

void LevelStatusView::Init() {
  engine::Log::Info("Current level " + std::to_string(currentLevelIndex));
  // Levels 1 to 5 are numbered from 1, 6 to 10 from 6, and so on.
  int k = 1;
  // Rounds up to the group's end, then steps back to its first level: 7 gives 11 / 5 * 5 - 4 = 6,
  // and 10 gives 14 / 5 * 5 - 4 = 6 as well.
  if (currentLevelIndex > 5) k = (currentLevelIndex + 4) / 5 * 5 - 4;
  for (const auto& ref : levels) {
    engine::GameObject* marker = ref.TryGet();
    if (!marker) {
      Report(engine::LogLevel::Warning, "a marker of level " + std::to_string(k) + " is missing; skipped");
      // A missing marker still uses up its number, so the markers after it keep theirs.
      ++k;
      continue;
    }
    engine::Transform* child = marker->transform()->Find("Text");
    engine::Text* label = child ? child->gameObject()->Find<engine::Text>() : nullptr;
    if (label)
      label->text = std::to_string(k);
    else
      engine::Log::Warning("LevelStatusView: marker '" + marker->name + "' has no child text label named \"Text\"");
    // Also switches off markers above the current level, so Init can be run again after the level
    // changes.
    marker->Activate(k <= currentLevelIndex);
    ++k;
  }
}
