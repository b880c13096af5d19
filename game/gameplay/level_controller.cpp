#include "game/gameplay/level_controller.h"

#include <climits>
#include <string>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/nav/nav_mesh.h"
#include "engine/prefs/preferences.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/environment_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/stored_level.h"

VESKO_REGISTER(LevelController, "LevelController", [](auto& t) {
  t.Field("maxLevel", &LevelController::maxLevel);
  t.Field("win", &LevelController::win);
  t.Field("debugLevel", &LevelController::debugLevel);
  t.Field("isRandom", &LevelController::isRandom);
  t.Field("totalEnemies", &LevelController::totalEnemies);
  t.Field("currentKilledEnemies", &LevelController::currentKilledEnemies);
  t.Field("redButton", &LevelController::redButton);
  t.Field("greenButton", &LevelController::greenButton);
  t.Field("blueButton", &LevelController::blueButton);
  t.Field("yellowButton", &LevelController::yellowButton);
  t.Field("currentLevel", &LevelController::currentLevel);
})

namespace {
const char* const kLevelKey = "Level";
const char* const kPrefabLevelKey = "PrefabLevelIndex";
}  // namespace

int LevelController::GetCurrentLevelIndex() { return StoredLevel::Index(); }

int LevelController::GetPrefabLevelIndex() {
  int p = engine::Preferences::GetInt(kPrefabLevelKey, 0);
  if (p < 0 || p >= maxLevel) {
    engine::Log::Warning("stored \"PrefabLevelIndex\" " + std::to_string(p) + " is outside 0.." +
                         std::to_string(maxLevel - 1) + "; using 0");
    return 0;
  }
  return p;
}

void LevelController::OnFirstFrame() {
  int n = GetCurrentLevelIndex();
  isRandom = false;
  // Past the authored levels the templates repeat from the cycling index.
  if (n >= maxLevel) {
    isRandom = true;
    n = GetPrefabLevelIndex();
  }
  if (debugLevel >= 0) n = debugLevel;

  // A level placed in the scene while editing makes way for the chosen one.
  if (currentLevel) engine::Destroy(currentLevel);
  std::string path = "Prefabs/Levels/Level" + std::to_string(n);
  if (engine::GameObject* source = engine::Resources::Load(path)) {
    engine::GameObject* level = engine::Spawn(source);
    currentLevel = level;
    level->Activate(true);
    currentLevelView = level->Find<LevelView>();
    if (!currentLevelView) engine::Log::Error("LevelController: level template \"" + path + "\" has no LevelView");
    // The bots' first frames come after this one and put their agents on this mesh. A reload of the
    // same level (every retry) takes the mesh built the first time.
    if (currentLevelView) currentLevelView->GenerateNavmesh(path);
  } else {
    currentLevel.Reset();
    engine::Log::Error("LevelController: no level template \"" + path + "\"");
  }
  Controller::self->environmentController->Initialise();
}

void LevelController::IncreaseLevel() {
  // A stored level at the largest int stays there rather than wrapping round to a negative one.
  int current = GetCurrentLevelIndex();
  int next = current < INT_MAX ? current + 1 : INT_MAX;
  engine::Preferences::SetInt(kLevelKey, next);
  if (next % 5 == 0) Controller::self->environmentController->Increase();
  int p = GetPrefabLevelIndex() + 1;
  engine::Preferences::SetInt(kPrefabLevelKey, p < maxLevel ? p : 0);
}

void LevelController::CheckToUnlockLevel(bool win) {
  // GameController::DoGameOver already calls IncreaseLevel on a win, so calling this for the same
  // win would advance twice.
  if (win) IncreaseLevel();
}
