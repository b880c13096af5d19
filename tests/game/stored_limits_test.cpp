// Stored preferences at their limits, for every key the game reads: whatever the file holds, the game
// starts, a level is played and won, and the stored progress moves only as the rules say. Keys that
// later features read belong in kKeysTheGameReads.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/prefs/preferences.h"
#include "game/foundation/constant.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/rate_service.h"
#include "game/monetisation/store_manager.h"
#include "game/services/social_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/ui_menu.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

namespace fs = std::filesystem;
using engine::Preferences;

namespace {

const std::vector<std::string> kKeysTheGameReads = {
    "Level",
    "PrefabLevelIndex",
    "Environment",
    "level_count",
    CONSTANT::BEST_SCORE_KEY,
    SoundManager::IS_SOUND,
    StoreManager::DEFAULT_VIRTUAL_CURENCY,
    RateService::ALREADY_RATED,
    "com.quorvane.tralox.vesko.removead",
    UIMenu::PLAYER_NAME_KEY,
    SocialService::IS_LOGGED_IN,
    "VESKOMEDAL00000001",  // an achievement's unlocked flag
    "com.quorvane.tralox.vesko.coin_pack_1000",
    "player1",
    PurchaseManager::DEFAULT_ITEM,
    "selected_player",
    "selected_stick",
    IncentiveService::DAILY_OFFER_TIME,
    IncentiveService::FIRST_TIME_OFFER,
    IncentiveService::IS_LIKED,
    RateService::DAILY_RATE_TIME,
};

struct Limit {
  const char* what;
  std::string json;  // the value as the file holds it
  // What the stored "Level" is once a level is won (a value the store cannot read counts as absent).
  int levelAfterWin;
};

const std::vector<Limit> kLimits = {
    {"zero", "0", 1},
    {"minus one", "-1", 1},  // a negative level plays as 0
    {"the largest int", std::to_string(INT_MAX), INT_MAX},
    {"the smallest int", std::to_string(INT_MIN), 1},
    {"a huge float", "3.4028234663852886e+38", 1},
    {"the smallest float", "-3.4028234663852886e+38", 1},
    {"a number beyond any float", "1e999", 1},  // the whole file is set aside
    {"an empty text", "\"\"", 1},
    {"a text of 10000 characters", "\"" + std::string(10000, '9') + "\"", 1},
};

class StoredLimitsTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    char pattern[] = "/tmp/vesko-limits-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    Preferences::Close();
    GameSceneTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(StoredLimitsTest, EveryKeyTheGameReadsAtEachLimitStartsAndPlaysALevel) {
  for (const Limit& limit : kLimits) {
    SCOPED_TRACE(limit.what);
    testing_support::FreshLaunch();
    log.Clear();
    std::string file = "{";
    for (const auto& key : kKeysTheGameReads) file += (file.size() > 1 ? ", " : "") + nlohmann::json(key).dump() + ": " + limit.json;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "prefs.json") << file << "}";
    Preferences::Open(dir_);

    LoadGame();
    ASSERT_TRUE(Controller::self);
    ASSERT_TRUE(testing_support::StepUntil(
        [] { return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
    ASSERT_TRUE(testing_support::TapPlayAndRace());
    testing_support::SlowBots(0.5f);
    ASSERT_TRUE(testing_support::RaceToResult(40));
    EXPECT_TRUE(Controller::self->levelController->win);
    EXPECT_EQ(Preferences::GetInt("Level"), limit.levelAfterWin);
    // One level started: the count goes up by one and stops at the largest int.
    const nlohmann::json stored = nlohmann::json::parse(limit.json, nullptr, false);
    const long long count = stored.is_number_integer() ? stored.get<long long>() : 0;
    EXPECT_EQ(Preferences::GetInt("level_count"), count < INT_MAX ? count + 1 : INT_MAX);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0) << log.Lines().back().text;

    // The progress reaches the file, and the next launch reads it without a complaint.
    Preferences::Close();
    log.Clear();
    Preferences::Open(dir_);
    EXPECT_EQ(Preferences::GetInt("Level"), limit.levelAfterWin);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
    Preferences::Close();
  }
}

}  // namespace
