// Scene navigation: one scene change however many taps, the fade before the load, indices outside the
// build; and the back action's order of tests, the exit question and the ignored device back key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/graphics.h"
#include "game/foundation/global_data.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/services/messages.h"
#include "game/ui/navigation.h"
#include "game/ui/pop_up.h"
#include "game/ui/ui.h"
#include "tests/support/navigation_scenes.h"

namespace {

using engine::GameObject;
using engine::World;

// At 60 frames a second, Frames(60) is one second and the 0.6 s fade takes 36 frames.
constexpr double kFrame = 1.0 / 60.0;

GameObject* Child(GameObject* parent, const std::string& name) {
  GameObject* g = GameObject::Create(name);
  g->transform()->SetParent(parent->transform(), false);
  return g;
}

// Sees the device's back key, so a test knows the press arrived.
class BackKeyProbe : public engine::Component {
  VESKO_COMPONENT(BackKeyProbe, engine::Component)
 public:
  int seen = 0;
  // Adds 1 for each frame in which the key is reported as pressed, so a key reported for several
  // frames would show as more than one.
  void OnFrame() override { seen += engine::Input::BackPressed(); }
};
VESKO_REGISTER(BackKeyProbe, "NavigationTestBackKeyProbe", [](auto&) {})

class SceneNavigationTest : public ::testing::Test, protected testing_support::NavigationScenes {
 protected:
  // Some tests call this again for each of their cases to get a fresh scene, so it begins by
  // cleaning up and must stay repeatable.
  void SetUp() override {
    Clean();
    UseNavigationScenes();
    World::Get().LoadSceneNow(0);
    Frames(60);  // the first scene's fade-out
    // The load just made is not part of any test, so the records are emptied after it and count
    // only the changes a test asks for.
    builds = 0;
    loaded.clear();
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    World::Get().Reset();
    // Removes the input step that the device key test adds, which would otherwise run in the tests
    // after it.
    World::Get().ClearSteps();
    engine::Input::Reset();
    // These flags are static and survive a reset of the world, so they are put back by hand.
    GlobalData::isInGamePlay = false;
    Navigation::quitRequested = false;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Frame(kFrame);
  }
  // Each scene brings its own Navigation, so a reference from before a scene change must not be
  // used after it. Calling this again gives the current one.
  static Navigation& Nav() { return *Navigation::Instance; }

