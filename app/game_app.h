#pragma once
// The vesko executable's work, callable from tests: options, set-up, the frame loop, the summary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  int frames = -1;  // headless: frames to run; -1 runs until stopped
  std::string dataDir;
  std::optional<uint32_t> seed;
  std::string screenshot;
  std::string platform;
  // Not an option: the process ends when the run returns (the executable), so an offscreen window is
  // left to the exit, which gives back the driver's context and window faster than closing them does.
  bool processEndsAfterRun = false;
};

// Fills `options` from the command line; false with a one-line reason in `error` for a bad option.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
std::string Usage();

// Where preferences live when no --data-dir is given.
std::string DefaultDataDir();

enum ExitCode { kOk = 0, kRunErrors = 1, kBadOption = 2, kBadData = 3 };

// How the window's frame loop paces itself, from what the game asks of the platform (the frame-rate cap
// and vertical sync of engine::Application): the display refreshes to wait for at each swap, and the
// least time from one frame to the next (never under 1/60 s).
struct FramePacing {
  int swapInterval = 1;
  double minFrameSeconds = 1.0 / 60.0;
};
FramePacing WindowFramePacing();

// Runs the game; writes the summary line to standard output and any one-line reason to standard error.
int Run(const Options& options);

}  // namespace app
