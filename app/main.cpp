#include <cstdio>

#include "app/game_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::Options options;
  std::string error;
  if (!app::ParseOptions(args, options, error)) {
    std::fprintf(stderr, "vesko: %s\n", error.c_str());
    return app::kBadOption;
  }
  options.processEndsAfterRun = true;
  return app::Run(options);
}
