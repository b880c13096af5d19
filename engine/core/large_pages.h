#pragma once
#include <cstddef>

namespace engine {

// Start-up faults in tens of MiB of fresh heap on two threads at once (the scene's and the driver's).
// Backed by 2 MiB pages that takes one fault, and at exit one release, where 4 KiB pages take 512;
// heap that is only reserved stays unbacked either way. Both do nothing where the C library's heap is
// not the one in use (sanitizer builds) and where the system gives no large pages.

// Grows the main heap by about `reserve` bytes at once and backs all of it with large pages; false
// when nothing was advised (the block did not come from the heap's top, or no large pages). Call it
// before the threads start, after the heap's growth step and large-block threshold are set.
bool BackMainHeapWithLargePages(std::size_t reserve);

// Backs the heap that the calling thread allocates from with large pages, when it has one of its own;
// false when nothing was advised.
bool BackThreadHeapWithLargePages();

}  // namespace engine
