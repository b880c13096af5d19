/*
 * Turns the animated limb's local rotation into a target for the physical joint on each physics
 * step. The limb's rotation at the first frame is the reference: the target is the turn between
 * that and the current rotation, expressed in the axes of the joint. The two public setters differ
 * in the space of their rotations and share one internal calculation. In static mode the limb's
 * rotation is also copied straight to this transform.
 */
#include "game/ragdoll/active_ragdoll_animation_target.h"

#include <cmath>

#include "engine/core/log.h"

using engine::ConfigurableJoint;
using engine::quat;
using engine::vec3;

VESKO_REGISTER(ActiveRagdollAnimationTarget, "ActiveRagdollAnimationTarget", [](auto& t) {
  t.Field("targetLimb", &ActiveRagdollAnimationTarget::targetLimb);
  t.Field("m_ConfigurableJoint", &ActiveRagdollAnimationTarget::m_ConfigurableJoint);
  t.Field("bone", &ActiveRagdollAnimationTarget::bone);
  t.Field("inverse", &ActiveRagdollAnimationTarget::inverse);
  t.Field("isStatic", &ActiveRagdollAnimationTarget::isStatic);
  t.Field("xx", &ActiveRagdollAnimationTarget::xx);
  t.Field("yy", &ActiveRagdollAnimationTarget::yy);
  t.Field("zz", &ActiveRagdollAnimationTarget::zz);
})

namespace {

// Unit length above 0.00001, else the zero vector.
vec3 Normalised(const vec3& v) {
  // Parallel or zero axes give a cross product of length 0; the threshold keeps that from becoming
  // a division by zero.
  const float length = glm::length(v);
  return length > 0.00001f ? v / length : vec3(0);
}

bool Finite(const quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

void ActiveRagdollAnimationTarget::OnFirstFrame() {
  if (!m_ConfigurableJoint) m_ConfigurableJoint = Find<ConfigurableJoint>();
  // The reference pose: while the limb still has this rotation, the computed turn is the identity.
  if (targetLimb) targetInitialRotation = targetLimb->localRotation();
  if (targetLimb && !m_ConfigurableJoint) {
    engine::Log::Warning("ActiveRagdollAnimationTarget on '" + GetName() +
                         "': it has a limb but no configurable joint to drive; it does nothing");
    // Stops the physics steps, which would otherwise throw on the null joint each time.
    SetEnabled(false);
  }
}

void ActiveRagdollAnimationTarget::OnPhysicsStep() {
  if (!targetLimb) return;
  SetTargetRotationLocal(m_ConfigurableJoint.TryGet(), targetLimb->localRotation(), targetInitialRotation);
  // With a kinematic body the springs have no effect, so the pose is written directly.
  if (isStatic) transform()->SetLocalRotation(targetLimb->localRotation());
}

void ActiveRagdollAnimationTarget::SetTargetRotationLocal(ConfigurableJoint* joint, quat targetLocalRotation,
                                                          quat startLocalRotation) {
  // A joint in the wrong space is only logged; the target is still computed and set.
  if (joint && joint->worldSpace)
    engine::Log::Error(
        "SetTargetRotationLocal should not be used with joints that are configured in world space. For world space "
        "joints, use SetTargetRotation.");
  SetTargetRotationInternal(joint, targetLocalRotation, startLocalRotation, Space::Self);
}

void ActiveRagdollAnimationTarget::SetTargetRotation(ConfigurableJoint* joint, quat targetWorldRotation,
                                                     quat startWorldRotation) {
  if (joint && !joint->worldSpace)
    engine::Log::Error(
        "SetTargetRotation must be used with joints that are configured in world space. For local space joints, use "
        "SetTargetRotationLocal.");
  SetTargetRotationInternal(joint, targetWorldRotation, startWorldRotation, Space::World);
}

void ActiveRagdollAnimationTarget::SetTargetRotationInternal(ConfigurableJoint* joint, quat targetRotation,
                                                             quat startRotation, Space space) {
  if (!joint) throw engine::MissingReference("the joint to drive is not set");
  const vec3 right = joint->axis;
  // For axis (1,0,0) and secondary axis (0,1,0) this gives forward (0,0,1) and then up (0,1,0).
  // Both results are normalised, so the lengths of the joint's axes do not matter.
  const vec3 forward = Normalised(glm::cross(joint->axis, joint->secondaryAxis));
  const vec3 up = Normalised(glm::cross(forward, right));
  // The joint's own frame: X along the axis, Y the secondary axis made perpendicular, Z their cross.
  const quat frame = engine::math::LookRotation(forward, up);
  // The turn leads from the target back to the start: a start of 0 and a target of 30 degrees
  // about X give -30 degrees. The conjugate stands for the inverse, which holds for unit
  // quaternions only. The factors swap places between the spaces because local and world turns
  // multiply from opposite sides.
  const quat turn = space == Space::Self ? glm::conjugate(targetRotation) * startRotation
                                               : startRotation * glm::conjugate(targetRotation);
  // Change of basis: the same turn, described in the joint's axes instead of those in which the
  // axes are given.
  const quat target = glm::conjugate(frame) * turn * frame;
  // On refusal the joint keeps its previous target, so one bad pose does not reach the physics.
  if (!Finite(target)) {
    engine::Log::Warning("ActiveRagdollAnimationTarget: refused a target rotation that is not a number for the joint "
                         "on '" + joint->GetName() + "'");
    return;
  }
  joint->targetRotation = target;
}

quat ActiveRagdollAnimationTarget::copyRotation() const {
  const quat r = targetLimb->localRotation();
  return (inverse ? glm::conjugate(r) : r) * targetInitialRotation;
}
