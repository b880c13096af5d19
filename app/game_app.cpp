#include "app/game_app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/nav/nav_mesh.h"
#include "engine/platform/local_platform.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#if VESKO_HAS_RENDER
#include "engine/window/window.h"
#endif

namespace app {

namespace {
constexpr double kFrameTime = 1.0 / 60.0;
// Set by the signal handler and polled once per frame, so a run stopped by Ctrl-C finishes its
// frame, prints the summary and closes preferences.
std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise look
  // like one of its own.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

std::string Usage() {
  return "usage: vesko [--headless [--frames N]] [--data-dir DIR] [--seed N] [--screenshot FILE]\n"
         "             [--platform FILE] [--help]\n"
         "  --headless        run without a window at a fixed frame time of 1/60 s\n"
         "  --frames N        with --headless: run N frames, print a summary and exit\n"
         "  --data-dir DIR    keep preferences and files in DIR\n"
         "  --seed N          fix the random sequence\n"
         "  --screenshot FILE write the last frame as PNG\n"
         "  --platform FILE   outcomes for the local platform stand-ins\n"
         "  --help            show this text\n";
}

// Later options override earlier ones, and o may be partly filled when this returns false.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      // Text starting with two dashes counts as the next option, so "--data-dir --headless"
      // reports a missing value. "--seed -1" gets past here and is refused by the range check.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = "option " + a + " needs a value";
        return false;
      }
      // Moves the loop's own index, so the value is not read again as an option.
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      // The upper limit fits an int, so the cast below loses nothing.
      if (!ParseInt(v, 0, 100'000'000, n)) {
        error = "--frames takes a whole number from 0 to 100000000, not '" + v + "'";
        return false;
      }
      o.frames = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseInt(v, 0, 4294967295LL, n)) {
        error = "--seed takes a whole number from 0 to 4294967295, not '" + v + "'";
        return false;
      }
      o.seed = static_cast<uint32_t>(n);
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--platform") {
      if (!value(o.platform)) return false;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  // Checked after the loop so the two options may come in either order; -1 means --frames was not
  // given, while 0 counts as given.
  if (o.frames >= 0 && !o.headless) {
    error = "--frames needs --headless";
    return false;
  }
  return true;
}

// A variable that is set but empty counts as unset. With only HOME=/home/me the base is
// /home/me/.local/share; the folder is not created here.
std::string DefaultDataDir() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path();
  }
  return (base / "quorvane" / "vesko").string();
}

FramePacing WindowFramePacing() {
  FramePacing p;
  p.swapInterval = std::max(0, engine::Application::vsyncInterval);
  p.minFrameSeconds = std::max(kFrameTime, engine::Application::TargetFrameInterval(kFrameTime));
  return p;
}

int Run(const Options& o) {
  using namespace engine;
  if (o.help) {
    std::fputs(Usage().c_str(), stdout);
    return kOk;
  }
  if (!o.screenshot.empty()) {
#if VESKO_HAS_RENDER
    // Refused before the run rather than after it, when the frames would be lost.
    std::filesystem::path folder = std::filesystem::path(o.screenshot).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      std::fprintf(stderr, "vesko: --screenshot: folder '%s' does not exist\n", folder.string().c_str());
      return kBadOption;
    }
#else
    std::fprintf(stderr, "vesko: --screenshot needs the renderer, which this build does not have yet\n");
    return kBadOption;
#endif
  }
  LocalProfile profile;
  if (!o.platform.empty()) {
    std::string why;
    if (!LocalProfile::Load(o.platform, profile, why)) {
      std::fprintf(stderr, "vesko: --platform: %s\n", why.c_str());
      return kBadOption;
    }
  }

  // A fresh launch: objects, time, every engine module's state and the game's statics start from their
  // launch values, also for a second run in one process (the tests).
  Launch();
  if (o.headless) Log::SetMinimumLevel(LogLevel::Warning);
  // No window, no listener: headless runs (checks, benchmarks) never open a sound device. Undone when
  // the run returns, as runs inside one process (the tests) must not leave each other silent.
  struct Silence {
    bool on;
    explicit Silence(bool headless) : on(headless) {
      if (on) Audio::SetSilent(true);
    }
    ~Silence() {
      if (on) Audio::SetSilent(false);
    }
  } silence(o.headless);
  if (o.seed) Random::InitState(*o.seed);

  const std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  Preferences::Open(dataDir);
  Platform::SetDataFolder(dataDir);
  // Levels' navigation meshes baked in one launch are read back in the next.
  NavMesh::SetStoreFolder(std::filesystem::path(dataDir) / "navigation");
  UseLocalPlatform(profile);
  // Runs in one process (the tests) must not leave each other their stand-ins or their data folder.
  struct ForgetPlatform {
    ~ForgetPlatform() {
      UseLocalPlatform(LocalProfile{});
      Platform::SetDataFolder({});
      NavMesh::SetStoreFolder({});
    }
  } forgetPlatform;
  World& world = World::Get();

