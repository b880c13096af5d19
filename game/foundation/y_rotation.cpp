/*
 * Turns the object by a frame-time step each frame; putting the step left of the current rotation
 * makes the turn happen about the world's axis.
 */
#include "game/foundation/y_rotation.h"

#include "engine/core/clock.h"

VESKO_REGISTER(YRotation, "YRotation", [](auto& t) {
  t.Field("rotationSpeed", &YRotation::rotationSpeed);
  t.Field("isSelf", &YRotation::isSelf);
})

void YRotation::OnFrame() {
  float angle = rotationSpeed * engine::FrameClock().frameTime;
  engine::Transform& t = *transform();
  if (isSelf)
    t.Rotate(engine::vec3(0, angle, 0));
  else
    t.SetRotation(engine::math::Euler(engine::vec3(0, angle, 0)) * t.rotation());
}
