#include "game/monetisation/rate_service.h"

#include "engine/prefs/preferences.h"

VESKO_REGISTER(RateService, "RateService", [](auto&) {})

void RateService::OnWake() {
  // Keep a live prompt; a new scene's prompt takes over once the old one is destroyed.
  if (!Instance) Instance = this;
}

bool RateService::IsAlreadyRated() { return engine::Preferences::GetInt(ALREADY_RATED, 0) != 0; }
