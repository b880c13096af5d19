// The shop through taps on the local stand-ins a desktop player gets: coins bought in the coin box, a
// player bought on the shop page and kept over a relaunch, one too dear that shakes the counter and
// offers the packs, and the race run with the new look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/input/scripted_input.h"
#include "engine/platform/local_platform.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_items_view.h"
#include "game/gameplay/player_skin_view.h"
#include "game/gameplay/player_view.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/scroll_snap_layout_group.h"
#include "game/ui/ui_purchase.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

namespace fs = std::filesystem;
using engine::Preferences;
using testing_support::FindPath;
using testing_support::Step;
using testing_support::StepUntil;
using testing_support::Tap;

namespace {

constexpr const char* kCoins = "VIRTUAL_CURRENCY";
constexpr const char* kPlayers = "UI/PurchasePage/Players";
const std::string kPlayer1 = "UI/PurchasePage/Players/PutItemsUnderThisObject/Player1";
const std::string kPlayer3 = "UI/PurchasePage/Players/PutItemsUnderThisObject/Player3";

class ShopE2ETest : public testing_support::LocalPlatformSceneTest {
 protected:
  ShopE2ETest() : LocalPlatformSceneTest("shop") {}
  void Launch() { LaunchScene(); }
  // From the menu: the shop panel, then its LOOKS button, until the page's lists rest.
  void OpenShopPage() {
    ASSERT_TRUE(Tap("UI/Menu/ShopButton"));
    ASSERT_TRUE(Tap("UI/Menu/ShopPanel/ItemsButton"));
    ASSERT_TRUE(StepUntil([] { return testing_support::Tappable("UI/PurchasePage/Coins"); }, 120));
    Step(60);
  }
  static bool CoinBoxOpen() { return IncentivePopUp::Instance->IsOpen() && FindPath("IncentivePopUp/Canvas/CoinBox")->IsActive(); }
  static std::string Sprite(const std::string& path) { return FindPath(path)->Find<engine::Image>()->sprite; }
};

TEST_F(ShopE2ETest, BuyAPlayerKeepItOverARelaunchFailOneTooDearAndRaceWithTheNewLook) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenShopPage());
  EXPECT_FALSE(GlobalData::isInGamePlay);
  EXPECT_TRUE(GlobalData::isInPurchasePage);

  // Coins first, from the coin box the counter opens.
  ASSERT_TRUE(Tap("UI/PurchasePage/Coins"));
  ASSERT_TRUE(StepUntil(CoinBoxOpen, 30));
  ASSERT_TRUE(Tap("IncentivePopUp/Canvas/CoinBox/CoinPack1000"));
  ASSERT_TRUE(StepUntil([] { return Preferences::GetInt(kCoins) == 1000; }, 30));
  ASSERT_TRUE(Tap("IncentivePopUp/Canvas/CoinBox/CloseButton"));
  ASSERT_TRUE(StepUntil([] { return !FindPath("IncentivePopUp/Canvas")->IsActivated(); }, 40));
  EXPECT_EQ(FindPath("UI/PurchasePage/Coins/Text")->Find<engine::Text>()->text, "1000");

  // The centred player, 500 coins.
  EXPECT_EQ(Sprite(kPlayer1 + "/Badge"), "coin");
  ASSERT_TRUE(Tap(kPlayer1));
  EXPECT_EQ(Preferences::GetInt(kCoins), 500) << "the price is paid";
  EXPECT_EQ(Preferences::GetInt("player1"), 1);
  EXPECT_EQ(Sprite(kPlayer1), "gradient") << "the tile looks owned";
  EXPECT_EQ(Sprite(kPlayer1 + "/Badge"), "check");
  EXPECT_EQ(Preferences::GetString("selected_player"), "player1");
  EXPECT_EQ(FindPath("UI/PurchasePage/Coins/Text")->Find<engine::Text>()->text, "500");

  // Two items along, one that costs 2000: refused, the counter shakes and the coin box offers the packs.
  const engine::vec3 from = testing_support::ScreenCentre(FindPath(kPlayers));
  const float step = FindPath(kPlayers)->Find<ScrollSnapLayoutGroup>()->spacing *
                     FindPath(kPlayers)->Find<engine::RectTransform>()->canvas()->scaleFactor();
  engine::ScriptedInput drag;
  drag.PressAt(from);
  drag.DragTo(from - engine::vec3(step * 2.1f, 0, 0), 15);
  drag.Release();
  ASSERT_TRUE(StepUntil([&] { return drag.Done(); }, 40));
  Step(60);
  ASSERT_EQ(FindPath(kPlayers)->Find<ScrollSnapLayoutGroup>()->CenteredIndex(), 2);
  ASSERT_TRUE(Tap(kPlayer3));
  EXPECT_EQ(Preferences::GetInt(kCoins), 500);
  EXPECT_EQ(Preferences::GetInt("player3"), 0);
  EXPECT_EQ(Preferences::GetString("selected_player"), "player1");
  engine::Transform* counter = FindPath("UI/PurchasePage/Coins")->transform();
  float moved = 0;
  ASSERT_TRUE(StepUntil([&] {
    moved = std::max(moved, std::abs(counter->localPosition().x));
    return CoinBoxOpen();
  }, 30));
  Step(20);
  EXPECT_GT(moved, 5) << "the counter shook";
  EXPECT_FLOAT_EQ(counter->localPosition().x, 0);
  for (const char* pack : {"CoinPack1000", "CoinPack5000", "CoinPack10000"})
    EXPECT_TRUE(testing_support::Tappable(std::string("IncentivePopUp/Canvas/CoinBox/") + pack)) << pack;
  ASSERT_TRUE(Tap("IncentivePopUp/Canvas/CoinBox/CloseButton"));
  ASSERT_TRUE(StepUntil([] { return !FindPath("IncentivePopUp/Canvas")->IsActivated(); }, 40));

  // A relaunch keeps the purchase and the choice, and the page opens on it.
  Relaunch();
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_EQ(Preferences::GetInt(kCoins), 500);
  ASSERT_NO_FATAL_FAILURE(OpenShopPage());
  EXPECT_EQ(FindPath(kPlayers)->Find<ScrollSnapLayoutGroup>()->CenteredIndex(), 0);
  EXPECT_EQ(Sprite(kPlayer1), "gradient");
  EXPECT_EQ(Preferences::GetString("selected_player"), "player1");

  // Back to the menu and into a race: the player's runner wears the chosen look.
  ASSERT_TRUE(Tap("UI/PurchasePage/BackButton"));
  ASSERT_TRUE(StepUntil([] { return testing_support::Tappable("UI/Menu/Home/PlayButton") && !Navigation::Instance->IsLoading(); }, 300));
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  PlayerView* self = Controller::self->playerController->selfPlayer.Get();
  PlayerSkinView* skin = self->Find<PlayerSkinView>();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->dressIndex, 2) << "player1's look";
  EXPECT_EQ(skin->hairIndex, 1);
  EXPECT_EQ(skin->bodyIndex, 0);
  EXPECT_TRUE(skin->dresses[2]->IsActivated());
  EXPECT_FALSE(skin->dresses[0]->IsActivated());
  engine::GameObject* stick = FindPath("PlayerItems")->Find<PlayerItemsView>()->Stick();
  ASSERT_NE(stick, nullptr) << "the default stick in the right hand";
  EXPECT_TRUE(stick->IsActive());
  EXPECT_EQ(stick->transform()->parent()->gameObject()->name, "RightUpperArm");
}

}  // namespace
