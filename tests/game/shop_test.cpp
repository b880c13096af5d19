// The shop on the real game scene and shop page: the selection rule over ownership, ignoreBuying and the
// balance; the default item; the carousels snapping, reporting and handing on drags; the saved selection
// centred after a reload; the short-coin shake; and the offer timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/date_time.h"
#include "engine/input/scripted_input.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "game/gameplay/player_items_view.h"
#include "game/gameplay/player_skin_view.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/item_info.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"
#include "game/services/sound_manager.h"
#include "game/ui/scroll_rect_extended.h"
#include "game/ui/scroll_snap_layout_group.h"
#include "game/ui/vertical_scroll_grid_layout_group.h"
#include "engine/ui/layout_group.h"
#include "game/ui/ui.h"
#include "game/ui/ui_purchase.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

using engine::Preferences;
using testing_support::FindPath;
using testing_support::Step;
using testing_support::StepUntil;

namespace {

constexpr const char* kCoins = "VIRTUAL_CURRENCY";
constexpr const char* kPlayers = "UI/PurchasePage/Players";
constexpr const char* kSticks = "UI/PurchasePage/Sticks";

std::string TileOf(const char* list, const char* tile) { return std::string(list) + "/PutItemsUnderThisObject/" + tile; }

ItemInfo* Tile(const char* list, const char* tile) {
  engine::GameObject* go = FindPath(TileOf(list, tile));
  return go ? go->Find<ItemInfo>() : nullptr;
}

ScrollSnapLayoutGroup* Carousel(const char* list) { return FindPath(list)->Find<ScrollSnapLayoutGroup>(); }

// A drag across a list's centre by dx pixels over `frames` frames, then let go.
void DragAcross(const char* list, engine::vec3 by, int frames = 12) {
  const engine::vec3 from = testing_support::ScreenCentre(FindPath(list));
  engine::ScriptedInput input;
  input.PressAt(from);
  input.DragTo(from + by, frames);
  input.Release();
  StepUntil([&] { return input.Done(); }, frames + 10);
}

// Records the drags an ancestor of a list is handed.
class DragRecorder : public engine::Component,
                     public engine::DragBeginReceiver,
                     public engine::DragReceiver,
                     public engine::DragEndReceiver {
  VESKO_COMPONENT(DragRecorder, engine::Component)
 public:
  int begins = 0, drags = 0, ends = 0;
  void OnBeginDrag(engine::PointerEvent&) override { ++begins; }
  void OnDrag(engine::PointerEvent&) override { ++drags; }
  void OnEndDrag(engine::PointerEvent&) override { ++ends; }
};
VESKO_REGISTER(DragRecorder, "ShopTestDragRecorder", [](auto&) {})

class ShopTest : public testing_support::GameSceneTest {
 protected:
  void OpenPage() {
    LoadGame();
    UI::Instance->Show(UI::Instance->purchasePrefab, true, true);
    ASSERT_TRUE(StepUntil([] { return UIPurchase::Instance && !UI::Instance->isLoading; }, 120));
    Step(60);  // the lists come to rest
  }
};

// Select over owned x ignoreBuying x a balance equal to the price or one short: what is paid, stored,
// saved, played and raised, in order.
TEST_F(ShopTest, SelectTable) {
  struct Case {
    bool owned, ignoreBuying;
    int balance;  // relative to the price: 0 equal, -1 one short
    int balanceAfter, countAfter;
    bool saved, sound;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {true, false, 0, 1000, 1, true, false, {"select"}},
      {true, false, -1, 999, 1, true, false, {"select"}},
      {true, true, 0, 1000, 1, true, false, {"select"}},
      {true, true, -1, 999, 1, true, false, {"select"}},
      {false, true, 0, 1000, 0, false, false, {}},
      {false, true, -1, 999, 0, false, false, {}},
      {false, false, 0, 0, 1, true, true, {"balance", "select"}},
      {false, false, -1, 999, 0, false, false, {"short", "not enough"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "owned " << c.owned << ", ignoreBuying " << c.ignoreBuying << ", balance "
                                    << (c.balance == 0 ? "= price" : "one short"));
    Preferences::DeleteAll();
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ItemInfo* tile = Tile(kPlayers, "Player2");
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->itemName, "player2");
    ASSERT_EQ(tile->itemPrice, 1000);
    if (c.owned) Preferences::SetInt("player2", 1);
    Preferences::SetInt(kCoins, 1000 + c.balance);
    engine::AudioSource* celebrate = SoundManager::Instance->celebrate.Get();
    const int played = celebrate->PlayCount();
    std::vector<std::string> events;
    auto a = PurchaseManager::OnSelectItem.Add(
        [&](engine::Ref<ItemInfo> info, bool shortOfCoins) { events.push_back(shortOfCoins ? "short" : "select"); });
    auto b = PurchaseManager::OnNotEnoughCurrencyBalance.Add([&] { events.push_back("not enough"); });
    auto d = PurchaseManager::OnCurrencyBalanceChanged.Add([&] { events.push_back("balance"); });

    PurchaseManager::Instance->Select(*tile, c.ignoreBuying);
    PurchaseManager::OnSelectItem.Remove(a);
    PurchaseManager::OnNotEnoughCurrencyBalance.Remove(b);
    PurchaseManager::OnCurrencyBalanceChanged.Remove(d);

    EXPECT_EQ(Preferences::GetInt(kCoins), c.balanceAfter);
    EXPECT_EQ(Preferences::GetInt("player2"), c.countAfter);
    EXPECT_EQ(Preferences::GetString("selected_player") == "player2", c.saved);
    EXPECT_EQ(celebrate->PlayCount() - played, c.sound ? 1 : 0);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(tile->itemBGImage->sprite, c.countAfter ? "gradient" : "rounded") << "owned looks exactly when owned";
  }
}

// A tile whose id the catalogue does not sell for coins is never bought, whatever the balance.
TEST_F(ShopTest, ATileWithoutACatalogueRecordCannotBeBought) {
  Preferences::SetInt(kCoins, 5000);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ItemInfo* tile = Tile(kPlayers, "Player4");
  StoreManager::instance->nonConsumableProducts.erase(
      std::remove_if(StoreManager::instance->nonConsumableProducts.begin(), StoreManager::instance->nonConsumableProducts.end(),
                     [](const NonConsumableProduct& p) { return p.id == "player4"; }),
      StoreManager::instance->nonConsumableProducts.end());
  int events = 0;
  auto token = PurchaseManager::OnSelectItem.Add([&](engine::Ref<ItemInfo>, bool) { ++events; });
  PurchaseManager::Instance->Select(*tile, false);
  PurchaseManager::OnSelectItem.Remove(token);
  EXPECT_EQ(Preferences::GetInt(kCoins), 5000);
  EXPECT_EQ(Preferences::GetInt("player4"), 0);
  EXPECT_FALSE(Preferences::HasKey("selected_player"));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no coin-priced record"), 1);
}

// A fresh installation gets the default item under "Weapon1" once; it owns the stick tile of that name.
TEST_F(ShopTest, TheDefaultItemIsGivenOnAFreshInstallAndOnlyOnce) {
  int given = 0;
  StoreManager::OnPurchaseComplete.Add([&](const std::string& id, bool ok) { given += id == "Weapon1" && ok; });
  LoadGame();
  EXPECT_EQ(Preferences::GetInt("Weapon1"), 1);
  EXPECT_EQ(given, 1) << "the coin labels hear of it";
  LoadGame();  // the next level's scene
  Step(30);
  EXPECT_EQ(Preferences::GetInt("Weapon1"), 1) << "not given again";
  EXPECT_EQ(given, 1);
  EXPECT_TRUE(PurchaseManager::IsOwned("weapon1"));
  EXPECT_FALSE(Preferences::HasKey("weapon1")) << "one stored key, the one stored files carry";
  EXPECT_FALSE(PurchaseManager::IsOwned("player1"));
}

// The lists snap to the nearest item after a drag, report each change once, save an owned centred item
// (not an unowned one) and centre the saved selection when the page opens again.
TEST_F(ShopTest, CarouselsSnapReportOnceAndCentreTheSavedSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ScrollSnapLayoutGroup* players = Carousel(kPlayers);
  EXPECT_EQ(players->CenteredIndex(), 0);
  EXPECT_EQ(Preferences::GetString("selected_stick"), "weapon1") << "the centred owned stick is saved";
  EXPECT_FALSE(Preferences::HasKey("selected_player")) << "an unowned centred player is not";
  EXPECT_NEAR(FindPath(TileOf(kPlayers, "Player1"))->transform()->localScale().x, players->selectedSize, 0.01f);
  EXPECT_NEAR(FindPath(TileOf(kPlayers, "Player2"))->transform()->localScale().x, players->deselectedSize, 0.01f);

  Preferences::SetInt("player3", 1);  // owned, as if bought on another visit
  std::vector<std::string> reported;
  players->OnSelect.Add([&](engine::GameObject* item) { reported.push_back(item->name); });
  Step(3);
  EXPECT_TRUE(reported.empty()) << "the page already heard of the centred item; nothing changed since";
  // About one and a half items to the left: it comes to rest on the third item, not between two.
  const float pixels = players->spacing * 1.6f * FindPath(kPlayers)->Find<engine::RectTransform>()->canvas()->scaleFactor();
  DragAcross(kPlayers, {-pixels, 0, 0});
  Step(90);
  EXPECT_EQ(players->CenteredIndex(), 2);
  const float restX = engine::CanvasRectOf(FindPath(TileOf(kPlayers, "Player3"))).center().x;
  const float centreX = engine::CanvasRectOf(FindPath(std::string(kPlayers) + "/CenterTransform")).center().x;
  EXPECT_NEAR(restX, centreX, 0.5f) << "at rest on the centre";
  EXPECT_EQ(reported, (std::vector<std::string>{"Player2", "Player3"})) << "one report per change";
  EXPECT_EQ(Preferences::GetString("selected_player"), "player3") << "the owned item it rests on is saved";

  ASSERT_NO_FATAL_FAILURE(OpenPage());
  EXPECT_EQ(Carousel(kPlayers)->CenteredIndex(), 2) << "the saved selection is centred after a reload";
  EXPECT_NEAR(FindPath(TileOf(kPlayers, "Player3"))->transform()->localScale().x, Carousel(kPlayers)->selectedSize, 0.01f);
}
// A drag across a horizontal list goes to every drag handler of its ancestors (the list holds its snap
// meanwhile); one along it stays with the list.
TEST_F(ShopTest, ACrossAxisDragIsHandedToTheAncestors) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  auto* recorder = FindPath("UI/PurchasePage")->Add<DragRecorder>();
  auto* view = FindPath(kPlayers)->Find<ScrollRectExtended>();
  const float holderX = view->content->anchoredPosition.x;
  bool pausedMeanwhile = false;
  const engine::vec3 from = testing_support::ScreenCentre(FindPath(kPlayers));
  engine::ScriptedInput input;
  input.PressAt(from);
  input.DragTo(from + engine::vec3(20, 200, 0), 10);
  input.Release();
  StepUntil([&] {
    pausedMeanwhile |= Carousel(kPlayers)->IsDragging() && view->IsRoutingToParent();
    return input.Done();
  }, 30);
  EXPECT_EQ(recorder->begins, 1);
  EXPECT_GE(recorder->drags, 5);
  EXPECT_EQ(recorder->ends, 1);
  EXPECT_TRUE(pausedMeanwhile);
  EXPECT_FALSE(Carousel(kPlayers)->IsDragging());
  EXPECT_FLOAT_EQ(view->content->anchoredPosition.x, holderX) << "the list itself did not move";

