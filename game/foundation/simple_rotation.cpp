/*
 * Turns the object a little each frame. The direction is used unnormalised, so its length
 * multiplies the speed.
 */
#include "game/foundation/simple_rotation.h"

#include "engine/core/time.h"

VESKO_REGISTER(SimpleRotation, "SimpleRotation", [](auto& t) {
  t.Field("rotationSpeed", &SimpleRotation::rotationSpeed);
  t.Field("direction", &SimpleRotation::direction);
})

void SimpleRotation::Update() { transform()->Rotate(direction * rotationSpeed * engine::Time::deltaTime); }
