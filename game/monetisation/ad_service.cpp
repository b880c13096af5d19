#include "game/monetisation/ad_service.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

VESKO_REGISTER(AdService, "AdService", [](auto& t) {
  t.Field("MediationAndroidAppKey", &AdService::MediationAndroidAppKey);
  t.Field("MediationiOSAppKey", &AdService::MediationiOSAppKey);
  t.Order(-100);
})

namespace {
// The application id followed by ".removead": what the store keeps for the remove-adverts product.
const char* const kRemoveAdKey = "com.quorvane.tralox.vesko.removead";
}  // namespace

bool AdService::IsPurchasedRemoveAd() { return engine::Preferences::GetInt(kRemoveAdKey, 0) > 0; }

void AdService::OnWake() {
  Instance = this;
  MediationAppKey = MediationAndroidAppKey;
}

void AdService::OnFrame() { timeCounterForInterstitial += engine::Clock::frameTime; }

void AdService::ShowBanner() {
  if (IsPurchasedRemoveAd()) return;
  engine::Log::Info("Banner:Trying to Show");
  bannerShowing = true;
}

void AdService::HideBanner() { bannerShowing = false; }

void AdService::CheckToRemoveAd() {
  if (IsPurchasedRemoveAd()) HideBanner();
}

void AdService::CheckToShowInterstitialAd() {
  if (IsPurchasedRemoveAd()) return;
  bool cooledDown = timeCounterForInterstitial > InterstitialAdCooldown;
  engine::Log::Info(std::string("ADS HasMinimalAdsShowTimePassed ") + (cooledDown ? "True" : "False"));
  engine::Log::Info("ADS Check Called");
  if (IsInterstitialAvailable() && cooledDown) timeCounterForInterstitial = 0;
}

// No advert network is connected, so no interstitial or video has loaded.
bool AdService::IsInterstitialAvailable() { return false; }
bool AdService::IsVideoAvailable() { return false; }

void AdService::ShowVideoAd(std::function<void(bool)> isRewarded) {
  if (!IsVideoAvailable()) return;
  engine::Log::Info("Ads: ShowVideoAd" + std::string(isRewarded ? "function<void(bool)>" : "null"));
  timeCounterForInterstitial = 0;
}

void AdService::RequestAuthorizationTracking() {
  engine::Log::Warning("Ads: tracking authorisation requested on a platform that does not ask for it");
}
