#pragma once
// The shop page: a list of players and a list of sticks, each a snap carousel of shop tiles. It opens
// centred on the last choice of each list, selects whatever owned item a list comes to rest on, and when a
// coin purchase is refused it opens the coin box and shakes the coin counter.
#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"

class ItemInfo;
class ScrollSnapLayoutGroup;
namespace engine {
class Animator;
}

class UIPurchase : public engine::Component {
  VESKO_COMPONENT(UIPurchase, engine::Component)
 public:
  // The live page; the Play button refuses to start a level while one is registered.
  static inline engine::Ref<UIPurchase> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Text> currency;
  engine::Ref<engine::Animator> notEnoughVCAnim;
  int32_t shakeStateHash = 0;
  engine::Ref<engine::GameObject> coinRoot;
  engine::Sequence notEnoughCurrencySequence;
  engine::Ref<ScrollSnapLayoutGroup> playerGroup;
  engine::Ref<ScrollSnapLayoutGroup> stickGroup;

  void OnWake() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  // Page protocol: the page manager asks the page to get out of the way.
  void OnUIDisabling(engine::YesNo isFinished);
  void NotEnoughVC();

 private:
  void SetPositions(ScrollSnapLayoutGroup& group);
  void OnItemCentred(engine::GameObject* item);
  void OnSelectItem(engine::Ref<ItemInfo> info, bool notEnoughCurrency);

  engine::EventToken selectToken_ = 0, playerToken_ = 0, stickToken_ = 0;
  bool shaking_ = false;
};
