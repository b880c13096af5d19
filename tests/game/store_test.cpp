// The store and the coin balance on the real game scene, with the platform store scripted: coin-priced
// purchases, store purchases asked for before the store answered, the processing of what the store
// approved, ownership, and the connection that outlives the scene.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/loader_service.h"
#include "tests/support/game_scene.h"

using engine::Preferences;
using engine::ScriptedPlatform;
using testing_support::Step;

namespace {

// The preferences key of the coin balance, which the tests set directly to choose a starting
// amount.
constexpr const char* kCoins = "VIRTUAL_CURRENCY";
constexpr const char* kPack1000 = "com.quorvane.tralox.vesko.coin_pack_1000";
constexpr const char* kPack5000 = "com.quorvane.tralox.vesko.coin_pack_5000";
// Serves both as a product id and as the preferences key that is set to 1 once the purchase is
// processed.
constexpr const char* kRemoveAd = "com.quorvane.tralox.vesko.removead";

// One recorded completion event. The defaulted comparison lets a test check ids, results, order
// and number of events in a single vector comparison.
struct Completed {
  std::string id;
  bool success;
  bool operator==(const Completed&) const = default;
};

class StoreTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // Added before any scene loads, so events raised while the store starts are recorded too;
    // tests that don't want those clear the list after launching.
    StoreManager::OnPurchaseComplete.Add([this](const std::string& id, bool ok) { completed.push_back({id, ok}); });
    StoreManager::OnStoreInitialized.Add([this] { ++initialised; });
  }
  // Loads scene 0; `adjust` changes the live catalogue before the store's first frame registers it.
  void Launch(const std::function<void(StoreManager&)>& adjust = {}) {
    engine::World::Get().LoadSceneNow(0);
    ASSERT_TRUE(StoreManager::instance);
    // Has to sit between the load and the first frame: a record added later would miss the
    // registration with the platform store.
    if (adjust) adjust(*StoreManager::instance);
    Step(1);
  }
  // Launches with the platform store answering success on the next frame.
  void LaunchConnected(const std::function<void(StoreManager&)>& adjust = {}) {
    // Queued before Launch, whose single frame sends the request. The extra frame afterwards
    // delivers the answer.
    fake().storeInitialise.next.push_back(std::make_pair(true, std::string()));
    Launch(adjust);
    Step(1);
    ASSERT_TRUE(StoreManager::instance->IsInitialized());
    // Drops what the start itself reported, so a test sees the events of its own purchases.
    completed.clear();
  }
  // Looked up on each use, because a test may install a new scripted platform and a kept reference
  // would still mean the old one.
  static ScriptedPlatform& fake() { return ScriptedPlatform::Current(); }
  static bool OverlayUp() { return LoaderService::Instance->loader->IsActivated(); }
  // Counts requests sent to the platform since it was installed, so a test that loops over cases
  // compares the difference.
  static size_t Purchases() { return fake().CallsTo("store", "Purchase").size(); }

  std::vector<Completed> completed;
  int initialised = 0;
};

// A real-money record with an id the coin-priced search must pass over.
void AddRealRecords(StoreManager& store) {
  // Placed ahead of the coin-priced player2, so a search that stopped at the first matching id
  // would find the real-money record and send the purchase to the platform store.
  store.nonConsumableProducts.insert(store.nonConsumableProducts.begin(),
                                     NonConsumableProduct{"player2", CurrencyType::REAL, 1, ""});
  store.nonConsumableProducts.push_back({"golden_shoe", CurrencyType::REAL, 700, ""});
}

