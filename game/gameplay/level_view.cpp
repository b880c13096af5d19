#include "game/gameplay/level_view.h"

#include <string>

#include "engine/core/log.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"

VESKO_REGISTER(LevelView, "LevelView", [](auto& t) {
  t.Field("finishLine", &LevelView::finishLine);
  t.Field("confetti", &LevelView::confetti);
  t.Field("navmeshBuild", &LevelView::navmeshBuild);
  t.Field("autoGenerate", &LevelView::autoGenerate);
  t.Field("finishPointsOfBots", &LevelView::finishPointsOfBots);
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
  int end = 5;
  if (n >= 5) end = (n / 5 + 1) * 5;
  engine::Log::Info("CCC endIndex " + std::to_string(end));
  int remaining = end - n;
  engine::Log::Info("CCC remaingingCompletedIndex " + std::to_string(remaining));
  // Dots 0 to n mod 5 light up: one on the first level of a group, all five on its last.
  int last = 5 - remaining;
  if (last >= static_cast<int>(dots.size()))
    engine::Log::Warning("LevelInfoView on '" + gameObject()->name + "': " + std::to_string(dots.size()) +
                         " dots, level needs " + std::to_string(last + 1));
  for (int i = 0; i <= last && i < static_cast<int>(dots.size()); ++i)
    if (dots[i]) dots[i]->color = completedColor;
}
