#include "tests/support/game_scene.h"

#include "engine/core/random.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/platform/scripted_platform.h"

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

}  // namespace testing_support
