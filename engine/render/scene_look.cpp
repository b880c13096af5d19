/*
 * Puts the shared sky colour and texture name back to their defaults.
 */
#include "engine/render/scene_look.h"

#include "engine/core/launch.h"

namespace engine {

namespace {
const LaunchReset kLaunchLook{[] { SceneLook::Reset(); }};
}  // namespace

void SceneLook::Reset() {
  skyColor = kDefaultSkyColor;
  skyboxTexture.clear();
}

}  // namespace engine
