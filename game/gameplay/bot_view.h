#pragma once
// What a bot runner has. Added by the runner's first frame when its `self` is clear.
#include "engine/core/registry.h"

class BotView : public engine::Component {
  VESKO_COMPONENT(BotView, engine::Component)
 public:
  // Reached by the runner's "OnHit" message when it is knocked back. Its rules come with the bots'
  // navigation; until then it only takes the message.
  void OnHit();
};