  DragAcross(kPlayers, {-120, 10, 0});
  EXPECT_EQ(recorder->begins, 1) << "a drag along the list is the list's own";
  EXPECT_EQ(recorder->ends, 1);
}

// Tap on a vertical list eases it along y to the item and reports the item at once, once.
TEST_F(ShopTest, TapOnAVerticalListMovesYAndReportsOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ScrollSnapLayoutGroup* sticks = Carousel(kSticks);
  sticks->scrollType = ScrollSnapLayoutGroup::ScrollType::Verical;
  Step(30);
  EXPECT_FALSE(FindPath(kSticks)->Find<ScrollRectExtended>()->horizontal);
  EXPECT_TRUE(FindPath(kSticks)->Find<ScrollRectExtended>()->vertical);
  engine::GameObject* third = FindPath(TileOf(kSticks, "Stick2"));
  ASSERT_FLOAT_EQ(third->transform()->localPosition().y, 2 * sticks->spacing);
  std::vector<std::string> reported;
  sticks->OnSelect.Add([&](engine::GameObject* item) { reported.push_back(item->name); });
  sticks->Tap(engine::Ref<engine::GameObject>(third));
  EXPECT_EQ(reported, std::vector<std::string>{"Stick2"}) << "at once, before the ease";
  Step(30);
  engine::GameObject* holder = sticks->scrollPanel->gameObject();
  const engine::vec2 at = sticks->scrollPanel->anchoredPosition + engine::vec2(holder->transform()->localPosition());
  EXPECT_FLOAT_EQ(at.y, -third->transform()->localPosition().y);
  EXPECT_FLOAT_EQ(at.x, 0);
  EXPECT_EQ(sticks->CenteredIndex(), 2);
  EXPECT_EQ(reported, std::vector<std::string>{"Stick2"}) << "centring the tapped item reports nothing more";
}

