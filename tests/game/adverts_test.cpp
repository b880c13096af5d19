// Adverts on the real game scene with the consent service and the advert network scripted: the consent
// steps, the interstitial's cooldown, the load back-off, rewarded videos and the video offer page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/monetisation/ad_service.h"
#include "game/ui/navigation.h"
#include "game/ui/ui_controller.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

using engine::AdFormat;
using engine::AdReport;
using engine::LogLevel;
using engine::Preferences;
using engine::ScriptedPlatform;
using testing_support::FindPath;
using testing_support::Step;

namespace {

// The tests set this preference to 1 to stand for a bought removal and delete the key to stand for
// one not bought.
constexpr const char* kRemoveAd = "com.quorvane.tralox.vesko.removead";

class AdvertsTest : public testing_support::GameSceneTest {
 protected:
  static ScriptedPlatform& fake() { return ScriptedPlatform::Current(); }
  // Counts recorded advert calls since the platform was last made fresh. A null format counts
  // every call of the operation; otherwise only calls whose first argument equals the format
  // count, and a call without arguments never matches. Tests that run several cases in one launch
  // therefore compare a count taken before with one taken after.
  static size_t Calls(const char* operation, const char* format = nullptr) {
    size_t n = 0;
    for (const auto& c : fake().CallsTo("adverts", operation))
      if (!format || (!c.args.empty() && c.args[0] == format)) ++n;
    return n;
  }
  // Scene 0 with consent given and the network initialised; loads stay unanswered unless scripted.
  void LaunchWithAdverts() {
    fake().consentInfo.otherwise = "";
    fake().consentForm.otherwise = "";
    fake().advertInitialise.otherwise = true;
    LoadGame();
    // The consent answers and the initialisation report have to be delivered before the banner
    // load is asked for, so a few frames run before the counts are read.
    Step(3);
    ASSERT_EQ(Calls("Initialise"), 1u);
    ASSERT_EQ(Calls("Load", "banner"), 1u) << "the initialisation-completed report loads the banner";
  }
  static AdService& Ads() { return *AdService::Instance; }
};

TEST_F(AdvertsTest, AdvertsStartOnlyAfterTheConsentStepsSucceedAndAllowThem) {
  struct Case {
    const char* infoError;
    const char* formError;
    bool canRequest;
    bool initialises;
    // Null means that no error line at all is expected.
    const char* logged;  // at error level
  };
  const Case cases[] = {
      {"consent information unavailable", "", true, false, "consent information unavailable"},
      {"", "the form failed to load", true, false, "the form failed to load"},
      {"", "", true, true, nullptr},
      {"", "", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.infoError) + "|" + c.formError + "|" + (c.canRequest ? "may" : "may not"));
    // The counts below are absolute (0, 1 or 2), so each case has to start from a platform without
    // the calls of the case before.
    testing_support::FreshLaunch();
    log.Clear();
    // Answers are queued before the scene loads, because the scene asks for consent by itself as
    // it starts.
    fake().consentInfo.next.push_back(std::string(c.infoError));
    fake().consentForm.next.push_back(std::string(c.formError));
    fake().canRequestAds = c.canRequest;
    fake().advertInitialise.otherwise = true;
    LoadGame();
    Step(4);
    // An error from the information step ends the sequence before the form is requested. A form
    // error comes one step later, so that case still records one form call.
    EXPECT_EQ(fake().CallsTo("consent", "LoadAndShowFormIfRequired").size(), *c.infoError ? 0u : 1u);
    EXPECT_EQ(Calls("Initialise"), c.initialises ? 1u : 0u);
    EXPECT_EQ(Calls("ValidateIntegration"), c.initialises ? 1u : 0u);
    EXPECT_EQ(Calls("Load", "banner") + Calls("Load", "interstitial"), c.initialises ? 2u : 0u);
    EXPECT_EQ(Calls("Load", "rewarded"), 0u) << "the game never asks for a rewarded load";
    if (c.logged) EXPECT_EQ(log.Count(LogLevel::Error, c.logged), 1);
    else EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
  }
}

