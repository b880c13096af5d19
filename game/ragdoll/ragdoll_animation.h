#pragma once
// Measures the active ragdoll's hips velocity in the hips' own frame and keeps walk flags that nothing
// reads yet; RagdollCloner is an empty marker.
#include "engine/core/registry.h"

namespace Quorvane {
class ActiveRagdollView;
}

class RagdollAnimation : public engine::Component {
  VESKO_COMPONENT(RagdollAnimation, engine::Component)
 public:
  engine::vec3 velocityDir{0};
  float walkThreshold = 0.5f;

  bool walkingForward() const { return WalkF; }
  bool walkingBackward() const { return WalkB; }

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void LegsMove() {}

  // The ragdoll measured: the view on this object (idle without one).
  engine::Ref<Quorvane::ActiveRagdollView> activeRagdollView;
  bool Flag_Leg_R = false, Flag_Leg_L = false;
  bool WalkB = false, WalkF = false;
  bool Falling = false, StepR = false, StepL = false;
  float Step_R_Time = 0, Step_L_Time = 0;
  engine::quat StartLegR1{0, 0, 0, 0}, StartLegR2{0, 0, 0, 0}, StartLegL1{0, 0, 0, 0}, StartLegL2{0, 0, 0, 0};
};

class RagdollCloner : public engine::Component {
  VESKO_COMPONENT(RagdollCloner, engine::Component)
};
