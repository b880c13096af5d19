#pragma once
// Spins its object about the z axis, `rotationSpeed` degrees per second of game time: its own axis
// when `isSelf`, the world's otherwise.
#include "engine/core/registry.h"

class ZRotation : public engine::Component {
  VESKO_COMPONENT(ZRotation, engine::Component)
 public:
  float rotationSpeed = 20;
  bool isSelf = false;

  void OnFrame() override;
};
