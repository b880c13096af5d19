/*
 * Stores the sky in the scene look before looking up the main camera, so without a camera the sky
 * settings are still recorded and only the choice of background is skipped.
 */
#include "game/gameplay/environment_view.h"

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/scene_look.h"

void ApplyEnvironmentSky(const engine::Color& skyboxColor, const std::string& skyboxTexture) {
  engine::SceneLook::skyColor = skyboxColor;
  engine::SceneLook::skyboxTexture = skyboxTexture;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) {
    engine::Log::Warning("EnvironmentView: no main camera to show the sky");
    return;
  }
  if (skyboxTexture.empty()) {
    camera->background = engine::CameraBackground::PlainColour;
    camera->backgroundColor = skyboxColor;
  } else {
    camera->background = engine::CameraBackground::Sky;
  }
}
