#include "engine/data/scenes.h"

#include <map>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/data/resources.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Each built scene sits under one holder object, so a single copy of the holder remaps references
// between the scene's roots too.
struct SceneCache {
  std::map<int, GameObject*> holders;
  uint64_t generation = 0;

  void Drop() {
    for (auto& [index, holder] : holders) World::DeleteDetached(holder);
    holders.clear();
    generation = Resources::Generation();
  }
};

SceneCache& Cache() {
  static auto* cache = new SceneCache();  // never destroyed, like the world its objects point into
  return *cache;
}

GameObject* BuiltScene(int buildIndex) {
  SceneCache& cache = Cache();
  if (cache.generation != Resources::Generation()) cache.Drop();  // its template references died
  if (auto it = cache.holders.find(buildIndex); it != cache.holders.end()) return it->second;
  fs::path file = SceneFile(buildIndex);
  std::vector<GameObject*> roots = LoadObjectsFromFile(file, Resources::DisplayName(file));
  // A scene of nothing would run as an empty screen that nobody can leave.
  if (roots.empty()) throw DataError(Resources::DisplayName(file) + ": a scene holds at least one object, found none");
  GameObject* holder = World::NewDetached("scene " + std::to_string(buildIndex));
  for (GameObject* root : roots) root->transform()->SetParent(holder->transform(), false);
  cache.holders[buildIndex] = holder;
  return holder;
}

std::vector<GameObject*> BuildScene(int buildIndex) {
  GameObject* copy = World::Get().CloneHierarchy(BuiltScene(buildIndex));
  // A copy of the list, because each SetParent(nullptr) below takes a child out of the original.
  std::vector<Transform*> children = copy->transform()->children();
  std::vector<GameObject*> roots;
  roots.reserve(children.size());
  for (Transform* child : children) {
    child->SetParent(nullptr, false);
    roots.push_back(child->gameObject());
  }
  World::DeleteDetached(copy);
  return roots;
}

}  // namespace

fs::path SceneFile(int buildIndex) {
  return Resources::AssetRoot() / "scenes" / (std::to_string(buildIndex) + ".json");
}

void InstallScenes() {
  Cache().Drop();
  // Counting stops at the first gap: with 0.json, 1.json and 3.json the count is 2.
  int count = 0;
  std::error_code ec;
  while (fs::is_regular_file(SceneFile(count), ec)) ++count;
  World::Get().SetSceneBuilder(BuildScene, count);
}

}  // namespace engine
