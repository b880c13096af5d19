#pragma once
// The smoothed direction its object travels in (unit length, or zero while it stands still); `delay`
// seconds of real time set how quickly it follows a turn.
#include "engine/core/registry.h"

class Direction : public engine::Component {
  VESKO_COMPONENT(Direction, engine::Component)
 public:
  engine::vec3 direction{0};
  float delay = 1;
  engine::vec3 newpos{0};
  engine::vec3 oldpos{0};

  void OnFirstFrame() override;
  void OnFrame() override;
};
