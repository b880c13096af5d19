#pragma once
// The bonus end of a level (its trigger on layer 12): the player's runner that reaches it walks on to
// `lastPointToWalk` and wins there.
#include "engine/core/registry.h"

class BonusEndPointView : public engine::Component {
  VESKO_COMPONENT(BonusEndPointView, engine::Component)
 public:
  engine::Ref<engine::Transform> lastPointToWalk;
};
