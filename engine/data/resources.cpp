/*
 * Turns template paths into built object trees and keeps one tree per normalised path. FileOf vets
 * a path and maps it below the asset root; LoadOrThrow then answers from the cache or builds the
 * file, using a stack of the keys in progress to catch cycles. Load wraps that for callers who
 * want nullptr and a log entry instead of an exception. Cache and stack live in the world's launch
 * state, while the asset root and the generation counter outlast a launch.
 */
#include "engine/data/resources.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"

#ifndef VESKO_ASSETS_DIR
#define VESKO_ASSETS_DIR "assets"
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

// DisplayName shows root.filename(), which would be empty if the root kept a trailing separator.
fs::path Normalised(const fs::path& root) {
  fs::path p = root.lexically_normal();
  if (p.has_parent_path() && p.filename().empty()) p = p.parent_path();  // "a/b/" -> "a/b"
  return p;
}

// Counts every drop of the templates, across launches too: the caches built from them compare it.
uint64_t g_generation = 0;
// Where the game's files are is the caller's choice, which a launch keeps (the app's runs in the tests
// set it before they launch).
fs::path& Root() {
  static auto* root = new fs::path(Normalised(VESKO_ASSETS_DIR));
  return *root;
}

// Takes the cache as a parameter because ~State calls it too. The swap empties the cache before
// the first deletion, so no lookup can return a dying root. The generation rises even when nothing
// was cached.
void DeleteTemplates(std::map<std::string, GameObject*>& cache) {
  std::map<std::string, GameObject*> doomed;
  doomed.swap(cache);
  for (auto& [key, root] : doomed) World::DeleteDetached(root);
  ++g_generation;
}

// Owned by the world, which is never destroyed: templates outlive static destructors.
struct State {
  std::map<std::string, GameObject*> cache;  // by normalised path
  std::vector<std::string> loading;          // templates being built, outermost first

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { DeleteTemplates(cache); }
};

State& S() { return World::Get().LaunchState<State>(); }

// Spellings of one path share an entry: "Prefabs/./Foo" and "Prefabs//Foo" both give
// "Prefabs/Foo".
std::string Key(const std::string& path) { return fs::path(path).lexically_normal().generic_string(); }

// With A, B and C loading and B requested again, the result is "B" -> "C" -> "B"; A is left out
// because it only leads into the cycle.
std::string Chain(const std::vector<std::string>& from, const std::string& back) {
  std::string out;
  for (auto it = std::find(from.begin(), from.end(), back); it != from.end(); ++it) out += QuoteText(*it) + " -> ";
  return out + QuoteText(back);
}

}  // namespace

fs::path Resources::FileOf(const std::string& path) {
  if (path.empty()) throw DataError("template path \"\" is empty");
  // Longer than any file name can be; refused before it reaches a message or the file system.
  if (path.size() > 255) throw DataError("template path " + QuoteText(path) + " is longer than 255 characters");
  fs::path p(path);
  if (p.is_absolute() || p.has_root_path())
    throw DataError("template path " + QuoteText(path) + " is absolute; paths are relative to the Resources folder");
  // Checks the path as given, so "a/../b" is refused although it would normalise to "b".
  for (const fs::path& part : p)
    if (part == "..") throw DataError("template path " + QuoteText(path) + " leaves the Resources folder");
  return Root() / "Resources" / (Key(path) + ".json");
}

GameObject* Resources::LoadOrThrow(const std::string& path) {
  State& s = S();
  fs::path file = FileOf(path);
  std::string key = Key(path);
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  std::string shown = DisplayName(file);
  // A template enters the cache only once it is complete, so a request for one still being built
  // misses above and is caught here instead of recursing without end.
  if (std::find(s.loading.begin(), s.loading.end(), key) != s.loading.end())
    throw DataError(shown + ": templates refer to each other in a cycle: " + Chain(s.loading, key));
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw DataError(shown + ": no such template file");

  s.loading.push_back(key);
  // Pops on every exit, throws included; a key left behind would make the next load of that path
  // look like a cycle.
  struct Pop {
    ~Pop() { S().loading.pop_back(); }
  } pop;
  std::vector<GameObject*> roots = LoadObjectsFromFile(file, shown);
  if (roots.size() != 1) {
    // The loader hands ownership of the roots to its caller, so they must be deleted before the
    // throw.
    for (GameObject* r : roots) World::DeleteDetached(r);
    throw DataError(shown + ": a template file holds exactly one root object, found " + std::to_string(roots.size()));
  }
  s.cache[key] = roots[0];
  return roots[0];
}

GameObject* Resources::Load(const std::string& path) {
  fs::path file;
  try {
    file = FileOf(path);
  } catch (const DataError& e) {
    Log::Warning(std::string("Resources: ") + e.what());
    return nullptr;
  }
  std::error_code ec;
  // A cached template is served even if its file has since gone.
  if (!S().cache.count(Key(path)) && !fs::is_regular_file(file, ec)) {
    Log::Warning("Resources: no template " + QuoteText(path) + " (" + DisplayName(file) + " does not exist)");
    return nullptr;
  }
  try {
    return LoadOrThrow(path);
  } catch (const DataError& e) {
    Log::Error(e.what());
    BadDataInPlay::Report(e.what());
    return nullptr;
  }
}

void Resources::SetAssetRoot(const fs::path& root) {
  // Keys don't contain the root, so an entry kept from the old root would answer for a different
  // file under the new one.
  Clear();
  Root() = Normalised(root);
}

const fs::path& Resources::AssetRoot() { return Root(); }

std::string Resources::DisplayName(const fs::path& file) {
  const fs::path& root = Root();
  fs::path rel = file.lexically_normal().lexically_relative(root);
  // The relative path is empty when one path is absolute and the other is not, and starts with
  // ".." for a file outside the root; both are shown in full.
  if (rel.empty() || *rel.begin() == "..") return file.generic_string();
  return (root.filename() / rel).generic_string();
}

void Resources::Clear() { DeleteTemplates(S().cache); }

uint64_t Resources::Generation() { return g_generation; }

}  // namespace engine
