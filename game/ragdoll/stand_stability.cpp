/*
 * Each physics step casts a ray down from the hips, decides from it whether their vertical
 * movement is locked, and then eases locked hips towards the ground point plus a remembered
 * height. GetGroundPosition must run first, since the rest of the step reads the lock and ground
 * point it leaves behind.
 */
#include "game/ragdoll/stand_stability.h"

#include "engine/core/log.h"
#include "engine/core/clock.h"
#include "game/ragdoll/active_ragdoll_view.h"

using engine::kLockMoveY;

VESKO_REGISTER(StandStability, "StandStability", [](auto& t) {
  t.Field("groundLayer", &StandStability::groundLayer);
  t.Field("groundLayerDetectHeight", &StandStability::groundLayerDetectHeight);
  t.Field("stabilityDelay", &StandStability::stabilityDelay);
  t.Field("isGround", &StandStability::isGround);
})

void StandStability::OnFirstFrame() {
  activeRagdollView = Find<Quorvane::ActiveRagdollView>();
  if (!activeRagdollView || !activeRagdollView->PartOf(engine::Bone::Hips) ||
      !activeRagdollView->PartOf(engine::Bone::Hips)->rb) {
    engine::Log::Warning("StandStability on '" + GetName() + "': no ActiveRagdollView with a hips body on its object");
    // Both step methods dereference the hips body unchecked, so the component must not run without
    // one.
    SetEnabled(false);
  }
}

void StandStability::GetGroundPosition() {
  engine::Rigidbody& hips = *activeRagdollView->PartOf(engine::Bone::Hips)->rb;
  engine::RayHit hit;
  if (engine::Physics::Raycast(hips.transform()->position(), engine::vec3(0, -1, 0), hit, groundLayerDetectHeight,
                               groundLayer)) {
    groundPosition = hit.point;
    isGround = true;
    if (!activeRagdollView->fall && glm::length(hips.velocity()) < 4) {
      hips.constraints |= kLockMoveY;
      return;
    }
  } else {
    isGround = false;
  }
  // Reached without ground, during a fall or at a speed of 4 or more.
  hips.constraints &= ~kLockMoveY;
}

void StandStability::OnPhysicsStep() {
  GetGroundPosition();
  engine::Rigidbody& hips = *activeRagdollView->PartOf(engine::Bone::Hips)->rb;
  if (!(hips.constraints & kLockMoveY)) return;
  engine::Transform* t = hips.transform();
  if (!getInitialHipsHeight && isGround) {
    getInitialHipsHeight = true;
    hipsHeight = t->position().y - groundPosition.y;
    // Later rays reach no farther than the standing height.
    groundLayerDetectHeight = hipsHeight;
  }
  // With a step of 0.02 and a delay of 2, k is 0.01: one percent of the remaining gap per step.
  const float k = engine::math::Clamp(engine::FrameClock().physicsStep / stabilityDelay, 0, 1);
  const engine::vec3 p = t->position();
  t->SetPosition(engine::vec3(p.x, p.y + (groundPosition.y + hipsHeight - p.y) * k, p.z));
}
