#pragma once
// Tells a quick press-and-release of the primary pointer as a swipe right, left, up or down and raises
// OnSwipe. It only watches while something listens.
#include <functional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class SwipeGesture : public engine::Component {
  VESKO_COMPONENT(SwipeGesture, engine::Component)
 public:
  // A handler: swipeDirection "right", "left", "up" or "down"; both vectors are Euler angles in degrees.
  using Swipe = std::function<void(const std::string& swipeDirection, const engine::vec3& swipeRotation,
                                   const engine::vec3& playerRotateDirection)>;
  static inline engine::Event<const std::string&, const engine::vec3&, const engine::vec3&> OnSwipe;
  static_assert(std::is_same_v<decltype(OnSwipe)::Handler, Swipe>);
  static inline const engine::LaunchReset resetAtLaunch{[] { OnSwipe.Clear(); }};

  engine::vec2 startPos{0};
  engine::vec2 endPos{0};
  float startTime = 0;
  float endTime = 0;  // never written
  float minVelocity = 500;
  float minSwipeDistance = 20;
  engine::vec2 mXAxis{1, 0};
  engine::vec2 mYAxis{0, 1};
  float angleRange = 45;

  void OnFrame() override;
};
