// Interface toolkit: rectangle layout and canvas scaling, hits and their order, taps, drags, the text
// field, event bindings from data and their copies, and layout groups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/data_error.h"
#include "engine/data/loader.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/selectable.h"

namespace engine {
namespace {

// Shared by the three recording components below. Entries pile up across the cases of a loop, so a
// test that compares the whole list more than once has to clear it in between.
std::vector<std::string> g_events;

// Prints two decimals while the comparison below works to 1e-3, so two rectangles that differ by a
// few thousandths can look the same in a failure message.
std::string Str(const Rect& r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f, %.2f)", r.x, r.y, r.width, r.height);
  return buf;
}

// Copies both arguments first, so each is evaluated once. A braced Rect has commas in it that the
// preprocessor would take for argument separators, which is why callers wrap it in parentheses. A
// NaN in either rectangle fails, as comparisons with NaN are false.
#define EXPECT_RECT_NEAR(got, want)                                                                  \
  do {                                                                                               \
    Rect g_ = (got), w_ = (want);                                                                    \
    EXPECT_TRUE(std::abs(g_.x - w_.x) < 1e-3f && std::abs(g_.y - w_.y) < 1e-3f &&                   \
                std::abs(g_.width - w_.width) < 1e-3f && std::abs(g_.height - w_.height) < 1e-3f)   \
        << Str(g_) << " vs " << Str(w_);                                                             \
  } while (0)

// Records the pointer events that reach it as "<name>:<event>".
class PressLog : public Component, public PressReceiver, public ReleaseReceiver, public TapReceiver {
  VESKO_COMPONENT(PressLog, Component)
 public:
  // The name is read when the event arrives, so renaming an object changes its later entries.
  void OnPointerDown(PointerEvent&) override { g_events.push_back(name() + ":down"); }
  void OnPointerUp(PointerEvent&) override { g_events.push_back(name() + ":up"); }
  void OnPointerClick(PointerEvent&) override { g_events.push_back(name() + ":click"); }
};
VESKO_REGISTER(PressLog, "UiTestPressLog", [](auto&) {})

class DragLog : public Component, public DragBeginReceiver, public DragReceiver, public DragEndReceiver {
  VESKO_COMPONENT(DragLog, Component)
 public:
  void OnBeginDrag(PointerEvent&) override { g_events.push_back(name() + ":begin"); }
  void OnDrag(PointerEvent&) override {
    // Drag events come once or more per gesture depending on the frames it takes, so a run of them
    // from one object is folded into a single entry and expected lists need not count frames.
    if (g_events.empty() || g_events.back() != name() + ":drag") g_events.push_back(name() + ":drag");
  }
  void OnEndDrag(PointerEvent&) override { g_events.push_back(name() + ":end"); }
};
VESKO_REGISTER(DragLog, "UiTestDragLog", [](auto&) {})

// Methods callable by name, one per argument kind.
class CallProbe : public Component {
  VESKO_COMPONENT(CallProbe, Component)
 public:
  void Hit() { g_events.push_back(name() + ":Hit"); }
  void Count(int n) { g_events.push_back(name() + ":Count " + std::to_string(n)); }
  // std::to_string prints a float with six decimals, so an argument of 2 is recorded as 2.000000.
  void Scale(float f) { g_events.push_back(name() + ":Scale " + std::to_string(f)); }
  void Flag(bool b) { g_events.push_back(name() + ":Flag " + (b ? "true" : "false")); }
  void Say(std::string s) { g_events.push_back(name() + ":Say " + s); }
  void Pick(Ref<GameObject> g) {
    g_events.push_back(name() + ":Pick " + (g ? g->name : "none"));
    picked = g;
  }
  // Takes a callback, a kind of argument that data cannot supply; it is registered so that the
  // loader's refusal can be tested.
  void Ask(YesNo) {}
  // Throws to show that one failing call neither stops the calls after it nor the frame; the
  // message is what the test looks for in the log.
  void Boom() { throw MissingReference("nothing there"); }
  Ref<GameObject> picked;
};
// The string given here is the name that "method" in the data is matched against. A method left
// out of this list cannot be bound, whatever its C++ name is.
VESKO_REGISTER(CallProbe, "UiTestCallProbe", [](auto& t) {
  t.Method("Hit", &CallProbe::Hit);
  t.Method("Count", &CallProbe::Count);
  t.Method("Scale", &CallProbe::Scale);
  t.Method("Flag", &CallProbe::Flag);
  t.Method("Say", &CallProbe::Say);
  t.Method("Pick", &CallProbe::Pick);
  t.Method("Ask", &CallProbe::Ask);
  t.Method("Boom", &CallProbe::Boom);
})

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launch();
    g_events.clear();
  }
  // The world, the input state and the event system's press and selection are shared by the whole
  // process, so all three are put back before the next test.
  void TearDown() override {
    World::Get().Reset();
    Input::Reset();
    EventSystem::Reset();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) World::Get().Frame(1.0 / 60);
  }

  GameObject* MakeCanvas(int order = 0, const std::string& name = "Canvas") {
    GameObject* go = GameObject::Create(name);
    go->Add<Canvas>()->sortingOrder = order;
    return go;
  }
  // A box of `size` canvas units with its lower-left corner at `at` in a full-canvas parent.
  static RectTransform* Box(GameObject* parent, const std::string& name, vec2 at, vec2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* rt = go->Add<RectTransform>();
    // With both anchors on one point the parent's size has no say: sizeDelta is the size itself,
    // and anchoredPosition is the offset of the lower-left corner from the parent's lower-left
    // corner.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return rt;
  }
  static Image* ImageBox(GameObject* parent, const std::string& name, vec2 at, vec2 size) {
    return Box(parent, name, at, size)->gameObject()->Add<Image>();
  }
  // Screen pixels of a canvas point at the default 540 x 960 window (half a unit per pixel).
  static vec3 Px(float x, float y) { return {x * 0.5f, y * 0.5f, 0}; }

  // As a member it captures from before SetUp until the fixture is destroyed, so counts taken at
  // the end of a test cover the whole of it.
  LogCapture log;
};

// ---- layout ----