  engine::LogCapture log;
};

TEST_F(SceneNavigationTest, TwoLoadsInOneFrameChangeTheSceneOnceAfterTheWholeFade) {
  Navigation& nav = Nav();
  EXPECT_FALSE(nav.canvas->gameObject()->IsActivated());
  nav.panel->color.a = 0.4f;  // partly visible: the fade still starts from transparent
  nav.LoadScene(2, true, 0);
  nav.LoadScene(1, true, 0);
  EXPECT_TRUE(nav.IsLoading());
  // One frame of an even 0.6 s fade adds about 0.028 (1/60 divided by 0.6), which is under 0.05. A
  // fade that carried on from 0.4 would fail here.
  EXPECT_LT(nav.panel->color.a, 0.05f) << "one step up from transparent";
  EXPECT_TRUE(nav.canvas->gameObject()->IsActivated());
  int frames = 0;
  // Stops at the first scene build, or after two seconds so that a change that never comes fails
  // the test and does not hang it.
  while (builds == 0 && frames < 120) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(loaded, std::vector<int>{2}) << "the first request wins, and only it";
  EXPECT_EQ(alphaAtLoad, 1.0f) << "loaded only once the panel was opaque";
  // The whole fade is 36 frames, and one step was already made inside LoadScene, so 35 is the
  // least that can be counted here.
  EXPECT_GE(frames, 35) << "the fade takes loadingTime (0.6 s)";
  Frames(60);
  EXPECT_EQ(builds, 1);
  EXPECT_FALSE(Nav().IsLoading()) << "the new scene's navigation takes requests";
  EXPECT_FALSE(Nav().canvas->gameObject()->IsActivated());
}

TEST_F(SceneNavigationTest, ALoadDuringTheNewScenesFadeOutStopsIt) {
  // Without animation the scene changes within one frame, which puts the test at the start of the
  // new scene's fade-out.
  Nav().LoadScene(1, false, 0);
  Frames(1);
  ASSERT_EQ(builds, 1);
  Frames(10);  // the new scene's fade-out is under way
  Navigation& next = Nav();
  // Makes sure the fade-out is still running. If it had ended, the load below would have nothing
  // to stop and the test would prove nothing.
  ASSERT_TRUE(next.canvas->gameObject()->IsActivated());
  next.LoadScene(2, true, 0);
  Frames(120);
  // The extra brackets keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(loaded, (std::vector<int>{1, 2}));
  EXPECT_EQ(alphaAtLoad, 1.0f);
  EXPECT_TRUE(canvasOnAtLoad) << "the old fade-out did not switch the canvas off under the change";
}

TEST_F(SceneNavigationTest, AnIndexOutsideTheBuildIsLoggedAndIgnoredBeforeAnyFlag) {
  Navigation& nav = Nav();
  // The nearest indices outside the build on either side, as scenes 0 to 2 exist.
  for (int index : {-1, 3}) {
    for (bool animate : {true, false}) {
      SCOPED_TRACE(std::to_string(index) + (animate ? " animated" : " at once"));
      log.Clear();
      nav.LoadScene(index, animate, 0);
      // A refused request must leave the loading flag down. If it stayed up, every later request
      // would be ignored as a second one.
      EXPECT_FALSE(nav.IsLoading());
      EXPECT_FALSE(nav.canvas->gameObject()->IsActivated());
      EXPECT_EQ(log.Count(engine::LogLevel::Error, "scene " + std::to_string(index) + " is not in the build"), 1);
    }
  }
  // A second of frames gives a fade begun by mistake time to end in a load before the builds are
  // counted.
  Frames(60);
  EXPECT_EQ(builds, 0);
}

// ---- back action ----

struct BackScene {
  // These pointers are filled in by Make and refer to objects of the current world, so they are
  // good only until the next reset or scene change.
  PopUp* popUp = nullptr;
  IncentivePopUp* reward = nullptr;
  UI* ui = nullptr;
  GameObject* menu = nullptr;
  GameObject* shopPage = nullptr;
  std::vector<std::string> calls;  // pop-up button callbacks that ran

