#pragma once
// The sky part of an environment's look, for EnvironmentView's first frame: without a sky texture the
// main camera clears to a solid colour, `skyboxColor`; with one it clears to the sky, which gets the
// texture. Either way the scene's sky colour becomes `skyboxColor`, so a camera that clears to its sky
// shows the environment's colour too.
#include <string>

#include "engine/core/math.h"

void ApplyEnvironmentSky(const engine::Color& skyboxColor, const std::string& skyboxTexture);
