// A second launch in one process starts where the first did: the engine's state (steps, physics layer
// matrix and settings, input, tweens, navigation, clock, log, preferences in memory) and the game's static
// state (flags, counters, events, instance slots), before the scene loads and after it has run a while.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/scene_look.h"
#include "engine/tween/tween.h"
#include "game/foundation/dont_destroy.h"
#include "game/foundation/fps_handler.h"
#include "game/foundation/global_data.h"
#include "game/foundation/swipe_gesture.h"
#include "game/foundation/time_manager.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/ui_character_gift.h"
#include "game/monetisation/ui_free_gift.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/rate_service.h"
#include "game/monetisation/store_manager.h"
#include "game/services/analytics_service.h"
#include "game/services/native_activity.h"
#include "game/services/social_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/loader_service.h"
#include "game/ui/navigation.h"
#include "game/ui/pop_up.h"
#include "game/ui/score_displays.h"
#include "game/ui/score_manager.h"
#include "game/ui/ui.h"
#include "game/ui/ui_game_info.h"
#include "game/ui/ui_game_over.h"
#include "game/ui/ui_game_play.h"
#include "game/ui/ui_menu.h"
#include "game/ui/ui_message.h"
#include "game/ui/ui_purchase.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

using namespace engine;
using testing_support::Step;

namespace {

// Describes an instance slot by its holder's name, or "-" when it is empty. Names can be compared
// between two launches, while the addresses of the components would differ.
template <class T>
std::string Slot(const Ref<T>& slot) {
  T* c = slot.TryGet();
  return c ? c->GetName() : "-";
}

// What a launch starts from, one line per part, so a difference names the part.
std::vector<std::string> Snapshot() {
  std::vector<std::string> out;
  // Builds one line from a part's name and its values, each after a space. Values are compared as
  // text, and floating-point numbers are printed with the stream's default of six significant
  // digits.
  auto line = [&out](const std::string& part, auto&&... values) {
    std::ostringstream s;
    s << part << ":";
    ((s << ' ' << values), ...);
    out.push_back(s.str());
  };
  World& world = World::Get();
  std::string steps;
  // Lists the frame steps in order, with a "+" behind each one that has a function installed. A
  // reordered step and a step whose function is missing both change the line.
  for (const FrameStep& step : world.Steps()) steps += " " + step.name + (step.run ? "+" : "");
  line("steps", steps);
  line("world", world.ObjectCount(), world.ActiveSceneIndex(), world.sceneLoaded.Count());

  std::string matrix;
  // A collision setting belongs to a pair of layers, so b starts at a and each pair is asked for
  // once, a layer with itself included. An ignored pair of layers 3 and 4 appears as "3-4".
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b)
      if (Physics::GetIgnoreLayerCollision(a, b)) matrix += " " + std::to_string(a) + "-" + std::to_string(b);
  line("layer matrix", matrix);
  line("physics", Physics::gravity.x, Physics::gravity.y, Physics::gravity.z, Physics::raysHitTriggers);

  // Only the number of listeners is compared. A handler that outlived its session raises the
  // count, and it would be called again in the next launch.
  line("static events", SwipeGesture::OnSwipe.Count(), GameController::OnGameStart.Count(),
       GameController::OnGameFinished.Count(), PurchaseManager::OnCurrencyBalanceChanged.Count(),
       PurchaseManager::OnNotEnoughCurrencyBalance.Count(), PurchaseManager::OnSelectItem.Count(),
       NativeActivity::OnPermissionGranted.Count(),
       NativeActivity::OnPermissionDeniedForever.Count());
  // These slots are static and outlive any scene. One that still names an object after a fresh
  // launch was not emptied.
  line("stored slots", Slot(StoreManager::instance), Slot(RateService::Instance), Slot(AdService::Instance),
       Slot(IncentivePopUp::Instance), Slot(Navigation::Instance), Slot(UIPurchase::Instance),
       Slot(UIMenu::Instance), Slot(UIGamePlay::Instance), Slot(ScoreManager::Instance),
       Slot(UIGameOver::Instance), Slot(LoaderService::Instance), Slot(UIGamePlayScore::Instance),
       Slot(UIGameOverScore::Instance), Slot(UIGamePlayCurrency::Instance),
       Slot(UIGameplayGemsCurrency::Instance), Slot(UIPurchasePageCurrency::Instance), Slot(UI::Instance),
       Slot(UIMessage::Instance), Slot(UIGameInfo::Instance), Slot(PopUp::Instance),
       Slot(SoundManager::Instance), Slot(UISound::Instance), Slot(SocialService::Instance),
       Slot(Controller::self), Slot(TimeManager::Instance), Slot(DontDestroy::Instance),
       Slot(PurchaseManager::Instance), Slot(IncentiveService::Instance), Slot(UIFreeGift::Instance),
       Slot(UICharacterGift::Instance));
  // Plain static flags keep their values for the life of the process, so a new launch has to set
  // each of them back itself.
  line("game flags", GlobalData::isInPreGame, GlobalData::isInGamePlay, GlobalData::isGameOver,
       GlobalData::isInPause, GlobalData::isReviveTaken, GlobalData::isInPurchasePage, GlobalData::isToMove,
       SoundManager::isSound, Navigation::quitRequested);
  line("game counters", ScoreManager::score, ScoreManager::currentRuby, ScoreManager::isCelebrated,
       ScoreManager::isShownInGameCelebration, AdService::timeCounterForInterstitial, FPSHandler::fps,
       FPSHandler::currentFps, RateService::RATE_SHOW_COUNT);

