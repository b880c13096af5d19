#pragma once
// Keeps its object's forward axis pointed at the main camera, world up as up.
#include "engine/core/registry.h"
#include "engine/render/camera.h"

class Billboard : public engine::Component {
  VESKO_COMPONENT(Billboard, engine::Component)
 public:
  engine::Ref<engine::Camera> mainCamera;

  void OnFirstFrame() override;
  void OnFrame() override;
};
