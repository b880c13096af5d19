// The coin balance as a ledger: thousands of random operations on the real game scene, through the
// store and the adverts, with the platform scripted and the scene reloading now and then (also while
// answers are on their way), each checked against a model of what the balance must be.
//
// Each operation acts through the game and tells the model what it expects: a change now, or one that
// lands with the platform's answer on the next frame, and whether that answer still counts when the
// scene reloaded before it came. More operations (the gifts') join the table below.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/item_info.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"
#include "game/monetisation/ui_free_gift.h"
#include "game/ui/ui_button.h"
#include "tests/support/ui_taps.h"
#include "tests/support/game_scene.h"

using engine::AdFormat;
using engine::AdReport;
using engine::Preferences;
using engine::ScriptedPlatform;
using testing_support::Step;

namespace {

constexpr const char* kCoins = "VIRTUAL_CURRENCY";

struct Ledger {
  int64_t balance = 0;  // what the balance must be
  struct Landing {
    int64_t amount;
    bool survivesReload;
  };
  std::vector<Landing> inFlight;  // changes that land with the next frame's answers

  void Now(int64_t amount) { balance += amount; }
  void WithAnswer(int64_t amount, bool survivesReload) { inFlight.push_back({amount, survivesReload}); }
};

struct Operation {
  const char* name;
  int weight;
  std::function<void(Ledger&, std::mt19937&)> run;
};

ScriptedPlatform& fake() { return ScriptedPlatform::Current(); }

const std::pair<const char*, int64_t> kPacks[] = {{"com.quorvane.tralox.vesko.coin_pack_1000", 1000},
                                                  {"com.quorvane.tralox.vesko.coin_pack_5000", 5000},
                                                  {"com.quorvane.tralox.vesko.coin_pack_10000", 10000}};

const std::pair<const char*, int64_t>& AnyPack(std::mt19937& random) {
  return kPacks[std::uniform_int_distribution<int>(0, 2)(random)];
}

// A coin-video reward, as the coin buttons hand it to the advert service.
void ShowCoinVideo(AdReport end) {
  fake().readyAdverts.insert(AdFormat::Rewarded);
  fake().advertShown.next.push_back(end);
  AdService::Instance->ShowVideoAd([](bool rewarded) {
    if (rewarded) StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, 50);
  });
}

std::vector<Operation> Operations() {
  return {
      // The store's approval is credited through whichever store is live when it comes.
      {"coin pack bought", 3,
       [](Ledger& l, std::mt19937& r) {
         auto [id, amount] = AnyPack(r);
         fake().purchase.next.push_back(std::make_pair(true, std::string("receipt")));
         StoreManager::Buy(id);
         l.WithAnswer(amount, true);
       }},
      {"coin pack failed", 2,
       [](Ledger&, std::mt19937& r) {
         fake().purchase.next.push_back(std::make_pair(false, std::string("Declined")));
         StoreManager::Buy(AnyPack(r).first);
       }},
      {"coin pack left pending", 1,
       [](Ledger&, std::mt19937& r) {
         fake().purchase.next.push_back(std::nullopt);
         StoreManager::Buy(AnyPack(r).first);
       }},
      // Paid at once when the balance covers the price (again for an owned item), refused otherwise.
      {"coin-priced product bought", 6,
       [](Ledger& l, std::mt19937& r) {
         const auto& items = StoreManager::instance->nonConsumableProducts;
         const NonConsumableProduct& item =
             items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(r)];
         if (l.balance >= item.price) l.Now(-item.price);
         StoreManager::Buy(item.id);
       }},
      // A video's reward counts only for the scene that showed it.
      {"rewarded video rewarded", 3, [](Ledger& l, std::mt19937&) {
         ShowCoinVideo(AdReport::Rewarded);
         l.WithAnswer(50, false);
       }},
      // A shop tile: an owned item is selected for nothing, an unowned one is paid once if the balance
      // covers its price and refused otherwise.
      {"shop item selected", 4,
       [](Ledger& l, std::mt19937& r) {
         const auto& items = StoreManager::instance->nonConsumableProducts;
         const NonConsumableProduct item = items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(r)];
         engine::GameObject* go = engine::GameObject::Create(item.id);
         auto* tile = go->Add<ItemInfo>();
         tile->key = "ledger_item";
         tile->itemPrice = item.price;
         if (!PurchaseManager::IsOwned(item.id) && l.balance >= item.price) l.Now(-item.price);
         PurchaseManager::Instance->Select(*tile, false);
         engine::Destroy(go);
       }},
      // The coin box's video button: 50 coins with the reward, for the scene that showed it.
      {"coin box video rewarded", 2, [](Ledger& l, std::mt19937&) {
         fake().readyAdverts.insert(AdFormat::Rewarded);
         fake().advertShown.next.push_back(AdReport::Rewarded);
         testing_support::FindPath("UI")->Find<UIButton>()->WatchAd();
         l.WithAnswer(50, false);
       }},
      // The free gift screen: shown, its box tapped (twice: one gift), opened within a second, hidden.
      // The answers under way land first, so the opening's frames run alone.
      {"free gift opened", 1,
       [](Ledger& l, std::mt19937&) {
         Step(1);
         for (const Ledger::Landing& landing : l.inFlight) l.Now(landing.amount);
         l.inFlight.clear();
         engine::GameObject* screen = testing_support::FindPath("FreeGift");
         screen->Activate(true);
         screen->Find<UIFreeGift>()->OpenGiftBox();
         screen->Find<UIFreeGift>()->OpenGiftBox();
         Step(3, 0.5);
         screen->Activate(false);
         l.Now(20);
       }},
      {"rewarded video failed", 1, [](Ledger&, std::mt19937&) { ShowCoinVideo(AdReport::ShowFailed); }},
      {"rewarded video closed early", 1, [](Ledger&, std::mt19937&) { ShowCoinVideo(AdReport::Closed); }},
  };
}

