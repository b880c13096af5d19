#pragma once
// The GL driver (Mesa's software one in CI) keeps a few allocations from its set-up and its first draw
// for the life of the process, and unloads before the leak check runs, so they would show as nameless
// leaks in the sanitized build. Driver set-up runs inside one of these, which leaves them out there.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine::gl {

struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() = default;
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

}  // namespace engine::gl
