#pragma once
// A camera: the renderer draws the scene from each enabled one.
#include "engine/core/registry.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2 };

class Camera : public Component {
  VESKO_COMPONENT(Camera, Component)
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  int depth = 0;

  // The enabled camera tagged "MainCamera", or nullptr.
  static Camera* main();
};

}  // namespace engine
