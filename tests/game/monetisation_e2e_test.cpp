// Coins, the remove-adverts product and adverts on the local stand-ins a desktop player gets, played
// through taps on the real interface: coin packs and the remove-adverts product bought and kept over a
// relaunch, a lost level skipped through the rewarded card, and interstitial cards after levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/local_platform.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/navigation.h"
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
constexpr const char* kRemoveAd = "com.quorvane.tralox.vesko.removead";

// Each test starts with Launch, which asserts inside a void helper. A failed ASSERT there only
// returns from Launch, so the tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
class MonetisationE2ETest : public testing_support::LocalPlatformSceneTest {
 protected:
  MonetisationE2ETest() : LocalPlatformSceneTest("monetisation") {}
  // Scene 0 after its opening fade, with the store connected and the adverts loaded.
  void Launch() {
    LaunchScene();
    // Waits for the rewarded video too, because the skip test needs one ready when it taps the
    // button.
    ASSERT_TRUE(StepUntil([] { return AdService::Instance->IsVideoAvailable(); }, 120));
  }
  static bool Live(const char* name) { return engine::GameObject::Find(name) != nullptr; }
  static bool BannerUp() { return Live("LocalBanner"); }
  // Taps a full-screen card away, if one is up.
  static void TapCardAway(const char* name) {
    // A missing card is accepted and nothing is tapped, since an interstitial does not follow
    // every level.
    if (engine::GameObject* card = engine::GameObject::Find(name)) {
      ASSERT_TRUE(Tap(name + std::string("/Background")));
      Step(1);
      EXPECT_FALSE(Live(name)) << "a tap closes it";
      (void)card;
    }
  }
  static bool WaitForMenu() {
    // The order of the tests matters: Instance is checked before it is used, as it may be null
    // while one scene replaces another. The button is asked about last, once the fade canvas is
    // off and can no longer cover it.
    return StepUntil([] {
      return Navigation::Instance && !Navigation::Instance->IsLoading() &&
             !Navigation::Instance->canvas->gameObject()->IsActivated() && testing_support::Tappable("UI/Menu/Home/PlayButton");
    }, 400);
  }
};

TEST_F(MonetisationE2ETest, BoughtCoinsAndTheRemoveAdvertsProductOutlastARelaunch) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The banner has to be seen once before the purchase. Otherwise the later checks that it is gone
  // would also pass if it had never come.
  ASSERT_TRUE(StepUntil(BannerUp, 60)) << "the banner strip comes once it has loaded";

  ASSERT_TRUE(Tap("UI/Menu/ShopButton"));
  ASSERT_TRUE(Tap("UI/Menu/ShopPanel/CoinPack5000"));
  // Read straight after the tap, before any further step gives the store time to answer.
  EXPECT_TRUE(FindPath("Loader/Overlay")->IsActivated()) << "busy while the store answers";
  ASSERT_TRUE(StepUntil([] { return Preferences::GetInt(kCoins) == 5000; }, 10));
  EXPECT_FALSE(FindPath("Loader/Overlay")->IsActivated());
  EXPECT_EQ(FindPath("UI/Menu/ShopPanel/Balance/Text")->Find<engine::Text>()->text, "5000");
  // The same balance in two forms: the shop writes 5000 in full and the race label shortens it to
  // 5K.
  EXPECT_EQ(FindPath("UI/GamePlay/Coins/Text")->Find<engine::Text>()->text, "5K") << "the race's label too";
  ASSERT_TRUE(Tap("UI/Menu/ShopPanel/CloseButton"));

  ASSERT_TRUE(Tap("UI/Menu/RemoveAd/NoAdsButton"));
  ASSERT_TRUE(StepUntil([] { return StoreManager::IsPurchasedRemoveAd(); }, 10));
  Step(1);
  EXPECT_FALSE(BannerUp()) << "hidden as soon as it is bought";
  EXPECT_EQ(Preferences::GetInt(kRemoveAd), 1);

  // The next level's scene shows no banner either.
  Navigation::Instance->LoadScene(0, true, 0);
  ASSERT_TRUE(WaitForMenu());
  // The first banner was given up to 60 steps to appear, so its absence is judged only after the
  // same wait.
  Step(60);
  EXPECT_FALSE(BannerUp());

  Relaunch();
  ASSERT_NO_FATAL_FAILURE(Launch());
  Step(60);
  EXPECT_EQ(Preferences::GetInt(kCoins), 5000);
  EXPECT_TRUE(StoreManager::IsPurchasedRemoveAd());
  EXPECT_FALSE(BannerUp());

  // With the stored count lost, the store's receipt still owns it.
  Preferences::DeleteKey(kRemoveAd);
  // With the preference deleted before the relaunch, ownership can no longer come from the stored
  // count.
  Relaunch();
  ASSERT_NO_FATAL_FAILURE(Launch());
  Step(60);
  EXPECT_TRUE(StoreManager::IsPurchasedRemoveAd());
  EXPECT_FALSE(BannerUp());
}

