#pragma once
// The character gift screen: a car drives in carrying the box; the player taps, the car drives off, the
// box moves to the centre, grows and opens with a particle effect. It grants nothing: the item it
// would give is never assigned. Scene wiring shows and hides the screen; while it shows, the race's
// coin group is hidden.
//
// Each showing starts afresh, also after an opening that was cut short by hiding the screen: the car at
// its place, the box back on the car and closed, the buttons up, the box tappable once.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

namespace engine {
class Animator;
class ParticleSystem;
}  // namespace engine
class ItemInfo;

class UICharacterGift : public engine::Component {
  VESKO_COMPONENT(UICharacterGift, engine::Component)
 public:
  // The shown screen: set when enabled, cleared when disabled.
  static inline engine::Ref<UICharacterGift> Instance;

  engine::Ref<engine::GameObject> UIBackButton;
  engine::Ref<engine::GameObject> UIUseCoinButton;
  // Nothing reads these.
  engine::Ref<engine::GameObject> UICharacterShowCase, UICharacterMeshParent;
  engine::Ref<engine::GameObject> UICar;
  engine::Ref<engine::GameObject> UIGiftBox;
  engine::Ref<engine::GameObject> UIGiftBoxHolder;
  // Needs the trigger "triggerToOpen".
  engine::Ref<engine::Animator> UIGiftBoxAnimator;
  engine::Ref<engine::ParticleSystem> particle;
  // The box may be opened and the back button may act.
  bool isToClose = true;
  // Set at the end of the opening; nothing reads it.
  bool isFinished = false;
  // Never assigned.
  engine::Ref<ItemInfo> info;

  void OnWake() override;
  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;

  // The box's tap: opens it, once per showing.
  void OpenGiftBox();
  // Clicks and gives the coin group back, while the box is not opening.
  void Back();
  void ShowcaseCharacter() {}

 private:
  engine::Routine ShowGiftBox();
  engine::Routine StartToOpen();
  const char* MissingPart() const;
  // Puts the car, the box and the buttons back as the data placed them.
  void Restore();

  // Where the data placed the car, the box and the holder, taken when the screen wakes.
  bool placed_ = false;
  engine::Ref<engine::Transform> boxParent_;
  engine::vec3 carPosition_{}, carScale_{1, 1, 1}, boxPosition_{}, holderScale_{1, 1, 1};

  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
};
