// The game on the local stand-ins a desktop player gets: what reaches the data folder, and the
// failing profile's answers, played through taps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/local_platform.h"
#include "engine/prefs/preferences.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/services/messages.h"
#include "game/ui/navigation.h"
#include "game/ui/pop_up.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Step;
using testing_support::Tap;

namespace {

// Runs the whole game on the local platform under a chosen profile and judges it by its interface,
// its stored preferences and the files it leaves in a data folder kept for this process. Use
// installs the profile and Launch then loads the game; that order matters because start-up already
// makes platform calls, such as the sign-in, which must meet the chosen profile. Taps drive the
// game from there, and stepping gives it time to react before a check.
class LocalPlatformGameTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's files.
    // Clearing the folder first matters because the tests read from the first recorded event on.
    data = fs::temp_directory_path() / ("vesko-local-game-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    engine::Platform::SetDataFolder(data);
  }
  void TearDown() override {
    // The data folder and the platform are set for the process, not for this fixture, so both are
    // put back before the folder they used is deleted.
    engine::Platform::SetDataFolder({});
    engine::UseLocalPlatform(engine::LocalProfile{});
    fs::remove_all(data);
    GameSceneTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, with the previous platform still in place, so callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void Use(const std::string& profileFile) {
    engine::LocalProfile profile;
    std::string error;
    ASSERT_TRUE(engine::LocalProfile::Load(std::string(VESKO_ASSETS_DIR) + "/platform/" + profileFile, profile, error))
        << error;
    engine::UseLocalPlatform(profile);
  }
  void Launch() {
    LoadGame();
    // Instance is tested first because it may still be null while the game loads. The wait ends
    // once the navigation canvas is deactivated, and fails if that does not happen within the
    // limit of 120.
    ASSERT_TRUE(testing_support::StepUntil(
        [] { return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
  }
  std::vector<json> Events() const {
    std::vector<json> out;
    // Each line is one JSON document. A missing file gives an empty list, while a blank or broken
    // line makes parse throw and so fails the test.
    std::ifstream in(data / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
  // The entry {"level_number", "int", 0} becomes {"key": "level_number", "type": "int", "value":
  // 0}. Arrays compare in order, so the order of the entries is part of what a test checks.
  static json Params(const std::vector<std::tuple<std::string, std::string, json>>& entries) {
    json out = json::array();
    for (const auto& [key, type, value] : entries) out.push_back({{"key", key}, {"type", type}, {"value", value}});
    return out;
  }
  fs::path data;
};

TEST_F(LocalPlatformGameTest, APlayedLevelLeavesItsStartAndFinishInTheAnalyticsFile) {
  ASSERT_NO_FATAL_FAILURE(Use("default.json"));
  // Stored before the launch so that the game starts on this level; the number 0 and the name "0"
  // expected below follow from it.
  engine::Preferences::SetInt("Level", 0);
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  testing_support::SlowBots(0.5f);
  ASSERT_TRUE(testing_support::RaceToResult(40));
  ASSERT_TRUE(Controller::self->levelController->win);

  std::vector<json> events = Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0]["event"], "technical") << "the start-up step comes first";
  // These point into events, which must not change while they are in use. If an event occurs
  // twice, the last one is kept.
  const json* start = nullptr;
  const json* finish = nullptr;
  for (const json& e : events) {
    if (e["event"] == "level_start") start = &e;
    if (e["event"] == "level_finish") finish = &e;
  }
  ASSERT_NE(start, nullptr);
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ((*start)["params"], Params({{"level_number", "int", 0},
                                        {"level_name", "text", "0"},
                                        {"level_random", "bool", false},
                                        {"level_count", "int", 1}}));
  const json& f = (*finish)["params"];
  // The race time differs from run to run, so the entries are compared one by one. The size is
  // asserted first because indexing a const array past its end is undefined.
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0], json({{"key", "level_number"}, {"type", "int"}, {"value", 0}}));
  EXPECT_EQ(f[1], json({{"key", "result"}, {"type", "text"}, {"value", "win"}}));
  EXPECT_EQ(f[2], json({{"key", "level_name"}, {"type", "text"}, {"value", "0"}}));
  EXPECT_EQ(f[3]["key"], "time");
  EXPECT_EQ(f[3]["type"], "int");
  EXPECT_GE(f[3]["value"].get<int>(), 1) << "whole seconds of the race";
  EXPECT_EQ(f[4], json({{"key", "level_random"}, {"type", "bool"}, {"value", false}}));
  EXPECT_EQ(f[5], json({{"key", "level_count"}, {"type", "int"}, {"value", 1}}));
}

TEST_F(LocalPlatformGameTest, WithTheFailingProfileTheLeaderboardPressShowsTheFailureBox) {
  ASSERT_NO_FATAL_FAILURE(Use("failing.json"));
  ASSERT_NO_FATAL_FAILURE(Launch());
  Step(3);  // the start-up sign-in is refused, silently
  EXPECT_EQ(engine::Preferences::GetInt("CS_IS_LOGGED_IN"), 1);
  EXPECT_FALSE(PopUp::Instance->IsOpen());
  ASSERT_TRUE(Tap("UI/Menu/LeaderboardButton"));
  Step(30);
  ASSERT_TRUE(PopUp::Instance->IsOpen());
  EXPECT_EQ(PopUp::Instance->detailsTextValue->text, Messages::there_was_a_problem_connecting_to_network);
  EXPECT_EQ(engine::World::Get().FindObject("LocalLeaderboard"), nullptr);
  // The share fails too: permission refused for good, then the share itself.
  ASSERT_TRUE(Tap("PopUp/Canvas/Box/CancelButton"));
  // Gives the closing box time to go away before the next tap needs the menu beneath it.
  Step(30);
  ASSERT_TRUE(Tap("UI/Menu/ShareButton"));
  Step(3);
  EXPECT_FALSE(fs::exists(data / "shared"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
}

TEST_F(LocalPlatformGameTest, WithTheDefaultProfileTheViewsArePagesAndSharesArePngFiles) {
  ASSERT_NO_FATAL_FAILURE(Use("default.json"));
  // Set before the launch because the start-up sign-in is what passes the best score on; the same
  // 21 is read back from the file at the end.
  engine::Preferences::SetInt("best_score_key", 21);
  ASSERT_NO_FATAL_FAILURE(Launch());
  Step(3);  // signed in at start: the best score is on the local board
  ASSERT_TRUE(Tap("UI/Menu/LeaderboardButton"));
  ASSERT_NE(engine::World::Get().FindObject("LocalLeaderboard"), nullptr);
  ASSERT_TRUE(Tap("LocalLeaderboard/Background"));
  Step(1);
  EXPECT_EQ(engine::World::Get().FindObject("LocalLeaderboard"), nullptr) << "a tap closes the page";
  ASSERT_TRUE(Tap("UI/Menu/AchievementsButton"));
  EXPECT_NE(engine::World::Get().FindObject("LocalAchievements"), nullptr);
  json state = json::parse(std::ifstream(data / "game_services.json"));
  // Takes the first score whatever its key is. Without any score, value() on the end iterator
  // would be an error, not a match.
  EXPECT_EQ(state["scores"].begin().value(), 21);
}

}  // namespace
