#pragma once
// Adverts: asks for the user's consent, then initialises the advert network and from then on keeps a
// banner at the bottom, keeps an interstitial loaded and shows it when the game flow asks (at most once
// per cooldown of game time), and shows rewarded videos on request. Owning the remove-adverts product
// suppresses the banner and the interstitials; rewarded videos stay available.
//
// Every answer of the consent service and the advert network is acted on only while the service that
// asked is alive, so nothing reaches a service (or a reward callback) whose scene has gone.
#include <functional>
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/selectable.h"

namespace engine {
enum class AdFormat;
enum class AdReport;
}  // namespace engine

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
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;
  void OnPaused(bool paused) override;

  void ShowBanner();
  void HideBanner();
  void CheckToRemoveAd();
  void CheckToShowInterstitialAd();
  bool IsInterstitialAvailable();
  bool IsVideoAvailable();
  // Without an available video nothing happens and `isRewarded` is not called. Otherwise `isRewarded`
  // answers once: yes when the video reports its reward, no when it fails or closes unrewarded.
  void ShowVideoAd(std::function<void(bool)> isRewarded);
  void RequestAuthorizationTracking();
  void ShowNoAdsPopup() {}
  void CloseNoAdsPopup() {}

  void LoadBanner();
  void LoadInterstitial();

  // Seconds before the next load after `attempts` failed ones in a row: 2, 4, 8, 16, 16, ...
  static float RetryDelay(int attempts);

 private:
  void ConsentInfoUpdated(const std::string& error);
  void ConsentFormAnswered(const std::string& error);
  void InitializationCompleted();
  void ShowInterstitial();
  void OnInterstitialReport(engine::AdReport report);
  engine::Routine RetryLater(float seconds, bool banner);

  // The network's initialisation-completed report reaches this service (between enable and disable).
  bool listening_ = false;
  // Advert reports reach it (from the initialisation-completed report until disable).
  bool advertHandlers_ = false;
  bool videoWasAvailable_ = false;
};

// The holder of the remove-adverts button.
class UIRemoveAd : public engine::Component {
  VESKO_COMPONENT(UIRemoveAd, engine::Component)
 public:
  static inline engine::Ref<UIRemoveAd> instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { instance.Reset(); }};
  engine::Ref<engine::GameObject> button;

  void OnWake() override;
  static void RemoveButton();
  static void ShowButton();
};

// A page offering a rewarded video, with an eight-second countdown; the skip button appears once less
// than 60% of it is left.
class UIVideoOffer : public engine::Component {
  VESKO_COMPONENT(UIVideoOffer, engine::Component)
 public:
  float deltaTime = 1;  // the part of the countdown left, also the fill of fillImage
  engine::Ref<engine::Image> fillImage;
  engine::Ref<engine::GameObject> skipButton;
  engine::UIEvent onVideoStarted;
  engine::UIEvent onVideoFinished;
  engine::UIEvent onVideoNotFinished;
  engine::UIEvent onClosed;
  bool isRunning = true;

  void OnEnabled() override;
  void OnFrame() override;
  void Click();
  void Close();
};
