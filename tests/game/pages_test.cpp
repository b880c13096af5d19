// Page manager: the order of the page-change handshake with and without the overlay, dropped requests,
// changes that go on without an answer, and where the new page lands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/ui.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::FrameClock;
using engine::World;

// Frame counts below rest on this step: a 0.2 s fade is 12 frames, and a run of 15 frames gives
// 0.25 s.
constexpr double kFrame = 1.0 / 60.0;

// A page's screen: answers the hide message at once, later (when the test says), twice or never.
class PageScreen : public engine::Component {
  VESKO_COMPONENT(PageScreen, engine::Component)
 public:
  // Twice sends true and then false, so a manager that acted on the second answer would show it in
  // the result.
  enum class Answer { AtOnce, Later, Twice };
  // Shared by every PageScreen, copies made from the template included. Clean() puts it back to
  // AtOnce, and the tests set it after Make().
  static inline Answer mode = Answer::AtOnce;
  // A plain pointer to the overlay of the current scene. Clean() nulls it with the reset of the
  // world, and the readers below give -1 for null.
  static inline engine::Image* overlay = nullptr;

  // Counts over all instances, so it can still be read once the page that was asked has been
  // destroyed; `asked` goes with its page.
  static inline int totalAsks = 0;
  static inline float lastAskAlpha = -1;  // overlay alpha when a page was last asked
  int asked = 0;
  float overlayAlphaAtWake = -1;
  // The callback kept in Later mode. The page change stays pending until the test calls it.
  engine::YesNo held;

  // Records what covered the screen when this page came alive, which tells whether a new page was
  // made under an opaque overlay.
  void OnWake() override { overlayAlphaAtWake = overlay ? overlay->color.a : -1; }
  // The counters and the alpha are written before the answer, because done(true) may run the rest
  // of the change before it returns.
  void OnUIDisabling(engine::YesNo done) {
    ++asked;
    ++totalAsks;
    lastAskAlpha = overlay ? overlay->color.a : -1;
    if (mode == Answer::Later) {
      // Moved into the member so that the callback outlives this call.
      held = std::move(done);
      return;
    }
    done(true);
    if (mode == Answer::Twice) done(false);
  }
};
// The method is registered under its message name, the same name that the warning about a page
// without a receiver quotes.
VESKO_REGISTER(PageScreen, "PagesTestScreen", [](auto& t) { t.Method("OnUIDisabling", &PageScreen::OnUIDisabling); })

// Runs one request from inside a frame, as a button would, and checks the manager right after it.
class Tapper : public engine::Component {
  VESKO_COMPONENT(Tapper, engine::Component)
 public:
  std::function<void()> tap;
  void OnFrame() override {
    // The exchange empties `tap` before the call, so a request runs in one frame only, and a
    // handler that sets a new tap does not have it wiped afterwards.
    if (tap) std::exchange(tap, nullptr)();
  }
};
VESKO_REGISTER(Tapper, "PagesTestTapper", [](auto&) {})

struct Pages {
  UI* ui = nullptr;
  GameObject* canvas = nullptr;
  engine::Image* overlay = nullptr;
  GameObject* menu = nullptr;
  GameObject* shop = nullptr;  // a template, outside the scene
  Tapper* tapper = nullptr;

