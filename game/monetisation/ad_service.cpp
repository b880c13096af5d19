#include "game/monetisation/ad_service.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/ports.h"
#include "game/monetisation/store_manager.h"
#include "game/services/sound_manager.h"

using engine::AdFormat;
using engine::AdReport;
using engine::Log;

VESKO_REGISTER(AdService, "AdService", [](auto& t) {
  t.Field("MediationAndroidAppKey", &AdService::MediationAndroidAppKey);
  t.Field("MediationiOSAppKey", &AdService::MediationiOSAppKey);
  t.Method("LoadBanner", &AdService::LoadBanner);
  t.Method("LoadInterstitial", &AdService::LoadInterstitial);
  t.Method("ShowBanner", &AdService::ShowBanner);
  t.Method("HideBanner", &AdService::HideBanner);
  t.Method("CheckToRemoveAd", &AdService::CheckToRemoveAd);
  t.Method("CheckToShowInterstitialAd", &AdService::CheckToShowInterstitialAd);
  t.Order(-100);
})

VESKO_REGISTER(UIRemoveAd, "UIRemoveAd", [](auto& t) { t.Field("button", &UIRemoveAd::button); })

VESKO_REGISTER(UIVideoOffer, "UIVideoOffer", [](auto& t) {
  t.Field("deltaTime", &UIVideoOffer::deltaTime);
  t.Field("fillImage", &UIVideoOffer::fillImage);
  t.Field("skipButton", &UIVideoOffer::skipButton);
  t.Field("onVideoStarted", &UIVideoOffer::onVideoStarted);
  t.Field("onVideoFinished", &UIVideoOffer::onVideoFinished);
  t.Field("onVideoNotFinished", &UIVideoOffer::onVideoNotFinished);
  t.Field("onClosed", &UIVideoOffer::onClosed);
  t.Method("Click", &UIVideoOffer::Click);
  t.Method("Close", &UIVideoOffer::Close);
})

namespace {
engine::ConsentPort& Consent() { return engine::Platform::Consent(); }
engine::AdNetworkPort& Network() { return engine::Platform::AdNetwork(); }
}  // namespace

// ---- start-up ----

void AdService::OnWake() {
  Instance = this;
  MediationAppKey = MediationAndroidAppKey;
}

void AdService::OnEnabled() { listening_ = true; }

void AdService::OnDisabled() {
  listening_ = false;
  advertHandlers_ = false;
}

void AdService::OnFirstFrame() {
  engine::Ref<AdService> self(this);
  Consent().UpdateConsentInfo([self](const std::string& error) {
    if (AdService* ads = self.TryGet()) ads->ConsentInfoUpdated(error);
  });
}

void AdService::ConsentInfoUpdated(const std::string& error) {
  if (!error.empty()) {
    Log::Error(error);
    return;
  }
  engine::Ref<AdService> self(this);
  Consent().LoadAndShowFormIfRequired([self](const std::string& formError) {
    if (AdService* ads = self.TryGet()) ads->ConsentFormAnswered(formError);
  });
}

void AdService::ConsentFormAnswered(const std::string& error) {
  if (!error.empty()) {
    Log::Error(error);
    return;
  }
  if (!Consent().CanRequestAds()) return;
  engine::Ref<AdService> self(this);
  Network().Initialise(MediationAppKey, [self](bool completed) {
    AdService* ads = self.TryGet();
    if (!ads || !ads->listening_) return;
    if (completed)
      ads->InitializationCompleted();
    else
      Log::Warning("Ads: the advert network did not initialise");
  });
  Network().ValidateIntegration();
}

void AdService::InitializationCompleted() {
  advertHandlers_ = true;
  LoadBanner();
  LoadInterstitial();
  ShowBanner();
}

void AdService::OnFrame() {
  timeCounterForInterstitial += engine::FrameClock().frameTime;
  // The network tells no one when a rewarded video becomes available; the service sees it here.
  const bool available = advertHandlers_ && IsVideoAvailable();
  if (available && !videoWasAvailable_) rewardedRetryAttempt = 0;
  videoWasAvailable_ = available;
}

void AdService::OnPaused(bool paused) { Network().SetPaused(paused); }

// ---- loads and their retries ----

float AdService::RetryDelay(int attempts) { return std::pow(2.0f, static_cast<float>(std::min(4, attempts))); }

engine::Routine AdService::RetryLater(float seconds, bool banner) {
  co_yield engine::WaitSeconds{seconds};
  if (banner)
    LoadBanner();
  else
    LoadInterstitial();
}

void AdService::LoadBanner() {
  engine::Ref<AdService> self(this);
  Network().Load(AdFormat::Banner, [self](bool loaded, const std::string& error) {
    AdService* ads = self.TryGet();
    if (!ads || !ads->advertHandlers_) return;
    if (loaded) {
      ads->bannerRetryAttempt = 0;
      return;
    }
    Log::Info("Banner:" + error);
    ++ads->bannerRetryAttempt;
    ads->StartRoutine(ads->RetryLater(RetryDelay(ads->bannerRetryAttempt), true));
  });
}

void AdService::LoadInterstitial() {
  engine::Ref<AdService> self(this);
  Network().Load(AdFormat::Interstitial, [self](bool loaded, const std::string&) {
    AdService* ads = self.TryGet();
    if (!ads || !ads->advertHandlers_) return;
    if (loaded) {
      ads->interRetryAttempt = 0;
      return;
    }
    ++ads->interRetryAttempt;
    ads->StartRoutine(ads->RetryLater(RetryDelay(ads->interRetryAttempt), false));
  });
}

