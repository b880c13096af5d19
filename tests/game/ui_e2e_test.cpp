// The game scene's interface end to end, headless: every step is a tap on a real button through the
// event system, on the real scenes and templates, from the menu through a race to the result screen
// and on to the next scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/core/world.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/services/analytics_service.h"
#include "game/ui/navigation.h"
#include "game/ui/pop_up.h"
#include "game/ui/score_manager.h"
#include "game/ui/ui.h"
#include "game/ui/ui_controller.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Preferences;
using testing_support::FindPath;
using testing_support::Step;
using testing_support::StepUntil;
using testing_support::Tap;
using testing_support::Tappable;

namespace {

constexpr const char* kPlay = "UI/Menu/Home/PlayButton";
constexpr const char* kLevelLabel = "UI/Menu/Home/LevelLabel/Text";
constexpr const char* kMenuBack = "UI/Menu/BackButton";

class UiE2ETest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    Navigation::quitRequested = false;
    CountSceneLoads();
  }
  // A new launch within one test (the world forgets its listeners on a reset).
  void Relaunch() {
    testing_support::FreshLaunch();
    CountSceneLoads();
  }
  void CountSceneLoads() {
    loads.clear();
    engine::World::Get().sceneLoaded.Add([this](int index) { loads.push_back(index); });
  }

  // Launches on scene 0 with `level` stored and waits for the opening fade, which blocks taps.
  void Launch(int level) {
    Preferences::SetInt("Level", level);
    LoadGame();
    ASSERT_TRUE(Controller::self);
    ASSERT_TRUE(WaitForFadeIn());
    loads.clear();
  }
  static bool WaitForFadeIn() {
    return StepUntil([] { return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated(); },
                     120);
  }
  // Steps until the scene at `index` is loaded and its fade is over.
  bool WaitForScene(int index, int maxFrames = 240) {
    size_t before = loads.size();
    if (!StepUntil([&] { return loads.size() > before; }, maxFrames)) return false;
    return engine::World::Get().ActiveSceneIndex() == index && WaitForFadeIn();
  }

  // Every error logged so far, one a line.
  std::string Errors() const {
    std::string out;
    for (const auto& line : log.Lines())
      if (line.level == engine::LogLevel::Error) out += line.text + "\n";
    return out;
  }
  static std::string TextAt(const std::string& path) {
    GameObject* go = FindPath(path);
    auto* text = go ? go->Find<engine::Text>() : nullptr;
    return text ? text->text : "<no label at " + path + ">";
  }
  static bool Shown(const std::string& path) {
    GameObject* go = FindPath(path);
    return go && go->IsActive();
  }

  // Level 0 won: the bots dawdle and the player's own run takes the finish.
  static void WinLevel0() {
    ASSERT_TRUE(testing_support::TapPlayAndRace());
    testing_support::SlowBots(0.5f);
    ASSERT_TRUE(testing_support::RaceToResult(40));
    ASSERT_TRUE(Controller::self->levelController->win);
  }
  // Level 0 lost: the player swerves off the heels and drowns at the gap.
  static void LoseLevel0() {
    ASSERT_TRUE(testing_support::TapPlayAndRace());
    testing_support::SlowBots(0.5f);
    testing_support::SwerveOffTheHeels();
    ASSERT_TRUE(testing_support::RaceToResult(25));
    ASSERT_FALSE(Controller::self->levelController->win);
  }
  // Exactly one of the result screen's two groups, as the level ended.
  void ExpectResultGroups(bool win) {
    EXPECT_EQ(Shown("UI/GameOver/WinLabel"), win);
    EXPECT_EQ(Shown("UI/GameOver/WinButtons"), win);
    EXPECT_EQ(Shown("UI/GameOver/FailLabel"), !win);
    EXPECT_EQ(Shown("UI/GameOver/FailButtons"), !win);
    EXPECT_FALSE(Shown("UI/GamePlay")) << "the head-up display gives way to the result";
  }

  std::vector<int> loads;  // build indices, in load order
};