  // `withScreen` false: the initial page has nothing that answers the hide message.
  static Pages Make(bool withScreen = true) {
    Pages p;
    p.canvas = GameObject::Create("Canvas");
    p.canvas->Add<engine::Canvas>();
    GameObject* overlay = GameObject::Create("Overlay");
    overlay->transform()->SetParent(p.canvas->transform(), false);
    p.overlay = overlay->Add<engine::Image>();
    // The red, green and blue values differ from each other and from 0 and 1, so a fade that
    // touched more than the alpha would show.
    p.overlay->color = {0.2f, 0.3f, 0.4f, 0};
    // Starts switched off, so that a later IsActivated() tells that a change switched it on.
    overlay->Activate(false);
    // Set before the pages get their PageScreen, since OnWake reads it.
    PageScreen::overlay = p.overlay;

    p.menu = GameObject::Create("Menu");
    p.menu->transform()->SetParent(p.canvas->transform(), false);
    if (withScreen) p.menu->Add<PageScreen>();

    p.shop = World::NewDetached("ShopPage");
    auto* rect = p.shop->Add<engine::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    // Offsets, rotation, scale and position are all away from their defaults, so that the
    // placement test can tell which ones a new page keeps and which ones are zeroed.
    rect->SetOffsetMin({10, 20});
    rect->SetOffsetMax({-30, -40});
    p.shop->transform()->SetLocalScale({0.5f, 0.5f, 1});
    p.shop->transform()->SetLocalEulerAngles({0, 0, 15});
    p.shop->transform()->SetLocalPosition({7, 8, 9});
    p.shop->Add<PageScreen>();

    GameObject* manager = GameObject::Create("UI");
    p.ui = manager->Add<UI>();
    // The manager's references are filled in here, before the fixture's Make() runs the first
    // frame, in which the initial page gets its UIPage.
    p.ui->UICanvas = p.canvas->Find<engine::Canvas>();
    p.ui->iLoadingPanel = p.overlay;
    p.ui->purchasePrefab = p.shop;
    p.ui->currentActivePage = p.menu;
    p.tapper = GameObject::Create("Button")->Add<Tapper>();
    return p;
  }
  // Pages the manager placed under the canvas with that name.
  std::vector<GameObject*> ShopCopies(const std::string& name = "ShopPage") const {
    // Looks at direct children of the canvas, so the detached template is not counted. A page
    // destroyed during the current frame still is, until that frame ends.
    std::vector<GameObject*> out;
    for (engine::Transform* t : canvas->transform()->children())
      if (t->gameObject()->name == name) out.push_back(t->gameObject());
    return out;
  }
};

class PagesTest : public ::testing::Test {
 protected:
  // Cleaned on both sides of a test, so that neither a leftover world nor the static fields of
  // PageScreen reach the next one.
  void SetUp() override { Clean(); }
  void TearDown() override {
    Clean();
    // Templates are outside the scene, so they are deleted one by one here. A table test calls
    // Make() per row, and its templates collect in the list until then.
    for (GameObject* t : templates_) World::DeleteDetached(t);
  }
  static void Clean() {
    World::Get().Reset();
    World::Get().ClearSteps();
    PageScreen::mode = PageScreen::Answer::AtOnce;
    PageScreen::overlay = nullptr;
    PageScreen::totalAsks = 0;
    PageScreen::lastAskAlpha = -1;
  }
  Pages Make(bool withScreen = true) {
    Pages p = Pages::Make(withScreen);
    templates_.push_back(p.shop);
    World::Get().Frame(kFrame);  // the manager's first frame
    return p;
  }
  // Runs `fn` inside the next frame, as a button handler would.
  static void InFrame(Pages& p, std::function<void()> fn) {
    // The whole frame has run when this returns, so checks inside `fn` see the state right after
    // the request, and checks after InFrame see it with destroyed pages gone.
    p.tapper->tap = std::move(fn);
    World::Get().Frame(kFrame);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Frame(kFrame);
  }
  // Collects over the whole test. Clean() is static and leaves it alone, so a table test that
  // counts messages clears it per row.
  engine::LogCapture log;

 private:
  std::vector<GameObject*> templates_;
};

TEST_F(PagesTest, ManagerRegistersOnceAndMarksTheInitialPage) {
  Pages p = Make();
  EXPECT_EQ(UI::Instance.Get(), p.ui);
  EXPECT_NE(p.menu->Find<UIPage>(), nullptr);
  UI* second = GameObject::Create("UI2")->Add<UI>();
  EXPECT_EQ(UI::Instance.Get(), p.ui) << "the live manager keeps the slot";
  // The second manager is still alive here but woke while the slot was taken, so it must not move
  // in when the slot empties.
  engine::DestroyNow(p.ui->gameObject());
  GameObject::Create("UI3")->Add<UI>();
  EXPECT_NE(UI::Instance.Get(), second) << "only a waking manager takes an emptied slot";
  EXPECT_EQ(UI::Instance->gameObject()->name, "UI3");
}

