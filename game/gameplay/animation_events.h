#pragma once
// Sits on a runner's animated rig and passes the attack clip's blow on to the runner.
#include "engine/core/registry.h"

class PlayerView;

class AnimationEvents : public engine::Component {
  VESKO_COMPONENT(AnimationEvents, engine::Component)
 public:
  // The runner's own record, set on the template.
  engine::Ref<PlayerView> playerView;

  // The moment the attack lands: knocks the pending target back.
  void Hit();

 private:
};