TEST_F(UiE2ETest, PlayShowsTheCountdownAndTheGamePlayScreenStartsTheRaceInItsFirstFrame) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  EXPECT_EQ(TextAt(kLevelLabel), "Level 1");
  EXPECT_TRUE(Tap(kPlay));
  EXPECT_FALSE(Shown("UI/Menu"));
  EXPECT_TRUE(Shown("UI/GamePlay/CountDown"));
  EXPECT_TRUE(Shown("UI/GamePlay/Tutorial"));
  // Play is out of reach now, and the helper says why.
  auto again = Tappable(kPlay);
  EXPECT_FALSE(again);
  EXPECT_NE(std::string(again.message()).find("hidden"), std::string::npos) << again.message();

  // The screen on the panel starts the race in the panel's first frame, before the countdown is over.
  int frames = 0;
  ASSERT_TRUE(StepUntil([&] { return GlobalData::isInGamePlay || ++frames > 1; }, 2) && GlobalData::isInGamePlay)
      << "the race is on by the panel's first frame";
  EXPECT_LE(frames, 1);
  EXPECT_EQ(TextAt("UI/GamePlay/CountDown"), "3") << "the countdown has only begun";
  EXPECT_TRUE(Shown("UI/GamePlay/Tutorial"));

  frames = 0;
  ASSERT_TRUE(StepUntil([&] { return ++frames, !Shown("UI/GamePlay/Tutorial"); }, 300))
      << "the countdown's end still hides the hint";
  EXPECT_GE(frames, 3 * 60) << "3, 2, 1 are shown first";
  EXPECT_EQ(TextAt("UI/GamePlay/CountDown"), "GO!");
  Step(60);
  EXPECT_FALSE(Shown("UI/GamePlay/CountDown")) << "the countdown goes once it has shown GO!";
  EXPECT_TRUE(GlobalData::isInGamePlay);
  EXPECT_EQ(TextAt("UI/GamePlay/EnemyCounter/Text"), "0/0");
  EXPECT_FALSE(GlobalData::isGameOver);
  EXPECT_EQ(Errors(), "");
}

// A second Play during the countdown (the button's handler called again) finds the race running: one
// level start, one stored level count. The score counts from the panel's first active frame.
TEST_F(UiE2ETest, ASecondPlayDuringTheCountdownStartsNothingAndTheScoreCountsFromTheFirstFrame) {
  int starts = 0;
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  engine::ScriptedPlatform::Current().onDelivery = [&](const std::string& name, const AnalyticsParams&) {
    if (name == "level_start") ++starts;
  };
  ASSERT_TRUE(Tap(kPlay));
  Step(1);
  ASSERT_TRUE(Shown("UI/GamePlay/CountDown"));
  GameObject* ui = FindPath("UI");
  ASSERT_NE(ui, nullptr);
  ui->Send("Play");
  Step(1);
  ui->Send("Play");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(Preferences::GetInt("level_count", 0), 1);

  ScoreManager::score = 0;
  ASSERT_TRUE(ScoreManager::Instance);
  ScoreManager::Instance->IncreaseScore(1);
  EXPECT_EQ(ScoreManager::score, 10) << "a game-play screen is up from the panel's first frame";
  EXPECT_EQ(TextAt("UI/GamePlay/Score/Text"), "10");
}

// The sound icon in the settings drop-down shows the stored switch the first time the drop-down opens,
// and the switch itself flips it.
TEST_F(UiE2ETest, SettingsDropDownShowsTheStoredSoundSwitch) {
  constexpr const char* kSound = "UI/Menu/SettingsMenu/SoundButton";
  constexpr const char* kIcon = "UI/Menu/SettingsMenu/SoundButton/Icon";
  struct Case {
    int stored;
    const char* shown;
    const char* afterToggle;
  };
  for (Case c : {Case{0, "speaker", "speaker_off"}, Case{1, "speaker_off", "speaker"}}) {
    SCOPED_TRACE(c.stored);
    Relaunch();
    Preferences::SetInt("isSound", c.stored);
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    ASSERT_TRUE(Shown(kIcon));
    EXPECT_EQ(FindPath(kIcon)->Find<engine::Image>()->sprite, c.shown);
    ASSERT_TRUE(Tap(kSound));
    EXPECT_EQ(FindPath(kIcon)->Find<engine::Image>()->sprite, c.afterToggle);
  }
}