TEST_F(PagesTest, WithoutTheOverlayTheWholeChangeHappensInsideShow) {
  for (bool isToDestroy : {true, false}) {
    SCOPED_TRACE(isToDestroy ? "destroying the old page" : "keeping the old page");
    Clean();
    Pages p = Make();
    // A Ref turns false when its object is destroyed; the raw p.menu may be used afterwards only
    // in the row that keeps the page.
    Ref<GameObject> menu = p.menu;
    // Shows that the callback ran at all. Without it, a tap that was dropped would skip all the
    // checks inside and the test would still pass.
    bool checked = false;
    InFrame(p, [&] {
      p.ui->Show(p.shop, isToDestroy, false);
      checked = true;
      EXPECT_EQ(p.menu->Find<PageScreen>()->asked, 1);
      EXPECT_FALSE(p.ui->isLoading);
      ASSERT_EQ(p.ShopCopies().size(), 1u);
      EXPECT_EQ(p.ui->currentActivePage.Get(), p.ShopCopies()[0]);
      EXPECT_TRUE(menu) << "a destroyed page goes at the end of the frame";
    });
    ASSERT_TRUE(checked);
    EXPECT_EQ(static_cast<bool>(menu), !isToDestroy);
    if (!isToDestroy) EXPECT_TRUE(p.menu->IsActivated()) << "a kept page is left as it was";
    EXPECT_FALSE(p.overlay->gameObject()->IsActivated());

    // The fade-out runs after every change and leaves the overlay switched off.
    p.overlay->gameObject()->Activate(true);
    // The change itself left the overlay off, so it is switched on half opaque by hand to make the
    // running fade-out visible. 15 frames are 0.25 s.
    p.overlay->color.a = 0.5f;
    Frames(15);
    EXPECT_EQ(p.overlay->color.a, 0.0f);
    EXPECT_FALSE(p.overlay->gameObject()->IsActivated());
  }
}

TEST_F(PagesTest, NewPageIsNamedAsItsTemplateAndFillsItsAnchors) {
  Pages p = Make();
  InFrame(p, [&] { p.ui->Show(p.shop, true, false); });
  GameObject* page = p.ui->currentActivePage.Get();
  engine::Transform* t = page->transform();
  engine::Transform* from = p.shop->transform();
  EXPECT_EQ(page->name, p.shop->name);
  EXPECT_EQ(t->parent(), p.canvas->transform());
  EXPECT_EQ(t->localScale(), from->localScale());
  EXPECT_EQ(t->localRotation(), from->localRotation());
  EXPECT_EQ(t->localPosition(), engine::vec3(0));
  auto* rect = page->Find<engine::RectTransform>();
  ASSERT_NE(rect, nullptr);
  // The template has offsets (10, 20) and (-30, -40). With both at zero the page reaches its
  // anchors, which span the whole canvas.
  EXPECT_EQ(rect->offsetMin(), engine::vec2(0));
  EXPECT_EQ(rect->offsetMax(), engine::vec2(0));
  EXPECT_NE(page->Find<UIPage>(), nullptr);
  EXPECT_EQ(p.shop->Find<UIPage>(), nullptr) << "the template itself is left alone";
}

TEST_F(PagesTest, WithTheOverlayTheOldPageIsAskedOnlyOnceItIsOpaque) {
  Pages p = Make();
  // Called between frames, so no fade step has run yet and the page must still be unasked right
  // after it.
  p.ui->Show(p.shop, true, true);
  EXPECT_TRUE(p.ui->isLoading);
  EXPECT_TRUE(p.overlay->gameObject()->IsActivated());
  EXPECT_EQ(PageScreen::totalAsks, 0);
  int frames = 0;
  // The limit of 60 frames, one second, turns a change that hangs into a failed check instead of
  // an endless loop.
  while (PageScreen::totalAsks == 0 && frames < 60) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(PageScreen::totalAsks, 1);
  EXPECT_EQ(PageScreen::lastAskAlpha, 1.0f);
  // 0.2 s at 60 frames a second is 12 frames; one less is accepted for rounding in the summed
  // frame times.
  EXPECT_GE(frames, 11) << "the fade-in takes 0.2 s";
  EXPECT_EQ(p.overlay->color.r, 0.2f) << "only the alpha moves";

  ASSERT_EQ(p.ShopCopies().size(), 1u);
  EXPECT_EQ(p.ShopCopies()[0]->Find<PageScreen>()->overlayAlphaAtWake, 1.0f)
      << "the new page is made under the opaque overlay";
  EXPECT_FALSE(p.ui->isLoading);
  Frames(15);
  EXPECT_EQ(p.overlay->color.a, 0.0f);
  EXPECT_FALSE(p.overlay->gameObject()->IsActivated());
}

