#pragma once
// A heel pickup in a level: gives its heels once, then shrinks away. Its trigger sits on its own object
// (layer 8); its first child is what shrinks.
#include "engine/core/registry.h"

class HeelsStackView : public engine::Component {
  VESKO_COMPONENT(HeelsStackView, engine::Component)
 public:
  // Heels this pickup gives.
  int value = 0;
  // Taken: the runner's pickup rule gives nothing once this is set.
  bool pick = false;

  // Joins the level's list of pickups still to take.
  void OnFirstFrame() override;
  // Marks the pickup taken, leaves the level's list, shrinks its first child and then goes. Called by
  // the runner right after it gained the heels; a second call does nothing.
  void Picked();
};
