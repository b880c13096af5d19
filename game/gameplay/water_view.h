#pragma once
// The water under a level (its trigger on layer 4). A runner's body (layer 6) falling in splashes.
#include "engine/core/registry.h"

class WaterView : public engine::Component {
  VESKO_COMPONENT(WaterView, engine::Component)
 public:
  void OnOverlapBegin(engine::Collider* other) override;

 private:
};
