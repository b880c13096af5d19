#pragma once
// Spins its object about its own axes: `direction` times `rotationSpeed` degrees per second of game time.
#include "engine/core/registry.h"

class SimpleRotation : public engine::Component {
  VESKO_COMPONENT(SimpleRotation, engine::Component)
 public:
  float rotationSpeed = 20;
  engine::vec3 direction{0, 0, 1};

  void OnFrame() override;
};
