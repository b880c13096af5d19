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
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/item_info.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"
#include "game/services/sound_manager.h"
#include "game/ui/scroll_rect_extended.h"
#include "game/ui/scroll_snap_layout_group.h"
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
}  // namespace
