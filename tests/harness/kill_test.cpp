// A game killed at random moments while it plays through the menu and its races: whenever it dies, the
// preference file parses and holds one whole state, old or new, never a mix, and progress never goes back.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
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

constexpr int kMaxLevel = 10;  // the game scene's LevelController.maxLevel

bool MenuReady() {
  return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated() &&
         testing_support::Tappable("UI/Menu/Home/PlayButton");
}

// Child side: launches the game on `dir` and plays races for ever, winning most of them, sending a
// byte once the menu is up. Ends by itself (status 2) only if the flow gets stuck.
[[noreturn]] void PlayUntilKilled(const fs::path& dir, int readyFd, uint32_t seed) {
  testing_support::FreshLaunch();
  engine::LogCapture quiet;
  Preferences::Open(dir);
  engine::World::Get().LoadSceneNow(0);
  std::mt19937 rng(seed);
  if (!StepUntil(MenuReady, 240)) ::_exit(2);
  const char tick = 1;
  (void)!::write(readyFd, &tick, 1);
  for (;;) {
    if (!testing_support::TapPlayAndRace()) ::_exit(2);
    if (rng() % 4) testing_support::SlowBots(0.5f);
    if (!testing_support::RaceToResult(90)) ::_exit(2);
    const bool win = Controller::self->levelController->win;
    if (!testing_support::Tap(win ? "UI/GameOver/WinButtons/NextButton" : "UI/GameOver/FailButtons/ReplayButton"))
      ::_exit(2);
    if (!StepUntil(MenuReady, 400)) ::_exit(2);
  }
}

TEST(HarnessKill, AGameKilledAtRandomKeepsOneWholeStateOfItsPreferences) {
  const long long kills = testing_support::HarnessSize("VESKO_KILL_RUNS", 24);
  const uint32_t seed = testing_support::HarnessSeed();
  char pattern[] = "/tmp/vesko-kill-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::mt19937 rng(seed);
  int lastLevel = 0, lastCount = 0;
  long long done = 0, torn = 0, wentBack = 0, unreadable = 0;
  for (long long k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k) + ", seed " + std::to_string(seed));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const uint32_t childSeed = rng();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      PlayUntilKilled(dir, fds[1], childSeed);
    }
    ::close(fds[1]);
    // Up to about three races after the menu is up: the kill lands anywhere in the menu, a race, the
    // result screen, a scene change or a flush.
    pollfd p{fds[0], POLLIN, 0};
    char tick;
    const bool ready = ::poll(&p, 1, 60000) == 1 && ::read(fds[0], &tick, 1) == 1;
    if (ready)
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 600000)(rng)));
    ::kill(child, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(ready) << "the game did not reach its menu";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game stopped by itself: " << status;

    engine::LogCapture log;
    Preferences::Open(dir);
    if (!log.Lines().empty()) {
      ++unreadable;
      ADD_FAILURE() << "the file does not load: " << log.Lines()[0].text;
    }
    const int level = Preferences::GetInt("Level", 0);
    const int count = Preferences::GetInt("level_count", 0);
    // A win writes the level and the cycling template index in one frame: one without the other is a
    // torn state. Every level won was started first.
    if (Preferences::GetInt("PrefabLevelIndex", 0) != level % kMaxLevel || count < level) {
      ++torn;
      ADD_FAILURE() << "a mixed state: Level " << level << ", PrefabLevelIndex "
                    << Preferences::GetInt("PrefabLevelIndex", 0) << ", level_count " << count;
    }
    if (level < lastLevel || count < lastCount) {
      ++wentBack;
      ADD_FAILURE() << "progress went back: Level " << lastLevel << " -> " << level;
    }
    lastLevel = level;
    lastCount = count;
    Preferences::Close();
    ++done;
  }
  fs::remove_all(dir);
  testing_support::HarnessFigures(
      "kill", "runs " + std::to_string(done) + ", data lost " +
                  std::to_string(torn + wentBack + unreadable) + " (unreadable " + std::to_string(unreadable) +
                  ", mixed " + std::to_string(torn) + ", went back " + std::to_string(wentBack) + "), final Level " +
                  std::to_string(lastLevel) + ", level_count " + std::to_string(lastCount) + ", seed " +
                  std::to_string(seed));
  EXPECT_GT(lastCount, 0) << "the killed games never started a level: the test saw no writes";
}

}  // namespace
