#pragma once
// A one-shot tool next to an ActiveRagdollView: setting `setup` resets eleven joints of the ragdoll to
// the default table of axes, motions and angular limits (limit angles only: bounciness and contact
// distance stay), logs "Reset ik to default!" and removes the tool.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/joint.h"

namespace Quorvane {
class ActiveRagdollView;
}

class IKSolverProperty {
 public:
  engine::Bone bone = engine::Bone::Hips;
  engine::vec3 axis{0};
  engine::vec3 secondaryAxis{0};
  engine::JointMotion xMotion = engine::JointMotion::Locked;
  engine::JointMotion yMotion = engine::JointMotion::Locked;
  engine::JointMotion zMotion = engine::JointMotion::Locked;
  engine::JointMotion xAngularMotion = engine::JointMotion::Locked;
  engine::JointMotion yAngularMotion = engine::JointMotion::Locked;
  engine::JointMotion zAngularMotion = engine::JointMotion::Locked;
  float lowAngularXLimit = 0;
  float highAngularXLimit = 0;
  float angularYLimit = 0;
  float angularZLimit = 0;
};

class DefaultIKSolver : public engine::Component {
  VESKO_COMPONENT(DefaultIKSolver, engine::Component)
 public:
  bool setup = false;

  void OnFrame() override;

 private:
  void Enable();
  void DefaultIkSolve();
  void ResetToDefault();
  void ResetToDefault(engine::Bone bone);
  void ResetToDefault(engine::ConfigurableJoint* joint, const IKSolverProperty& prop);

  std::vector<IKSolverProperty> iKSolverProperties;
  engine::Ref<Quorvane::ActiveRagdollView> activeRagdollView;
};
