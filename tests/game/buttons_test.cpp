// The flow and menu buttons: bound by name, the Play guard, the scene changes, the sound switch and
// the buttons that only click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "engine/platform/scripted_platform.h"
#include "game/services/analytics_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/ui_button.h"
#include "game/ui/ui_controller.h"
#include "game/ui/ui_menu.h"
#include "game/ui/ui_purchase.h"
#include "tests/support/game_scene.h"

using engine::GameObject;
using engine::LogLevel;
using engine::Preferences;
using engine::Ref;
using engine::World;

namespace {

void Frame(int frames = 1) { testing_support::Step(frames); }
using testing_support::Parked;

// Works on a small hand-built world instead of the real scene, so each handler's effect can be
// read from a few objects. Tests with several cases reset the world and call Build again, which
// replaces every pointer below.
class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetGameState();
    World::Get().ClearSteps();
    Build();
  }
  // The flags and preferences are global and outlive the world. A sound switch stored by one test,
  // for example, would otherwise decide whether the next one hears any click.
  void TearDown() override {
    World::Get().Reset();
    Preferences::DeleteAll();
    GlobalData::isInGamePlay = GlobalData::isGameOver = false;
    SoundManager::isSound = false;
  }

  // Everything the handlers reach, in a fresh world: sound (on), navigation, the registry with the
  // game flow and panels, and the menu. Only the sound and menu objects wake; the flow's own steps
  // never run.
  void Build() {
    // Repeated here, although SetUp has reset the state, because tests also call Build between
    // their cases.
    GlobalData::isInGamePlay = GlobalData::isGameOver = false;
    loaded.clear();
    // Three empty scenes that record which one was loaded.
    World::Get().SetSceneBuilder(
        [this](int index) {
          loaded.push_back(index);
          return std::vector<GameObject*>{};
        },
        3);
    GameObject* sound = GameObject::Create("Sound");
    click = sound->Add<engine::AudioSource>();
    click->clip = engine::AudioClip::Silent("click");
    // The manager's button sound is the very source that Clicks reads, so every click played
    // through the manager is counted.
    sound->Add<SoundManager>()->button = click;
    icon = GameObject::Create("SoundIcon")->Add<UISound>();
    icon->soundOnSprite = "speaker";
    icon->soundOffSprite = "speaker_off";
    icon->soundImage = icon->gameObject()->Add<engine::Image>();

    GameObject* nav = GameObject::Create("Navigation");
    navigation = nav->Add<Navigation>();
    navigation->canvas = GameObject::Create("Fade")->Add<engine::Canvas>();
    navigation->panel = navigation->canvas->gameObject()->Add<engine::Image>();
    // With no loading time to wait for, a requested scene change is finished within the five
    // frames the tests step.
    navigation->loadingTime = 0;

    auto* registry = GameObject::Create("Registry")->Add<Controller>();
    // The flow components share one parked object: handlers can reach them through the registry,
    // but they get no frames of their own.
    GameObject* parked = Parked("Flow");
    registry->gameController = parked->Add<GameController>();
    registry->levelController = parked->Add<LevelController>();
    auto* players = parked->Add<PlayerController>();
    players->crown = Parked("Crown")->Add<Follower>();
    registry->playerController = players;
    ui = parked->Add<UIController>();
    // The menu starts visible and the countdown view parked, so a Play that gets through shows as
    // both of them changing.
    ui->menu = GameObject::Create("MenuPanel");
    ui->gamePlay = Parked("GamePlayPanel");
    ui->gameOver = Parked("GameOverPanel");
    ui->countDownView = Parked("CountDown");
    registry->uiController = ui;

    menu = ui->menu->Add<UIMenu>();
    menu->settingsMoreButton = Parked("SettingsMore");
    menu->shopRectTransform = Parked("Shop")->Add<engine::RectTransform>();
    button = GameObject::Create("Button")->Add<UIButton>();
  }

  // Reads a component of the current world. Ask before stepping the frames that finish a scene
  // load, because the load destroys it.
  int Clicks() const { return click->PlayCount(); }
  // Goes through the method table by name, as bindings in the data do, so a handler that exists
  // but is not registered cannot pass.
  bool Call(const std::string& handler, const engine::MessageArg& arg = {}) {
    return engine::InvokeMethod(button, handler, arg);
  }

  std::vector<int> loaded;
  engine::AudioSource* click = nullptr;
  UISound* icon = nullptr;
  Navigation* navigation = nullptr;
  UIController* ui = nullptr;
  UIMenu* menu = nullptr;
  UIButton* button = nullptr;
  engine::LogCapture log;
};

