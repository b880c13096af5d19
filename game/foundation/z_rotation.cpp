/*
 * Turns the object about z by an angle proportional to the frame time, about its own axis or the
 * world's.
 */
#include "game/foundation/z_rotation.h"

#include "engine/core/time.h"

VESKO_REGISTER(ZRotation, "ZRotation", [](auto& t) {
  t.Field("rotationSpeed", &ZRotation::rotationSpeed);
  t.Field("isSelf", &ZRotation::isSelf);
})

void ZRotation::Update() {
  float angle = rotationSpeed * engine::Time::deltaTime;
  engine::Transform& t = *transform();
  // The order of the product matters: with the turn on the left, the object's tilt does not affect
  // the axis.
  if (isSelf)
    t.Rotate(engine::Vector3(0, 0, angle));
  else
    t.SetRotation(engine::math::Euler(engine::Vector3(0, 0, angle)) * t.rotation());
}