  static void Make(BackScene& s) {
    GameObject* host = GameObject::Create("PopUp");
    // The host is off while the component is added and its fields are set, and goes on only when
    // all of them are in place, so the component never runs half wired. The other two hosts below
    // are built in the same way.
    host->Activate(false);
    GameObject* canvas = Child(host, "PopUpCanvas");
    auto* p = host->Add<PopUp>();
    p->canvas = canvas->Add<engine::Canvas>();
    p->panel = Child(canvas, "Dimmer")->Add<engine::Image>();
    p->popUpBox = Child(canvas, "Box");
    p->revivePopUp = Child(canvas, "ReviveBox");
    p->submit = Child(p->popUpBox.Get(), "Submit");
    p->cancel = Child(p->popUpBox.Get(), "Cancel");
    p->submitTextValue = Child(p->submit.Get(), "SubmitText")->Add<engine::Text>();
    p->cancelTextValue = Child(p->cancel.Get(), "CancelText")->Add<engine::Text>();
    p->titleTextValue = Child(p->popUpBox.Get(), "Title")->Add<engine::Text>();
    p->detailsTextValue = Child(p->popUpBox.Get(), "Details")->Add<engine::Text>();
    host->Activate(true);
    s.popUp = p;

    GameObject* rewardHost = GameObject::Create("Reward");
    rewardHost->Activate(false);
    GameObject* rewardCanvas = Child(rewardHost, "RewardCanvas");
    auto* r = rewardHost->Add<IncentivePopUp>();
    r->canvas = rewardCanvas->Add<engine::Canvas>();
    r->panel = Child(rewardCanvas, "Dimmer")->Add<engine::Image>();
    r->popUpBox = Child(rewardCanvas, "Box");
    r->coinPopUpBox = Child(rewardCanvas, "CoinBox");
    rewardHost->Activate(true);
    s.reward = r;

    GameObject* pagesCanvas = GameObject::Create("Canvas");
    s.menu = Child(pagesCanvas, "Menu");
    s.shopPage = Child(pagesCanvas, "ShopPage");
    // A second object named ShopPage, kept inactive as the template. The page that the tests make
    // active is the child of the canvas, so the two are different objects that share a name.
    GameObject* shopTemplate = GameObject::Create("ShopPage");
    shopTemplate->Activate(false);
    GameObject* uiHost = GameObject::Create("UI");
    uiHost->Activate(false);
    s.ui = uiHost->Add<UI>();
    s.ui->UICanvas = pagesCanvas->Add<engine::Canvas>();
    s.ui->iLoadingPanel = Child(pagesCanvas, "Overlay")->Add<engine::Image>();
    s.ui->purchasePrefab = shopTemplate;
    s.ui->currentActivePage = s.menu;
    uiHost->Activate(true);
  }
  void OpenModal() {
    // The callbacks hold this, so the BackScene must stay where it is for as long as the pop-up
    // may call them.
    popUp->Open("", "question", "A", "B", true, [this](bool) { calls.push_back("submit"); },
                [this](bool) { calls.push_back("cancel"); });
  }
};

TEST_F(SceneNavigationTest, BackTakesTheFirstTestThatHolds) {
  struct Case {
    const char* what;
    // Each row switches off one more condition than the row above. The first has all four true and
    // must still close only the modal pop-up, so the rows together fix the order of the tests and
    // not just their results.
    bool modalOpen, rewardOpen, onShopPage, inGamePlay;
    enum { ClosesModal, ClosesReward, ReloadsGame, Nothing, AsksToExit } outcome;
  };
  const Case cases[] = {
      {"modal pop-up open", true, true, true, true, Case::ClosesModal},
      {"reward pop-up open", false, true, true, true, Case::ClosesReward},
      {"purchase page", false, false, true, true, Case::ReloadsGame},
      {"in a race", false, false, false, true, Case::Nothing},
      {"otherwise", false, false, false, false, Case::AsksToExit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    BackScene s;
    BackScene::Make(s);
    Frames(1);
    if (c.modalOpen) s.OpenModal();
    if (c.rewardOpen) s.reward->Open("", "50 COINS!", "OK", false, nullptr);
    if (c.onShopPage) s.ui->currentActivePage = s.shopPage;
    GlobalData::isInGamePlay = c.inGamePlay;
    // Half a second lets the opening animations finish, because IsOpen stays false until then and
    // back would pass the pop-up by.
    Frames(30);
    ASSERT_EQ(s.popUp->IsOpen(), c.modalOpen);
    ASSERT_EQ(s.reward->IsOpen(), c.rewardOpen);

    Nav().Back();
    Frames(1);
    EXPECT_EQ(Nav().IsLoading(), c.outcome == Case::ReloadsGame);
    if (c.outcome == Case::ReloadsGame) {
      Frames(60);
      EXPECT_EQ(loaded, std::vector<int>{0}) << "the game scene is loaded again";
      // The reload replaced the scene that the pointers in s belong to, so the checks below must
      // not run for this row.
      continue;
    }
    const bool asked = c.outcome == Case::AsksToExit;
    // The text is set as soon as the question is asked, so it can be read while the pop-up is
    // still opening.
    if (asked) EXPECT_EQ(s.popUp->detailsTextValue->text, Messages::are_you_sure_you_want_to_exit);
    Frames(40);
    // After 40 frames a closing pop-up has closed and an opening one has opened, so the exit
    // question is the only case that ends with it open.
    EXPECT_EQ(s.popUp->IsOpen(), asked) << "the modal pop-up closed, or opened to ask";
    // In the first row the reward pop-up was open as well and has to stay so, since one back
    // action closes one thing.
    EXPECT_EQ(s.reward->IsOpen(), c.rewardOpen && c.outcome != Case::ClosesReward);
    EXPECT_TRUE(s.calls.empty()) << "closing by back runs no button callback";
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(Navigation::quitRequested);
  }
}

TEST_F(SceneNavigationTest, ExitQuestionQuitsOnYesOnlyAndBackClosesIt) {
  struct Case {
    const char* what;
    // The first two answers press a button of the pop-up they are given. The third ignores it and
    // goes back through Navigation, which finds the question open and closes it as it would any
    // modal pop-up.
    std::function<void(PopUp&)> answer;
    bool quits;
  };
  const Case cases[] = {
      {"YES", [](PopUp& p) { p.Submit(); }, true},
      {"NO", [](PopUp& p) { p.Cancel(); }, false},
      {"the back button again", [](PopUp&) { Nav().Back(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    engine::ScriptedPlatform& platform = engine::ScriptedPlatform::Use();
    BackScene s;
    BackScene::Make(s);
    Frames(1);
    Nav().Back();
    PopUp& p = *s.popUp;
    EXPECT_EQ(p.titleTextValue->text, "");
    EXPECT_EQ(p.detailsTextValue->text, "ARE YOU SURE YOU WANT TO EXIT??");
    EXPECT_EQ(p.submitTextValue->text, "YES");
    EXPECT_EQ(p.cancelTextValue->text, "NO");
    EXPECT_TRUE(p.submit->IsActivated());
    EXPECT_TRUE(p.cancel->IsActivated());
    EXPECT_FALSE(p.IsOpen()) << "animated: not yet open";
    Frames(30);
    ASSERT_TRUE(p.IsOpen());
    c.answer(p);
    // The answer only starts the closing animation. The request to quit is looked for after the 40
    // frames that follow.
    EXPECT_FALSE(Navigation::quitRequested) << "nothing happens before the close has ended";
    Frames(40);
    EXPECT_FALSE(p.IsOpen());
    EXPECT_EQ(Navigation::quitRequested, c.quits);
    // Checked beside the flag, since a raised flag alone would not show that the platform was
    // called, or that it was called only once.
    EXPECT_EQ(platform.CallsTo("application", "Quit").size(), c.quits ? 1u : 0u) << "the platform is asked to quit";
    EXPECT_EQ(builds, 0);
  }
}

TEST_F(SceneNavigationTest, BackDuringTheOpeningAnimationOpensTheQuestionAgain) {
  BackScene s;
  BackScene::Make(s);
  Frames(1);
  Nav().Back();
  Frames(5);
  // Five frames in, the pop-up does not yet count as open, so the second back finds nothing to
  // close and falls through to asking again.
  ASSERT_FALSE(s.popUp->IsOpen());
  // Opening sets the title, so if this text is gone afterwards, the pop-up was really opened a
  // second time and not just left to finish.
  s.popUp->titleTextValue->text = "marker";
  Nav().Back();
  EXPECT_EQ(s.popUp->titleTextValue->text, "") << "opened again";
  // Read with no frame in between, so a scale this small comes from the restart itself.
  EXPECT_LT(s.popUp->popUpBox->transform()->localScale().x, 0.3f) << "the animation restarts from nothing";
  Frames(60);
  EXPECT_TRUE(s.popUp->IsOpen());
}

TEST_F(SceneNavigationTest, TheDeviceBackKeyDoesNothing) {
  for (bool onShopPage : {false, true}) {
    SCOPED_TRACE(onShopPage ? "purchase page" : "menu");
    SetUp();
    // Has to follow SetUp, which clears the world's steps. It makes each frame read the input,
    // without which the scripted key would never reach the scene.
    World::Get().SetStep("input", engine::Input::BeginFrame);
    engine::ScriptedInput device;
    auto* probe = GameObject::Create("Probe")->Add<BackKeyProbe>();
    BackScene s;
    BackScene::Make(s);
    if (onShopPage) s.ui->currentActivePage = s.shopPage;
    Frames(1);
    // Set to zero after the settling frame so that only the tap below is counted.
    probe->seen = 0;
    device.TapKey(engine::Key::Back);
    Frames(40);
    ASSERT_EQ(probe->seen, 1) << "the key went down once";
    // The canvas is tested here and not IsOpen, because IsOpen is also false while a pop-up is
    // still opening.
    EXPECT_FALSE(s.popUp->canvas->gameObject()->IsActivated()) << "no exit question";
    EXPECT_FALSE(Nav().IsLoading()) << "no reload";
  }
}

}  // namespace
