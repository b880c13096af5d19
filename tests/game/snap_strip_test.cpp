// The snap strip on its real template, driven by scripted pointer input through the event system: one
// report per change of the centred item (ties and a press on the strip included), the items that leave
// the screen hidden one a frame, and a strip built by Create as the shop manager reads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/data/resources.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/graphics.h"
#include "engine/ui/scroll_view.h"
#include "game/monetisation/purchase_manager.h"
#include "game/ui/scroll_rect_snap.h"
#include "tests/support/game_scene.h"

namespace {

using engine::vec3;
using engine::World;
using testing_support::Step;

// The strip's middle in the default 540 x 960 window, where a canvas unit is half a pixel.
const vec3 kMiddle(270, 480, 0);
constexpr float kPixelsPerUnit = 0.5f;

class SnapStripTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshLaunch(); }
  void TearDown() override { testing_support::Shutdown(); }

  // Loads a scene of `objects`; the first frame is left to the test.
  void Load(const std::string& objects) {
    const std::string scene = "{ \"objects\": [" + objects + "] }";
    World::Get().SetSceneBuilder([scene](int) { return engine::LoadObjectsFromText(scene, "strip.json"); }, 1);
    World::Get().LoadSceneNow(0);
    script = std::make_unique<engine::ScriptedInput>();
  }
  void LoadStrip() {
    Load(R"({ "id": "strip", "template": "Prefabs/UI/SnapStrip" })");
    strip = World::Get().FindObject("ItemHolder")->Find<ScrollRectSnap>();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->items.size(), 5u);
  }
  engine::GameObject* Item(int i) const { return strip->items[static_cast<size_t>(i)].Get(); }
  float ContentX() const { return strip->scrollPanel->anchoredPosition.x; }

  engine::LogCapture log;
  std::unique_ptr<engine::ScriptedInput> script;
  ScrollRectSnap* strip = nullptr;
};

TEST_F(SnapStripTest, ReportsTheCentredItemOncePerChange) {
  ASSERT_NO_FATAL_FAILURE(LoadStrip());
  std::vector<std::string> reported;
  strip->OnSelect.Add([&](engine::GameObject* item) { reported.push_back(item->name); });
  Step(30);
  EXPECT_EQ(reported, std::vector<std::string>{"Panel0"}) << "the first frame reports the centred item, once";

  // About one and a half items to the left: the choice passes the second item and rests on the third.
  script->PressAt(kMiddle);
  script->DragTo(kMiddle - vec3(320 * kPixelsPerUnit, 0, 0), 12);
  script->Release();
  ASSERT_TRUE(testing_support::StepUntil([&] { return script->Done(); }, 30));
  Step(60);
  EXPECT_EQ(strip->CenteredIndex(), 2);
  EXPECT_NEAR(ContentX(), -400, 0.01f) << "at rest with the third item in the middle";
  EXPECT_EQ(reported, (std::vector<std::string>{"Panel0", "Panel1", "Panel2"}))
      << "a press on the strip without a panel listener forgets nothing";

  // Two items exactly as near (held, at the size the centred ones grow to): both count as centred, the
  // later one is the choice, and it is reported once, not the two of them in every frame.
  strip->BeginDrag();
  strip->scrollPanel->anchoredPosition.x = -100;
  Item(0)->transform()->SetLocalScale(vec3(strip->selectedSize));
  Item(1)->transform()->SetLocalScale(vec3(strip->selectedSize));
  Step(3);
  EXPECT_EQ(reported, (std::vector<std::string>{"Panel0", "Panel1", "Panel2", "Panel1"}));
  EXPECT_EQ(strip->CenteredIndex(), 1);
  EXPECT_FLOAT_EQ(Item(0)->transform()->localScale().x, strip->selectedSize);
  EXPECT_LT(Item(2)->transform()->localScale().x, strip->selectedSize);
  EXPECT_FLOAT_EQ(ContentX(), -100) << "no snap while held";
  strip->EndDrag();
  Step(60);
  EXPECT_NEAR(ContentX(), -200, 0.01f);
  EXPECT_EQ(reported.size(), 4u);

  // A press on the strip with a panel listener: the centred item is told again.
  int panelPresses = 0;
  strip->OnPanelSelect.Add([&] { ++panelPresses; });
  script->Tap(kMiddle);
  Step(3);
  EXPECT_EQ(panelPresses, 1);
  EXPECT_EQ(reported, (std::vector<std::string>{"Panel0", "Panel1", "Panel2", "Panel1", "Panel1"}));

  // Out of focus with no press: nothing is chosen, every item is told it is not centred, every frame.
  strip->alwaysInFocus = false;
  int notCentred = 0;
  strip->OnDeselect.Add([&](engine::GameObject*) { ++notCentred; });
  Step(2);
  EXPECT_FALSE(strip->isFocus);
  EXPECT_EQ(notCentred, 10);
  Step(30);
  EXPECT_NEAR(Item(1)->transform()->localScale().x, 0.5f, 0.01f);
  EXPECT_NEAR(ContentX(), -200, 0.01f) << "it rests on the last choice";
  EXPECT_EQ(reported.size(), 5u);
}

