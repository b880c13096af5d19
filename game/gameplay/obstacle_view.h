#pragma once
// A wall of a level (its solid box on layer 14), `heightNeeded` heels high. A runner passes it only with
// more heels than that; a bot that has too few is held on the side it came from until it passes.
#include <vector>

#include "engine/core/registry.h"

class PlayerView;

class ObstacleView : public engine::Component {
  VESKO_COMPONENT(ObstacleView, engine::Component)
 public:
  float heightNeeded = 1;

  // Keeps `runner` from crossing the wall from the side where it stands now; a second call keeps the first side.
  void Hold(PlayerView* runner);
  void Release(PlayerView* runner);
  bool IsHolding(const PlayerView* runner) const;

  // After the runners' steering and navigation moved them.
  void OnAfterFrame() override;

 private:
  struct Held {
    engine::Ref<PlayerView> runner;
    int axis;    // 0: local x, 2: local z of the box
    float side;  // +1 or -1
  };
  std::vector<Held> held_;
};