// A win, then Next from the result screen; the next level waits on the menu and survives a relaunch,
// with the name typed into the menu's field.
TEST_F(UiE2ETest, AWonLevelGoesOnToTheNextOneWhichARelaunchKeeps) {
  char pattern[] = "/tmp/vesko-ui-e2e-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const fs::path dir = pattern;
  Preferences::Open(dir);

  ASSERT_NO_FATAL_FAILURE(Launch(0));
  // The name: tap the field, type, tap elsewhere to end the edit.
  ASSERT_TRUE(Tap("UI/Menu/Home/NameField"));
  auto* field = FindPath("UI/Menu/Home/NameField")->Find<engine::InputField>();
  ASSERT_TRUE(field && field->isFocused());
  {
    // Erase the stored default, then type.
    engine::ScriptedInput keys;
    const int erase = static_cast<int>(field->text().size());
    ASSERT_GT(erase, 0);
    for (int i = 0; i < erase; ++i) keys.TapKey(engine::Key::Backspace);
    keys.Type("Mila");
    Step(2 * erase + 3);
    ASSERT_TRUE(keys.Done());
  }
  EXPECT_EQ(field->text(), "Mila");
  {
    engine::ScriptedInput input;
    input.PressAt(engine::vec3(engine::Screen::width / 2.0f, engine::Screen::height * 0.45f, 0));
    input.Release();
    Step(2);
  }
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(Preferences::GetString("playername"), "Mila");

  ASSERT_NO_FATAL_FAILURE(WinLevel0());
  ExpectResultGroups(true);
  EXPECT_EQ(Preferences::GetInt("Level"), 1);
  ASSERT_TRUE(Tap("UI/GameOver/WinButtons/NextButton"));
  ASSERT_TRUE(WaitForScene(0));
  EXPECT_TRUE(Shown(kPlay));
  EXPECT_EQ(Controller::self->levelController->GetCurrentLevelIndex(), 1);
  EXPECT_EQ(TextAt(kLevelLabel), "Level 2");

  // Relaunch: everything but the stored preferences starts again.
  Preferences::Close();
  testing_support::FreshLaunch();
  Preferences::Open(dir);
  LoadGame();
  ASSERT_TRUE(WaitForFadeIn());
  EXPECT_EQ(TextAt(kLevelLabel), "Level 2");
  EXPECT_EQ(FindPath("UI/Menu/Home/NameField")->Find<engine::InputField>()->text(), "Mila");
  Preferences::DeleteAll();
  Preferences::Close();
  fs::remove_all(dir);
}

TEST_F(UiE2ETest, ALostLevelOffersReplayAndReviveOfTheSameLevel) {
  struct Case {
    const char* button;
    bool revived;
  };
  for (Case c : {Case{"UI/GameOver/FailButtons/ReplayButton", false}, Case{"UI/GameOver/FailButtons/ReviveButton", true}}) {
    SCOPED_TRACE(c.button);
    Relaunch();
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    ASSERT_NO_FATAL_FAILURE(LoseLevel0());
    ExpectResultGroups(false);
    EXPECT_FALSE(Tappable("UI/GameOver/WinButtons/NextButton"));
    ASSERT_TRUE(Tap(c.button));
    ASSERT_TRUE(WaitForScene(0));
    EXPECT_EQ(Controller::self->levelController->GetCurrentLevelIndex(), 0);
    EXPECT_EQ(TextAt(kLevelLabel), "Level 1");
    EXPECT_EQ(GlobalData::isReviveTaken, c.revived);
    EXPECT_FALSE(GlobalData::isGameOver);
    EXPECT_TRUE(Tappable(kPlay));
  }
}

// A revive is remembered for the rest of the run; the menu still comes back on every later reload.
TEST_F(UiE2ETest, AfterAReviveLaterReloadsStillShowTheMenu) {
  Relaunch();
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  ASSERT_NO_FATAL_FAILURE(LoseLevel0());
  ASSERT_TRUE(Tap("UI/GameOver/FailButtons/ReviveButton"));
  ASSERT_TRUE(WaitForScene(0));
  EXPECT_TRUE(Tappable(kPlay));
  ASSERT_NO_FATAL_FAILURE(LoseLevel0());
  ASSERT_TRUE(Tap("UI/GameOver/FailButtons/ReplayButton"));
  ASSERT_TRUE(WaitForScene(0));
  EXPECT_TRUE(Tappable(kPlay)) << "menu after the second reload";
  EXPECT_TRUE(Shown("UI/Menu"));
}

