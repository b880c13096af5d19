/*
 * Adds rotationSpeed times the frame time each frame: 20 over 0.05 seconds turns 1 degree.
 */
#include "game/foundation/x_rotation.h"

#include "engine/core/clock.h"

VESKO_REGISTER(XRotation, "XRotation", [](auto& t) { t.Field("rotationSpeed", &XRotation::rotationSpeed); })

void XRotation::OnFrame() { transform()->Rotate(engine::vec3(rotationSpeed * engine::FrameClock().frameTime, 0, 0)); }