TEST_F(StoreTest, CoinPricedBuyPaysFromTheBalanceAndAnyOtherIdGoesToThePlatformStore) {
  struct Case {
    const char* what;
    std::string id;
    int balance;
    int balanceAfter;  // -1: not a coin-priced purchase
    // Empty when no completion event is expected. Otherwise it is both the result in the event and
    // whether the item ends up owned.
    std::optional<bool> event;
    bool storePurchase;
  };
  // player2 costs 1000 coins; the real-money record with its id comes first and must not end the search.
  const Case cases[] = {
      {"balance equal to the price", "player2", 1000, 0, true, false},
      {"one coin short", "player2", 999, 999, false, false},
      {"listed only as real money", "golden_shoe", 5000, -1, std::nullopt, true},
      {"not listed at all", "no_such_item", 5000, -1, std::nullopt, false},
  };
  ASSERT_NO_FATAL_FAILURE(LaunchConnected(AddRealRecords));
  // With no default answer the golden_shoe request stays open, which keeps the overlay up long
  // enough to be checked.
  fake().purchase.otherwise.reset();  // store purchases stay unanswered here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears ownership left by an earlier case: player2 is bought in the first one and must read
    // as not owned when the second is a coin short.
    Preferences::DeleteKey(c.id);
    Preferences::SetInt(kCoins, c.balance);
    completed.clear();
    log.Clear();
    size_t before = Purchases();
    StoreManager::Buy(c.id);
    // Tests for -1 and not for 0, because 0 is a real result: 1000 coins minus the price of 1000.
    if (c.balanceAfter >= 0) {
      EXPECT_EQ(Preferences::GetInt(kCoins), c.balanceAfter);
      EXPECT_EQ(StoreManager::IsPurchased(c.id), *c.event);
      EXPECT_EQ(completed, (std::vector<Completed>{{c.id, *c.event}}));
      EXPECT_FALSE(OverlayUp());
    } else {
      EXPECT_EQ(Preferences::GetInt(kCoins), c.balance) << "a store purchase pays no coins";
      EXPECT_TRUE(completed.empty());
      EXPECT_EQ(Purchases() - before, c.storePurchase ? 1u : 0u);
      if (c.storePurchase) {
        EXPECT_EQ(log.Count("Purchasing product asychronously: '" + c.id + "'"), 1);
        EXPECT_TRUE(OverlayUp()) << "up until the store answers";
      } else {
        EXPECT_EQ(log.Count("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase"), 1);
        EXPECT_FALSE(OverlayUp());
      }
    }
    // The unanswered store purchase leaves the overlay up, and the next case expects to find it
    // down.
    LoaderService::Instance->Hide();
  }
}

