#pragma once
// A physical bone of the active ragdoll that follows one animated bone, its limb: each physics step its
// joint's target rotation is set so that the joint's springs pull the bone to the limb's local rotation.
#include "engine/anim/animator.h"
#include "engine/physics/joint.h"

class ActiveRagdollAnimationTarget : public engine::Component {
  VESKO_COMPONENT(ActiveRagdollAnimationTarget, engine::Component)
 public:
  engine::Ref<engine::Transform> targetLimb;
  engine::Ref<engine::ConfigurableJoint> m_ConfigurableJoint;
  engine::Bone bone = engine::Bone::Hips;
  bool inverse = true;
  bool isStatic = false;
  float xx = 1, yy = 1, zz = 1;

  // For joints whose axes are in the body's own frame: pulls the body to the local rotation
  // `targetLocalRotation`, given it had `startLocalRotation` when the joint was set up.
  static void SetTargetRotationLocal(engine::ConfigurableJoint* joint, engine::quat targetLocalRotation,
                                     engine::quat startLocalRotation);
  // The same for world rotations, for joints whose axes are in world directions.
  static void SetTargetRotation(engine::ConfigurableJoint* joint, engine::quat targetWorldRotation,
                                engine::quat startWorldRotation);

  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  enum class Space { Self, World };
  static void SetTargetRotationInternal(engine::ConfigurableJoint* joint, engine::quat targetRotation,
                                        engine::quat startRotation, Space space);
  engine::quat copyRotation() const;

  engine::quat targetInitialRotation{0, 0, 0, 0};
};
