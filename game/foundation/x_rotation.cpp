/*
 * Scales each frame's turn by the frame time, so the speed does not depend on the frame rate.
 */
#include "game/foundation/x_rotation.h"

#include "engine/core/time.h"

VESKO_REGISTER(XRotation, "XRotation", [](auto& t) { t.Field("rotationSpeed", &XRotation::rotationSpeed); })

void XRotation::Update() { transform()->Rotate(engine::Vector3(rotationSpeed * engine::Time::deltaTime, 0, 0)); }