TEST_F(AdvertsTest, AnInterstitialShowsAfterMoreThanTenSecondsWhenReadyAndNotBoughtAway) {
  // A failed ASSERT inside the helper only leaves the helper. This wrapper makes the test stop as
  // well, instead of going on with a half-started scene.
  ASSERT_NO_FATAL_FAILURE(LaunchWithAdverts());
  struct Case {
    float counter;
    bool ready;
    bool owned;
  };
  // Eight combinations, of which only 10.1 s, ready and not owned shows an advert.
  for (float counter : {10.0f, 10.1f})
    for (bool ready : {false, true})
      for (bool owned : {false, true}) {
        SCOPED_TRACE(std::to_string(counter) + (ready ? " ready" : " not ready") + (owned ? " owned" : ""));
        // 10.05 lies between the two counters, so the expectation does not depend on how 10.1
        // rounds as a float. Exactly 10 seconds is not enough: the cooldown has to be exceeded.
        const bool shows = counter > 10.05f && ready && !owned;
        if (owned) Preferences::SetInt(kRemoveAd, 1);
        else Preferences::DeleteKey(kRemoveAd);
        // The set of ready adverts carries over from one combination to the next, so the not-ready
        // case has to remove the entry explicitly.
        if (ready) fake().readyAdverts.insert(AdFormat::Interstitial);
        else fake().readyAdverts.erase(AdFormat::Interstitial);
        AdService::timeCounterForInterstitial = counter;
        size_t before = Calls("Show", "interstitial");
        log.Clear();
        Ads().CheckToShowInterstitialAd();
        EXPECT_EQ(Calls("Show", "interstitial") - before, shows ? 1u : 0u);
        // Showing zeroes the counter at once, without waiting for a report. A refused check leaves
        // it as it was, so time already waited is not lost. No frame runs in between, which is why
        // exact equality holds.
        EXPECT_EQ(AdService::timeCounterForInterstitial, shows ? 0.0f : counter);
        if (owned) {
          EXPECT_TRUE(log.Lines().empty()) << "owned: not a single log line";
        } else {
          // The logged answer concerns the cooldown alone: at 10.1 s it is True even when no
          // advert is ready.
          EXPECT_EQ(log.Count(std::string("ADS HasMinimalAdsShowTimePassed ") + (counter > 10.05f ? "True" : "False")),
                    1);
          EXPECT_EQ(log.Count("ADS Check Called"), 1);
        }
      }

  // Its close restarts the cooldown and loads the next one.
  Preferences::DeleteKey(kRemoveAd);
  fake().readyAdverts.insert(AdFormat::Interstitial);
  // The report is only queued here; it reaches the service in the frame stepped after the show.
  fake().advertShown.next.push_back(AdReport::Closed);
  AdService::timeCounterForInterstitial = 30;
  size_t loads = Calls("Load", "interstitial");
  Ads().CheckToShowInterstitialAd();
  Step(1, 0.25);
  EXPECT_EQ(Calls("Load", "interstitial"), loads + 1);
  // After the restart the counter may already hold that one 0.25 s frame, but nothing of the 30 s
  // set above.
  EXPECT_LT(AdService::timeCounterForInterstitial, 0.3f);
}

TEST_F(AdvertsTest, FailedLoadsRetryAfterTwoFourEightSixteenAndSixteenSecondsAndASuccessResetsThat) {
  // Set before the launch so that the very first banner load fails too and starts the back-off at
  // two seconds.
  fake().advertLoad.otherwise = false;
  ASSERT_NO_FATAL_FAILURE(LaunchWithAdverts());
  constexpr double kDt = 0.25;
  // Steps until the next banner load and returns the seconds it took.
  auto nextLoad = [&] {
    size_t before = Calls("Load", "banner");
    double start = engine::FrameClock().elapsed;
    // The limit of 200 frames is 50 s, well past the longest delay of 16 s. If no load comes, the
    // loop still ends and the returned time breaks the upper bound in the caller.
    for (int i = 0; i < 200 && Calls("Load", "banner") == before; ++i) Step(1, kDt);
    return engine::FrameClock().elapsed - start;
  };
  // This call also uses up the two-second delay, so the measured delays start at four.
  nextLoad();  // skips the rest of the frame the first load was asked in
  log.Clear();
  for (float delay : {4.0f, 8.0f, 16.0f, 16.0f}) {
    double took = nextLoad() - kDt;  // one frame for the failure's answer
    // Time advances in whole frames, so a retry can come up to one frame late but never early. The
    // 1e-6 only absorbs rounding in the clock's sum.
    EXPECT_GE(took, delay - 1e-6);
    EXPECT_LE(took, delay + kDt + 1e-6);
  }
  // Six loads have been asked by now: one at launch, one in the unmeasured wait and four in the
  // loop. The sixth is still unanswered, so five failures are counted.
  EXPECT_EQ(Ads().bannerRetryAttempt, 5);
  // The log was cleared after the first failure, which leaves the second to the fifth.
  EXPECT_EQ(log.Count("Banner:no fill (scripted)"), 4);
  EXPECT_EQ(AdService::RetryDelay(1), 2.0f);
  // An attempt far past the fourth shows that the delay stays at its ceiling.
  EXPECT_EQ(AdService::RetryDelay(9), 16.0f);

  // The load under way was answered when it was asked: the one after it succeeds.
  fake().advertLoad.otherwise = true;
  // The sixth load still fails and costs another 16 s wait; the seventh is the one that succeeds,
  // in the single frame stepped next.
  nextLoad();
  Step(1, kDt);
  EXPECT_EQ(Ads().bannerRetryAttempt, 0) << "a loaded banner resets the count";
  fake().advertLoad.otherwise = false;
  // A load asked by hand fails as the first attempt after the reset, so the following one is due
  // after two seconds again.
  Ads().LoadBanner();
  double took = nextLoad() - kDt;
  EXPECT_GE(took, 2.0 - 1e-6);
  EXPECT_LE(took, 2.0 + kDt + 1e-6);

  // A retry due after its scene went never comes: the next scene's service (here without consent yet)
  // loads nothing on its behalf.
  Step(1, kDt);
  // The second failure has been delivered, so a retry four seconds away is pending when the scene
  // is replaced.
  ASSERT_EQ(Ads().bannerRetryAttempt, 2);
  // Without a scripted answer the next scene's consent step never completes, so its own service
  // loads nothing. Any new banner load could only come from the old retry.
  fake().consentInfo.otherwise.reset();
  const size_t loads = Calls("Load", "banner");
  LoadGame();
  // 80 frames of 0.25 s make 20 s, longer than the pending four seconds and than the longest
  // delay.
  Step(80, kDt);
  EXPECT_EQ(Calls("Load", "banner"), loads);
}