TEST_F(UiTest, RectLayoutFromAnchorsPivotOffsetsAndTransform) {
  struct Case {
    const char* what;
    // Changes a fresh RectTransform, whose defaults are a 100 x 100 box centred in its parent:
    // 1080 / 2 - 50 = 490 and 1920 / 2 - 50 = 910. A case that sets nothing else keeps these
    // values.
    std::function<void(RectTransform&)> set;
    Rect expected;  // canvas units, in a 1080 x 1920 canvas
  };
  const std::vector<Case> cases{
      {"centred default", [](RectTransform&) {}, {490, 910, 100, 100}},
      {"lower-left corner",
       [](RectTransform& r) {
         r.anchorMin = r.anchorMax = r.pivot = {0, 0};
         r.anchoredPosition = {10, 20};
         r.sizeDelta = {200, 50};
       },
       {10, 20, 200, 50}},
      {"upper-right corner, pivot there",
       [](RectTransform& r) {
         // The pivot corner lands at (1080 - 10, 1920 - 20) = (1070, 1900), and the box extends
         // left and down from there, to (870, 1850).
         r.anchorMin = r.anchorMax = r.pivot = {1, 1};
         r.anchoredPosition = {-10, -20};
         r.sizeDelta = {200, 50};
       },
       {870, 1850, 200, 50}},
      {"stretched with corner offsets and an off-centre pivot",
       [](RectTransform& r) {
         // With stretched anchors the offsets are the margins to the parent's corners, so the size
         // is 1080 - 10 - 30 = 1040 by 1920 - 20 - 40 = 1860. The odd pivot must not change the
         // result.
         r.anchorMin = {0, 0};
         r.anchorMax = {1, 1};
         r.pivot = {0.25f, 0.75f};
         r.SetOffsetMin({10, 20});
         r.SetOffsetMax({-30, -40});
       },
       {10, 20, 1040, 1860}},
      {"stretched across, fixed height",
       [](RectTransform& r) {
         // Across, the size is the parent's plus sizeDelta: 1080 - 100 = 980, centred at x = 50.
         // Down, both anchors are at 960, so the height is 300 and the bottom is 960 + 100 - 150 =
         // 910.
         r.anchorMin = {0, 0.5f};
         r.anchorMax = {1, 0.5f};
         r.sizeDelta = {-100, 300};
         r.anchoredPosition = {0, 100};
       },
       {50, 910, 980, 300}},
      {"Stretch fills the parent", [](RectTransform& r) { r.Stretch(); }, {0, 0, 1080, 1920}},
      {"squeezed past nothing is empty at the pivot",
       [](RectTransform& r) { r.sizeDelta = {-50, 100}; },
       {540, 910, 0, 100}},
      {"local position moves it",
       [](RectTransform& r) { r.transform()->SetLocalPosition({30, -40, 5}); },
       {520, 870, 100, 100}},
      {"local scale zooms about the pivot",
       [](RectTransform& r) {
         // The pivot is the upper-left corner and sits at the centre anchor, (540, 960). Scaling
         // leaves that point in place, so the box becomes 200 x 50 and reaches down to 910.
         r.pivot = {0, 1};
         r.transform()->SetLocalScale({2, 0.5f, 1});
       },
       {540, 910, 200, 50}},
      {"scale 0 is a point",
       [](RectTransform& r) { r.transform()->SetLocalScale({0, 0, 0}); },
       {540, 960, 0, 0}},
  };
  GameObject* canvas = MakeCanvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = GameObject::Create("Box");
    go->transform()->SetParent(canvas->transform(), false);
    auto* rt = go->Add<RectTransform>();
    c.set(*rt);
    EXPECT_RECT_NEAR(rt->CanvasRect(), c.expected);
    Rect s = rt->ScreenRect();
    // The default window is 540 pixels wide for 1080 canvas units, so each screen value is half of
    // the canvas value.
    EXPECT_RECT_NEAR(s, (Rect{c.expected.x / 2, c.expected.y / 2, c.expected.width / 2, c.expected.height / 2}));
    DestroyNow(go);
  }
}

TEST_F(UiTest, NestedRectanglesAndOffsetsFollowChangesAtOnce) {
  GameObject* canvas = MakeCanvas();
  // Its pivot is the lower-left corner, so the scale of 0.5 keeps (100, 100) in place and shrinks
  // 400 x 400 to 200 x 200.
  RectTransform* panel = Box(canvas, "Panel", {100, 100}, {400, 400});
  panel->transform()->SetLocalScale({0.5f, 0.5f, 1});
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(panel->transform(), false);
  auto* rt = child->Add<RectTransform>();
  GameObject* plain = GameObject::Create("Plain");  // no RectTransform: the parent's rectangle whole
  plain->transform()->SetParent(panel->transform(), false);

  EXPECT_RECT_NEAR(panel->CanvasRect(), (Rect{100, 100, 200, 200}));
  // Inside the unscaled panel the centred child covers 150 to 250. Halved by the panel's scale
  // that is 75 to 125, and the panel's corner at 100 makes it 175 to 225.
  EXPECT_RECT_NEAR(rt->CanvasRect(), (Rect{175, 175, 50, 50}));
  EXPECT_RECT_NEAR(CanvasRectOf(plain), (Rect{100, 100, 200, 200}));
  // The rectangle in its own space is measured from the pivot and ignores the parent's scale,
  // hence -50 and the full 100 x 100.
  EXPECT_RECT_NEAR(rt->rect(), (Rect{-50, -50, 100, 100}));
  EXPECT_EQ(rt->canvas(), canvas->Find<Canvas>());

  // The page manager's move: under the canvas, both offsets (0, 0) on stretched anchors.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  child->transform()->SetParent(canvas->transform(), false);
  // The child still has the 100 x 100 size delta it was made with. Setting one offset has to leave
  // the other where it is, or the pair would not both read (0, 0) afterwards.
  rt->SetOffsetMin({0, 0});
  rt->SetOffsetMax({0, 0});
  EXPECT_EQ(rt->offsetMin(), vec2(0, 0));
  EXPECT_EQ(rt->offsetMax(), vec2(0, 0));
  EXPECT_RECT_NEAR(rt->CanvasRect(), (Rect{0, 0, 1080, 1920}));

  // Outside every canvas there is no rectangle on screen.
  child->transform()->SetParent(nullptr, false);
  EXPECT_RECT_NEAR(rt->CanvasRect(), Rect{});
  EXPECT_EQ(rt->canvas(), nullptr);
}

