#pragma once
// The game camera rig: frames its targets, turns with the player's runner, backs off as the heel stack
// rises and widens the view during a speed boost.
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "game/foundation/y_rotation.h"

class PlayerView;

namespace Cam {

class CameraController : public engine::Component {
  VESKO_COMPONENT(CameraController, engine::Component)
 public:
  // The second becomes the player's rig at start; with one entry the rig frames that one alone.
  std::vector<engine::Ref<engine::Transform>> targets;
  engine::Ref<engine::Transform> cameraParent;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::Camera> touchCamera;
  float smoothTime = 0.5f;
  engine::vec3 offset{0};
  float minZoom = 40;
  float maxZoom = 10;
  float zoomLimiter = 50;
  engine::Ref<engine::Transform> helper;
  // The end orbit; while it is enabled it does the turning. Only its enabled flag is read.
  engine::Ref<YRotation> yRotation;
  bool stoppedFollowing = false;
  float normalFov = 60;
  float speedUpFov = 60;

  void OnFirstFrame() override;
  void OnAfterFrame() override;

  void UpdateFieldView(float fv, float wait);

 private:
  engine::Routine IE_UpdateFOV(float fv, float wait);
  engine::Ref<PlayerView> player_;
};

}  // namespace Cam
