#pragma once
// Game services. So far only the leaderboard report of a new best score exists.
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class SocialService : public engine::Component {
  VESKO_COMPONENT(SocialService, engine::Component)
 public:
  static inline engine::Ref<SocialService> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  // Turns the leaderboard score reports on.
  bool isEnabled = false;

  void OnWake() override;

  // Reports `score` to the leaderboard while enabled and signed in; otherwise nothing.
  static void SetScore(int score);

 private:
  static bool IsLocalUserSignedIn();
};