// ---- banner and interstitial ----

void AdService::ShowBanner() {
  if (StoreManager::IsPurchasedRemoveAd()) return;
  Log::Info("Banner:Trying to Show");
  bannerShowing = true;
  Network().Show(AdFormat::Banner, nullptr);
}

void AdService::HideBanner() {
  bannerShowing = false;
  Network().Hide(AdFormat::Banner);
}

void AdService::CheckToRemoveAd() {
  if (StoreManager::IsPurchasedRemoveAd()) HideBanner();
}

void AdService::CheckToShowInterstitialAd() {
  if (StoreManager::IsPurchasedRemoveAd()) return;
  const bool cooledDown = timeCounterForInterstitial > InterstitialAdCooldown;
  Log::Info(std::string("ADS HasMinimalAdsShowTimePassed ") + (cooledDown ? "True" : "False"));
  Log::Info("ADS Check Called");
  if (IsInterstitialAvailable() && cooledDown) ShowInterstitial();
}

void AdService::ShowInterstitial() {
  if (StoreManager::IsPurchasedRemoveAd()) return;
  timeCounterForInterstitial = 0;
  engine::Ref<AdService> self(this);
  Network().Show(AdFormat::Interstitial, [self](AdReport report) {
    AdService* ads = self.TryGet();
    if (ads && ads->advertHandlers_) ads->OnInterstitialReport(report);
  });
}

void AdService::OnInterstitialReport(AdReport report) {
  switch (report) {
    case AdReport::Opened:
    case AdReport::Rewarded:
      break;
    case AdReport::Clicked:
      lastInterstitialAdResult = "clicked";
      timeCounterForInterstitial = 0;
      break;
    case AdReport::ShowFailed:
      LoadInterstitial();
      break;
    case AdReport::Closed:
      timeCounterForInterstitial = 0;
      LoadInterstitial();
      break;
  }
}

bool AdService::IsInterstitialAvailable() { return Network().IsReady(AdFormat::Interstitial); }

bool AdService::IsVideoAvailable() { return Network().IsReady(AdFormat::Rewarded); }

// ---- rewarded videos ----

void AdService::ShowVideoAd(std::function<void(bool)> isRewarded) {
  if (!IsVideoAvailable()) return;
  Log::Info("Ads: ShowVideoAd" + std::string(isRewarded ? "function<void(bool)>" : "null"));
  timeCounterForInterstitial = 0;
  // The reward is the network's to report: a video that fails or closes early grants nothing.
  auto answered = std::make_shared<bool>(false);
  auto answer = [isRewarded, answered](bool rewarded) {
    if (*answered) return;
    *answered = true;
    if (isRewarded) isRewarded(rewarded);
  };
  engine::Ref<AdService> self(this);
  Network().Show(AdFormat::Rewarded, [self, answer](AdReport report) {
    // Whatever this service asked for went with its scene.
    if (!self) return;
    switch (report) {
      case AdReport::Opened:
        Log::Info("Ads: RewardedVideoOnAdOpenedEvent");
        break;
      case AdReport::Clicked:
        break;
      case AdReport::Rewarded:
        timeCounterForInterstitial = 0;
        Log::Info("Ads: RewardedVideoOnAdRewardedEvent");
        answer(true);
        break;
      case AdReport::ShowFailed:
        Log::Info("Ads: RewardedVideoOnAdShowFailedEvent");
        answer(false);
        break;
      case AdReport::Closed:
        timeCounterForInterstitial = 0;
        Log::Info("Ads: RewardedVideoOnAdClosedEvent");
        answer(false);
        break;
    }
  });
}

void AdService::RequestAuthorizationTracking() {
  Log::Warning("Ads: tracking authorisation requested on a platform that does not ask for it");
}

// ---- the remove-adverts button's holder ----

void UIRemoveAd::OnWake() {
  if (!instance) instance = this;
}

void UIRemoveAd::RemoveButton() {
  UIRemoveAd* holder = instance.TryGet();
  if (holder && holder->button) holder->button->Activate(false);
}

void UIRemoveAd::ShowButton() {
  UIRemoveAd* holder = instance.TryGet();
  if (holder && holder->button) holder->button->Activate(true);
}

// ---- the video offer page ----

void UIVideoOffer::OnEnabled() {
  deltaTime = 1;
  isRunning = true;
  if (skipButton) skipButton->Activate(false);
}

void UIVideoOffer::OnFrame() {
  if (!isRunning) return;
  if (deltaTime > 0) {
    deltaTime -= engine::FrameClock().frameTime * 0.125f;
    if (deltaTime < 0.6f && skipButton) skipButton->Activate(true);
    if (fillImage) fillImage->fillAmount = deltaTime;
    return;
  }
  isRunning = false;
  onClosed.Invoke();
}

void UIVideoOffer::Click() {
  isRunning = false;
  onVideoStarted.Invoke();
  SoundManager::Instance->PlaySound(SoundManager::Instance->button);
  engine::Ref<UIVideoOffer> self(this);
  AdService::Instance->ShowVideoAd([self](bool finished) {
    UIVideoOffer* offer = self.TryGet();
    if (!offer) return;
    if (finished)
      offer->onVideoFinished.Invoke();
    else
      offer->onVideoNotFinished.Invoke();
  });
}

void UIVideoOffer::Close() {
  isRunning = false;
  onClosed.Invoke();
}