TEST_F(PagesTest, ASecondShowWhileTheFirstIsPendingHasNoEffect) {
  struct Case {
    const char* what;
    bool overlay;
    PageScreen::Answer answer;
  };
  for (Case c : {Case{"waiting for the overlay", true, PageScreen::Answer::AtOnce},
                 Case{"waiting for the page's answer", false, PageScreen::Answer::Later}}) {
    SCOPED_TRACE(c.what);
    Clean();
    Pages p = Make();
    PageScreen::mode = c.answer;
    // A template inside the scene but not under the canvas, so ShopCopies("OtherPage") would find
    // only a copy the manager made.
    GameObject* other = GameObject::Create("OtherPage");
    other->Activate(false);
    p.ui->Show(p.shop, true, c.overlay);
    // Two frames are 0.03 s of the 0.2 s fade, so the first request is still waiting when the
    // second arrives.
    Frames(2);
    p.ui->Show(other, false, true);
    EXPECT_EQ(p.ui->currentActivePage.Get(), p.menu);
    Frames(1);
    if (c.answer == PageScreen::Answer::Later) {
      PageScreen* menu = p.menu->Find<PageScreen>();
      ASSERT_TRUE(menu->held);
      EXPECT_TRUE(p.ui->isLoading);
      // The late answer, given by hand, lets the held change go on.
      menu->held(true);
    }
    // 30 frames, half a second, leave room for the rest of the fade-in, the change and the
    // fade-out.
    Frames(30);
    EXPECT_EQ(PageScreen::totalAsks, 1) << "the dropped request asked nothing";
    ASSERT_EQ(p.ShopCopies().size(), 1u);
    EXPECT_EQ(p.ui->currentActivePage.Get(), p.ShopCopies()[0]);
    EXPECT_TRUE(p.ShopCopies("OtherPage").empty()) << "the dropped template was never copied";
    EXPECT_FALSE(p.ui->isLoading);
    EXPECT_FALSE(p.overlay->gameObject()->IsActivated());
  }
}

TEST_F(PagesTest, AChangeNeverHangsAndRunsOnceHoweverThePageAnswers) {
  struct Case {
    const char* what;
    bool withScreen;
    PageScreen::Answer answer;
    bool destroyMenuFirst;
    bool logsNoReceiver;
  };
  const Case cases[] = {
      {"a page without a receiver goes on at once", false, PageScreen::Answer::AtOnce, false, true},
      {"no live current page goes on at once", true, PageScreen::Answer::AtOnce, true, false},
      {"a page answering twice changes once", true, PageScreen::Answer::Twice, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    log.Clear();
    Pages p = Make(c.withScreen);
    PageScreen::mode = c.answer;
    // Leaves the manager with a current page that is gone, so there is nobody to ask and no answer
    // will come.
    if (c.destroyMenuFirst) engine::DestroyNow(p.menu);
    p.ui->Show(p.shop, true, true);
    Frames(30);
    EXPECT_FALSE(p.ui->isLoading);
    ASSERT_EQ(p.ShopCopies().size(), 1u);
    EXPECT_EQ(p.ui->currentActivePage.Get(), p.ShopCopies()[0]) << "the new page survives a second answer";
    EXPECT_FALSE(p.overlay->gameObject()->IsActivated());
    // The warning belongs to a live page that lacks the receiver; a page that no longer exists is
    // passed over without one.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "does not answer \"OnUIDisabling\""), c.logsNoReceiver ? 1 : 0);

    // And the manager takes the next change.
    InFrame(p, [&] {
      p.ui->Show(p.shop, true, false);
      EXPECT_EQ(p.ShopCopies().size(), 2u) << "the first copy goes at the end of the frame";
    });
    EXPECT_EQ(p.ShopCopies().size(), 1u);
  }
}

TEST_F(PagesTest, ShowWithoutATemplateIsLoggedAndLeavesTheManagerFree) {
  Pages p = Make();
  // The refusal must come without leaving isLoading set, or the valid request further down would
  // be dropped as a second one.
  p.ui->Show(nullptr, true, true);
  EXPECT_FALSE(p.ui->isLoading);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no page template"), 1);
  EXPECT_FALSE(p.overlay->gameObject()->IsActivated());
  InFrame(p, [&] { p.ui->Show(p.shop, true, false); });
  EXPECT_EQ(p.ui->currentActivePage->name, "ShopPage");
}

TEST_F(PagesTest, HideAsksThePageTwiceThenReportsOnce) {
  Pages p = Make();
  Ref<GameObject> menu = p.menu;
  int finished = 0;
  // The sum tells both count and value: one call with true gives 1, two give 2, and a call with
  // false adds 100.
  InFrame(p, [&] { p.ui->Hide([&](bool v) { finished += v ? 1 : 100; }, true); });
  EXPECT_EQ(PageScreen::totalAsks, 2);
  EXPECT_FALSE(menu);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(p.ui->isLoading);
}

}  // namespace