class CoinLedgerTest : public testing_support::GameSceneTest {
 protected:
  static void Reload() {
    engine::World::Get().LoadSceneNow(0);
    Step(1);
  }
};

TEST_F(CoinLedgerTest, TheBalanceIsWhatWasGrantedMinusWhatWasSpentThroughEveryOperation) {
  fake().storeInitialise.next.push_back(std::make_pair(true, std::string()));
  fake().consentInfo.otherwise = "";
  fake().consentForm.otherwise = "";
  fake().advertInitialise.otherwise = true;
  LoadGame();
  Step(3);
  ASSERT_TRUE(StoreManager::instance->IsInitialized());
  ASSERT_EQ(fake().CallsTo("adverts", "Initialise").size(), 1u);

  const std::vector<Operation> operations = Operations();
  std::vector<int> weights;
  for (const Operation& o : operations) weights.push_back(o.weight);
  const unsigned seed = 20270103;
  std::mt19937 random(seed);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::uniform_int_distribution<int> perMille(0, 999);

  Ledger ledger;
  int reloads = 0;
  auto check = [&](int step, const char* name) {
    const int64_t balance = Preferences::GetInt(kCoins, 0);
    ASSERT_EQ(balance, ledger.balance) << "step " << step << " (" << name << "), seed " << seed;
    ASSERT_GE(balance, 0) << "step " << step;
  };
  // One to three operations a frame, so answers also come several at a time.
  std::uniform_int_distribution<int> burst(1, 3);
  for (int step = 0; step < 10000;) {
    ledger.inFlight.clear();
    const char* last = "";
    for (int n = burst(random); n > 0 && step < 10000; --n, ++step) {
      const Operation& op = operations[pick(random)];
      last = op.name;
      op.run(ledger, random);
      ASSERT_NO_FATAL_FAILURE(check(step, op.name));
    }
    // Now and then the scene reloads before the answers come, and now and then after.
    const int roll = perMille(random);
    if (roll < 10) {
      Reload();
      ++reloads;
      for (const Ledger::Landing& l : ledger.inFlight)
        if (l.survivesReload) ledger.Now(l.amount);
    } else {
      Step(1);
      for (const Ledger::Landing& l : ledger.inFlight) ledger.Now(l.amount);
      if (roll < 20) {
        Reload();
        ++reloads;
      }
    }
    ASSERT_NO_FATAL_FAILURE(check(step - 1, last));
  }
  EXPECT_GT(reloads, 50) << "the run crosses many scene loads";
  EXPECT_GT(ledger.balance, 0);
}

}  // namespace
