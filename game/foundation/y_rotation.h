#pragma once
// Spins its object about the y axis, `rotationSpeed` degrees per second of game time: its own axis
// when `isSelf`, the world's otherwise.
// The camera rig's end-of-race orbit is one of these, enabled when the race ends.
#include "engine/core/registry.h"

class YRotation : public engine::Component {
  VESKO_COMPONENT(YRotation, engine::Component)
 public:
  float rotationSpeed = 20;
  bool isSelf = false;

  void OnFrame() override;
};
