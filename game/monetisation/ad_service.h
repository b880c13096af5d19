#pragma once
// Adverts: the banner, interstitials at most once per cooldown, rewarded videos. Owning the
// remove-adverts product suppresses the banner and the interstitials.
#include <functional>
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"

class AdService : public engine::Component {
  VESKO_COMPONENT(AdService, engine::Component)
 public:
  static inline engine::Ref<AdService> Instance;
  static constexpr float InterstitialAdCooldown = 10.0f;
  // App keys are data settings and never go to the log.
  std::string MediationAppKey;
  std::string MediationAndroidAppKey = "unset-app-key";
  std::string MediationiOSAppKey = "unset-app-key";
  bool bannerShowing = false;
  // Seconds of game time since an advert last reset it; kept across scene loads.
  static inline float timeCounterForInterstitial = 0;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    timeCounterForInterstitial = 0;
  }};
  std::string lastInterstitialAdResult;
  int interRetryAttempt = 0;
  int bannerRetryAttempt = 0;
  int rewardedRetryAttempt = 0;

  void OnWake() override;
  void OnFrame() override;

  void ShowBanner();
  void HideBanner();
  void CheckToRemoveAd();
  void CheckToShowInterstitialAd();
  bool IsInterstitialAvailable();
  bool IsVideoAvailable();
  // Without an available video nothing happens and `isRewarded` is not called.
  void ShowVideoAd(std::function<void(bool)> isRewarded);
  void RequestAuthorizationTracking();
  void ShowNoAdsPopup() {}
  void CloseNoAdsPopup() {}

 private:
  static bool IsPurchasedRemoveAd();
};
