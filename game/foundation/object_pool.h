#pragma once
// Inactive instances of templates, handed out again and again so play creates no objects once warm.
// An inactive instance is free; whoever takes one places and activates it; deactivating returns it.
#include <vector>

#include "engine/core/registry.h"

class ObjectPool : public engine::Component {
  VESKO_COMPONENT(ObjectPool, engine::Component)
 public:
  std::vector<engine::Ref<engine::GameObject>> prefabs;
  int noOfPreloadObjects = 20;
  std::vector<engine::Ref<engine::GameObject>> list;
  bool autoPreload = true;
  int count = 0;

  engine::GameObject* firstPrefab() const;

  void OnWake() override;
  void PreloadObjects();
  engine::GameObject* Pool(engine::GameObject* prefab);
  engine::GameObject* Pool(int prefabIndex);
  engine::GameObject* PoolRandomly();
  engine::GameObject* PoolFirstPrefab();
  void DestroyObject(engine::GameObject* obj);
  void Remove(engine::GameObject* obj);
  void DestroyObjects();

 private:
  engine::GameObject* Create(engine::GameObject* prefab);
};
