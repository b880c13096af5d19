#pragma once
// Moves its object back and forth along its local x axis, turning at maxX and at minX.
#include <cstdint>

#include "engine/core/registry.h"

class XMove : public engine::Component {
  VESKO_COMPONENT(XMove, engine::Component)
 public:
  float moveDuration = 1;  // seconds per unit of travel
  float maxX = 2;
  float minX = 2;  // the default is maxX's, so a mover left at it settles around 2
  int32_t moveDirection = 1;  // +1 or -1
  bool randomDirection = true;  // draw the starting direction: -1 one time in five

  void OnFirstFrame() override;
  void OnFrame() override;
};
