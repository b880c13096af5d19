#pragma once
// What only the player's own runner has. Added by the runner's first frame when its `self` is set.
#include "engine/core/registry.h"

class SelfPlayerView : public engine::Component {
  VESKO_COMPONENT(SelfPlayerView, engine::Component)
 public:
  // Reached by the runner's "ShowPopUp" message with the heels just gained. Its rules come with the
  // player's steering and pop-up; until then it only takes the message.
  void ShowPopUp(int value);
};