TEST_F(AdvertsTest, TheRemoveAdvertsButtonsHolderIsTheFirstLiveOne) {
  LoadGame();
  engine::GameObject* button = FindPath("UI/Menu/RemoveAd/NoAdsButton");
  ASSERT_TRUE(UIRemoveAd::instance);
  UIRemoveAd::RemoveButton();
  EXPECT_FALSE(button->IsActivated());
  UIRemoveAd::ShowButton();
  EXPECT_TRUE(button->IsActivated());
  engine::GameObject* other = engine::GameObject::Create("Other");
  other->Add<UIRemoveAd>();
  EXPECT_EQ(UIRemoveAd::instance->gameObject()->name, "RemoveAd") << "a second holder does not take over";
  // The reload takes the first holder away with its scene. A holder that is gone must not keep the
  // place occupied, or the new scene's button would be out of reach of the static calls.
  LoadGame();
  EXPECT_EQ(UIRemoveAd::instance->gameObject()->name, "RemoveAd") << "the next scene's holder takes over";
  EXPECT_TRUE(UIRemoveAd::instance->button->IsActivated());
}

TEST_F(AdvertsTest, ARewardedVideoGrantsOnlyWhenItReportsItsReward) {
  ASSERT_NO_FATAL_FAILURE(LaunchWithAdverts());
  std::vector<bool> answers;
  // Appending, rather than setting a flag, tells no answer, one answer and a repeated answer
  // apart.
  auto record = [&](bool rewarded) { answers.push_back(rewarded); };

  // Nothing is ready yet, so the request ends without a show and without an answer. Callers must
  // not wait for the callback to learn that no video was available.
  Ads().ShowVideoAd(record);
  Step(2);
  EXPECT_TRUE(answers.empty()) << "no video: the callback is never called";
  EXPECT_EQ(Calls("Show", "rewarded"), 0u);

  struct Case {
    AdReport end;
    bool rewarded;
    const char* logged;
  };
  for (Case c : {Case{AdReport::Rewarded, true, "Ads: RewardedVideoOnAdRewardedEvent"},
                 Case{AdReport::ShowFailed, false, "Ads: RewardedVideoOnAdShowFailedEvent"},
                 Case{AdReport::Closed, false, "Ads: RewardedVideoOnAdClosedEvent"}}) {
    SCOPED_TRACE(c.logged);
    answers.clear();
    log.Clear();
    fake().readyAdverts.insert(AdFormat::Rewarded);
    fake().advertShown.next.push_back(c.end);
    // 30 s would allow an interstitial, so the zero checked after the call can only come from
    // showing the video.
    AdService::timeCounterForInterstitial = 30;
    Ads().ShowVideoAd(record);
    EXPECT_EQ(AdService::timeCounterForInterstitial, 0.0f);
    EXPECT_TRUE(answers.empty()) << "nothing is granted before the video reports";
    Step(1);
    EXPECT_EQ(answers, std::vector<bool>{c.rewarded}) << "answered once";
    EXPECT_EQ(log.Count(c.logged), 1);
    EXPECT_LT(AdService::timeCounterForInterstitial, 10.0f) << "no interstitial right after a video";
  }

  // A report that arrives after the scene went reaches nobody.
  answers.clear();
  fake().readyAdverts.insert(AdFormat::Rewarded);
  // Holding the report back for three frames leaves room to replace the scene while it is under
  // way.
  fake().advertShown.frames = 3;
  fake().advertShown.next.push_back(AdReport::Rewarded);
  Ads().ShowVideoAd(record);
  LoadGame();
  Step(3);
  EXPECT_TRUE(answers.empty());
}

