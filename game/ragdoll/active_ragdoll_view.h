#pragma once
// The balance of the active ragdoll: its hips joint's strong springs hold the pelvis upright while the
// limbs follow the animation. A push that makes the hips faster than `fallThreshold` switches that hold
// off; once `standDelay` seconds have passed and the hips have slowed down again, it comes back and
// `OnGetUp` is raised. `Dead` weakens the limbs, `SetStatic` freezes the whole body in its pose.
//
// The named parts point into `ragdollProperties`: they are found when the object wakes, and the list is
// not resized afterwards.
#include <vector>

#include "engine/ui/selectable.h"
#include "game/ragdoll/ragdoll_property.h"

namespace Quorvane {

class ActiveRagdollView : public engine::Component {
  VESKO_COMPONENT(ActiveRagdollView, engine::Component)
 public:
  std::vector<RagdollProperty> ragdollProperties;
  bool fall = false;
  bool autoStand = true;
  float fallThreshold = 10;
  float standDelay = 1.5f;
  float deadJointStrength = 5;
  RagdollProperty* Hips = nullptr;
  RagdollProperty* Head = nullptr;
  RagdollProperty* Spine = nullptr;
  RagdollProperty* LeftUpperArm = nullptr;
  RagdollProperty* LeftLowerArm = nullptr;
  RagdollProperty* RightUpperArm = nullptr;
  RagdollProperty* RightLowerArm = nullptr;
  RagdollProperty* LeftUpperLeg = nullptr;
  RagdollProperty* LeftLowerLeg = nullptr;
  RagdollProperty* RightUpperLeg = nullptr;
  RagdollProperty* RightLowerLeg = nullptr;
  RagdollProperty* RightFoot = nullptr;
  RagdollProperty* LeftFoot = nullptr;
  RagdollProperty* LeftHand = nullptr;
  RagdollProperty* RightHand = nullptr;
  engine::UIEvent OnGetUp;

  void Dead();
  void SetStatic(bool toTrue);
  // The record of `bone`: the first in the list, or nullptr.
  RagdollProperty* PartOf(engine::Bone bone);

  void OnWake() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::ConfigurableJoint& HipsJoint() const;
  void WarnMissing(const char* part, const char* step);

  engine::JointSpring zeroJointDrive;
  engine::JointSpring lowJointDrive;
  engine::JointSpring initialHipsXJointDrive;
  engine::JointSpring initialHipsYZJointDrive;
  float getUpDt = 0;
};

}  // namespace Quorvane
