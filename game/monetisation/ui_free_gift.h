#pragma once
// The free gift screen: the box drops in, the player taps it, it opens and gives one of `giftvalues`
// coins, shown as a number with a shower of coin particles. Scene wiring shows and hides the screen;
// while it shows, the race's coin group is hidden.
//
// Each showing starts afresh: the box closed and tappable once, the back button and the hint up.
#include <cstdint>
#include <vector>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

namespace engine {
class Animator;
class ParticleSystem;
}  // namespace engine

class UIFreeGift : public engine::Component {
  VESKO_COMPONENT(UIFreeGift, engine::Component)
 public:
  // The shown screen: set when enabled, cleared when disabled.
  static inline engine::Ref<UIFreeGift> Instance;

  engine::Ref<engine::GameObject> backButton;
  engine::Ref<engine::GameObject> tutorial;
  engine::Ref<engine::GameObject> UIGiftBox;
  engine::Ref<engine::GameObject> UIGiftBoxHolder;
  engine::Ref<engine::Text> UIGiftValue;
  engine::Ref<engine::ParticleSystem> coinParticleSystem;
  // Needs the trigger "triggerToOpen".
  engine::Ref<engine::Animator> UIGiftBoxAnimator;
  // Nothing reads it.
  engine::Ref<engine::Animator> UIGiftValueAnimator;
  // The back button may act; clear while the box opens.
  bool isToClose = true;
  std::vector<int32_t> giftvalues{20, 20};

  void OnWake() override;
  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;

  // The box's tap: opens it, once per showing.
  void OpenGiftBox();
  // Clicks while the box is not opening; hiding the screen is scene wiring.
  void Back();

 private:
  engine::Routine ShowGiftBox();
  engine::Routine StartToOpen();
  const char* MissingPart() const;
  // The box was tapped in this showing.
  bool opened_ = false;
  // The holder's scale as the data set it, taken when the screen wakes.
  engine::vec3 holderScale_{1, 1, 1};

  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
};
