// The modal pop-up (buttons by text, open and close animations, when each callback runs, the revive
// box), the busy overlay, the timed message and the reward pop-up's open, close and callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/graphics.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/ui/loader_service.h"
#include "game/ui/pop_up.h"
#include "game/ui/ui_message.h"

namespace {

using engine::GameObject;
using engine::FrameClock;
using engine::vec3;
using engine::World;

// Builds pop-ups, overlay and messages in the shared engine world and steps that world by hand, so
// a span of game time becomes an exact number of frames. The scene builders wire a component to
// its objects while its host is inactive and then activate it; the tests call the component
// directly, run frames and read back activation, scale, colour and callback counts. The fixture
// clears the world around each test, because the registered instances live there and would change
// how the next scene starts. At this step 0.2 s is 12 frames and 0.4 s is 24, which is where the
// frame bounds come from.
constexpr double kFrame = 1.0 / 60.0;

GameObject* Child(GameObject* parent, const std::string& name) {
  GameObject* g = GameObject::Create(name);
  g->transform()->SetParent(parent->transform(), false);
  return g;
}

engine::Text* Label(GameObject* parent, const std::string& name) {
  return Child(parent, name)->Add<engine::Text>();
}

struct PopUpScene {
  PopUp* popUp = nullptr;
  GameObject* canvas = nullptr;

  static PopUpScene Make(const std::string& name = "PopUp") {
    PopUpScene s;
    GameObject* host = GameObject::Create(name);
    host->Activate(false);  // wakes once its scene references are set, as scene data would
    // The canvas hangs under the host instead of sitting on it, so the pop-up can switch the
    // canvas off while the object that carries the component stays active.
    s.canvas = Child(host, name + "Canvas");
    s.canvas->Add<engine::Canvas>();
    auto* p = host->Add<PopUp>();
    p->canvas = s.canvas->Find<engine::Canvas>();
    p->panel = Child(s.canvas, "Dimmer")->Add<engine::Image>();
    // Three different colour channels and a zero alpha let a test tell a fade of the alpha from a
    // write of the whole colour.
    p->panel->color = {0.1f, 0.2f, 0.3f, 0};
    p->popUpBox = Child(s.canvas, "Box");
    p->revivePopUp = Child(s.canvas, "ReviveBox");
    p->submit = Child(p->popUpBox.Get(), "Submit");
    p->cancel = Child(p->popUpBox.Get(), "Cancel");
    p->submitTextValue = Label(p->submit.Get(), "SubmitText");
    p->cancelTextValue = Label(p->cancel.Get(), "CancelText");
    p->titleTextValue = Label(p->popUpBox.Get(), "Title");
    p->detailsTextValue = Label(p->popUpBox.Get(), "Details");
    // A caption that no test passes to Open, so a text check cannot succeed on a value left from
    // setup.
    p->submitTextValue->text = "old";
    p->cancelTextValue->text = "old";
    s.popUp = p;
    // Registration happens inside this call: with no frame run, the first pop-up's canvas is
    // already off afterwards. The canvas reference must therefore be set before it.
    host->Activate(true);
    return s;
  }
  vec3 BoxScale() const { return popUp->popUpBox->transform()->localScale(); }
};

class PopUpTest : public ::testing::Test {
 protected:
  // Cleans before as well as after the test, so objects left in the shared world by other code in
  // the same process cannot take the place of this test's pop-up.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    World::Get().Reset();
    World::Get().ClearSteps();
  }
  static void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) World::Get().Frame(dt);
  }
  // Frames until `done` holds; the number it took, or -1.
  static int FramesUntil(const std::function<bool()>& done, int max = 120) {
    for (int i = 0; i <= max; ++i) {
      if (done()) return i;
      World::Get().Frame(kFrame);
    }
    return -1;
  }
  // GoogleTest builds a new fixture for each test, so the log counts start from nothing, and the
  // capture is in place before SetUp runs.
  engine::LogCapture log;
};

