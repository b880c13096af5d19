// Cold start of the game executable to its first drawn frame, headless: one fresh process per
// iteration, started directly (no shell), wall time from spawn to exit. A headless run draws only for
// its screenshot, so the run asks for one (written into its data folder). Budget: under 300 ms.
// The executable is $VESKO_BINARY, or `vesko` next to this benchmark.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetMs = 300;

// Returns the executable to measure, or an empty string with the reason in why. A VESKO_BINARY
// that cannot be run is an error rather than a cause to fall back, so a wrong path does not
// measure another build unnoticed.
std::string GameBinary(std::string& why) {
  if (const char* env = std::getenv("VESKO_BINARY"); env && *env) {
    if (::access(env, X_OK) == 0) return env;
    why = std::string("VESKO_BINARY=") + env + " is not an executable file";
    return {};
  }
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    why = "cannot find this benchmark's own folder (" + ec.message() + "); set VESKO_BINARY";
    return {};
  }
  fs::path game = self.parent_path() / "vesko";
  if (::access(game.c_str(), X_OK) != 0) {
    why = "no game executable at " + game.string() + "; build the 'vesko' target or set VESKO_BINARY";
    return {};
  }
  return game.string();
}

// The parent's environment with the headless drivers set (replacing any values it had).
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0)
      env.emplace_back(*e);
  env.emplace_back("SDL_VIDEODRIVER=offscreen");
  env.emplace_back("ALSOFT_DRIVERS=null");
  return env;
}

// The pointers borrow from texts, which must outlive them and stay unchanged. The null at the end
// marks where posix_spawn stops reading.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) {
  std::string why;
  const std::string binary = GameBinary(why);
  if (binary.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  // Its own preferences folder, so the benchmark never touches a player's saved game.
  std::error_code ec;
  fs::path dataDir = fs::temp_directory_path(ec) / ("vesko-startup-bench-" + std::to_string(::getpid()));
  fs::create_directories(dataDir, ec);
  if (ec) {
    state.SkipWithError(("cannot make a data folder: " + ec.message()).c_str());
    return;
  }
  std::vector<std::string> args = {binary,      "--headless", "--frames", "1", "--data-dir", dataDir.string(),
                                   "--screenshot", (dataDir / "first-frame.png").string()};
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);

  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  double worstMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, binary.c_str(), &io, nullptr, argv.data(), envp.data());
    if (rc != 0) {
      state.SkipWithError(("cannot start " + binary + ": " + std::strerror(rc)).c_str());
      break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    worstMs = std::max(worstMs, seconds * 1000);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::string what = WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                                           : "ended by a signal";
      state.SkipWithError(("the game " + what + "; run it by hand to see why").c_str());
      break;
    }
  }
  posix_spawn_file_actions_destroy(&io);
  fs::remove_all(dataDir, ec);
  state.counters["budget_ms"] = kBudgetMs;
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
