#pragma once
// The player's steering: a drag turns the runner relative to its heading at the press, and while the race
// runs it moves forward along its facing at its running, boosted or air speed.
#include "engine/core/registry.h"
#include "engine/render/camera.h"

class PlayerView;

class PlayerSlideMovement : public engine::Component {
  VESKO_COMPONENT(PlayerSlideMovement, engine::Component)
 public:
  engine::Ref<PlayerView> playerView;
  float speed = 1;  // not read
  // Depth in front of the touch camera at which the pointer is projected.
  float slideOffset = 2000;
  float horizonalMoveSpeed = 2;  // not read
  float touchX = 0;
  float touchY = 0;
  engine::vec3 prePos{0};
  engine::vec3 prevPos{0};
  engine::vec3 slidePosiition{0};
  engine::Ref<engine::Camera> mainCam;  // not read: the projection asks the camera rig
  bool isDown = false;
  engine::vec3 startPosition{0};
  engine::vec3 prevRot{0};
  engine::vec3 dir{0};
  engine::vec3 vel{0};

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // The world point under the pointer, slideOffset in front of the rig's touch camera.
  engine::vec3 GetPosition();
};