TEST_F(UiTest, CanvasScalesToTheWindow) {
  struct Case {
    int width, height;
    float scale;
    vec2 size;  // canvas units
  };
  // The scale is the smaller of width / 1080 and height / 1920, so the reference area always fits:
  // 1600 x 900 gives 1.48 and 0.46875 and takes 0.46875. The longer side gets extra units, here
  // 1600 / 0.46875 = 3413.33.
  for (const Case& c : std::vector<Case>{{540, 960, 0.5f, {1080, 1920}},
                                         {1080, 1080, 0.5625f, {1920, 1920}},
                                         {1600, 900, 0.46875f, {3413.3333f, 1920}},
                                         {1080, 3840, 1.0f, {1080, 3840}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen::width = c.width;
    Screen::height = c.height;
    GameObject* canvas = MakeCanvas();
    Canvas* cv = canvas->Find<Canvas>();
    EXPECT_FLOAT_EQ(cv->scaleFactor(), c.scale);
    EXPECT_NEAR(cv->size().x, c.size.x, 1e-2);
    EXPECT_NEAR(cv->size().y, c.size.y, 1e-2);
    // A box in the top-right corner stays in the window's top-right corner.
    RectTransform* rt = Box(canvas, "Corner", {-100, -100}, {100, 100});
    // Replaces the lower-left anchors that Box sets, so the (-100, -100) passed in is now measured
    // from the canvas's upper-right corner.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
    Rect s = rt->ScreenRect();
    EXPECT_NEAR(s.xMax(), c.width - 100 * c.scale, 1e-2);
    EXPECT_NEAR(s.yMax(), c.height - 100 * c.scale, 1e-2);
    EXPECT_NEAR(s.width, 100 * c.scale, 1e-3);
    DestroyNow(canvas);
  }
  // The window size is static, so the last case's 1080 x 3840 has to be undone before the checks
  // below, which count on the default window.
  Screen::Reset();
  Canvas* bad = MakeCanvas()->Find<Canvas>();
  // A width of 0 cannot be divided by. The scale comes out as 0.5, the same as with a 1080 x 1920
  // reference, and asking twice still gives a single warning.
  bad->referenceResolution = {0, 1920};
  EXPECT_FLOAT_EQ(bad->scaleFactor(), 0.5f);
  EXPECT_FLOAT_EQ(bad->scaleFactor(), 0.5f);
  EXPECT_EQ(log.Count(LogLevel::Warning, "referenceResolution (0.000000, 1920.000000) is not positive"), 1);
}

// ---- hits ----

TEST_F(UiTest, RaycastOrderAcrossCanvasesAndHierarchy) {
  GameObject* low = MakeCanvas(0, "Low");
  GameObject* high = MakeCanvas(5, "High");
  Image* back = ImageBox(low, "Back", {0, 0}, {500, 500});
  Image* front = ImageBox(low, "Front", {0, 0}, {500, 500});
  // Covers (0, 0) to (100, 100) units inside Back, so the 25-pixel point, 50 units, hits it, and
  // the 200-pixel point, 400 units, does not.
  Image* child = ImageBox(back->gameObject(), "BackChild", {0, 0}, {100, 100});
  Image* top = ImageBox(high, "Top", {0, 0}, {100, 100});
  auto names = [](const std::vector<Graphic*>& hits) {
    std::vector<std::string> out;
    for (Graphic* g : hits) out.push_back(g->name());
    return out;
  };
  // Higher canvas first; then later siblings before earlier ones, children before their parent.
  EXPECT_EQ(names(EventSystem::RaycastAll({25, 25})),
            (std::vector<std::string>{"Top", "Front", "BackChild", "Back"}));
  EXPECT_EQ(names(EventSystem::RaycastAll({200, 200})), (std::vector<std::string>{"Front", "Back"}));
  EXPECT_TRUE(EventSystem::RaycastAll({300, 300}).empty());  // 600 units: outside every box
  for (const vec3& at : {vec3(25, 25, 0), vec3(300, 300, 0)}) {
    // PointerOverInterface answers from the pointer position handled in a frame, so the move is
    // pushed first and a step follows. RaycastAll takes its own point and needs neither.
    Input::Push(InputEvent::PointerMove(at));
    Step();
    EXPECT_EQ(EventSystem::PointerOverInterface(), at.x < 100);
  }

  // No frame runs between this change and the next raycast: the order has to be read from the
  // canvases when the question is asked.
  high->Find<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(names(EventSystem::RaycastAll({25, 25})),
            (std::vector<std::string>{"Front", "BackChild", "Back", "Top"}));
  // Three ways to drop out of the hits: the flag on the image, a disabled component and an
  // inactive object. Disabling the child must not take its parent Back along.
  front->raycastTarget = false;
  child->SetEnabled(false);
  top->gameObject()->Activate(false);
  EXPECT_EQ(names(EventSystem::RaycastAll({25, 25})), (std::vector<std::string>{"Back"}));
  low->Find<Canvas>()->SetEnabled(false);
  EXPECT_TRUE(EventSystem::RaycastAll({25, 25}).empty());
}

// What a tap at the middle of a button reaches when something else is set up around it.
TEST_F(UiTest, BlockingAndLettingTapsThrough) {
  struct Scene {
    GameObject* canvas;
    Button* button;
    Image* panel;  // full-screen, over the button, no handler
    GameObject* clip;  // a masking parent of the button
  };
  struct Case {
    const char* what;
    // Runs on the finished scene, before the tap, and changes what the case's name says. Cases
    // about the button itself switch the panel off first, as it would block the tap anyway.
    std::function<void(Scene&)> set;
    bool clicked;
  };
  const std::vector<Case> cases{
      {"a full-screen panel above blocks", [](Scene&) {}, false},
      {"the panel does not take taps", [](Scene& s) { s.panel->raycastTarget = false; }, true},
      {"the panel is switched off", [](Scene& s) { s.panel->gameObject()->Activate(false); }, true},
      {"the panel's image is disabled", [](Scene& s) { s.panel->SetEnabled(false); }, true},
      {"the panel sits in a group that lets taps through",
       [](Scene& s) { s.panel->gameObject()->Add<PanelGroup>()->blocksRaycasts = false; }, true},
      {"the panel on a canvas below the button's",
       [](Scene& s) {
         // Moved under a canvas of order -3, the panel is below the button's canvas, which has
         // order 0, although it still covers the whole screen.
         s.panel->transform()->SetParent(nullptr, false);
         GameObject* under = GameObject::Create("Under");
         under->Add<Canvas>()->sortingOrder = -3;
         s.panel->transform()->SetParent(under->transform(), false);
       },
       true},
      {"the button zoomed to nothing",
       [](Scene& s) {
         // A scale of 0 leaves the button without any area, so there is nothing for the tap to
         // land on.
         s.panel->gameObject()->Activate(false);
         s.button->transform()->SetLocalScale({0, 0, 1});
       },
       false},
      {"the button outside its RectClip",
       [](Scene& s) {
         s.panel->gameObject()->Activate(false);
         s.clip->Add<RectClip>();
         // The clip is anchored at the lower-left corner and now ends at (100, 100), while the
         // button begins at (400, 400), so the tap point is cut off.
         s.clip->Find<RectTransform>()->sizeDelta = {100, 100};
       },
       false},
      {"the button inside its Mask",
       [](Scene& s) {
         s.panel->gameObject()->Activate(false);
         // The mask keeps the size of the full canvas, so it contains the button and must let the
         // tap reach it.
         s.clip->Add<Mask>();
       },
       true},
      {"the button's group blocks nothing",
       [](Scene& s) {
         // The flag that let taps pass through the panel works on a group's children alike: with
         // the group on the button's parent, the button can no longer be hit.
         s.panel->gameObject()->Activate(false);
         s.clip->Add<PanelGroup>()->blocksRaycasts = false;
       },
       false},
      {"the button is not interactable",
       [](Scene& s) {
         s.panel->gameObject()->Activate(false);
         s.button->interactable = false;
       },
       false},
      {"the button's group is not interactable",
       [](Scene& s) {
         s.panel->gameObject()->Activate(false);
         // Being interactable is decided along the parents too, so the button's own flag is left
         // on here.
         s.clip->Add<PanelGroup>()->interactable = false;
       },
       false},
      {"the button's object is off",
       [](Scene& s) {
         s.panel->gameObject()->Activate(false);
         s.button->gameObject()->Activate(false);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A full-screen panel left from the case before would take the tap, so each case depends on
    // starting from an empty world.
    Launch();
    Scene s;
    s.canvas = MakeCanvas();
    s.clip = Box(s.canvas, "Clip", {0, 0}, {1080, 1920})->gameObject();
    Image* img = ImageBox(s.clip, "Button", {400, 400}, {200, 200});
    s.button = img->gameObject()->Add<Button>();
    int clicks = 0;
    s.button->onClick.AddListener([&clicks] { ++clicks; });
    // Created last under the canvas, so as the later sibling it lies above the clip and the button
    // inside it.
    s.panel = ImageBox(s.canvas, "Panel", {0, 0}, {1080, 1920});
    c.set(s);
    ScriptedInput input;
    // The middle of the button, which covers 400 to 600 units both ways. Two frames are enough for
    // the press and the release.
    input.Tap(Px(500, 500));
    Step(2);
    EXPECT_EQ(clicks, c.clicked ? 1 : 0);
  }
}

// ---- scroll view ----

// A view 1080 wide over content 2000 wide, dragged right past its left edge or flicked left: elastic
// edges give way less than the finger and pull back, clamped ones never give, unrestricted content stays
// where it is let go, and a flick coasts on and stops inside the view.
TEST_F(UiTest, ScrollViewDragInertiaAndEdges) {
  struct Case {
    const char* what;
    ScrollEdges movement;
    bool inertia;
    float dragBy;  // canvas units, over `frames`
    int frames;
    // Content 2000 wide in a view 1080 wide may stand between 1080 - 2000 = -920 and 0. Rest
    // bounds within this range mean the edge holds; the 200 of the unrestricted case lies beyond
    // it on purpose.
    float duringMax, restMin, restMax;  // content x during the drag (at most), and at rest
  };
  const Case cases[] = {
      {"elastic, past the edge", ScrollEdges::Springy, false, 200, 10, 150, -0.5f, 0.5f},
      {"clamped, past the edge", ScrollEdges::Hard, false, 200, 10, 0, 0, 0},
      {"unrestricted", ScrollEdges::Open, false, 200, 10, 200, 200, 200},
      {"elastic, a flick inward coasts", ScrollEdges::Springy, true, -300, 3, 0, -920, -330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A press, a script or a selection from the case before would disturb the next drag, so the
    // shared state is reset here as in TearDown.
    World::Get().Reset();
    Input::Reset();
    EventSystem::Reset();
    GameObject* canvas = MakeCanvas();
    Image* viewImage = ImageBox(canvas, "View", {0, 400}, {1080, 600});
    auto* view = viewImage->gameObject()->Add<ScrollView>();
    RectTransform* content = Box(viewImage->gameObject(), "Content", {0, 0}, {2000, 600});
    view->content = content;
    view->vertical = false;
    view->edges = c.movement;
    view->inertia = c.inertia;
    // One frame with no input, so that the view has run with its content before the finger goes
    // down.
    Step(1);
    ScriptedInput input;
    input.PressAt(Px(500, 700));
    input.DragTo(Px(500 + c.dragBy, 700), c.frames);
    float during = -1e9f;
    // Samples the position after every frame to find the largest x, since an elastic edge may give
    // way and come back before the end. The limit on the count ends the loop even if the script
    // never reports done.
    for (int i = 0; i < c.frames + 5 && !input.Done(); ++i) {
      Step(1);
      during = std::max(during, content->anchoredPosition.x);
    }
    input.Release();
    Step(2);
    EXPECT_LE(during, c.duringMax + 0.01f);
    // The upper bound alone would also pass for content that does not move, so the elastic case
    // must show some give: more than 20 of the 200 units dragged, but at most 150.
    if (c.dragBy > 0 && c.movement == ScrollEdges::Springy) {
      EXPECT_GT(during, 20) << "it gives way a little";
    }
    // Taken two frames after the release is queued, as the position from which pulling back or
    // coasting begins.
    const float letGo = content->anchoredPosition.x;
    // Two seconds at 60 frames a second, time for the springs and the coasting to settle.
    Step(120);
    const float rest = content->anchoredPosition.x;
    EXPECT_GE(rest, c.restMin - 0.01f);
    EXPECT_LE(rest, c.restMax + 0.01f);
    // Compared with exactly 0: a velocity that merely shrinks each frame would stay a little above
    // it, so it has to be cut off at some point.
    EXPECT_EQ(view->velocity, vec2(0)) << "at rest";
    EXPECT_EQ(content->anchoredPosition.y, 0) << "the axis it does not scroll";
    if (c.inertia) {
      EXPECT_LT(rest, letGo - 20) << "it coasted on after the finger left";
    }
  }
}

// ---- taps and drags ----

TEST_F(UiTest, ClickDragAndReleaseOutside) {
  struct Case {
    const char* what;
    // When set, the list around the button receives drags, so a gesture that moves far enough
    // belongs to the list and not to the button.
    bool dragParent;  // the button sits in a list that scrolls by drags
    std::function<void(ScriptedInput&)> script;
    std::vector<std::string> expected;
  };
  // In canvas units, the button covers 200 to 300 both ways. The second point is 12 units, or 6
  // pixels, from the first and still on the button; the third is 50 pixels up, off the button but
  // on the list; the last is on the box named Other.
  const vec3 on = Px(250, 250), inside = Px(262, 250), far = Px(250, 350), outside = Px(700, 700);
  const std::vector<Case> cases{
      {"tap", false, [&](ScriptedInput& s) { s.Tap(on); }, {"Button:down", "Button:up", "Button:click"}},
      {"tap on the label inside the button", false, [&](ScriptedInput& s) { s.Tap(Px(210, 210)); },
       {"Button:down", "Button:up", "Button:click"}},
      {"small move, release over the button", true,
       [&](ScriptedInput& s) {
         // Six pixels are too few to start a drag, so even with a draggable list around it the
         // button keeps its click.
         s.PressAt(on);
         s.DragTo(inside, 2);
         s.Release();
       },
       {"Button:down", "Button:up", "Button:click"}},
      {"release outside", false,
       [&](ScriptedInput& s) {
         // The button hears the release although the pointer has left it, because it took the
         // press; the click needs the release to be over it as well.
         s.PressAt(on);
         s.DragTo(outside, 3);
         s.Release();
       },
       {"Button:down", "Button:up"}},
      {"out and back in without a drag handler", false,
       [&](ScriptedInput& s) {
         // Leaving the button does not cancel anything by itself. What counts is where the pointer
         // is at the release, as long as no drag has begun.
         s.PressAt(on);
         s.DragTo(outside, 2);
         s.DragTo(on, 2);
         s.Release();
       },
       {"Button:down", "Button:up", "Button:click"}},
      {"a drag takes the press's click away", true,
       [&](ScriptedInput& s) {
         // Ends over the button, like the case before, yet gives no click: once the list has begun
         // a drag the press can no longer turn into one. The button still gets its release, ahead
         // of the list's end.
         s.PressAt(on);
         s.DragTo(far, 4);
         s.DragTo(on, 2);
         s.Release();
       },
       {"Button:down", "List:begin", "List:drag", "Button:up", "List:end"}},
      {"the drag stays with the list over another drag handler", true,
       [&](ScriptedInput& s) {
         // The release is over Other, which also receives drags. It must hear nothing, since the
         // receiver is chosen when the drag begins and kept to the end.
         s.PressAt(on);
         s.DragTo(outside, 4);
         s.Release();
       },
       {"Button:down", "List:begin", "List:drag", "Button:up", "List:end"}},
      {"a press on nothing", true, [&](ScriptedInput& s) { s.Tap(Px(1000, 1800)); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Launch();
    g_events.clear();
    GameObject* canvas = MakeCanvas();
    Image* list = ImageBox(canvas, "List", {0, 0}, {600, 600});
    if (c.dragParent) list->gameObject()->Add<DragLog>();
    Image* button = ImageBox(list->gameObject(), "Button", {200, 200}, {100, 100});
    button->gameObject()->Add<PressLog>();
    // Lies over the button's corner and has no handler of its own, so a tap on it at (210, 210)
    // has to climb to the button.
    ImageBox(button->gameObject(), "Label", {0, 0}, {20, 20});
    Image* other = ImageBox(canvas, "Other", {650, 650}, {200, 200});
    other->gameObject()->Add<DragLog>();
    ScriptedInput input;
    c.script(input);
    // More frames than the longest script needs; the check of Done right after confirms that the
    // whole gesture was played.
    Step(14);
    EXPECT_TRUE(input.Done());
    EXPECT_EQ(g_events, c.expected);
  }
}

TEST_F(UiTest, ButtonTintFollowsPressAndInteractable) {
  GameObject* canvas = MakeCanvas();
  Image* img = ImageBox(canvas, "Button", {0, 0}, {200, 200});
  img->color = {0.2f, 0.4f, 0.6f, 1};
  auto* button = img->gameObject()->Add<Button>();
  ScriptedInput input;
  input.PressAt(Px(100, 100));
  // Holds the press for a frame, so that the pressed state can be looked at before the release.
  input.Wait(1);
  input.Release();
  Step();
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(img->tint, button->pressedColor);
  EXPECT_EQ(img->color, (Color{0.2f, 0.4f, 0.6f, 1}));  // the image's own colour is left for tweens
  Step(2);
  EXPECT_EQ(img->tint, button->normalColor);
  // The group sits on the canvas, two steps of behaviour away from the button: its flag must reach
  // down to the children, and the next frame then shows the disabled colour.
  auto* group = canvas->Add<PanelGroup>();
  group->interactable = false;
  Step();
  EXPECT_EQ(img->tint, button->disabledColor);
  EXPECT_FLOAT_EQ(img->DrawnColor().a, button->disabledColor.a);
  group->alpha = 0.5f;
  // The group's alpha multiplies with the tint's, and does so at once, without a frame in between.
  EXPECT_FLOAT_EQ(img->EffectiveAlpha(), 0.5f * button->disabledColor.a);
}

TEST_F(UiTest, HandlerThatThrowsIsLoggedAndTheFrameGoesOn) {
  GameObject* canvas = MakeCanvas();
  Image* img = ImageBox(canvas, "Button", {0, 0}, {200, 200});
  auto* button = img->gameObject()->Add<Button>();
  auto* probe = img->gameObject()->Add<CallProbe>();
  // Filled in by hand, in the order target, component type, method, argument. The throwing call
  // comes first, so the second one is recorded just when the list goes on after a failure.
  button->onClick.calls.push_back({Ref<GameObject>(img->gameObject()), "", "Boom", {}});
  button->onClick.calls.push_back({Ref<GameObject>(img->gameObject()), "UiTestCallProbe", "Hit", {}});
  ScriptedInput input;
  input.Tap(Px(100, 100));
  Step(2);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Button:Hit"}));
  EXPECT_TRUE(log.Contains("nothing there"));
  (void)probe;
}

TEST_F(UiTest, SceneLoadForgetsThePressAndTheSelection) {
  // The scene has no objects of its own, so what is left after a load is what was kept alive.
  World::Get().SetSceneBuilder([](int) { return std::vector<GameObject*>{}; }, 1);
  GameObject* canvas = MakeCanvas();
  // The canvas has to survive the load. If it were destroyed, the press and the focus would vanish
  // with their objects and the test would say nothing about the event system.
  KeepAlive(canvas);
  Image* img = ImageBox(canvas, "Button", {0, 0}, {200, 200});
  img->gameObject()->Add<PressLog>();
  auto* field = ImageBox(canvas, "Field", {400, 0}, {200, 200})->gameObject()->Add<InputField>();
  ScriptedInput input;
  input.Tap(Px(500, 100));
  // A single frame is enough: the field takes the focus from the press and does not wait for the
  // release.
  Step();
  EXPECT_TRUE(field->isFocused());
  World::Get().LoadSceneNow(0);
  EXPECT_FALSE(field->isFocused());
  input.PressAt(Px(100, 100));
  Step();
  // Loading between press and release makes the event system forget who was pressed, so the
  // release that follows gives neither an up nor a click.
  World::Get().LoadSceneNow(0);
  input.Release();
  Step(2);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Button:down"}));
}

// ---- text field ----

TEST_F(UiTest, InputFieldTypingThroughScriptedInput) {
  GameObject* canvas = MakeCanvas();
  Image* frame = ImageBox(canvas, "Name", {100, 100}, {600, 100});
  auto* field = frame->gameObject()->Add<InputField>();
  Text* label = Box(frame->gameObject(), "Text", {0, 0}, {600, 100})->gameObject()->Add<Text>();
  GameObject* hintObject = Box(frame->gameObject(), "Hint", {0, 0}, {600, 100})->gameObject();
  Text* hint = hintObject->Add<Text>();
  hint->text = "Your name";
  // The field does not draw by itself: it writes its text to this label and shows or hides the
  // hint depending on whether there is any text.
  field->textComponent = label;
  field->placeholder = hint;
  std::vector<std::string> changes;
  int ends = 0;
  // Reads the text inside the listener, which shows that the new value is in place before the
  // event is raised.
  field->onValueChanged.AddListener([&] { changes.push_back(field->text()); });
  field->onEndEdit.AddListener([&] { ++ends; });
  Step();
  EXPECT_TRUE(hint->enabled());

  ScriptedInput input;
  input.Type("x");  // not focused yet: ignored
  input.Tap(Px(300, 150));
  input.Type("Ann");
  input.TapKey(Key::Backspace);
  input.Type("\xC3\xA9");  // e acute, two bytes
  input.Wait(1);
  input.TapKey(Key::Enter);
  input.Type("zz");  // the edit has ended
  Step(10);
  EXPECT_TRUE(input.Done());
  // One call per character, not per Type: "Ann" gives three, the backspace one more, and the
  // two-byte letter a single one, so no half character is ever seen.
  EXPECT_EQ(changes, (std::vector<std::string>{"A", "An", "Ann", "An", "An\xC3\xA9"}));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(field->text(), "An\xC3\xA9");
  EXPECT_EQ(label->text, "An\xC3\xA9");
  EXPECT_FALSE(hint->enabled());
  EXPECT_FALSE(field->isFocused());

  // Backspace eats a whole character, a tap elsewhere ends the edit, and a limit holds.
  field->characterLimit = 4;
  input.Tap(Px(300, 150));
  input.TapKey(Key::Backspace);
  input.Wait(1);
  input.Type("bcdef");
  // This point has nothing under it. A tap there still ends the edit, which raises the end event a
  // second time and leaves nothing selected.
  input.Tap(Px(900, 1500));
  Step(8);
  EXPECT_EQ(field->text(), "Anbc");
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(EventSystem::Selected(), nullptr);

  changes.clear();
  field->SetText("Anbc");  // unchanged: no call
  field->SetText("");
  EXPECT_EQ(changes, (std::vector<std::string>{""}));
  // Setting the text from code updates the hint and the label immediately; no frame has run since
  // SetText.
  EXPECT_TRUE(hint->enabled());
  EXPECT_EQ(label->text, "");
}

// ---- bindings from data ----

std::string Scene(const std::string& buttonFields) {
  return R"({"objects": [
    {"id": "probe", "name": "Probe", "components": [{"type": "UiTestCallProbe"}]},
    {"id": "other", "name": "Other"},
    {"id": "b", "name": "Btn", "components": [{"type": "Button", "fields": )" +
         buttonFields + R"(}]}
  ]})";
}

TEST_F(UiTest, EventBindingsRefuseWhatTheyCannotCall) {
  struct Broken {
    const char* what;
    std::string onClick;
    // A fragment that names the actual mistake; the component and field name in front of it are
    // checked for every case in the same way.
    std::string part;
  };
  const std::vector<Broken> cases{
      {"unknown method", R"([{"target": "probe", "type": "UiTestCallProbe", "method": "Hitt"}])",
       "UiTestCallProbe has no method \"Hitt\""},
      {"no component has the method", R"([{"target": "other", "method": "Hit"}])",
       "no component of 'Other' has a method \"Hit\""},
      {"unknown type", R"([{"target": "probe", "type": "Nope", "method": "Hit"}])", "unknown component type \"Nope\""},
      {"target lacks the type", R"([{"target": "other", "type": "UiTestCallProbe", "method": "Hit"}])",
       "object 'Other' has no UiTestCallProbe"},
      {"text for an int", R"([{"target": "probe", "method": "Count", "argument": "three"}])",
       "Count takes int, not text"},
      {"number for an int", R"([{"target": "probe", "method": "Count", "argument": 2.5}])", "Count takes int, not float"},
      {"argument missing", R"([{"target": "probe", "method": "Flag"}])", "Flag takes bool; give it an \"argument\""},
      {"argument for a method without one", R"([{"target": "probe", "method": "Hit", "argument": 1}])",
       "Hit takes no argument"},
      {"a callback cannot come from data", R"([{"target": "probe", "method": "Ask", "argument": true}])",
       "Ask takes a callback"},
      {"object argument names nothing", R"([{"target": "probe", "method": "Pick", "argument": "ghost"}])",
       "no object with id \"ghost\""},
      {"unknown key", R"([{"target": "probe", "method": "Hit", "args": 1}])", "unknown key \"args\""},
      {"unknown target", R"([{"target": "ghost", "method": "Hit"}])", "no object with id \"ghost\""},
      {"not a list", R"({"target": "probe"})", "expected list of calls"},
      {"an object call other than Activate", R"([{"target": "other", "type": "GameObject", "method": "Destroy", "argument": true}])",
       "a GameObject call can only be \"Activate\""},
      {"Activate without a flag", R"([{"target": "other", "type": "GameObject", "method": "Activate", "argument": 1}])",
       "Activate takes bool"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message;
    try {
      // Loading is expected to throw before there is anything to delete. Should it succeed, the
      // roots are outside the world and nobody else frees them, so they are deleted before the
      // failure is reported.
      for (GameObject* root : LoadObjectsFromText(Scene(R"({"onClick": )" + c.onClick + "}"), "ui.json"))
        World::DeleteDetached(root);
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("component Button, field \"onClick\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.part), std::string::npos) << message;
  }
}

TEST_F(UiTest, EventBindingsCallByNameAndCopiesCallTheirOwnObjects) {
  // A template whose button calls its own child: every copy must call its own child.
  const std::string text = R"({"objects": [
    {"id": "b", "name": "Btn", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": "probe", "method": "Hit"},
      {"target": "probe", "type": "UiTestCallProbe", "method": "Count", "argument": 3},
      {"target": "probe", "method": "Scale", "argument": 2},
      {"target": "probe", "method": "Flag", "argument": false},
      {"target": "probe", "method": "Say", "argument": "probe"},
      {"target": "probe", "method": "Pick", "argument": "probe"},
      {"target": "probe", "method": "Pick", "argument": {"object": "b"}}
    ]}}]},
    {"id": "probe", "name": "Probe", "parent": "b", "components": [{"type": "UiTestCallProbe"}]}
  ]})";
  std::vector<GameObject*> roots = LoadObjectsFromText(text, "ui.json");
  // The probe names "b" as its parent, so it is not a root. This has to hold before roots[0] is
  // used, hence an assertion that stops the test.
  ASSERT_EQ(roots.size(), 1u);
  GameObject* original = roots[0];
  GameObject* a = Spawn(original);
  GameObject* b = Spawn(original);
  a->name = "A";
  b->name = "B";
  // Each copy's probe gets its own name, since the recorded entries show just the name of the
  // object that was called.
  a->transform()->GetChild(0)->gameObject()->name = "ProbeA";
  b->transform()->GetChild(0)->gameObject()->name = "ProbeB";
  b->Find<Button>()->onClick.Invoke();
  // All targets are B's own, never the template's or A's, and that includes object arguments. The
  // parameter type decides what "probe" means: Say receives it as text, while Pick looks it up as
  // an object id. An integer is accepted where a float is wanted.
  EXPECT_EQ(g_events, (std::vector<std::string>{"ProbeB:Hit", "ProbeB:Count 3", "ProbeB:Scale 2.000000",
                                                "ProbeB:Flag false", "ProbeB:Say probe", "ProbeB:Pick ProbeB",
                                                "ProbeB:Pick B"}));
  // Listeners added in code stay with their own event.
  int heard = 0;
  a->Find<Button>()->onClick.AddListener([&] { ++heard; });
  // The copy takes over the seven calls from the data but not the listener, so invoking it leaves
  // heard at 0.
  GameObject* c = Spawn(a);
  g_events.clear();
  c->Find<Button>()->onClick.Invoke();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(g_events.size(), 7u);
  // A call whose target is gone is skipped.
  g_events.clear();
  GameObject* probeA = a->transform()->GetChild(0)->gameObject();
  // Taken out of the copy and then destroyed, while A's calls still refer to it. All seven have it
  // as their target, so nothing is recorded, but the listener added in code runs as usual.
  probeA->transform()->SetParent(nullptr);
  DestroyNow(probeA);
  a->Find<Button>()->onClick.Invoke();
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(heard, 1);
  // The template was never part of the world, so resetting the world would not free it.
  World::DeleteDetached(original);
}

// ---- layout groups ----

TEST_F(UiTest, LayoutGroupsPlaceTheirChildren) {
  struct Case {
    const char* what;
    std::function<void(GameObject*)> add;  // puts a group on the 400 x 300 panel
    std::vector<Rect> expected;            // the three children, canvas units; the panel is at (100, 100)
  };
  const std::vector<Case> cases{
      {"row from the upper left with padding and spacing",
       [](GameObject* g) {
         // The panel spans x 100 to 500 and y 100 to 400. The first child starts at 100 + 10 and
         // hangs from 400 - 20, so its bottom is 380 - 50 = 330; the next one starts at 110 + 50 +
         // 5 = 165.
         auto* h = g->Add<HorizontalLayoutGroup>();
         h->padding = {10, 0, 20, 0};
         h->spacing = 5;
       },
       {{110, 330, 50, 50}, {165, 320, 60, 60}, {230, 330, 50, 50}}},
      {"row centred, stretched to the height",
       [](GameObject* g) {
         // The children are 50 + 60 + 50 = 160 wide, so (400 - 160) / 2 = 120 is left on either
         // side and the row starts at 220. Widths stay as they are; heights grow to the panel's
         // 300.
         auto* h = g->Add<HorizontalLayoutGroup>();
         h->childAlignment = TextAnchor::MiddleCenter;
         h->childForceExpandHeight = true;
       },
       {{220, 100, 50, 300}, {270, 100, 60, 300}, {330, 100, 50, 300}}},
      {"column from the top, lower right",
       [](GameObject* g) {
         // Children keep their order from top to bottom while the column as a whole rests on the
         // panel's bottom: the last is at 100, then 100 + 50 + 10 = 160, then 160 + 60 + 10 = 230.
         // Right edges meet at 500.
         auto* v = g->Add<VerticalLayoutGroup>();
         v->childAlignment = TextAnchor::LowerRight;
         v->spacing = 10;
       },
       {{450, 230, 50, 50}, {440, 160, 60, 60}, {450, 100, 50, 50}}},
      {"grid, as many columns as fit",
       [](GameObject* g) {
         // Two cells need 150 + 10 + 150 = 310 of the 400 units and a third would need 470, so the
         // third child wraps to the row below, at 300 - 10 - 100 = 190. The children's own sizes
         // are replaced by the cell size.
         auto* grid = g->Add<GridLayoutGroup>();
         grid->cellSize = {150, 100};
         grid->spacing = {10, 10};
       },
       {{100, 300, 150, 100}, {260, 300, 150, 100}, {100, 190, 150, 100}}},
      {"grid of one column, centred",
       [](GameObject* g) {
         auto* grid = g->Add<GridLayoutGroup>();
         grid->cellSize = {100, 100};
         // Limits the grid to one column although four cells of 100 would fit side by side. The
         // column is centred at 100 + (400 - 100) / 2 = 250.
         grid->constraintCount = 1;
         grid->childAlignment = TextAnchor::UpperCenter;
       },
       {{250, 300, 100, 100}, {250, 200, 100, 100}, {250, 100, 100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Launch();
    GameObject* canvas = MakeCanvas();
    GameObject* panel = Box(canvas, "Panel", {100, 100}, {400, 300})->gameObject();
    std::vector<RectTransform*> kids;
    for (float size : {50.0f, 60.0f, 50.0f}) {
      RectTransform* k = Box(panel, "Kid", {0, 0}, {size, size});
      k->anchorMin = k->anchorMax = {0.2f, 0.3f};  // whatever anchors they came with
      kids.push_back(k);
    }
    RectTransform* off = Box(panel, "Off", {0, 0}, {70, 70});
    off->gameObject()->Activate(false);  // inactive children take no place
    c.add(panel);
    // The groups place their children during a frame, so positions are read after one has run.
    Step();
    for (size_t i = 0; i < kids.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_RECT_NEAR(kids[i]->CanvasRect(), c.expected[i]);
    }
    // Still where Box put it: an inactive child is neither moved by the group nor counted when the
    // others are placed.
    EXPECT_RECT_NEAR(off->CanvasRect(), (Rect{100, 100, 70, 70}));
  }
}

TEST_F(UiTest, TextCountsTheCharactersOfItsCurrentText) {
  GameObject* canvas = MakeCanvas();
  Text* label = Box(canvas, "Label", {0, 0}, {1000, 200})->gameObject()->Add<Text>();
  struct Case {
    std::string text;
    int count;
  };
  // Characters are counted, not bytes: the last text has five bytes and three characters. Spaces
  // and line breaks count too.
  for (const Case& c : std::vector<Case>{{"1234", 4}, {"", 0}, {"a b\nc", 5}, {"\xC3\xA9t\xC3\xA9", 3}}) {
    SCOPED_TRACE(c.text);
    label->text = c.text;
    EXPECT_EQ(label->characterCount(), c.count);
  }
  label->text = "wide enough";
  vec2 one = label->preferredSize();
  label->fontSize *= 2;
  // The size has to be measured anew after the font changes. Doubling the font should about double
  // the width; 1.5 leaves room for rounding in the glyph sizes.
  EXPECT_GT(label->preferredSize().x, one.x * 1.5f);
}

TEST_F(UiTest, AnObjectCallShowsOrHidesItsTargetInItsPlaceInTheList) {
  std::vector<GameObject*> roots = LoadObjectsFromText(R"({"objects": [
    {"id": "b", "name": "Btn", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": "screen", "type": "GameObject", "method": "Activate", "argument": true},
      {"target": "probe", "method": "Hit"},
      {"target": "probe", "type": "GameObject", "method": "Activate", "argument": false}
    ]}}]},
    {"id": "screen", "name": "Screen", "parent": "b", "active": false},
    {"id": "probe", "name": "Probe", "parent": "b", "components": [{"type": "UiTestCallProbe"}]}
  ]})", "ui.json");
  ASSERT_EQ(roots.size(), 1u);
  GameObject* button = Spawn(roots[0]);
  // Found by name although it is inactive, which the button needs if it is to switch the object
  // on.
  GameObject* screen = button->transform()->Find("Screen")->gameObject();
  GameObject* probe = button->transform()->Find("Probe")->gameObject();
  button->Find<Button>()->onClick.Invoke();
  // The three calls run in the order of the list: show the screen, call the probe, hide the probe.
  // With the last two swapped the probe would already be off when its call came.
  EXPECT_TRUE(screen->IsActivated());
  EXPECT_EQ(g_events, (std::vector<std::string>{"Probe:Hit"})) << "the probe heard the call before it was hidden";
  EXPECT_FALSE(probe->IsActivated());
  World::DeleteDetached(roots[0]);
}

}  // namespace
}  // namespace engine
