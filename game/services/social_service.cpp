#include "game/services/social_service.h"

VESKO_REGISTER(SocialService, "SocialService", [](auto& t) { t.Field("isEnabled", &SocialService::isEnabled); })

void SocialService::OnWake() {
  // Keep a live service; a new scene's service takes over once the old one is destroyed.
  if (!Instance) Instance = this;
}

// No game-services platform is connected yet, so nobody is ever signed in.
bool SocialService::IsLocalUserSignedIn() { return false; }

void SocialService::SetScore([[maybe_unused]] int score) {
  // A scene without the service counts as disabled.
  SocialService* service = Instance.TryGet();
  if (!service || !service->isEnabled || !IsLocalUserSignedIn()) return;
  // The leaderboard report (score widened to 64 bits) goes here once a platform is connected; until
  // then nothing is reported, and nothing pretends it was.
}