#if VESKO_HAS_RENDER
  // A window run opens its window before the scene wakes, so Screen has the window's size from the
  // first frame on. A headless run draws only what its screenshot needs, the last frame, through the
  // offscreen driver: its window opens on a thread of its own, and once the context exists the scene
  // loads and the frames before the last run (they draw nothing) beside the renderer's set-up; the
  // window is taken before that frame. Without a screenshot a headless run needs no GL at all.
  std::unique_ptr<Window> window;
  std::unique_ptr<WindowOpening> opening;
  std::string windowError;
  const bool wantWindow = !o.headless || !o.screenshot.empty();
  // Takes the window being opened; false when it could not be (the reason in windowError).
  bool windowRefused = false;
  auto takeWindow = [&] {
    if (opening) {
      window = opening->Take(windowError);
      opening.reset();
      windowRefused = window == nullptr;
    }
    return window != nullptr;
  };
  auto windowFailed = [&] {
    if (o.headless)
      std::fprintf(stderr, "vesko: --screenshot needs an OpenGL context, and none could be made: %s\n",
                   windowError.c_str());
    else
      std::fprintf(stderr, "vesko: %s\n", windowError.c_str());
    world.Reset();
    Preferences::Close();
    return kRunErrors;
  };
  if (wantWindow) {
    WindowOptions wo;
    wo.offscreen = o.headless;
    if (o.headless) {
      opening = std::make_unique<WindowOpening>(wo);
      opening->WaitForContext();
      // No video or no context: the run ends before the scene loads, as when the window opens first.
      if (opening->failed() && !takeWindow()) return windowFailed();
    } else {
      window = Window::Open(wo, windowError);
      if (!window) return windowFailed();
      window->renderer().DrawEveryFrame();
    }
    // Shares capture the frame the renderer drew last, before it is shown.
    UseLocalPlatform(profile, [&] { return takeWindow() ? gl::ToPicture(window->renderer().Capture()) : Picture{}; });
  }
