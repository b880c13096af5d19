#pragma once
// A runner's look: hair, shoes, dress and body colour, fixed or drawn at random, and the heel set
// that matches the shoes shown.
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/drawer.h"

class PlayerView;

class PlayerSkinView : public engine::Component {
  VESKO_COMPONENT(PlayerSkinView, engine::Component)
 public:
  // Negative: drawn at random.
  int dressIndex = -1;
  int hairIndex = -1;
  // Also picks the heel set.
  int shoeIndex = -1;
  int bodyIndex = -1;
  std::vector<engine::Ref<engine::GameObject>> hairs;
  std::vector<engine::Ref<engine::GameObject>> shoes;
  std::vector<engine::Ref<engine::GameObject>> dresses;
  std::vector<engine::Color> bodyColors;
  engine::Ref<engine::SkinnedMeshDrawer> bodyMesh;
  // The rest of the skin where a model's body is more than one mesh (head, arms, legs); they take the
  // body colour with bodyMesh.
  std::vector<engine::Ref<engine::Drawer>> bodyParts;
  engine::Ref<PlayerView> playerView;

  // Runs after the runner's own first frame, which finds the feet the heels go on.
  void OnFirstFrame() override;
};