// Two refused purchases 0.15 s apart: the first shake is cut where it stands, the second ends at x = 0;
// each opens the coin box.
TEST_F(ShopTest, TwoShortCoinShakesEndAtZero) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  engine::Transform* coins = FindPath("UI/PurchasePage/Coins")->transform();
  ItemInfo* tile = Tile(kPlayers, "Player1");
  tile->BuyCharacter(engine::Ref<engine::GameObject>(tile->gameObject()));
  EXPECT_TRUE(FindPath("IncentivePopUp/Canvas/CoinBox")->IsActivated()) << "the coin box opens";
  Step(9);
  const float cutAt = coins->localPosition().x;
  EXPECT_NE(cutAt, 0) << "mid-shake";
  tile->BuyCharacter(engine::Ref<engine::GameObject>(tile->gameObject()));
  Step(1);
  EXPECT_LT(coins->localPosition().x, std::max(cutAt, 0.f)) << "the new shake heads for -9 from where the first stood";
  float lowest = 0, highest = 0;
  for (int i = 0; i < 30; ++i) {
    Step(1);
    lowest = std::min(lowest, coins->localPosition().x);
    highest = std::max(highest, coins->localPosition().x);
  }
  EXPECT_FLOAT_EQ(coins->localPosition().x, 0);
  EXPECT_NEAR(lowest, -9, 0.5f);
  EXPECT_NEAR(highest, 9, 0.5f);
  EXPECT_EQ(Preferences::GetInt(kCoins), 0);
  EXPECT_TRUE(IncentivePopUp::Instance->IsOpen());
}

