// Seeded mutations of the real scenes and templates: every run loads or fails with one DataError
// naming the file; no other exception, no crash, no hang, and the files on disk stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/registry_codec.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/data/resources.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

// `shown` is the path relative to the assets folder, with forward slashes; it labels runs and
// failures. `text` holds the file's bytes as read.
struct DataFile {
  std::string shown;
  std::string text;
};

std::vector<DataFile> RealDataFiles() {
  const fs::path root = VESKO_ASSETS_DIR;
  std::vector<DataFile> files;
  auto add = [&](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files.push_back({path.lexically_relative(root).generic_string(), text.str()});
  };
  for (const auto& e : fs::directory_iterator(root / "scenes"))
    if (e.path().extension() == ".json") add(e.path());
  for (const auto& e : fs::recursive_directory_iterator(root / "Resources" / "Prefabs"))
    if (e.is_regular_file() && e.path().extension() == ".json") add(e.path());
  // Directory iteration has no fixed order. Sorting lets a seed pick the same file by index on
  // each run, and lets the two readings in the test be compared index by index.
  std::sort(files.begin(), files.end(), [](const DataFile& a, const DataFile& b) { return a.shown < b.shown; });
  return files;
}

// Parents come before their children, so the first entry is the document itself. The pointers lead
// into the live tree and go stale once a node is replaced or erased.
void Collect(Json& node, std::vector<Json*>& out) {
  out.push_back(&node);
  if (node.is_structured())
    for (Json& child : node) Collect(child, out);
}

// One value of the document replaced by something a hand or a disk might leave there, or one key dropped.
std::string MutateValue(const std::string& text, std::mt19937& rng) {
  // With exceptions off, a text that does not parse comes back as a discarded value, and the
  // caller then gets it unchanged.
  Json doc = Json::parse(text, nullptr, false, /*ignore_comments*/ true);
  if (doc.is_discarded()) return text;
  for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
    std::vector<Json*> nodes;  // afresh each time: a replaced value takes its children with it
    Collect(doc, nodes);
    Json& node = *nodes[rng() % nodes.size()];
    Json deep = 0;
    // Wraps 0 in 70 nested arrays, to try the loader on deep nesting.
    for (int i = 0; i < 70; ++i) deep = Json::array({deep});
    const std::vector<Json> values = {-1, 0, 1, 2, 3, 4, 9, 99, -99, 2147483647, -2147483648LL, 4294967296LL, 1e38,
                                      -1e38, 0.5, -0.5, "", std::string(10000, 'z'), "#zzzzzz", "a/b", nullptr,
                                      true, Json::array(), Json::object(), Json::array({-1, -1, -1}),
                                      Json::array({1, 2}), Json{{"template", "Prefabs/Nowhere"}}, deep};
    // A non-empty object loses one random key a third of the time; otherwise the node is replaced.
    // The root may lose a key but is never replaced, so an edit that lands on it can change
    // nothing.
    if (node.is_object() && !node.empty() && rng() % 3 == 0) {
      auto it = node.begin();
      std::advance(it, static_cast<long>(rng() % node.size()));
      node.erase(it);
    } else if (&node != &doc) {
      node = values[rng() % values.size()];
    }
  }
  return doc.dump();
}

TEST(HarnessDataFuzz, MutatedScenesAndTemplatesLoadOrFailNamingTheFile) {
  const long long runs = testing_support::HarnessSize("VESKO_FUZZ_DATA_RUNS", 300);
  const uint32_t seed = testing_support::HarnessSeed();
  const std::vector<DataFile> files = RealDataFiles();
  // Also keeps the modulo that picks a file from dividing by zero.
  ASSERT_GT(files.size(), 10u);
  engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  long long loaded = 0, badData = 0, failures = 0;
  for (long long run = 0; run < runs && failures < 5; ++run) {
    // Each run has its own generator, so it can be repeated alone: run 7 of seed 100 draws the
    // same numbers as run 0 of seed 107.
    std::mt19937 rng(seed + static_cast<uint32_t>(run));
    const DataFile& file = files[rng() % files.size()];
    const std::string text = rng() % 2 ? MutateValue(file.text, rng) : testing_support::Mutate(file.text, rng);
    const std::string name = "mutated/" + file.shown;
    try {
      // The loaded roots belong to the test, which deletes them before the next run.
      for (engine::GameObject* root : engine::LoadObjectsFromText(text, name)) engine::World::DeleteDetached(root);
      ++loaded;
    } catch (const engine::DataError& e) {
      ++badData;
      const std::string message = e.what();
      // The message must be one line of at most 2000 bytes that starts with the mutated name, or
      // mentions a path under Resources/ instead.
      if (message.find('\n') != std::string::npos || message.size() > 2000 ||
          (message.rfind(name, 0) != 0 && message.find("Resources/") == std::string::npos)) {
        ++failures;
        ADD_FAILURE() << "run " << run << " (seed " << seed << ", " << file.shown << "): a message that does not "
                      << "name the file in one short line: " << message.substr(0, 400);
      }
    } catch (const std::exception& e) {
      // Counted in neither `loaded` nor `badData`, so the run total in the figures leaves these
      // out.
      ++failures;
      ADD_FAILURE() << "run " << run << " (seed " << seed << ", " << file.shown << "): " << e.what();
    }
  }
  // The data on disk is read only: every file is as it was.
  const std::vector<DataFile> after = RealDataFiles();
  long long changed = 0;
  for (size_t i = 0; i < files.size() && i < after.size(); ++i) changed += files[i].text != after[i].text;
  EXPECT_EQ(changed, 0);
  engine::Resources::Clear();
  testing_support::HarnessFigures(
      "data-fuzz", "runs " + std::to_string(loaded + badData) + " (loaded " + std::to_string(loaded) +
                       ", bad data " + std::to_string(badData) + "), data lost " +
                       std::to_string(changed) + ", seed " + std::to_string(seed));
  // Both outcomes must occur: a loader that refused everything, or accepted everything, would
  // otherwise pass.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(badData, 0);
}

}  // namespace
