#pragma once
// The GL driver (Mesa's software one in CI) keeps a few allocations from its set-up and its first draw
// for the life of the process, and unloads before the leak check runs, so they would show as nameless
// leaks in the sanitized build. Driver set-up runs inside one of these, which leaves them out there.
#if defined(__SANITIZE_ADDRESS__)
#define VESKO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESKO_LEAK_CHECKED 1
#endif
#endif
#if VESKO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace engine::gl {

struct DriverAllocations {
#if VESKO_LEAK_CHECKED
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() {}  // user-provided, so a scope holding one is not an unused variable
  ~DriverAllocations() {}
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

}  // namespace engine::gl
