#pragma once
// Spins its object about its own x axis, `rotationSpeed` degrees per second of game time.
#include "engine/core/registry.h"

class XRotation : public engine::Component {
  VESKO_COMPONENT(XRotation, engine::Component)
 public:
  float rotationSpeed = 20;

  void OnFrame() override;
};
