// Seeded mutations of a preference file: every run either loads it or sets it aside as damaged with
// one warning, never crashes or hangs; a file that loads is never changed by opening and closing, and
// a copy set aside holds exactly the bytes that were read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::Preferences;

namespace {

// What the game writes, plus the other kinds and some awkward texts.
const char* const kGoodFile = R"({
  "Environment": 2,
  "Level": 14,
  "PrefabLevelIndex": 4,
  "VIRTUAL_CURRENCY": 1250,
  "best_score_key": 3300,
  "isSound": 1,
  "level_count": 31,
  "playername": "Zo\u00eb \ud83c\udfc3 \"quoted\" back\\slash",
  "volume": 0.75,
  "tiny": 1e-38,
  "": "empty key"
}
)";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(HarnessPrefsFuzz, MutatedFilesLoadOrAreSetAsideWhole) {
  const long long runs = testing_support::HarnessSize("VESKO_FUZZ_PREFS_RUNS", 400);
  const uint32_t seed = testing_support::HarnessSeed();
  char pattern[] = "/tmp/vesko-prefs-fuzz-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "prefs.json";
  long long loaded = 0, setAside = 0, dataLost = 0, failures = 0;
  std::string previous = kGoodFile;
  for (long long run = 0; run < runs && failures < 5; ++run) {
    std::mt19937 rng(seed + static_cast<uint32_t>(run));
    // Half the runs mutate the good file, half the last mutation, so damage builds up.
    const std::string bytes = testing_support::Mutate(rng() % 2 ? std::string(kGoodFile) : previous, rng);
    previous = bytes.size() < (1 << 16) ? bytes : kGoodFile;
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::ofstream(file, std::ios::binary) << bytes;
    auto fail = [&](const std::string& what) {
      ++failures;
      ADD_FAILURE() << "run " << run << " (seed " << seed << "): " << what;
    };

    engine::LogCapture log;
    Preferences::Open(dir);
    if (log.Lines().empty()) {
      ++loaded;
      Preferences::Close();
      if (ReadAll(file) != bytes) ++dataLost, fail("opening and closing changed a file that loaded");
      // What loaded survives a write of something else.
      Preferences::Open(dir);
      const std::string name = Preferences::GetString("playername", "<none>");
      const int level = Preferences::GetInt("Level", -12345);
      Preferences::SetInt("fuzz_marker", 1);
      Preferences::Close();
      Preferences::Open(dir);
      if (Preferences::GetString("playername", "<none>") != name || Preferences::GetInt("Level", -12345) != level ||
          Preferences::GetInt("fuzz_marker") != 1)
        ++dataLost, fail("a save lost values that had loaded");
      Preferences::Close();
    } else {
      ++setAside;
      Preferences::Close();
      if (log.Lines().size() != 1 || log.Lines()[0].level != engine::LogLevel::Warning ||
          log.Lines()[0].text.find("damaged") == std::string::npos)
        fail("expected one warning about a damaged file, got: " + log.Lines()[0].text);
      if (ReadAll(dir / "prefs.json.damaged-1") != bytes) ++dataLost, fail("the copy set aside differs");
    }
  }
  fs::remove_all(dir);
  testing_support::HarnessFigures(
      "prefs-fuzz", "runs " + std::to_string(loaded + setAside) + " (loaded " + std::to_string(loaded) +
                        ", set aside " + std::to_string(setAside) + "), data lost " +
                        std::to_string(dataLost) + ", seed " + std::to_string(seed));
  EXPECT_GT(loaded, 0) << "the mutations never leave a loadable file: they test nothing but the parser";
  EXPECT_GT(setAside, 0);
}

}  // namespace
