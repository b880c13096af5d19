#pragma once
// The record of one runner, the player's or a bot's. Its movement and heel rules come later.
#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"

class PlayerView : public engine::Component {
  VESKO_COMPONENT(PlayerView, engine::Component)
 public:
  // The player's own runner (set in the scene); every other runner is a bot.
  bool self = false;
  bool dead = false;
  bool drown = false;
  engine::Ref<engine::Rigidbody> rb;
  // The runner's first child: the animated body the heel stack lifts.
  engine::Ref<engine::Transform> rig;
  bool speedUp = false;
  float distanceFromFinishLine = 0;

  void Start() override;
};