// Opens the failed-level screen directly, without playing a race. The two pointers belong to the
// current scene, so a test that launches again has to call ShowOffer again before using them.
class VideoOfferTest : public AdvertsTest {
 protected:
  void ShowOffer() {
    ASSERT_NO_FATAL_FAILURE(LaunchWithAdverts());
    // The scene's opening fade is over before the result screen comes.
    ASSERT_TRUE(testing_support::StepUntil(
        [] { return !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
    Controller::self->uiController->ShowGameOver();
    offer = FindPath("UI/GameOver/FailButtons/VideoOffer");
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->IsActive());
    no = FindPath("UI/GameOver/FailButtons/VideoOffer/NoButton");
  }
  engine::GameObject* offer = nullptr;
  engine::GameObject* no = nullptr;
};

TEST_F(VideoOfferTest, TheSkipButtonComesAfterThreePointTwoSecondsAndTheOfferGoesAfterEight) {
  ASSERT_NO_FATAL_FAILURE(ShowOffer());
  auto* page = offer->Find<UIVideoOffer>();
  EXPECT_FALSE(no->IsActivated());
  // Frames of 1/8 s take 1/64 of the countdown each: exact in binary.
  Step(25, 0.125);
  EXPECT_FALSE(no->IsActivated()) << "3.125 s";
  // This is the 26th frame, the first one past 3.2 s.
  Step(1, 0.125);
  EXPECT_TRUE(no->IsActivated()) << "3.25 s";
  Step(38, 0.125);
  // deltaTime counts down from 1: 25 + 1 + 38 frames make 64, and 64 steps of 1/64 use it up
  // without a remainder, so comparing with exactly zero is sound.
  EXPECT_EQ(page->deltaTime, 0.0f);
  EXPECT_EQ(page->fillImage->fillAmount, 0.0f);
  EXPECT_TRUE(offer->IsActivated()) << "closes in the frame after the countdown ran out";
  Step(1, 0.125);
  EXPECT_FALSE(offer->IsActivated());
  EXPECT_FALSE(GlobalData::isReviveTaken);

  // Shown again, it starts over.
  offer->Activate(true);
  // Activation alone resets the countdown; no frame has run since.
  EXPECT_EQ(page->deltaTime, 1.0f);
  EXPECT_FALSE(no->IsActivated());
  ASSERT_TRUE(testing_support::Tappable("UI/GameOver/FailButtons/VideoOffer/WatchButton"));
  // 30 frames are 3.75 s: late enough for the skip button to be there, early enough that the
  // countdown cannot be what closes the offer.
  Step(30, 0.125);
  ASSERT_TRUE(testing_support::Tap("UI/GameOver/FailButtons/VideoOffer/NoButton"));
  EXPECT_FALSE(offer->IsActivated()) << "declined";
}

TEST_F(VideoOfferTest, WatchingRevivesOnlyWhenTheVideoRewards) {
  struct Case {
    std::optional<AdReport> end;  // none: no video available
    bool revives;
    // With no video the callback never comes, so the page stays open. Each of the three reports
    // closes it, rewarded or not.
    bool offerStays;
  };
  for (Case c : {Case{std::nullopt, false, true}, Case{AdReport::ShowFailed, false, false},
                 Case{AdReport::Closed, false, false}, Case{AdReport::Rewarded, true, false}}) {
    SCOPED_TRACE(c.end ? engine::AdReportName(*c.end) : "no video");
    // The revive flag and the advert call counts must not carry over: ShowOffer expects exactly
    // one initialisation and one banner load.
    testing_support::FreshLaunch();
    ASSERT_NO_FATAL_FAILURE(ShowOffer());
    if (c.end) {
      fake().readyAdverts.insert(AdFormat::Rewarded);
      fake().advertShown.next.push_back(*c.end);
    }
    ASSERT_TRUE(testing_support::Tap("UI/GameOver/FailButtons/VideoOffer/WatchButton"));
    // The tap itself stops the countdown, before any report, so the offer cannot time out while a
    // video plays.
    EXPECT_FALSE(offer->Find<UIVideoOffer>()->isRunning);
    Step(2);
    EXPECT_EQ(GlobalData::isReviveTaken, c.revives);
    // A granted revive goes on by loading a scene, so loading has begun exactly in the rewarded
    // case.
    EXPECT_EQ(Navigation::Instance->IsLoading(), c.revives);
    // 12.5 s is longer than the whole eight-second countdown, so an offer still open afterwards
    // proves that the countdown did not resume.
    Step(100, 0.125);
    // After a revive the scene has been replaced, and the offer pointer must not be read any more.
    if (!c.revives) EXPECT_EQ(offer->IsActivated(), c.offerStays) << "the countdown stays stopped";
  }
}

}  // namespace