TEST_F(SnapStripTest, ItemsLeavingTheScreenAreHiddenOneAFrameAndTheSnapWaits) {
  ASSERT_NO_FATAL_FAILURE(LoadStrip());
  Step(30);
  EXPECT_NEAR(ContentX(), 0, 0.01f);
  EXPECT_TRUE(Item(3)->IsActivated());
  EXPECT_FALSE(Item(4)->IsActivated()) << "800 units right of the middle is off screen";

  // 300 units to the right puts the third and the fourth item off screen at once.
  strip->scrollPanel->anchoredPosition.x = 300;
  Step(1);
  EXPECT_FALSE(Item(2)->IsActivated());
  EXPECT_TRUE(Item(3)->IsActivated());
  EXPECT_FLOAT_EQ(ContentX(), 300) << "the snap waits";
  Step(1);
  EXPECT_FALSE(Item(3)->IsActivated());
  EXPECT_FLOAT_EQ(ContentX(), 300) << "the snap waits again";
  Step(1);
  EXPECT_LT(ContentX(), 300);
  Step(60);
  EXPECT_NEAR(ContentX(), 0, 0.01f);
  EXPECT_TRUE(Item(2)->IsActivated() && Item(3)->IsActivated()) << "back on screen, shown again";
  EXPECT_FALSE(Item(4)->IsActivated());

  // An item destroyed under it stops the strip, told once.
  engine::Destroy(Item(1));
  Step(3);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "item 1 was destroyed; the strip stops"), 1);
}

TEST_F(SnapStripTest, CreateBuildsAStripThatTheShopManagerReads) {
  Load(R"({ "id": "canvas", "name": "Canvas", "components": [ { "type": "Canvas" } ] })");
  engine::Canvas* canvas = World::Get().FindObject("Canvas")->Find<engine::Canvas>();
  engine::GameObject* shipped = engine::Resources::Load("Prefabs/UI/SnapStrip");
  ASSERT_NE(shipped, nullptr);
  std::vector<engine::GameObject*> templates;
  for (int i = 0; i < 4; ++i)
    templates.push_back(shipped->transform()->Find("ItemHolder/ScrollPanel/Panel" + std::to_string(i))->gameObject());
  templates.insert(templates.begin() + 1, nullptr);

  ScrollRectSnap* made = ScrollRectSnap::Create(templates, canvas, vec3(0.5f));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "item template 1 is missing"), 1);
  engine::GameObject* holder = made->gameObject();
  EXPECT_EQ(holder->name, "ItemHolder");
  EXPECT_EQ(holder->transform()->parent(), canvas->transform());
  EXPECT_EQ(holder->transform()->localScale(), vec3(0.5f));
  engine::Transform* panel = holder->transform()->Find("ScrollPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(made->scrollPanel.Get(), panel->Find<engine::RectTransform>());
  EXPECT_EQ(made->itemHolderRectTransform.Get(), holder->Find<engine::RectTransform>());
  auto* view = holder->Find<engine::ScrollView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->content.Get(), made->scrollPanel.Get());
  EXPECT_TRUE(view->horizontal);
  EXPECT_FALSE(view->vertical);
  EXPECT_EQ(view->edges, engine::ScrollEdges::Open);
  EXPECT_EQ(holder->Find<engine::Image>()->color.a, 0);
  ASSERT_EQ(made->items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    engine::GameObject* item = made->items[i].Get();
    EXPECT_EQ(item->name, "Panel" + std::to_string(i));
    EXPECT_EQ(item->transform()->parent(), panel);
    item->transform()->SetLocalPosition({0, 10, 0});
  }

  Step(1);
  EXPECT_EQ(made->items[0]->transform()->localPosition(), vec3(0, 10, 0)) << "the first item stays";
  EXPECT_EQ(made->items[2]->transform()->localPosition(), vec3(400, 10, 0));
  EXPECT_EQ(view->decelerationRate, 0) << "no coasting";

  EXPECT_FLOAT_EQ(PurchaseManager::GetItemXPos(made, "Panel3"), -600);
  EXPECT_FLOAT_EQ(PurchaseManager::GetItemXPos(made, "panel1"), -200) << "ids are compared lower-cased";
  EXPECT_FLOAT_EQ(PurchaseManager::GetItemXPos(made, "Panel9"), 0);
  EXPECT_FLOAT_EQ(PurchaseManager::GetItemXPos(ScrollRectSnap::Create({}, canvas, vec3(1)), "Panel0"), 0);
  EXPECT_FLOAT_EQ(PurchaseManager::GetItemXPos(nullptr, "Panel0"), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no snap strip given"), 1);
  EXPECT_EQ(ScrollRectSnap::Create(templates, nullptr, vec3(1)), nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no canvas"), 1);
}

}  // namespace
