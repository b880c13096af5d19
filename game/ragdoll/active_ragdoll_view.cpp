/*
 * Each frame compares the speed of the hips with a threshold and switches the hips joint between
 * its original drives and none at all. `fall` holds the state between frames, and `getUpDt`
 * measures the progress towards standing up. Waking must come first, since it finds the parts and
 * saves the drives that standing restores. Dead and SetStatic act on the whole list of parts and
 * on the animation followers attached to their bodies.
 */
#include "game/ragdoll/active_ragdoll_view.h"

#include "engine/core/log.h"
#include "engine/core/clock.h"
#include "game/ragdoll/active_ragdoll_animation_target.h"

using engine::Bone;
using engine::JointSpring;

namespace Quorvane {

VESKO_REGISTER(ActiveRagdollView, "ActiveRagdollView", [](auto& t) {
  t.Field("ragdollProperties", &ActiveRagdollView::ragdollProperties);
  t.Field("fall", &ActiveRagdollView::fall);
  t.Field("autoStand", &ActiveRagdollView::autoStand);
  t.Field("fallThreshold", &ActiveRagdollView::fallThreshold);
  t.Field("standDelay", &ActiveRagdollView::standDelay);
  t.Field("deadJointStrength", &ActiveRagdollView::deadJointStrength);
  t.Field("OnGetUp", &ActiveRagdollView::OnGetUp);
  t.Method("Dead", &ActiveRagdollView::Dead);
  t.Method("SetStatic", &ActiveRagdollView::SetStatic);
})

RagdollProperty* ActiveRagdollView::PartOf(Bone bone) {
  for (RagdollProperty& p : ragdollProperties)
    if (p.bone == bone) return &p;
  return nullptr;
}

void ActiveRagdollView::WarnMissing(const char* part, const char* step) {
  engine::Log::Warning("ActiveRagdollView on '" + GetName() + "': no " + part + " part with a body and a joint; " +
                       step);
}

void ActiveRagdollView::OnWake() {
  // A bone without a record leaves its pointer null.
  Hips = PartOf(Bone::Hips);
  Head = PartOf(Bone::Head);
  Spine = PartOf(Bone::Spine);
  LeftUpperArm = PartOf(Bone::LeftUpperArm);
  LeftLowerArm = PartOf(Bone::LeftLowerArm);
  RightUpperArm = PartOf(Bone::RightUpperArm);
  RightLowerArm = PartOf(Bone::RightLowerArm);
  LeftUpperLeg = PartOf(Bone::LeftUpperLeg);
  LeftLowerLeg = PartOf(Bone::LeftLowerLeg);
  RightUpperLeg = PartOf(Bone::RightUpperLeg);
  RightLowerLeg = PartOf(Bone::RightLowerLeg);
  RightFoot = PartOf(Bone::RightFoot);
  LeftFoot = PartOf(Bone::LeftFoot);
  LeftHand = PartOf(Bone::LeftHand);
  RightHand = PartOf(Bone::RightHand);
  zeroJointDrive = JointSpring{0, 0};
  // Built once here, so a later change of `deadJointStrength` does not reach it.
  lowJointDrive = JointSpring{deadJointStrength, 0};
  // Upper and lower arm overlap at the elbow.
  auto ignore = [this](RagdollProperty* upper, RagdollProperty* lower, const char* side) {
    if (!upper || !lower || !upper->rb || !lower->rb) {
      WarnMissing(side, "its elbow collides");
      return;
    }
    engine::Physics::IgnoreCollision(upper->rb->Find<engine::Collider>(),
                                     lower->rb->Find<engine::Collider>());
  };
  ignore(LeftUpperArm, LeftLowerArm, "left arm");
  ignore(RightUpperArm, RightLowerArm, "right arm");
  if (Hips && Hips->configurableJoint) {
    // Saved before OnFrame can zero the drives; these are the values that standing writes back.
    initialHipsXJointDrive = Hips->configurableJoint->angularXDrive;
    initialHipsYZJointDrive = Hips->configurableJoint->angularYZDrive;
  }
}

void ActiveRagdollView::OnFirstFrame() {
  if (!Hips || !Hips->rb || !Hips->configurableJoint) {
    WarnMissing("hips", "the ragdoll does not balance");
    // OnFrame uses the hips' body and joint without checks, so it must not run without them.
    SetEnabled(false);
  }
}

engine::ConfigurableJoint& ActiveRagdollView::HipsJoint() const { return *Hips->configurableJoint; }

void ActiveRagdollView::OnFrame() {
  const float speed = glm::length(Hips->rb->velocity());
  // `fall` may also be set from outside: the ragdoll then goes limp at any speed, and the timer
  // runs on from its current value, which is 0 at first and after each recovery.
  if (speed > fallThreshold || fall) {
    if (!fall) {
      fall = true;
      getUpDt = 0;
    }
    if (autoStand) {
      if (getUpDt < 1) {
        // Counts the share of the delay that has passed, from 0 to 1: with `standDelay` 1.5, a
        // frame of 0.03 s adds 0.02, so about 50 frames are needed. It also advances while the
        // hips are still fast; their speed is tested only once the delay is over.
        getUpDt += engine::FrameClock().frameTime / standDelay;
      } else if (glm::length(Hips->rb->velocity()) < fallThreshold) {
        getUpDt = 0;
        // Raised while `fall` is still true; the next line clears it, whatever a listener has set
        // it to.
        OnGetUp.Invoke();
        fall = false;
      }
    }
    // Tested again because the block above may have ended the fall; in that case the drives come
    // back in this same frame.
    if (fall) {
      HipsJoint().angularXDrive = zeroJointDrive;
      HipsJoint().angularYZDrive = zeroJointDrive;
      return;
    }
  }
  if (autoStand) {
    HipsJoint().angularXDrive = initialHipsXJointDrive;
    HipsJoint().angularYZDrive = initialHipsYZJointDrive;
  }
}

void ActiveRagdollView::Dead() {
  for (RagdollProperty& p : ragdollProperties) {
    // These parts keep their drives and their followers.
    if (p.bone == Bone::Spine || p.bone == Bone::Head || p.bone == Bone::LeftShoulder ||
        p.bone == Bone::RightShoulder)
      continue;
    p.configurableJoint->angularXDrive = lowJointDrive;
    p.configurableJoint->angularYZDrive = lowJointDrive;
    // A disabled follower no longer moves the joint's target, so the limb stops following the
    // animation.
    if (auto* follower = p.rb->Find<ActiveRagdollAnimationTarget>()) follower->SetEnabled(false);
  }
  // Must come after the loop, which has just given the hips the low drive like the other parts.
  HipsJoint().angularXDrive = zeroJointDrive;
  HipsJoint().angularYZDrive = zeroJointDrive;
}

void ActiveRagdollView::SetStatic(bool toTrue) {
  for (RagdollProperty& p : ragdollProperties) {
    // Physics forces do not move a kinematic body, so the follower is told to copy the limb's
    // rotation instead. Each record needs its `rb` here.
    p.rb->isKinematic = toTrue;
    if (auto* follower = p.rb->Find<ActiveRagdollAnimationTarget>()) follower->isStatic = toTrue;
  }
}

}  // namespace Quorvane
