#pragma once
// One tile of the endless floor. 0.2 seconds of game time after it has been moved, it reports its new
// and previous position through OnChange. A floor lay-out cancels a pending report (see InfinityFloor).
#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class InfinityView : public engine::Component {
  VESKO_COMPONENT(InfinityView, engine::Component)
 public:
  using Change = engine::Event<InfinityView*>;

  engine::Ref<engine::GameObject> attachedFloor;  // not read
  bool check = true;      // a move was noticed and its report is pending
  bool firstTime = true;  // not reported yet
  float dt = 0;           // progress of the wait, 0 to 1 over 0.2 seconds
  static inline Change OnChange;
  static inline const engine::LaunchReset resetAtLaunch{[] { OnChange.Clear(); }};
  engine::vec3 currentVect{0};   // the position reported last
  engine::vec3 lastVect{0};      // the one before it
  engine::vec3 lastPosition{0};  // the position at the last report

  static constexpr float kReportDelay = 0.2f;

  // Cancels a pending report.
  void Check();

  void OnFrame() override;

  // Closer than 0.00001.
  static bool SamePosition(const engine::vec3& a, const engine::vec3& b);
};
