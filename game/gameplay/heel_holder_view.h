#pragma once
// One heel holder under a runner's foot: a stack of heel pieces, one per heel, released into the world
// as the heels are spent.
#include <vector>

#include "engine/core/registry.h"

class HeelHolderView : public engine::Component {
  VESKO_COMPONENT(HeelHolderView, engine::Component)
 public:
  // Template of one heel piece.
  engine::Ref<engine::GameObject> prefab;
  // Optional trail effect placed on the foot with the holder.
  engine::Ref<engine::GameObject> trailPrefab;
  // Parent of the stacked pieces; its orientation decides which way the stack grows.
  engine::Ref<engine::Transform> root;
  // Local height under `root` at which the next piece goes.
  float lastY = 0;
  // The pieces held now, oldest first.
  std::vector<engine::Ref<engine::GameObject>> heels;
  // Step between pieces; every added piece sets it.
  float height = 0;

  // Adds `height` pieces; a non-positive count adds nothing.
  void AddHeel(int height);
  // Releases up to `value` pieces, newest first; they stay in the world where they are.
  void Remove(int value);
  // Nothing to do: the pieces are already released by Remove.
  void SafeRemove();
  void ResetTransform();
};
