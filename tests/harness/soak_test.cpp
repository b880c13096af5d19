// The game played for many levels through its menu and result screens, steered at random: no error is
// logged, the stored level moves only as the rules say (one up on a win, unchanged on a loss), and the
// menu holds the same objects every time it comes back. Resident memory is sampled for the record,
// never asserted; leaks are the sanitizer build's to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/input/scripted_input.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/ui/navigation.h"
#include "tests/support/game_scene.h"
#include "tests/support/harness.h"
#include "tests/support/ui_taps.h"

namespace fs = std::filesystem;
using engine::Preferences;
using testing_support::StepUntil;

namespace {

bool MenuReady() {
  return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated() &&
         testing_support::Tappable("UI/Menu/Home/PlayButton");
}

class HarnessSoak : public testing_support::GameSceneTest {};

TEST_F(HarnessSoak, LevelsPlayedWithRandomSteeringKeepTheRules) {
  const long long levels = testing_support::HarnessSize("VESKO_SOAK_LEVELS", 20);
  const uint32_t seed = testing_support::HarnessSeed();
  std::mt19937 rng(seed);
  char pattern[] = "/tmp/vesko-soak-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  Preferences::Open(dir);
  LoadGame();
  ASSERT_TRUE(StepUntil(MenuReady, 240));
  std::map<std::string, size_t> menuObjects;
  long long wins = 0, losses = 0, ruleBreaks = 0, played = 0, unansweredTaps = 0, errorsLogged = 0;
  long long firstKiB = testing_support::ResidentKiB(), peakKiB = firstKiB, lastKiB = firstKiB;
  std::string samples;
  for (long long n = 0; n < levels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n) + ", seed " + std::to_string(seed));
    const int before = Controller::self->levelController->GetCurrentLevelIndex();
    ASSERT_TRUE(testing_support::TapPlayAndRace());
    // Some races against dawdling bots, so that wins and losses both come.
    if (rng() % 3) testing_support::SlowBots(std::uniform_real_distribution<float>(0.3f, 2.0f)(rng));
    // Steering from none at all through gentle to wild, so that the player both wins and loses.
    const float reach = std::array<float, 3>{0, 40, 150}[rng() % 3];
    {
      engine::ScriptedInput input;
      const engine::vec3 centre(engine::Screen::width / 2.0f, engine::Screen::height / 3.0f, 0);
      ASSERT_TRUE(StepUntil(
          [&] {
            if (reach > 0 && input.Done()) {
              input.Wait(std::uniform_int_distribution<int>(10, 120)(rng));
              input.PressAt(centre);
              input.DragTo(centre + engine::vec3(std::uniform_real_distribution<float>(-reach, reach)(rng), 0, 0),
                           std::uniform_int_distribution<int>(5, 30)(rng));
              input.Release();
            }
            return Controller::self->gameController->GameOverDone();
          },
          90 * 60))
          << "the race has a result within 90 s" << [&] {
               std::string out;
               for (const auto& v : Controller::self->playerController->playerViews)
                 if (v) {
                   auto p = v->transform()->position();
                   out += "\n" + v->gameObject()->name + (v->self ? " (player)" : "") + " at " + std::to_string(p.x) +
                          ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + " dead " + std::to_string(v->dead) +
                          " drown " + std::to_string(v->drown) + " speed " + std::to_string(v->moveSpeed);
                 }
               return out + "\nin play " + std::to_string(GlobalData::isInGamePlay) + " over " +
                      std::to_string(GlobalData::isGameOver);
             }();
    }
    const bool win = Controller::self->levelController->win;
    (win ? wins : losses)++;
    const int after = Preferences::GetInt("Level", 0);
    if (after != (win ? before + 1 : before)) {
      ++ruleBreaks;
      ADD_FAILURE() << "stored level " << before << " became " << after << " after a " << (win ? "win" : "loss");
    }
    // No revive: once a revive was taken, the menu stays hidden after the next reload (seen here; the
    // revive's own flow is a separate matter), which would end the soak, not test it.
    const char* button = win ? "UI/GameOver/WinButtons/NextButton" : "UI/GameOver/FailButtons/ReplayButton";
    // As a player would: tap, and tap again if nothing happened (a tap while the result screen is still
    // coming in may go unanswered).
    bool menu = false;
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
      ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(testing_support::Tappable(button)); }, 600)) << button;
      ASSERT_TRUE(testing_support::Tap(button));
      menu = StepUntil(MenuReady, 300);
      if (!menu) ++unansweredTaps;
    }
    ASSERT_TRUE(menu) << "the menu comes back after " << button << ": "
                      << testing_support::Tappable("UI/Menu/Home/PlayButton").message();
    // The menu holds the same objects each time it shows the same level and surroundings.
    const std::string shown = Controller::self->levelController->currentLevel->name + " in environment " +
                              std::to_string(Preferences::GetInt("Environment", 0));
    auto [seen, first] = menuObjects.emplace(shown, engine::World::Get().ObjectCount());
    EXPECT_EQ(engine::World::Get().ObjectCount(), seen->second) << "the menu keeps the same objects for " << shown;
    errorsLogged += log.Count(engine::LogLevel::Error, "");
    ASSERT_EQ(errorsLogged, 0) << log.Lines().back().text;
    log.Clear();  // checked: the capture would otherwise grow with every level and blur the memory figure
    ++played;
    if (played % std::max(10LL, levels / 20) == 0 || played == levels) {
      lastKiB = testing_support::ResidentKiB();
      peakKiB = std::max(peakKiB, lastKiB);
      samples += (samples.empty() ? "" : " ") + std::to_string(lastKiB / 1024);
    }
  }
  Preferences::Close();
  fs::remove_all(dir);
  testing_support::HarnessFigures(
      "soak", "levels " + std::to_string(played) + " (won " + std::to_string(wins) + ", lost " +
                  std::to_string(losses) + "), errors logged " + std::to_string(errorsLogged) + ", rule breaks " +
                  std::to_string(ruleBreaks) + ", result taps repeated " + std::to_string(unansweredTaps) + ", resident MiB at start " + std::to_string(firstKiB / 1024) +
                  ", sampled through the run: " + samples + ", peak " + std::to_string(peakKiB / 1024) + ", seed " +
                  std::to_string(seed));
}

}  // namespace
