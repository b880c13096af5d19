/*
 * Turns the object by a frame-time step each frame; in the world case the step must stay left of
 * the product, or it would follow the object's own axis.
 */
#include "game/foundation/z_rotation.h"

#include "engine/core/clock.h"

VESKO_REGISTER(ZRotation, "ZRotation", [](auto& t) {
  t.Field("rotationSpeed", &ZRotation::rotationSpeed);
  t.Field("isSelf", &ZRotation::isSelf);
})

void ZRotation::OnFrame() {
  float angle = rotationSpeed * engine::FrameClock().frameTime;
  engine::Transform& t = *transform();
  if (isSelf)
    t.Rotate(engine::vec3(0, 0, angle));
  else
    t.SetRotation(engine::math::Euler(engine::vec3(0, 0, angle)) * t.rotation());
}
