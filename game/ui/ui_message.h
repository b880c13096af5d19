#pragma once
// Shows a given message object for three seconds of game time, then hides it.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class UIMessage : public engine::Component {
  VESKO_COMPONENT(UIMessage, engine::Component)
 public:
  static inline engine::Ref<UIMessage> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  engine::Ref<engine::GameObject> emptyCartWarning;

  void OnWake() override;
  void OnFrame() override;
  void Show(engine::Ref<engine::GameObject> g);

 private:
  float dt = 0;  // elapsed fraction of the display time
  bool isShowing = false;
  engine::Ref<engine::GameObject> currentMessageOb;
};