TEST_F(ButtonsTest, EveryHandlerIsBoundByName) {
  const char* plain[] = {"Back",      "CloseSettingsButton", "Home",           "More",       "NextLevel",
                         "OpenFreeGiftPanel", "OpenCharacterGiftPanel", "Play", "PlayButtonSound", "Rank",
                         "Revive",    "Replay",              "Settings",       "ShowHome",   "GoToStandScene",
                         "ToggleSound", "OpenShop",          "CloseShop",      "GoToWorkShop", "Skip"};
  for (const char* name : plain) {
    const engine::MethodInfo* m = UIButton::StaticType().FindMethod(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->argName, "") << name;
  }
  for (const char* name : {"DeactiveButton", "DisableButton"}) {
    const engine::MethodInfo* m = UIButton::StaticType().FindMethod(name);
    ASSERT_NE(m, nullptr) << name;
    // These two need the object they switch off handed over by the binding.
    EXPECT_EQ(m->argName, "object") << name;
  }
}

TEST_F(ButtonsTest, PlayGuardBlocksEverythingWhileARaceRunsAfterTheEndOrOverThePurchasePage) {
  // A destroyed page is a case of its own: the guard has to treat a page that once existed like
  // one that never did.
  enum class Page { None, Live, Destroyed };
  struct Case {
    const char* what;
    bool inGamePlay, gameOver;
    Page page;
    bool plays;
  };
  const Case cases[] = {
      {"between races", false, false, Page::None, true},
      {"race running", true, false, Page::None, false},
      {"level ended", false, true, Page::None, false},
      {"purchase page open", false, false, Page::Live, false},
      {"purchase page destroyed", false, false, Page::Destroyed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world also brings a new click source, so the count of each case starts at zero.
    World::Get().Reset();
    Build();
    if (c.page != Page::None) {
      GameObject* page = GameObject::Create("Purchase");
      page->Add<UIPurchase>();
      // Destroyed at once rather than at the end of a frame, because Play is called before any
      // frame runs.
      if (c.page == Page::Destroyed) engine::DestroyNow(page);
    }
    GlobalData::isInGamePlay = c.inGamePlay;
    GlobalData::isGameOver = c.gameOver;
    // The call succeeds even when the guard refuses the race; only the effects checked below tell
    // the two apart.
    ASSERT_TRUE(Call("Play"));
    // The guard comes before the sound, so a refused press is silent as well.
    EXPECT_EQ(Clicks(), c.plays ? 1 : 0);
    EXPECT_EQ(ui->menu->IsActivated(), !c.plays) << "the game flow hides the menu";
    EXPECT_EQ(ui->countDownView->IsActivated(), c.plays);
  }
}

TEST_F(ButtonsTest, SceneButtonsLoadTheirScene) {
  const std::pair<const char*, int> cases[] = {
      {"Home", 0}, {"NextLevel", 0}, {"Replay", 0}, {"GoToWorkShop", 1}, {"GoToStandScene", 2}};
  for (auto [handler, scene] : cases) {
    SCOPED_TRACE(handler);
    World::Get().Reset();
    Build();
    ASSERT_TRUE(Call(handler));
    // Has to be read before the frames below, while the audio source still exists.
    EXPECT_EQ(Clicks(), 0) << "scene changes play no sound of their own";
    Frame(5);  // the load destroys this scene's objects
    // Comparing the whole list checks the scene index and also that it was loaded only once.
    EXPECT_EQ(loaded, std::vector<int>{scene});
  }
}

TEST_F(ButtonsTest, TwoSceneButtonsInOneFrameLoadOneScene) {
  Call("Home");
  // The first request has not been carried out yet when this one arrives. It must be dropped,
  // neither replacing the first nor queueing behind it.
  Call("GoToWorkShop");
  Frame(5);
  EXPECT_EQ(loaded, std::vector<int>{0});
}

TEST_F(ButtonsTest, ToggleSoundClicksOnlyWhenTurningTheSoundOn) {
  ASSERT_TRUE(SoundManager::isSound) << "nothing stored: on";
  Call("ToggleSound");
  EXPECT_FALSE(SoundManager::isSound);
  EXPECT_EQ(Clicks(), 0) << "turning off is silent";
  EXPECT_EQ(icon->soundImage->sprite, "speaker_off");
  // The stored number runs against its name: 1 is written when the sound goes off. That way a
  // player with nothing stored starts with the sound on.
  EXPECT_EQ(Preferences::GetInt("isSound"), 1);

  Call("ToggleSound");
  EXPECT_TRUE(SoundManager::isSound);
  EXPECT_EQ(Clicks(), 1) << "the click follows the switch";
  EXPECT_EQ(icon->soundImage->sprite, "speaker");
}

TEST_F(ButtonsTest, MenuButtonsWorkTheMenu) {
  Call("Settings");
  EXPECT_TRUE(menu->settingsMoreButton->IsActivated());
  EXPECT_EQ(Clicks(), 1);
  Call("Settings");
  EXPECT_FALSE(menu->settingsMoreButton->IsActivated()) << "a toggle";
  Call("Settings");
  Call("CloseSettingsButton");
  EXPECT_FALSE(menu->settingsMoreButton->IsActivated());
  // Three presses of Settings made the three clicks, and the close added none.
  EXPECT_EQ(Clicks(), 3) << "closing the drop-down is silent";

  Call("OpenShop");
  EXPECT_TRUE(menu->shopRectTransform->gameObject()->IsActivated());
  Call("CloseShop");
  EXPECT_FALSE(menu->shopRectTransform->gameObject()->IsActivated());
  // Opening and closing the shop click once each, on top of the three from before.
  EXPECT_EQ(Clicks(), 5);
}

TEST_F(ButtonsTest, ClickOnlyButtonsClickOnce) {
  int expected = 0;
  for (const char* handler : {"More", "OpenFreeGiftPanel", "OpenCharacterGiftPanel", "PlayButtonSound", "Rank"}) {
    SCOPED_TRACE(handler);
    ASSERT_TRUE(Call(handler));
    // All handlers share one world, so the count grows by one per handler; a silent or a double
    // click shows at the handler that caused it.
    EXPECT_EQ(Clicks(), ++expected);
  }
  // Beyond the sound these buttons have no effect here: no scene loads and the menu stays up.
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(ui->menu->IsActivated());
}

TEST_F(ButtonsTest, SwitchOffButtonsTakeTheirObjectFromTheBinding) {
  for (const char* handler : {"DeactiveButton", "DisableButton"}) {
    SCOPED_TRACE(handler);
    GameObject* target = GameObject::Create("Target");
    ASSERT_TRUE(Call(handler, Ref<GameObject>(target)));
    EXPECT_FALSE(target->IsActivated());
    EXPECT_EQ(Clicks(), 0);

    // Both handlers write to the same log, so it is emptied before each count.
    log.Clear();
    // A binding may carry a reference to nothing. The handler must survive that and leave one
    // warning that contains its own name.
    EXPECT_NO_THROW(Call(handler, Ref<GameObject>()));
    EXPECT_EQ(log.Count(LogLevel::Warning, handler), 1) << "no object: said so, nothing else";
  }
}

TEST_F(ButtonsTest, SkipWithoutAVideoOnlyReportsIt) {
  std::vector<std::pair<std::string, std::string>> events;  // name, result
  engine::ScriptedPlatform::Current().onDelivery = [&](const std::string& name, const AnalyticsParams& params) {
    std::string result;
    for (const auto& [key, value] : params)
      if (key == "result") result = std::get<std::string>(value);
    events.emplace_back(name, result);
  };
  ASSERT_TRUE(Call("Skip"));
  // A second of frames at the usual rate gives the event time to be delivered, and would also
  // bring out a late scene load or revive.
  Frame(60);
  // An ASSERT, because the next line indexes the list; it also rules out a second report from one
  // press.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(std::string("video_ads_available"), std::string("not_available")));
  EXPECT_TRUE(loaded.empty()) << "no revive without a video";
  EXPECT_FALSE(GlobalData::isReviveTaken);
  EXPECT_EQ(Clicks(), 0);
}

}  // namespace
