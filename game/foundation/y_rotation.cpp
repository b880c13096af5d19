/*
 * Turns the object by a small angle each frame, with isSelf choosing the axis it turns about.
 */
#include "game/foundation/y_rotation.h"

#include "engine/core/time.h"

VESKO_REGISTER(YRotation, "YRotation", [](auto& t) {
  t.Field("rotationSpeed", &YRotation::rotationSpeed);
  t.Field("isSelf", &YRotation::isSelf);
})

void YRotation::Update() {
  float angle = rotationSpeed * engine::Time::deltaTime;
  engine::Transform& t = *transform();
  // Multiplying the new turn in front of the current rotation applies it about the world axis.
  if (isSelf)
    t.Rotate(engine::Vector3(0, angle, 0));
  else
    t.SetRotation(engine::math::Euler(engine::Vector3(0, angle, 0)) * t.rotation());
}
