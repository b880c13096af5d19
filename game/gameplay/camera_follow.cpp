/*
 * Checks its target on the first frame, then after each frame moves position and rotation by one
 * shared fraction; a missing or lost target is reported and disables the component.
 */
#include "game/gameplay/camera_follow.h"

#include "engine/core/log.h"

VESKO_REGISTER(CameraFollow, "CameraFollow", [](auto& t) {
  t.Field("target", &CameraFollow::target);
  t.Field("smoothSpeed", &CameraFollow::smoothSpeed);
  t.Field("offset", &CameraFollow::offset);
  t.Field("rotation", &CameraFollow::rotation);
})

void CameraFollow::OnFirstFrame() {
  if (!target) {
    Report(engine::LogLevel::Error, "no target; the camera stays where it is");
    SetEnabled(false);
  }
}

void CameraFollow::OnAfterFrame() {
  engine::Transform* goal = target.TryGet();
  if (!goal) {
    Report(engine::LogLevel::Warning, "its target is gone; the camera stops");
    SetEnabled(false);
    return;
  }
  // Per rendered frame on purpose, without the frame time.
  const float k = engine::math::Clamp01(smoothSpeed);
  engine::Transform& t = *transform();
  engine::vec3 position = t.position();
  // With smoothSpeed at 0.125 and 8 units to go, this frame covers 1 and leaves 7, so the camera
  // slows as it nears the goal.
  t.SetPositionAndRotation(position + (goal->position() + offset - position) * k,
                           glm::slerp(t.rotation(), engine::math::Euler(rotation), k));
}
