/*
 * Finds the view once, stores the starting joint targets of the four leg parts, and then derives
 * the walk flags from the hips' velocity each frame.
 */
#include "game/ragdoll/ragdoll_animation.h"

#include "game/ragdoll/active_ragdoll_view.h"

using engine::Bone;

VESKO_REGISTER(RagdollAnimation, "RagdollAnimation", [](auto& t) {
  t.Field("velocityDir", &RagdollAnimation::velocityDir);
  t.Field("walkThreshold", &RagdollAnimation::walkThreshold);
})
VESKO_REGISTER(RagdollCloner, "RagdollCloner", [](auto&) {})

void RagdollAnimation::OnFirstFrame() {
  activeRagdollView = Find<Quorvane::ActiveRagdollView>();
  if (!activeRagdollView) return;
  auto target = [this](Bone bone, engine::quat& into) {
    Quorvane::RagdollProperty* p = activeRagdollView->PartOf(bone);
    // A missing part or joint leaves the stored rotation at its initial zeros.
    if (p && p->configurableJoint) into = p->configurableJoint->targetRotation;
  };
  target(Bone::RightUpperLeg, StartLegR1);
  target(Bone::RightLowerLeg, StartLegR2);
  target(Bone::LeftUpperLeg, StartLegL1);
  target(Bone::LeftLowerLeg, StartLegL2);
}

void RagdollAnimation::OnFrame() {
  if (!activeRagdollView) return;
  Quorvane::RagdollProperty* hips = activeRagdollView->PartOf(Bone::Hips);
  // Without a hips body the last velocity and flags stay as they were.
  if (!hips || !hips->rb) return;
  // In the hips' frame, z is the speed along their own forward axis, whichever way the ragdoll
  // faces.
  velocityDir = hips->rb->transform()->InverseTransformDirection(hips->rb->velocity());
  // Both comparisons are strict: with a threshold of 0.5, a z of 0.6 sets WalkF, -0.6 sets WalkB,
  // and 0.5 sets neither.
  WalkF = velocityDir.z > walkThreshold;
  WalkB = velocityDir.z < -walkThreshold;
}
