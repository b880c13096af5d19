#pragma once
// Keeps a standing active ragdoll's hips at a steady height: while the ragdoll stands slowly on ground,
// the hips' vertical movement is locked and the hips ease to the height above ground they had at the
// first such step.
#include "engine/core/registry.h"

namespace Quorvane {
class ActiveRagdollView;
}

class StandStability : public engine::Component {
  VESKO_COMPONENT(StandStability, engine::Component)
 public:
  int groundLayer = 0;
  float groundLayerDetectHeight = 5;
  float stabilityDelay = 2;
  bool isGround = false;

  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  void GetGroundPosition();

  engine::vec3 groundPosition{0};
  bool getInitialHipsHeight = false;
  float hipsHeight = 0;
  engine::Ref<Quorvane::ActiveRagdollView> activeRagdollView;
};