TEST_F(PopUpTest, ButtonsShowOnlyForNonEmptyTexts) {
  struct Case {
    std::string submit, cancel;
  };
  PopUpScene s = PopUpScene::Make();
  Frames(1);
  // One pop-up is reopened for all the cases without a close between them, so a button's state
  // must be set both ways: submit goes on, off, on, off and cancel on, on, off, off.
  for (const Case& c : {Case{"YES", "NO"}, Case{"", "OK"}, Case{"ACCEPT", ""}, Case{"", ""}}) {
    SCOPED_TRACE("'" + c.submit + "' / '" + c.cancel + "'");
    // Switched on by hand so that the check below proves Open turns it off, not that it was off
    // all along.
    s.popUp->revivePopUp->Activate(true);
    s.popUp->Open("T", "D", c.submit, c.cancel, true, nullptr, nullptr);
    EXPECT_EQ(s.popUp->submit->IsActivated(), !c.submit.empty());
    EXPECT_EQ(s.popUp->cancel->IsActivated(), !c.cancel.empty());
    if (!c.submit.empty()) EXPECT_EQ(s.popUp->submitTextValue->text, c.submit);
    if (!c.cancel.empty()) EXPECT_EQ(s.popUp->cancelTextValue->text, c.cancel);
    EXPECT_EQ(s.popUp->titleTextValue->text, "T");
    EXPECT_EQ(s.popUp->detailsTextValue->text, "D");
    EXPECT_FALSE(s.popUp->revivePopUp->IsActivated());
    EXPECT_TRUE(s.popUp->popUpBox->IsActivated());
  }
}

TEST_F(PopUpTest, RegistrationHidesOnlyTheLiveOnesCanvas) {
  PopUpScene first = PopUpScene::Make("First");
  PopUpScene second = PopUpScene::Make("Second");
  EXPECT_EQ(PopUp::Instance.Get(), first.popUp);
  EXPECT_FALSE(first.canvas->IsActivated());
  EXPECT_TRUE(second.canvas->IsActivated()) << "a second pop-up leaves its canvas as it is";
}

TEST_F(PopUpTest, OpenAnimatesInOrSkipsTheAnimation) {
  for (bool cancelAnimation : {false, true}) {
    SCOPED_TRACE(cancelAnimation ? "no animation" : "animated");
    // The previous round's pop-up has to go first. Beside a live one, the new pop-up would be the
    // second and would leave its canvas on.
    Clean();
    PopUpScene s = PopUpScene::Make();
    Frames(1);
    s.popUp->Open("", "D", "YES", "NO", cancelAnimation, nullptr, nullptr);
    EXPECT_TRUE(s.canvas->IsActivated());
    EXPECT_EQ(s.popUp->IsOpen(), cancelAnimation);
    if (!cancelAnimation) {
      EXPECT_LT(s.BoxScale().x, 0.2f) << "the box zooms in from nothing";
      int frames = FramesUntil([&] { return s.popUp->IsOpen(); });
      // 0.2 s is 12 frames; the range 11 to 14 leaves room for rounding in the summed time and for
      // the frame on which the animation starts.
      EXPECT_GE(frames, 11) << "open only once the 0.2 s zoom to the overshoot ended";
      EXPECT_LE(frames, 14);
      EXPECT_GT(s.BoxScale().x, 1.05f) << "open from the overshoot, settling back to 1";
      // IsOpen turns true at the overshoot, so the scale needs these further 20 frames, about 0.33
      // s, before it can be compared exactly.
      Frames(20);
    }
    EXPECT_EQ(s.BoxScale(), vec3(1, 1, 0));
    EXPECT_FLOAT_EQ(s.popUp->panel->color.a, 0.7f);
    EXPECT_FLOAT_EQ(s.popUp->panel->color.r, 0.1f) << "only the dimmer's alpha moves";
    EXPECT_TRUE(s.popUp->IsOpen());
  }
}