TEST_F(StoreTest, APurchaseAskedBeforeTheStoreAnsweredWaitsForIt) {
  struct Case {
    const char* what;
    std::pair<bool, std::string> answer;
    bool bought;
  };
  const Case cases[] = {
      {"the store initialises", {true, ""}, true},
      {"it fails with a reason", {false, "StoreUnavailable"}, false},
      {"it fails with a reason and a message", {false, "StoreUnavailable: no network"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store connection survives a scene load, so each case needs a fresh launch to start out
    // unconnected.
    testing_support::FreshLaunch();
    completed.clear();
    StoreManager::OnPurchaseComplete.Add([this](const std::string& id, bool ok) { completed.push_back({id, ok}); });
    // Holds the answer back for five frames. Launch uses the frame that sends the request, which
    // leaves both Buy calls before the answer and lets Step(5) reach it.
    fake().storeInitialise.frames = 5;
    fake().storeInitialise.next.push_back(c.answer);
    ASSERT_NO_FATAL_FAILURE(Launch());
    completed.clear();  // the default item given at start
    log.Clear();
    StoreManager::Buy(kPack1000);
    // There is one waiting slot, so this id replaces the first one; the earlier request is dropped
    // without a completion event.
    StoreManager::Buy(kPack5000);
    EXPECT_EQ(log.Count("BuyProductID FAIL. Not initialized."), 2);
    EXPECT_TRUE(OverlayUp());
    EXPECT_EQ(StoreManager::instance->waitProductIdToBuy, kPack5000) << "only the second one waits";
    Step(5);
    if (c.bought) {
      ASSERT_EQ(Purchases(), 1u);
      EXPECT_EQ(fake().CallsTo("store", "Purchase")[0].args[0], kPack5000);
      EXPECT_TRUE(OverlayUp()) << "shown again for the purchase";
      EXPECT_TRUE(StoreManager::instance->waitProductIdToBuy.empty());
    } else {
      EXPECT_EQ(Purchases(), 0u);
      EXPECT_FALSE(OverlayUp());
      EXPECT_EQ(StoreManager::instance->waitProductIdToBuy, kPack5000) << "kept on that store";
      // Both failing answers must log the same reason: the text after the colon in
      // "StoreUnavailable: no network" is not part of it.
      EXPECT_EQ(log.Count("OnInitializeFailed InitializationFailureReason:StoreUnavailable"), 1);
      EXPECT_FALSE(StoreManager::instance->IsInitialized());
    }
    // Holds for all three answers: after a success the purchase has just been sent and has no
    // result yet, and a failed initialisation reports no completion.
    EXPECT_TRUE(completed.empty());
  }
}

TEST_F(StoreTest, ABuyWithNoInitialisationUnderWayHidesTheOverlay) {
  fake().storeInitialise.next.push_back(std::make_pair(false, std::string("StoreUnavailable")));
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Delivers the failure before the purchase is asked for, unlike the test above, where the answer
  // was still on its way.
  Step(1);
  log.Clear();
  StoreManager::Buy(kPack1000);
  EXPECT_EQ(log.Count("BuyProductID FAIL. Not initialized."), 1);
  EXPECT_FALSE(OverlayUp()) << "no answer is coming that would take it away";
  // Nothing is left waiting here, whereas an id asked for during a pending initialisation stays in
  // the slot even after the failure.
  EXPECT_TRUE(StoreManager::instance->waitProductIdToBuy.empty());
}

TEST_F(StoreTest, ProcessingCreditsEachKindOfProductOnce) {
  struct Case {
    const char* what;
    std::string id;
    const char* logLine;
    const char* stored;  // the key that changes, or nullptr
    int value;
    bool recognised;
  };
  const Case cases[] = {
      {"coin pack", kPack1000, "Currency ID : VIRTUAL_CURRENCY Balance : 1000", kCoins, 1000, true},
      {"owned-once product", "golden_shoe", "Purchased ID : golden_shoe", "golden_shoe", 1, true},
      {"subscription", "vesko_club", "Purchased ID : vesko_club", nullptr, 0, true},
      {"remove adverts, not in the catalogue", kRemoveAd, "Purchased ID : com.quorvane.tralox.vesko.removead",
       kRemoveAd, 1, true},
      {"unknown product", "mystery", "ProcessPurchase: FAIL. Unrecognized product: 'mystery'", nullptr, 0, false},
  };
  // The extra records go in before registration. The remove-adverts product is left out of the
  // catalogue on purpose, as processing must recognise it by its id alone.
  ASSERT_NO_FATAL_FAILURE(LaunchConnected([](StoreManager& store) {
    AddRealRecords(store);
    store.subscriptionProducts.push_back({"vesko_club", "", ""});
  }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    completed.clear();
    log.Clear();
    // Shown by hand, so finding it down afterwards proves that processing hides it, for an unknown
    // product as well.
    LoaderService::Instance->Show();
    StoreManager::ProcessPurchase(c.id);
    EXPECT_EQ(log.Count(c.logLine), 1);
    if (c.stored) EXPECT_EQ(Preferences::GetInt(c.stored), c.value);
    // An unrecognised product still raises one event, with false, so listeners hear of every
    // processed id.
    EXPECT_EQ(completed, (std::vector<Completed>{{c.id, c.recognised}}));
    EXPECT_FALSE(OverlayUp());
  }
  EXPECT_FALSE(Preferences::HasKey("vesko_club")) << "a subscription stores nothing";
  EXPECT_FALSE(Preferences::HasKey("mystery"));

  // The same through the platform store: an approved pack is credited once, a failed one not at all.
  Preferences::SetInt(kCoins, 0);
  // Answers are used in order: the first purchase is approved with a receipt, the second is
  // declined. The balance therefore ends at 5000 and not 10000.
  fake().purchase.next = {std::make_pair(true, std::string("r-1")), std::make_pair(false, std::string("Declined"))};
  StoreManager::Buy(kPack5000);
  Step(1);
  StoreManager::Buy(kPack5000);
  Step(1);
  EXPECT_EQ(Preferences::GetInt(kCoins), 5000);
  EXPECT_EQ(log.Count("OnPurchaseFailed: FAIL. Product: 'com.quorvane.tralox.vesko.coin_pack_5000', "
                      "PurchaseFailureReason: Declined"),
            1);
  EXPECT_FALSE(OverlayUp());
}

TEST_F(StoreTest, OwnershipIsAPositiveCountOrAReceiptTheConnectedStoreHolds) {
  fake().storeInitialise.next.push_back(std::make_pair(false, std::string("StoreUnavailable")));
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Owned means a count above zero: 0 and -1 are not owned, 5 is. A test for "not zero" would get
  // -1 wrong.
  for (auto [count, owned] : {std::pair{0, false}, std::pair{-1, false}, std::pair{5, true}}) {
    Preferences::SetInt("player1", count);
    EXPECT_EQ(StoreManager::IsPurchased("player1"), owned) << count;
  }
  // The receipt is put in place while the initialisation is about to fail, so it exists but must
  // not count yet.
  fake().storeReceipts = {kRemoveAd};
  Step(1);
  EXPECT_FALSE(StoreManager::IsPurchasedRemoveAd()) << "the receipt counts only once the store is connected";
  // The failed attempt does not stick: the store of the next scene asks again and takes this
  // answer.
  fake().storeInitialise.next.push_back(std::make_pair(true, std::string()));
  ASSERT_NO_FATAL_FAILURE(Launch());
  Step(1);
  EXPECT_TRUE(StoreManager::IsPurchasedRemoveAd());
  // Ownership was read from the receipt alone; asking about it writes nothing to the preferences.
  EXPECT_FALSE(Preferences::HasKey(kRemoveAd));
}

// Scenes 1 and 2 have no store: an approval that comes while one of them is up waits for the next
// store to start, and is credited once.
TEST_F(StoreTest, AnApprovalWithNoLiveStoreIsCreditedOnceByTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(LaunchConnected());
  Preferences::SetInt(kCoins, 0);
  // Three frames are enough for the scene to be replaced before the approval arrives; the four
  // steps below then run past it.
  fake().purchase.frames = 3;
  fake().purchase.next.push_back(std::make_pair(true, std::string("r-3")));
  StoreManager::Buy(kPack1000);
  engine::World::Get().LoadSceneNow(1);
  Step(4);
  EXPECT_FALSE(StoreManager::instance);
  EXPECT_EQ(Preferences::GetInt(kCoins), 0);
  // The waiting approval is credited during this launch, before any further frame is stepped.
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_EQ(Preferences::GetInt(kCoins), 1000);
  EXPECT_EQ(completed, (std::vector<Completed>{{kPack1000, true}}));
  // Another start checks that the approval was removed once credited; if it had stayed queued, the
  // balance would reach 2000.
  ASSERT_NO_FATAL_FAILURE(Launch());
  Step(2);
  EXPECT_EQ(Preferences::GetInt(kCoins), 1000) << "not twice";
}

// Ports replaced while the store was asked (the window's start-up installs them again) never answer:
// the next store asks the new ones instead of waiting for good.
TEST_F(StoreTest, AnInitialisationLostWithReplacedPortsIsAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_EQ(fake().CallsTo("store", "Initialise").size(), 1u);
  // Use installs a new platform with its own call list, so the count of 1 below is a new request.
  // A store still waiting for the old platform would leave it at 0.
  ScriptedPlatform::Use().storeInitialise.next.push_back(std::make_pair(true, std::string()));
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_EQ(fake().CallsTo("store", "Initialise").size(), 1u);
  Step(1);
  EXPECT_TRUE(StoreManager::instance->IsInitialized());
}

TEST_F(StoreTest, RestoreOnlyWritesWhyItDoesNothing) {
  fake().storeInitialise.next.push_back(std::make_pair(true, std::string()));
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Launch has sent the initialisation but its answer comes a frame later, so this call meets a
  // store that is not connected yet.
  StoreManager::Restore();
  EXPECT_EQ(log.Count("RestorePurchases FAIL. Not initialized."), 1);
  Step(1);
  StoreManager::Restore();
  EXPECT_EQ(log.Count("RestorePurchases FAIL. Not supported on this platform. Current = scripted"), 1);
  // Covers both calls above: being connected changes the logged reason, not the outcome.
  EXPECT_TRUE(fake().CallsTo("store", "Restore").empty()) << "no restore request is ever sent";
}

TEST_F(StoreTest, TheConnectionOutlivesTheSceneAndItsAnswersReachTheLiveStore) {
  ASSERT_NO_FATAL_FAILURE(LaunchConnected());
  ASSERT_EQ(fake().CallsTo("store", "Initialise").size(), 1u);
  // The arguments of the request are the registered product ids, compared below in order as well
  // as in content.
  const std::vector<std::string> registered = fake().CallsTo("store", "Initialise")[0].args;
  EXPECT_EQ(registered, (std::vector<std::string>{kPack1000, kPack5000, "com.quorvane.tralox.vesko.coin_pack_10000",
                                                  kRemoveAd}))
      << "the packs and the remove-adverts product; coin-priced items never";
  EXPECT_EQ(initialised, 1);

  // A purchase answered after the scene reloaded is credited through the new scene's store and overlay.
  Preferences::SetInt(kCoins, 10);
  // The answer must outlast the reload: Launch steps one frame and the Step(3) below goes past the
  // third.
  fake().purchase.frames = 3;
  fake().purchase.next.push_back(std::make_pair(true, std::string("r-2")));
  StoreManager::Buy(kPack1000);
  // Kept for comparing addresses and not to be dereferenced after the reload, when the store it
  // points to has been replaced.
  StoreManager* first = StoreManager::instance.Get();
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_NE(StoreManager::instance.Get(), first);
  // The overlay of the new scene starts out separately from the one Buy raised, so it is shown
  // here to prove that the late answer hides the live one.
  LoaderService::Instance->Show();
  Step(3);
  // The 10 coins set before the purchase plus the pack's 1000, so the credit adds to the balance
  // and does not overwrite it.
  EXPECT_EQ(Preferences::GetInt(kCoins), 1010);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(fake().CallsTo("store", "Initialise").size(), 1u) << "no second registration";
  EXPECT_EQ(initialised, 1) << "no second initialised event";

  // A later scene's store reads the data's empty currency ids as the coin balance too.
  ASSERT_NO_FATAL_FAILURE(Launch());
  StoreManager::Buy("player1");
  // 1010 less the 500 that player1 costs; a currency id that did not resolve to the coin balance
  // would leave 1010 here.
  EXPECT_EQ(Preferences::GetInt(kCoins), 510);
  EXPECT_TRUE(StoreManager::IsPurchased("player1"));
}

}  // namespace
