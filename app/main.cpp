#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "app/game_app.h"
#include "engine/core/large_pages.h"

int main(int argc, char** argv) {
  // Start-up allocates in large steps on several threads (the driver's set-up beside the scene load):
  // the heap grows a lot at a time and large blocks come from it, so fewer address-space changes
  // stall the other threads' page faults.
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  engine::BackMainHeapWithLargePages(30 << 20);  // a hint: without it the run is only slower
  int code = app::kBadOption;
  {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options options;
    std::string error;
    if (!app::ParseOptions(args, options, error)) {
      std::fprintf(stderr, "vesko: %s\n", error.c_str());
      return app::kBadOption;
    }
    options.processEndsAfterRun = true;
    code = app::Run(options);
  }
#if !defined(__SANITIZE_ADDRESS__)
  // The run has closed every file it wrote and nothing else needs the process: what the exit would
  // still take down (the driver's threads and caches, the libraries' statics) the system gives back
  // faster. Sanitizer builds take the ordinary exit, which their leak check runs in.
  std::fflush(nullptr);
  _exit(code);
#endif
  return code;
}
