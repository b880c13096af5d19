#pragma once
// The "+n" label over the player's runner after a heel gain. Its one clip plays from the start on each
// gain; the clip's last frame calls Disable, so the clip length is how long gains add up.
#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class PointPopUpView : public engine::Component {
  VESKO_COMPONENT(PointPopUpView, engine::Component)
 public:
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Animator> anim;

  // Bound to the end of the clip.
  void Disable();

  // The clip is running and has not reached its end.
  bool IsPlaying() const;
  // Stops the clip and plays it again from its first frame.
  void Replay();
};
