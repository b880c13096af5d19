/*
 * Keeps spawned instances in one list and finds a free one by comparing names with the requested
 * template. All the Pool variants end in the same search, which falls back to Create when no
 * inactive match exists. Whoever receives an instance must activate it before asking again, or the
 * same one is handed out twice.
 */
#include "game/foundation/object_pool.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/random.h"

VESKO_REGISTER(ObjectPool, "ObjectPool", [](auto& t) {
  t.Field("prefabs", &ObjectPool::prefabs);
  t.Field("noOfPreloadObjects", &ObjectPool::noOfPreloadObjects);
  t.Field("autoPreload", &ObjectPool::autoPreload);
})

using engine::GameObject;

GameObject* ObjectPool::firstPrefab() const {
  if (prefabs.empty()) throw engine::MissingReference("the pool on '" + name() + "' has no templates");
  return prefabs.front().Get();
}

void ObjectPool::OnWake() {
  if (autoPreload) PreloadObjects();
}

void ObjectPool::PreloadObjects() {
  // A repeated preload keeps the instances it already made and only tops each template up. Templates
  // sharing a name share their instances, so each of them still adds its own noOfPreloadObjects.
  std::map<std::string, int> wanted;
  for (const auto& prefab : prefabs) {
    // An unset template is skipped here, so one empty slot does not stop the others from
    // preloading.
    GameObject* p = prefab.TryGet();
    if (!p) continue;
    // Two templates named alike with noOfPreloadObjects 20 raise the total to 20, then 40, so the
    // second adds 20 more. Active instances count towards the total as well.
    int want = wanted[p->name] += noOfPreloadObjects;
    int have = static_cast<int>(std::count_if(list.begin(), list.end(), [p](const auto& e) {
      return e && e->name == p->name;
    }));
    for (int i = have; i < want; ++i) Create(p);
  }
}

GameObject* ObjectPool::Pool(GameObject* prefab) {
  if (!prefab) throw engine::MissingReference("the template to pool is not set");
  // Entries destroyed by someone else are dropped instead of handed out.
  auto dead = std::remove_if(list.begin(), list.end(), [](const auto& e) { return !e; });
  if (dead != list.end()) {
    list.erase(dead, list.end());
    count = static_cast<int>(list.size());
  }
  // The first inactive match in list order wins. Renaming an instance takes it out of reuse for
  // its template.
  for (const auto& entry : list)
    if (!entry->IsActivated() && entry->name == prefab->name) return entry.Get();
  return Create(prefab);
}

GameObject* ObjectPool::Pool(int prefabIndex) {
  if (prefabIndex < 0 || prefabIndex >= static_cast<int>(prefabs.size()))
    throw std::out_of_range("pool index " + std::to_string(prefabIndex) + " outside the " +
                            std::to_string(prefabs.size()) + " templates of '" + name() + "'");
  return Pool(prefabs[prefabIndex].Get());
}

GameObject* ObjectPool::PoolRandomly() {
  if (prefabs.empty()) throw engine::MissingReference("the pool on '" + name() + "' has no templates");
  return Pool(prefabs[engine::Random::Range(0, static_cast<int>(prefabs.size()))].Get());
}

GameObject* ObjectPool::PoolFirstPrefab() { return Pool(firstPrefab()); }

GameObject* ObjectPool::Create(GameObject* prefab) {
  GameObject* instance = engine::Spawn(prefab);
  // Pool and PreloadObjects match by name, so the instance must carry exactly its template's name.
  instance->name = prefab->name;
  instance->transform()->SetParent(transform(), true);
  // A new instance leaves here inactive, just like a reused one, so callers treat both alike.
  instance->Activate(false);
  list.emplace_back(instance);
  count = static_cast<int>(list.size());
  return instance;
}

void ObjectPool::DestroyObject(GameObject* obj) {
  Remove(obj);
  engine::Destroy(obj);
}

// Only forgets the entry; the object itself lives on, and an object not in the list changes
// nothing.
void ObjectPool::Remove(GameObject* obj) {
  auto it = std::find_if(list.begin(), list.end(), [obj](const auto& e) { return e == obj; });
  if (it != list.end()) list.erase(it);
  count = static_cast<int>(list.size());
}

// Instances still in use are destroyed too, not just the free ones.
void ObjectPool::DestroyObjects() {
  for (const auto& entry : list)
    if (entry) engine::Destroy(entry.Get());
  list.clear();
  count = 0;
}