TEST_F(MonetisationE2ETest, SkipOnALostLevelPlaysTheRewardedCardAndRevives) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  testing_support::SlowBots(0.5f);
  testing_support::SwerveOffTheHeels();
  ASSERT_TRUE(testing_support::RaceToResult(25));
  // The skip button sits under FailButtons, so a won race would make the rest of the test
  // meaningless.
  ASSERT_FALSE(Controller::self->levelController->win);
  Step(2);
  // If an interstitial came up with the result, it has to go first, or it would take the tap meant
  // for the skip button.
  ASSERT_NO_FATAL_FAILURE(TapCardAway("LocalInterstitialAdvert"));

  ASSERT_TRUE(Tap("UI/GameOver/FailButtons/SkipButton"));
  ASSERT_TRUE(StepUntil([] { return Live("LocalRewardedAdvert"); }, 2));
  EXPECT_FALSE(testing_support::Tappable("UI/GameOver/FailButtons/ReplayButton")) << "the card covers the screen";
  Step(120);
  // Two seconds into the video the revive must still be withheld. It is looked at again only after
  // the card has gone, within 90 further steps.
  EXPECT_FALSE(GlobalData::isReviveTaken) << "no revive before the video's end";
  ASSERT_TRUE(StepUntil([] { return !Live("LocalRewardedAdvert"); }, 90));
  EXPECT_TRUE(GlobalData::isReviveTaken);
  ASSERT_TRUE(WaitForMenu());
  // The new game started at level 0, and the revive must not move it on to level 1.
  EXPECT_EQ(Controller::self->levelController->GetCurrentLevelIndex(), 0) << "the same level again";
  EXPECT_FALSE(GlobalData::isGameOver);
}

TEST_F(MonetisationE2ETest, AfterLevelsAnInterstitialCardComesAndCloses) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  int cards = 0;
  // The loop stops at the first card or after three levels, so cards ends as 0 or 1 and the last
  // check means that one came within three levels.
  for (int level = 0; level < 3 && cards == 0; ++level) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(testing_support::TapPlayAndRace());
    testing_support::SlowBots(0.5f);
    testing_support::SwerveOffTheHeels();
    ASSERT_TRUE(testing_support::RaceToResult(25));
    Step(2);
    if (Live("LocalInterstitialAdvert")) {
      ++cards;
      EXPECT_LT(AdService::timeCounterForInterstitial, 1.0f) << "the cooldown starts again";
      // Nothing taps the card here, so it must end on its own. The replay button below it can be
      // tapped only then.
      ASSERT_TRUE(StepUntil([] { return !Live("LocalInterstitialAdvert"); }, 200)) << "it closes by itself";
    }
    ASSERT_TRUE(Tap("UI/GameOver/FailButtons/ReplayButton"));
    ASSERT_TRUE(WaitForMenu());
  }
  EXPECT_EQ(cards, 1);
}

}  // namespace