  line("clock", FrameClock().frame, FrameClock().elapsed, FrameClock().unscaledElapsed, FrameClock().physicsElapsed, FrameClock().realElapsed,
       FrameClock().frameTime, FrameClock().scale, FrameClock().physicsStep, FrameClock().maxPhysicsTime);
  line("application", Application::frameRateCap, Application::vsyncInterval, Application::quitRequested);
  line("input", Input::multiTouch, Screen::width, Screen::height, Input::PointerHeld(0), Input::TouchCount());
  line("tweens", Tweens::ActiveCount());
  line("audio", AudioListener::volume);
  line("navigation", NavMesh::HasMesh(), NavMesh::PolygonCount(), NavMesh::CachedMeshCount(),
       NavMesh::LastBuildReused());
  line("scene look", SceneLook::skyColor.r, SceneLook::skyColor.g, SceneLook::skyColor.b, SceneLook::skyboxTexture);
  // The first error's text stands beside the count, so a difference here says at once what went
  // wrong.
  line("log", Log::ErrorCount(), Log::FirstError());
  // The probe key is written only by LeaveStateBehind. Finding it after a fresh launch means that
  // the preferences in memory were carried over.
  line("preferences", Preferences::HasKey("LaunchProbe"), Preferences::FilePath().string());
  return out;
}

// Everything a session may leave behind, besides what playing did: what scripts and screens set.
void LeaveStateBehind() {
  // Each value set here has to differ from the one at launch. The test checks that the lines
  // changed, and a new part in Snapshot needs a change here unless playing already makes one.
  Physics::IgnoreLayerCollision(3, 4);
  Physics::gravity = vec3(0, -5, 0);
  Physics::raysHitTriggers = false;
  // The handlers do nothing, because the snapshot looks only at how many there are.
  SwipeGesture::OnSwipe.Add([](const std::string&, const vec3&, const vec3&) {});
  GameController::OnGameStart.Add([] {});
  GameController::OnGameFinished.Add([](bool) {});
  PurchaseManager::OnCurrencyBalanceChanged.Add([] {});
  PurchaseManager::OnNotEnoughCurrencyBalance.Add([] {});
  NativeActivity::OnPermissionGranted.Add([](const std::string&) {});
  NativeActivity::OnPermissionDeniedForever.Add([](const std::string&) {});
  GlobalData::isInPause = GlobalData::isReviveTaken = GlobalData::isInPurchasePage = true;
  SoundManager::isSound = true;
  Navigation::quitRequested = true;
  ScoreManager::score = 70;
  ScoreManager::currentRuby = 3;
  ScoreManager::isCelebrated = true;
  AdService::timeCounterForInterstitial = 12;
  RateService::RATE_SHOW_COUNT = 3;
  // The gift screens hold their slots while shown.
  testing_support::FindPath("FreeGift")->Activate(true);
  testing_support::FindPath("CharacterGift")->Activate(true);
  FPSHandler::currentFps = 58;
  // Scale and physics step are settings, not running time, so resetting the elapsed counters alone
  // would leave them behind.
  FrameClock().scale = 0.5f;
  FrameClock().physicsStep = 0.01f;
  Application::frameRateCap = 30;
  Input::multiTouch = false;
  Screen::width = 1080;
  SceneLook::skyboxTexture = "night";
  AudioListener::SetVolume(0.25f);
  // Static, because the tween goes on using the variable after this function has returned. A plain
  // local would be gone by then.
  static float faded = 0;
  Tweens::Float(Controller::self.Get(), [] { return faded; }, [](float v) { faded = v; }, 1, 60);
  // Raises the error count and, if no error came before, becomes the first error that the log
  // remembers.
  Log::Error("left behind");
  Preferences::SetInt("LaunchProbe", 1);
}

class LaunchTest : public testing_support::GameSceneTest {
 protected:
  // Scene 0 loaded and run until its opening fade, which blocks taps, is over.
  void LoadAndWaitForTheFade() {
    // Both launches go through this helper and so wait for the same condition. The second should
    // therefore reach its snapshot after as many frames as the first, with matching clock values.
    LoadGame();
    ASSERT_TRUE(testing_support::StepUntil(
        [] { return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
  }
};

TEST_F(LaunchTest, ASecondLaunchStartsFromTheSameStateAsTheFirst) {
  // Taken before the scene loads, so this is the bare state of a launch. The snapshot below adds
  // what the scene itself sets up.
  const std::vector<std::string> launched = Snapshot();
  LoadAndWaitForTheFade();
  const std::vector<std::string> running = Snapshot();
  // The tap can only land once the fade is over, which is why the helper has to run first.
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  // Sixty frames of racing let counters, clock and game state move on by themselves before the
  // rest is changed by hand.
  Step(60);
  LeaveStateBehind();
  const std::vector<std::string> left = Snapshot();
  // Every part the comparison covers was changed, so none of them passes by standing still.
  ASSERT_EQ(left.size(), launched.size());
  // The steps line is left out, since a session is not expected to change the frame steps. A match
  // at position 0 means that the line starts with that name.
  for (size_t i = 0; i < left.size(); ++i)
    if (left[i].rfind("steps:", 0) != 0) EXPECT_NE(left[i], launched[i]) << "the session changed it";

  // The state is compared twice after the new launch: first with nothing loaded, then with the
  // scene running. The first finds values that were never reset, the second those that only show
  // once the scene has used them.
  testing_support::FreshLaunch();
  EXPECT_EQ(Snapshot(), launched);
  LoadAndWaitForTheFade();
  EXPECT_EQ(Snapshot(), running) << "the same scene, run as long, is where it was the first time";
}

}  // namespace
