#pragma once
// The unit direction its object moved in during the last frame (zero when it did not move).
#include "engine/core/registry.h"

class KinematicVelocity : public engine::Component {
  VESKO_COMPONENT(KinematicVelocity, engine::Component)
 public:
  engine::Vector3 velocity{0};
  engine::Vector3 newpos{0};
  engine::Vector3 oldpos{0};

  void Start() override;
  void Update() override;
};
