#pragma once
// Turns its runner toward the virtual joystick's direction while the primary pointer is held, at a rate
// of the runner's rotationSpeed times the knob's travel, in radians per second. It only turns.
#include "engine/core/registry.h"
#include "engine/render/camera.h"

class PlayerView;
class VirtualJoystick;

class PlayerMovement : public engine::Component {
  VESKO_COMPONENT(PlayerMovement, engine::Component)
 public:
  engine::Ref<VirtualJoystick> joystick;
  engine::Ref<PlayerView> pv;
  bool isDown = false;
  engine::Ref<engine::Camera> touchCamera;  // not read

  // For a scene event; nothing in the game calls it.
  void MouseDown();

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

 private:
  // (pointer x, pointer y, 1); nothing calls it.
  engine::vec3 GetMousePos();
};
