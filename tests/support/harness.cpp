/*
 * Gives the long-running tests their settings from the environment, their report line, a memory
 * reading and damaged input texts. HarnessSeed goes through HarnessSize, so both read numbers by
 * the same rules. Mutate draws all its randomness from the caller's generator, so the same text
 * and generator state give the same result.
 */
#include "tests/support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace testing_support {

long long HarnessSize(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  // The whole text must be a number above zero: "400" gives 400, while "400x", "0" and "-5" give
  // the fallback.
  return *end == '\0' && value > 0 ? value : fallback;
}

// The cast keeps the low 32 bits, so 4294967297 seeds as 1.
uint32_t HarnessSeed() { return static_cast<uint32_t>(HarnessSize("VESKO_HARNESS_SEED", 20270103)); }

void HarnessFigures(const std::string& name, const std::string& figures) {
  std::printf("harness %s: %s\n", name.c_str(), figures.c_str());
  std::fflush(stdout);
}

long long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return -1;
  return resident * 4;  // 4 KiB pages
}

std::string Mutate(const std::string& text, std::mt19937& rng) {
  static const std::vector<std::string> fragments = {
      "1e400", "-1e400", "1e39", "-0", "2147483648", "-2147483649", "9223372036854775808", "99", "-1", "2",
      std::string(400, '9'), "0.0000000000000000000000000000000000000000000001", "NaN", "Infinity",
      "null", "true", "false", "\"\"", "\"\\ud800\"", "\"\\u0000\"", "\"\\", "\xff\xfe", "\xc3", "//", "/*",
      "{", "}", "[", "]", ",", ":", "\"", std::string(200, '[') + std::string(200, ']'), std::string(80, '['),
      "{\"a\": 1, \"a\": 2}", "[" + std::string(3000, 'x') + "]", "\"" + std::string(5000, 'y') + "\"",
  };
  std::string out = text;
  std::uniform_int_distribution<int> edits(1, 4);
  for (int n = edits(rng); n > 0; --n) {
    const size_t size = out.size();
    // The range includes `size`, so an insertion can land after the last character and an empty
    // text still has a valid position. The cases that take existing characters have to rule that
    // position out themselves.
    std::uniform_int_distribution<size_t> at(0, size);
    size_t where = at(rng);
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0:  // flip a bit
        if (size) out[where % size] = static_cast<char>(out[where % size] ^ (1 << (rng() % 8)));
        break;
      case 1:  // a random byte
        out.insert(where, 1, static_cast<char>(rng() & 0xFF));
        break;
      case 2: {  // drop a stretch
        size_t length = std::uniform_int_distribution<size_t>(1, 16)(rng);
        if (where < size) out.erase(where, length);
        break;
      }
      case 3: {  // repeat a stretch
        size_t length = std::uniform_int_distribution<size_t>(1, 64)(rng);
        if (where < size) out.insert(where, out.substr(where, length));
        break;
      }
      // Takes draws 4 and 5, so a fragment is twice as likely as any other single kind of edit.
      default: {  // a hard fragment, often in place of a value
        const std::string& f = fragments[rng() % fragments.size()];
        size_t colon = out.find(':', where);
        if (colon != std::string::npos && rng() % 2) {
          size_t end = out.find_first_of(",}]", colon + 1);
          // With `"Level": 14,` and the fragment NaN, the text between colon and comma is
          // replaced, giving `"Level": NaN,`. If no closing character follows, nothing is removed
          // and the fragment is just inserted after the colon.
          out.replace(colon + 1, end == std::string::npos ? 0 : end - colon - 1, " " + f);
        } else {
          out.insert(where, f);
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace testing_support