#endif
  auto windowLost = [&] {
#if VESKO_HAS_RENDER
    return windowRefused || (opening && opening->failed());
#else
    return false;
#endif
  };

  // Headless runs keep the local clock in step with game frames so rate limits behave as in play.
  if (o.headless) {
    DateTime start = DateTime::SystemNow();
    DateTime::SetClock([start] { return start.AddSeconds(FrameClock().unscaledElapsed); });
  }

  try {
    InstallScenes();
    if (world.SceneCount() == 0) throw DataError(Resources::DisplayName(SceneFile(0)) + ": no scene file");
    world.LoadSceneNow(0);
  } catch (const std::exception& e) {
#if VESKO_HAS_RENDER
    if (wantWindow && !takeWindow()) return windowFailed();  // as when the window opened first
#endif
    std::fprintf(stderr, "vesko: %s\n", e.what());
    Preferences::Close();
    return kBadData;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  int frames = 0;
  if (o.headless) {
    while (!g_stop && !Application::quitRequested && !BadDataInPlay::Any() && !windowLost() &&
           (o.frames < 0 || frames < o.frames)) {
      world.Frame(kFrameTime);
      ++frames;
    }
  } else {
#if VESKO_HAS_RENDER
    // Until the window closes, at most 60 frames a second (fewer when the game asks for fewer).
    using Wall = std::chrono::steady_clock;
    auto last = Wall::now();
    auto next = last;
    while (!g_stop && !Application::quitRequested && !window->quitRequested() && !BadDataInPlay::Any()) {
      auto now = Wall::now();
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      world.Frame(dt);
      ++frames;
      const FramePacing pacing = WindowFramePacing();
      window->Present(pacing.swapInterval);
      next += std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(pacing.minFrameSeconds));
      if (next < Wall::now()) next = Wall::now();  // a slow frame does not earn a burst of fast ones
      std::this_thread::sleep_until(next);
    }
#else
    Log::Info("no renderer in this build yet: the game runs without a window (Ctrl-C to quit)");
    auto last = std::chrono::steady_clock::now();
    while (!g_stop && !Application::quitRequested && !BadDataInPlay::Any()) {
      auto now = std::chrono::steady_clock::now();
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      world.Frame(dt);
      ++frames;
      std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }
#endif
  }

#if VESKO_HAS_RENDER
  // The last frame's part that needs no GL is made while the window may still be opening.
  std::optional<gl::GlRenderer::PreparedFrame> prepared;
  if (o.headless && !o.screenshot.empty() && !BadDataInPlay::Any()) prepared = gl::GlRenderer::Prepare();
  if (wantWindow && !takeWindow()) return windowFailed();
#endif

  // Broken data loaded during the run ends it like broken data at start: the window closes, and the
  // reason is the last line.
  if (BadDataInPlay::Any()) {
    std::string message = BadDataInPlay::First();
    BadDataInPlay::Clear();
    world.Reset();
    Preferences::Close();
    std::fprintf(stderr, "vesko: %s\n", message.c_str());
    return kBadData;
  }

  std::string screenshotError;
  // The picture is encoded while the scene and the window are taken down.
  std::thread writer;
#if VESKO_HAS_RENDER
  // Its threads ready themselves while the frame is drawn.
  std::optional<PngEncoder> encoder;
  if (!o.screenshot.empty() && window) {
    encoder.emplace();
    // The last frame (with --frames 0, the scene as loaded).
    if (o.headless && prepared)
      window->renderer().Render(std::move(*prepared));
    else if (o.headless)
      window->renderer().Render();
    writer = std::thread([&o, &screenshotError, &encoder, frame = window->renderer().Capture()] {
      gl::WritePng(o.screenshot, frame, *encoder, screenshotError);
    });
  }
#endif

  std::printf("vesko: %d frames, scene %d, %zu objects, stored level %d, in play %s, game over %s, %d errors\n",
              frames, world.ActiveSceneIndex(), world.ObjectCount(), Preferences::GetInt("Level", 0),
              GlobalData::isInGamePlay ? "yes" : "no", GlobalData::isGameOver ? "yes" : "no", Log::ErrorCount());
  int errors = Log::ErrorCount();
  std::string first = Log::FirstError();
  world.Reset();
#if VESKO_HAS_RENDER
  if (o.processEndsAfterRun && window && window->offscreen())
    Window::LeaveToExit(std::move(window));
  else
    window.reset();
#endif
  Preferences::Close();
  if (writer.joinable()) writer.join();
  if (!screenshotError.empty()) {
    std::fprintf(stderr, "vesko: --screenshot: %s\n", screenshotError.c_str());
    return kRunErrors;
  }
  if (errors > 0) {
    std::fprintf(stderr, "vesko: %d error(s) during the run; first: %s\n", errors, first.c_str());
    return kRunErrors;
  }
  return kOk;
}

}  // namespace app
