/*
 * Turns the object every frame; direction is not normalised, so (0, 0, 2) at speed 20 gives 40
 * degrees a second.
 */
#include "game/foundation/simple_rotation.h"

#include "engine/core/clock.h"

VESKO_REGISTER(SimpleRotation, "SimpleRotation", [](auto& t) {
  t.Field("rotationSpeed", &SimpleRotation::rotationSpeed);
  t.Field("direction", &SimpleRotation::direction);
})

void SimpleRotation::OnFrame() { transform()->Rotate(direction * rotationSpeed * engine::FrameClock().frameTime); }