TEST_F(PopUpTest, SubmitCallbackRunsBeforeOrAfterTheCloseByCancelAnimation) {
  struct Event {
    std::string what;
    bool canvasOn;
    bool open;
  };
  struct Case {
    const char* what;
    bool cancelAnimation;
    bool pressSubmit;  // else cancel
    bool callbackInsidePress;
    std::string expected;
  };
  const Case cases[] = {
      {"animated submit: after the close", false, true, false, "submit"},
      {"unanimated submit: before the close", true, true, true, "submit"},
      {"animated cancel: after the close", false, false, false, "cancel"},
      {"unanimated cancel: after the close", true, false, false, "cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    PopUpScene s = PopUpScene::Make();
    Frames(1);
    std::vector<Event> events;
    // The returned callback outlives this call, so it copies the name but refers to the events and
    // the scene. It records canvas and open state at the moment it runs, which is what separates a
    // callback before the close from one after it.
    auto note = [&](std::string what) {
      return [&events, &s, what](bool v) {
        EXPECT_TRUE(v) << "callbacks always receive yes";
        events.push_back({what, s.canvas->IsActivated(), s.popUp->IsOpen()});
      };
    };
    s.popUp->Open("", "D", "YES", "NO", c.cancelAnimation, note("submit"), note("cancel"));
    // 0.5 s, enough for the animated opening to finish, so that the press meets a pop-up that is
    // open.
    Frames(30);
    if (c.pressSubmit)
      s.popUp->Submit();
    else
      s.popUp->Cancel();
    // Read before any frame runs: a count of 1 means the callback ran inside the press itself, 0
    // that it waits for the close.
    EXPECT_EQ(events.size(), c.callbackInsidePress ? 1u : 0u);
    int frames = FramesUntil([&] { return !s.canvas->IsActivated(); });
    EXPECT_GE(frames, 23) << "the close takes 0.4 s";
    // Two frames more let a callback that follows the canvas going off arrive, and would also show
    // a second call.
    Frames(2);
    ASSERT_EQ(events.size(), 1u) << "one callback, once";
    EXPECT_EQ(events[0].what, c.expected);
    EXPECT_EQ(events[0].canvasOn, c.callbackInsidePress);
    EXPECT_EQ(events[0].open, c.callbackInsidePress) << "open stays set until the canvas goes off";
    EXPECT_FALSE(s.popUp->IsOpen());
    EXPECT_EQ(s.BoxScale(), vec3(0));
    EXPECT_EQ(s.popUp->panel->color.a, 0.0f);
  }
}

TEST_F(PopUpTest, CloseWithoutACallbackRunsNeitherButtonCallback) {
  PopUpScene s = PopUpScene::Make();
  Frames(1);
  int calls = 0;
  // Both callbacks raise the same counter, so the zero at the end covers submit and cancel
  // together.
  s.popUp->Open("", "D", "", "", false, [&](bool) { ++calls; }, [&](bool) { ++calls; });
  EXPECT_FALSE(s.popUp->submit->IsActivated());
  EXPECT_FALSE(s.popUp->cancel->IsActivated());
  Frames(30);
  s.popUp->Close(nullptr);
  EXPECT_TRUE(s.popUp->IsOpen()) << "still open while it closes";
  Frames(40);
  EXPECT_FALSE(s.canvas->IsActivated());
  EXPECT_FALSE(s.popUp->IsOpen());
  EXPECT_EQ(calls, 0);
}

TEST_F(PopUpTest, ReviveBoxOpensAndClosesAtOnceWithoutTouchingTheDimmer) {
  PopUpScene s = PopUpScene::Make();
  Frames(1);
  // 0.3 is neither the closed alpha 0 nor the open alpha 0.7, so a write by either the opening or
  // the closing would show at the end.
  s.popUp->panel->color.a = 0.3f;
  s.popUp->OpenRevivePopUp(nullptr, nullptr);
  EXPECT_TRUE(s.popUp->IsOpen());
  EXPECT_TRUE(s.canvas->IsActivated());
  EXPECT_TRUE(s.popUp->revivePopUp->IsActivated());
  EXPECT_FALSE(s.popUp->popUpBox->IsActivated());
  bool closed = false;
  s.popUp->Close([&](bool v) { closed = v; });
  EXPECT_TRUE(closed) << "the callback runs inside Close";
  EXPECT_FALSE(s.popUp->IsOpen());
  EXPECT_FALSE(s.canvas->IsActivated());
  EXPECT_FALSE(s.popUp->revivePopUp->IsActivated());
  EXPECT_EQ(s.popUp->panel->color.a, 0.3f);
}

TEST_F(PopUpTest, ABoxOpenedWhileAnotherClosesStaysUp) {
  PopUpScene s = PopUpScene::Make();
  Frames(1);
  s.popUp->Open("", "first", "", "OK", false, nullptr, nullptr);
  Frames(30);
  bool firstClosed = false;
  s.popUp->Close([&](bool) { firstClosed = true; });
  // 6 frames are 0.1 s, well inside the 0.4 s close, so the second Open meets a close still
  // running.
  Frames(6);
  s.popUp->Open("", "second", "", "OK", false, nullptr, nullptr);
  // A full second outlasts the 0.3 s the old close had left as well as the new opening, so a close
  // still at work would have hidden the canvas by now.
  Frames(60);
  EXPECT_TRUE(firstClosed) << "the first close still reports its end";
  EXPECT_TRUE(s.canvas->IsActivated());
  EXPECT_TRUE(s.popUp->IsOpen());
  EXPECT_EQ(s.popUp->detailsTextValue->text, "second");
  EXPECT_EQ(s.BoxScale(), vec3(1, 1, 0));
  EXPECT_FLOAT_EQ(s.popUp->panel->color.a, 0.7f);
}

TEST_F(PopUpTest, APopUpMissingAPartSaysWhichAndRefusesToOpen) {
  PopUpScene s = PopUpScene::Make();
  // Removed after activation but before the first frame. The error is counted before Open is
  // called, so the report comes from the pop-up's own check in that frame.
  s.popUp->detailsTextValue = nullptr;
  Frames(1);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no detailsTextValue"), 1);
  s.popUp->Open("", "D", "YES", "NO", false, nullptr, nullptr);
  EXPECT_FALSE(s.canvas->IsActivated());
  EXPECT_FALSE(s.popUp->IsOpen());
}

// ---- busy overlay ----

TEST_F(PopUpTest, OneHideEndsTheOverlayHoweverOftenItWasShown) {
  GameObject* host = GameObject::Create("Loader");
  auto* loader = host->Add<LoaderService>();
  loader->loader = Child(host, "Overlay");
  loader->loader->Activate(false);
  EXPECT_EQ(LoaderService::Instance.Get(), loader);
  // Shows are not counted: after two of them a single Hide must take the overlay down.
  loader->Show();
  loader->Show();
  EXPECT_TRUE(loader->loader->IsActivated());
  loader->Hide();
  EXPECT_FALSE(loader->loader->IsActivated());

  loader->loader = nullptr;
  loader->Show();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no loader object"), 1);
}

// ---- timed message ----

TEST_F(PopUpTest, TimedMessageWaitsForGameTimeAndAReplacementHidesTheFirst) {
  auto* messages = GameObject::Create("Messages")->Add<UIMessage>();
  GameObject* first = GameObject::Create("First");
  GameObject* second = GameObject::Create("Second");
  first->Activate(false);
  second->Activate(false);

  FrameClock().scale = 0;
  messages->Show(first);
  // 600 steps of 0.1 s pass 60 s of frame time, twenty times the message's 3 s, yet none of it
  // counts while the scale is 0.
  Frames(600, 0.1);
  EXPECT_TRUE(first->IsActivated()) << "a stopped clock holds the message";
  FrameClock().scale = 1;
  // 2.9 s here and 3.2 s after the next three steps bracket the 3 s limit, without resting on a
  // sum of 0.1 steps landing exactly on it.
  Frames(29, 0.1);
  EXPECT_TRUE(first->IsActivated()) << "up for 3 s of game time";
  Frames(3, 0.1);
  EXPECT_FALSE(first->IsActivated());

  messages->Show(first);
  // The first message has used 1 s when it is replaced. A timer left over from it would end 2 s
  // into the second message, within the 29 frames that check the second is still up.
  Frames(10, 0.1);
  messages->Show(second);
  EXPECT_FALSE(first->IsActivated()) << "the replaced message goes";
  EXPECT_TRUE(second->IsActivated());
  Frames(29, 0.1);
  EXPECT_TRUE(second->IsActivated()) << "the time starts again with the new message";
  Frames(3, 0.1);
  EXPECT_FALSE(second->IsActivated());

  messages->Show(nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no message object"), 1);
}

// ---- reward pop-up ----

struct RewardScene {
  IncentivePopUp* popUp = nullptr;
  GameObject* canvas = nullptr;
  static RewardScene Make() {
    RewardScene s;
    GameObject* host = GameObject::Create("Reward");
    host->Activate(false);
    s.canvas = Child(host, "RewardCanvas");
    s.canvas->Add<engine::Canvas>();
    auto* p = host->Add<IncentivePopUp>();
    p->canvas = s.canvas->Find<engine::Canvas>();
    p->panel = Child(s.canvas, "Dimmer")->Add<engine::Image>();
    p->popUpBox = Child(s.canvas, "Box");
    p->coinPopUpBox = Child(s.canvas, "CoinBox");
    p->buttonTextValue = Label(p->popUpBox.Get(), "Button");
    p->detailsText = Label(p->popUpBox.Get(), "Details");
    p->titleText = Label(p->popUpBox.Get(), "Title");
    s.popUp = p;
    host->Activate(true);
    // A non-fatal check, since GoogleTest's ASSERT macros return without a value and cannot be
    // used in a function that returns the scene.
    EXPECT_FALSE(s.canvas->IsActivated()) << "the registered pop-up hides its canvas";
    return s;
  }
};

TEST_F(PopUpTest, RewardPopUpOpensClosesAndCallsBackOnce) {
  RewardScene s = RewardScene::Make();
  Frames(1);
  int calls = 0;
  s.popUp->Open("", "50 COINS!", "OK", false, [&](bool v) { calls += v; });
  // Reopened with no frame between. Both callbacks add to the same counter, and true adds 1, so
  // the final count of 1 means the two opens together led to one call.
  s.popUp->Open("", "50 COINS!", "", false, [&](bool v) { calls += v; });
  EXPECT_EQ(s.popUp->buttonTextValue->text, "OK") << "an empty caption keeps the last one";
  EXPECT_TRUE(s.canvas->IsActivated());
  EXPECT_FALSE(s.popUp->IsOpen());
  EXPECT_GE(FramesUntil([&] { return s.popUp->IsOpen(); }), 11);
  Frames(20);
  EXPECT_EQ(s.popUp->popUpBox->transform()->localScale(), vec3(1));

  s.popUp->ButtonAction();
  s.popUp->ButtonAction();  // a second press takes no callback: the first took it
  EXPECT_TRUE(s.popUp->IsOpen());
  EXPECT_GE(FramesUntil([&] { return !s.canvas->IsActivated(); }), 23);
  EXPECT_FALSE(s.popUp->IsOpen());
  EXPECT_EQ(calls, 1);

  bool called = false;
  // The pop-up is already closed, so this callback is dropped, neither run at once nor kept for a
  // later close.
  s.popUp->Close([&](bool) { called = true; });
  Frames(40);
  EXPECT_FALSE(called) << "a close while closed does nothing";
}

TEST_F(PopUpTest, RewardCloseCutShortByAnotherStillAnswersBoth) {
  RewardScene s = RewardScene::Make();
  Frames(1);
  s.popUp->Open("", "50 COINS!", "OK", false, nullptr);
  Frames(30);
  int answers = 0;
  s.popUp->Close([&](bool) { ++answers; });
  Frames(5);
  // Comes 5 frames into the first close. The second request must not discard the first one's
  // callback: both are answered by the time the box is down.
  s.popUp->Close([&](bool) { ++answers; });
  Frames(60);
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(s.canvas->IsActivated());
  EXPECT_EQ(s.popUp->popUpBox->transform()->localScale(), vec3(0));
}

// An open while a close runs stops the close: the box stays up, and the stopped close's callback still
// runs once, at the end of the next close.
TEST_F(PopUpTest, RewardOpenStopsARunningClose) {
  RewardScene s = RewardScene::Make();
  Frames(1);
  int first = 0, second = 0;
  s.popUp->Open("", "50 COINS!", "OK", false, [&](bool) { ++first; });
  Frames(30);
  s.popUp->ButtonAction();
  Frames(6);
  // This open brings no callback of its own, so the one taken by the button press is the one left
  // waiting, and its counter must still be 0 after the box has settled.
  s.popUp->OpenCoinPopUp();
  Frames(60);
  EXPECT_TRUE(s.canvas->IsActivated()) << "the open won";
  EXPECT_TRUE(s.popUp->IsOpen());
  EXPECT_EQ(s.popUp->coinPopUpBox->transform()->localScale(), vec3(1));
  EXPECT_EQ(first, 0);
  // The close after OpenCoinPopUp passes true, while the one after the text box's Open passes
  // false.
  s.popUp->Cancel(true);
  Frames(60);
  EXPECT_FALSE(s.canvas->IsActivated());
  EXPECT_EQ(first, 1) << "the stopped close's callback, once";
  // A second full round with its own counter shows that the earlier callback was used up: first
  // stays at 1 while second rises to 1.
  s.popUp->Open("", "25 COINS!", "", false, [&](bool) { ++second; });
  Frames(30);
  s.popUp->Cancel(false);
  Frames(60);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// The back action's close takes the kept callback too: it runs once, with that close, and a later close
// has nothing of it.
TEST_F(PopUpTest, RewardCloseByTheBackActionTakesTheKeptCallback) {
  RewardScene s = RewardScene::Make();
  Frames(1);
  int kept = 0, back = 0;
  s.popUp->Open("", "50 COINS!", "OK", false, [&](bool v) { kept += v; });
  Frames(30);
  // Two callbacks are now pending, the one kept from Open and the one given here, and this single
  // close must run both.
  s.popUp->Close([&](bool v) { back += v; });
  Frames(60);
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(back, 1);
  // The coin box opens without a callback, so if the first close had left the old one behind, the
  // next close would raise kept to 2.
  s.popUp->OpenCoinPopUp();
  Frames(30);
  s.popUp->Cancel(true);
  Frames(60);
  EXPECT_EQ(kept, 1) << "cleared by the first close";
}

}  // namespace
