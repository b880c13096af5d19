#include "engine/core/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnHeap = false;
#else
constexpr bool kOwnHeap = true;
#endif
#else
constexpr bool kOwnHeap = true;
#endif

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// The C library maps each thread's heap at a multiple of its largest size, 64 MiB on 64-bit systems.
constexpr std::uintptr_t kThreadHeapSpan = std::uintptr_t{64} << 20;

std::uintptr_t BreakNow() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

bool Advise(std::uintptr_t from, std::uintptr_t to) {
  from = (from + kLargePage - 1) & ~(kLargePage - 1);
  return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}

}  // namespace

bool BackMainHeapWithLargePages(std::size_t reserve) {
  if (!kOwnHeap || reserve == 0) return false;
  const std::uintptr_t before = BreakNow();
  // Freed at once into the heap's top, which keeps it (the trim threshold is above it): volatile, so
  // the pair is not left out.
  void* volatile grow = std::malloc(reserve);
  std::free(grow);
  return Advise(before, BreakNow());
}

bool BackThreadHeapWithLargePages() {
  if (!kOwnHeap) return false;
  void* volatile probe = std::malloc(1);
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  // Threads' heaps are mapped above the main heap's break; below it the thread shares the main heap.
  if (at == 0 || at < BreakNow()) return false;
  const std::uintptr_t heap = at & ~(kThreadHeapSpan - 1);
  return madvise(reinterpret_cast<void*>(heap), kThreadHeapSpan, MADV_HUGEPAGE) == 0;
}

}  // namespace engine