// The shop's two scene buttons tapped in one frame: one change, to the first scene asked for, only once
// the panel is opaque; each further scene's Home button leads back to the menu.
TEST_F(UiE2ETest, TwoSceneChangingTapsInOneFrameChangeTheSceneOnceAfterTheFullFade) {
  struct Case {
    const char* first;
    const char* second;
    int scene;
    const char* title;
  };
  for (Case c : {Case{"WorkshopButton", "StandButton", 1, "WORKSHOP"}, Case{"StandButton", "WorkshopButton", 2, "STAND"}}) {
    SCOPED_TRACE(c.title);
    Relaunch();
    ASSERT_NO_FATAL_FAILURE(Launch(0));
    loads.clear();
    EXPECT_FALSE(Tappable(std::string("UI/Menu/ShopPanel/") + c.first)) << "the shop starts closed";
    ASSERT_TRUE(Tap("UI/Menu/ShopButton"));
    ASSERT_TRUE(Tap(std::string("UI/Menu/ShopPanel/") + c.first));
    // The second tap comes in the same frame as the first one's click.
    FindPath(std::string("UI/Menu/ShopPanel/") + c.second)->Find<engine::Button>()->onClick.Invoke();

    engine::Image* panel = Navigation::Instance->panel.Get();
    float lastAlpha = panel->color.a;
    int frames = 0;
    ASSERT_TRUE(StepUntil([&] {
      if (!loads.empty()) return true;
      lastAlpha = panel->color.a;
      ++frames;
      return false;
    }, 120));
    EXPECT_FLOAT_EQ(lastAlpha, 1) << "the scene changes behind the opaque panel";
    EXPECT_GE(frames, 35) << "after the 0.6 s fade";
    ASSERT_TRUE(WaitForFadeIn());
    Step(30);
    EXPECT_EQ(loads, std::vector<int>{c.scene});
    EXPECT_EQ(engine::World::Get().ActiveSceneIndex(), c.scene);
    EXPECT_EQ(TextAt("UI/Title"), c.title);

    ASSERT_TRUE(Tap("UI/HomeButton"));
    ASSERT_TRUE(WaitForScene(0));
    EXPECT_TRUE(Tappable(kPlay));
  }
}

class BackTest : public UiE2ETest {
 protected:
  // Taps back and waits until the exit confirmation is fully open.
  void AskToExit(const std::string& backButton) {
    ASSERT_TRUE(Tap(backButton));
    ASSERT_TRUE(StepUntil([] { return PopUp::Instance->IsOpen(); }, 60));
    EXPECT_EQ(TextAt("PopUp/Canvas/Box/Details"), "ARE YOU SURE YOU WANT TO EXIT??");
    EXPECT_EQ(TextAt("PopUp/Canvas/Box/SubmitButton/Text"), "YES");
    EXPECT_EQ(TextAt("PopUp/Canvas/Box/CancelButton/Text"), "NO");
    auto behind = Tappable(kMenuBack);
    EXPECT_FALSE(behind) << "the dimmer keeps taps off the menu";
  }
  static bool Closed() { return !PopUp::Instance->IsOpen() && !Shown("PopUp/Canvas"); }
  static bool QuitRequested() { return Navigation::quitRequested; }
};

TEST_F(BackTest, BackClosesAPopUpOrAsksToExitAndYesQuits) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  struct Case {
    const char* closeWith;
    bool quits;
  };
  for (Case c : {Case{"PopUp/Canvas/Box/CloseButton", false}, Case{"PopUp/Canvas/Box/CancelButton", false},
                 Case{"PopUp/Canvas/Box/SubmitButton", true}}) {
    SCOPED_TRACE(c.closeWith);
    ASSERT_NO_FATAL_FAILURE(AskToExit(kMenuBack));
    ASSERT_TRUE(Tap(c.closeWith));
    EXPECT_TRUE(StepUntil([] { return Closed(); }, 60));
    EXPECT_EQ(QuitRequested(), c.quits);
  }
  EXPECT_TRUE(loads.empty()) << "no scene change on the way";
}

TEST_F(BackTest, BackDuringTheRaceDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  ASSERT_TRUE(Tap("UI/GamePlay/BackButton"));
  Step(30);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(GlobalData::isInGamePlay);
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(QuitRequested());
}

TEST_F(BackTest, BackOnThePurchasePageReloadsTheMenu) {
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  UI::Instance->Show(UI::Instance->purchasePrefab, true, true);
  ASSERT_TRUE(StepUntil([] { return !UI::Instance->isLoading && !Shown("PageManager/LoadingCanvas/LoadingPanel"); }, 120));
  EXPECT_EQ(UI::Instance->currentActivePage->name, "PurchasePage");
  EXPECT_FALSE(Shown("UI/Menu")) << "the menu page made way";
  ASSERT_TRUE(Tap("UI/PurchasePage/BackButton"));
  ASSERT_TRUE(WaitForScene(0));
  EXPECT_TRUE(Tappable(kPlay));
  EXPECT_TRUE(Closed());
}

}  // namespace