// The offer test at 6.0 hours and just under; an absent or malformed stamp is stored afresh and says no.
TEST_F(ShopTest, OfferTimersAtSixHoursWithMalformedStampsAbsent) {
  LoadGame();
  IncentiveService* service = IncentiveService::Instance.Get();
  const engine::DateTime now(2026, 3, 1, 12, 0, 0);
  engine::DateTime::SetClock([now] { return now; });
  struct Case {
    std::string stamp;
    bool show;
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {IncentiveService::TimeStamp(now.AddSeconds(-6 * 3600.0)), true, false},
      {IncentiveService::TimeStamp(now.AddSeconds(-6 * 3600.0 + 1)), false, false},
      {"2026_3_1_5_59_0", true, false},  // 6 h 1 min, as a stamp is written
      {"", false, true},
      {"2026_3_1_x_0_0", false, true},
      {"2026_13_1_0_0_0", false, true},
      {"2026_3_1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stamp \"" + c.stamp + "\"");
    if (c.stamp.empty())
      Preferences::DeleteKey(IncentiveService::DAILY_OFFER_TIME);
    else
      Preferences::SetString(IncentiveService::DAILY_OFFER_TIME, c.stamp);
    EXPECT_EQ(service->IsToShowDailyOffer(), c.show);
    EXPECT_EQ(Preferences::GetString(IncentiveService::DAILY_OFFER_TIME), c.rewritten ? "2026_3_1_12_0_0" : c.stamp);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is not a time stamp"), 3);
}

// A stored choice that names no catalogue item loads nothing, even when a count is stored under it too:
// the runner keeps its own look and holds no stick, with a line saying why.
TEST_F(ShopTest, AStoredChoiceOutsideTheCatalogueLoadsNothing) {
  for (const char* bad : {"../Levels/Level0", "Prefabs/Runner", "player9"}) {
    SCOPED_TRACE(bad);
    Preferences::DeleteAll();
    log.Clear();
    Preferences::SetString("selected_stick", bad);
    Preferences::SetString("selected_player", bad);
    Preferences::SetInt(PurchaseManager::ItemId(bad), 1);
    LoadGame();
    Step(2);
    auto* items = FindPath("PlayerItems")->Find<PlayerItemsView>();
    EXPECT_EQ(items->Stick(), nullptr);
    EXPECT_EQ(items->skin->dressIndex, -1) << "the runner's own look";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is not an item of the catalogue"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
    EXPECT_EQ(Preferences::GetString("selected_stick"), bad) << "nothing stored is lost";
  }
}

// The vertical grid's set-up makes its holder once and points its scroll view at it; MoveTo brings an
// item to the top.
TEST_F(ShopTest, VerticalGridSetsUpOnceAndMovesAnItemToTheTop) {
  LoadGame();
  engine::GameObject* grid = engine::GameObject::Create("Grid");
  grid->transform()->SetParent(FindPath("UI")->transform(), false);
  grid->Add<engine::Image>();
  auto* view = grid->Add<ScrollRectExtended>();
  auto* layout = grid->Add<VerticalScrollGridLayoutGroup>();
  layout->CreatePanels();
  engine::Transform* holder = grid->transform()->Find("PutItemsUnderThisObject");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(layout->scrollPanel.Get(), holder->gameObject()->Find<engine::RectTransform>());
  EXPECT_EQ(holder->gameObject()->Find<engine::RectTransform>()->pivot, engine::vec2(0.5f, 1));
  EXPECT_EQ(holder->gameObject()->Find<engine::GridLayoutGroup>()->childAlignment, engine::TextAnchor::UpperCenter);
  EXPECT_FALSE(view->horizontal);
  EXPECT_EQ(view->content.Get(), layout->scrollPanel.Get());
  EXPECT_FLOAT_EQ(grid->Find<engine::Image>()->color.a, 0.3f);
  layout->CreatePanels();
  EXPECT_EQ(grid->transform()->children().size(), 1u) << "set up once";

  engine::GameObject* item = engine::GameObject::Create("Item");
  item->transform()->SetParent(holder, false);
  item->transform()->SetLocalPosition({0, -300, 0});
  layout->MoveTo(item);
  EXPECT_EQ(holder->localPosition(), engine::vec3(0, 300, 0));
}

// A carousel set up on a fresh object lays out its items when it wakes; with one item or none it never
// scales, snaps or reports.
TEST_F(ShopTest, ACarouselSetUpFromNothingLaysOutAndNeedsTwoItems) {
  LoadGame();
  for (int count : {3, 1, 0}) {
    SCOPED_TRACE(testing::Message() << count << " items");
    engine::GameObject* list = engine::GameObject::Create("List");
    list->Activate(false);
    list->transform()->SetParent(FindPath("UI")->transform(), false);
    list->Add<engine::Image>();
    auto* view = list->Add<ScrollRectExtended>();
    auto* carousel = list->Add<ScrollSnapLayoutGroup>();
    carousel->CreateAllPanels();
    ASSERT_TRUE(carousel->scrollPanel && carousel->centerTransform);
    EXPECT_EQ(view->content.Get(), carousel->scrollPanel.Get());
    EXPECT_TRUE(view->horizontal);
    EXPECT_FALSE(view->vertical);
    for (int i = 0; i < count; ++i) {
      engine::GameObject* item = engine::GameObject::Create("Item" + std::to_string(i));
      item->transform()->SetParent(carousel->scrollPanel->transform(), false);
      item->Add<engine::RectTransform>();
    }
    int reports = 0;
    carousel->OnSelect.Add([&](engine::GameObject*) { ++reports; });
    list->Activate(true);
    Step(30);
    EXPECT_EQ(carousel->items.size(), static_cast<size_t>(count));
    EXPECT_EQ(carousel->IsLaidOut(), count >= 2);
    EXPECT_EQ(reports, count >= 2 ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      engine::GameObject* item = carousel->items[static_cast<size_t>(i)].Get();
      EXPECT_FLOAT_EQ(item->transform()->localPosition().x, 150.f * i);
      const float scale = count >= 2 ? (i == 0 ? carousel->selectedSize : carousel->deselectedSize) : 1.f;
      EXPECT_NEAR(item->transform()->localScale().x, scale, 0.05f);
    }
    engine::Destroy(list);
    Step(1);
  }
}

}  // namespace
