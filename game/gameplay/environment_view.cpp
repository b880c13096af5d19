/*
 * Sets the scene-wide sky settings first, which need no camera, and then the main camera's clear
 * mode.
 */
#include "game/gameplay/environment_view.h"

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"

void ApplyEnvironmentSky(const engine::Color& skyboxColor, const std::string& skyboxTexture) {
  engine::RenderSettings::skyColor = skyboxColor;
  engine::RenderSettings::skyboxTexture = skyboxTexture;
  engine::Camera* camera = engine::Camera::main();
  // The render settings are already changed at this point, so without a camera only its clear mode
  // and background are left out.
  if (!camera) {
    engine::Log::Warning("EnvironmentView: no main camera to show the sky");
    return;
  }
  if (skyboxTexture.empty()) {
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = skyboxColor;
  } else {
    camera->clearFlags = engine::CameraClearFlags::Skybox;
  }
}
