// Heaps backed with large pages: the advice lands on the mappings later allocations come from.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/large_pages.h"

namespace engine {
namespace {

// The flags the system keeps for the mapping that holds `at`, as /proc/self/smaps lists them.
std::string MappingFlags(const void* at) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = address >= from && address < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

TEST(LargePagesTest, HeapsAllocatedFromAfterwardsAreAdvised) {
  // As the game's start-up sets the heap: large blocks from its top, kept there when freed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (!BackMainHeapWithLargePages(8 << 20)) GTEST_SKIP() << "no large pages here (or a sanitizer's heap)";
  EXPECT_NE(MappingFlags(static_cast<char*>(sbrk(0)) - 1).find(" hg"), std::string::npos)
      << MappingFlags(static_cast<char*>(sbrk(0)) - 1);

  std::string threadFlags;
  bool advised = false;
  std::thread([&] {
    advised = BackThreadHeapWithLargePages();
    void* block = std::malloc(256 << 10);
    threadFlags = MappingFlags(block);
    std::free(block);
  }).join();
  EXPECT_TRUE(advised);
  EXPECT_NE(threadFlags.find(" hg"), std::string::npos) << threadFlags;
}

}  // namespace
}  // namespace engine
