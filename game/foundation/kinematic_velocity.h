#pragma once
// The unit direction its object moved in during the last frame (zero when it did not move).
#include "engine/core/registry.h"

class KinematicVelocity : public engine::Component {
  VESKO_COMPONENT(KinematicVelocity, engine::Component)
 public:
  engine::vec3 velocity{0};
  engine::vec3 newpos{0};
  engine::vec3 oldpos{0};

  void OnFirstFrame() override;
  void OnFrame() override;
};
