#include "tests/support/game_scene.h"

#include "engine/core/application.h"
#include "engine/core/random.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences.h"
#include "engine/render/scene_look.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/game_controller.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"
#include "engine/platform/scripted_platform.h"
#include "game/services/analytics_service.h"
#include "game/services/native_activity.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/score_manager.h"

namespace testing_support {

void ResetGameState() {
  using namespace engine;
  World::Get().Reset();
  Random::InitState(20261227);  // every test launch draws the same bot speeds, names and looks
  Preferences::Close();
  Preferences::DeleteAll();
  Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  GlobalData::isInPreGame = GlobalData::isInGamePlay = GlobalData::isGameOver = false;
  GlobalData::isInPause = GlobalData::isReviveTaken = GlobalData::isInPurchasePage = GlobalData::isToMove = false;
  GameController::OnGameStart.Clear();
  GameController::OnGameFinished.Clear();
  AdService::timeCounterForInterstitial = 0;
  SoundManager::isSound = false;
  engine::ScriptedPlatform::Use();
  NativeActivity::OnPermissionGranted.Clear();
  NativeActivity::OnPermissionDeniedOnce.Clear();
  NativeActivity::OnPermissionDeniedForever.Clear();
  ScoreManager::score = 0;
  ScoreManager::isCelebrated = false;
  PurchaseManager::OnCurrencyBalanceChanged.Clear();
  PurchaseManager::OnNotEnoughCurrencyBalance.Clear();
  StoreManager::OnPurchaseComplete.Clear();
  StoreManager::OnStoreInitialized.Clear();
  StoreManager::ResetConnection();
  Navigation::quitRequested = false;
  Application::Reset();
  SceneLook::Reset();
}

void FreshLaunch(engine::DateTime clockStart) {
  using namespace engine;
  ResetGameState();
  DateTime::SetClock([clockStart] { return clockStart.AddSeconds(Clock::unscaledElapsed); });
  Input::Reset();
  InstallSystems();
  InstallScenes();
}

void Shutdown() {
  engine::World::Get().Reset();
  engine::World::Get().ClearSystems();
  engine::Preferences::DeleteAll();
  engine::DateTime::UseSystemClock();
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
