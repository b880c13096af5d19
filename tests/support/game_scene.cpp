/*
 * Sets up and tears down the engine state that scene tests run in, and moves it forward frame by
 * frame. That state is process-wide, so one fixture's launch replaces whatever the previous one
 * left. The local-platform fixture builds on the plain scene fixture: the launch comes first, then
 * preferences and the platform are pointed at its folder, and teardown releases that folder before
 * deleting it.
 */
#include "tests/support/game_scene.h"

#include <unistd.h>

#include "engine/core/random.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/platform/local_platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/navigation.h"

namespace testing_support {

void ResetGameState() {
  using namespace engine;
  World::Get().Launch();
  Random::InitState(20261227);  // every test launch draws the same bot speeds, names and looks
  Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  engine::ScriptedPlatform::Use();
}

void FreshLaunch(engine::DateTime clockStart) {
  using namespace engine;
  Launch();
  Random::InitState(20261227);
  Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  ScriptedPlatform::Use();
  // Reads the frame clock on every call, so the date moves only as frames run: 60 frames of 1/60 s
  // bring it about one second past the start.
  DateTime::SetClock([clockStart] { return clockStart.AddSeconds(FrameClock().unscaledElapsed); });
  InstallScenes();
}

void Shutdown() {
  engine::World::Get().Launch();
  engine::ScriptedPlatform::Use();
}

engine::GameObject* Parked(const std::string& name) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->Activate(false);
  return go;
}

void Step(int frames, double dt) {
  for (int i = 0; i < frames; ++i) engine::World::Get().Frame(dt);
}

// Checks the condition before each frame and once more after the last, so one met by the final
// frame still counts. With `maxFrames` 0 it checks once and runs no frame.
bool StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    engine::World::Get().Frame(dt);
  }
  return done();
}

void GameSceneTest::SetUp() { FreshLaunch(); }
void GameSceneTest::TearDown() { Shutdown(); }

void GameSceneTest::LoadGame() {
  engine::World::Get().LoadSceneNow(0);
  Step(1);
}

void LocalPlatformSceneTest::SetUp() {
  GameSceneTest::SetUp();
  // The process id keeps test processes running at the same time out of each other's folder.
  data = std::filesystem::temp_directory_path() / ("vesko-" + folderName_ + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  UseDataFolder();
}

void LocalPlatformSceneTest::TearDown() {
  engine::Preferences::DeleteAll();
  engine::Preferences::Close();
  engine::Platform::SetDataFolder({});
  engine::UseLocalPlatform(engine::LocalProfile{});
  std::filesystem::remove_all(data);
  GameSceneTest::TearDown();
}

void LocalPlatformSceneTest::UseDataFolder() {
  engine::Preferences::Open(data);
  engine::Platform::SetDataFolder(data);
  engine::UseLocalPlatform(engine::LocalProfile{});
}

// Unlike SetUp, this leaves the folder's contents alone, so what the previous launch saved is
// there to be read again.
void LocalPlatformSceneTest::Relaunch() {
  engine::Preferences::Close();
  FreshLaunch();
  UseDataFolder();
}

void LocalPlatformSceneTest::LaunchScene() {
  LoadGame();
  ASSERT_TRUE(StepUntil([] { return !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
  ASSERT_TRUE(StepUntil([] { return StoreManager::instance->IsInitialized(); }, 120));
}

}  // namespace testing_support
