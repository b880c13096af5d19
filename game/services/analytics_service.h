/*
 * Declares a component whose reporting methods are static, so game code can report without holding
 * an instance; the instance carries the data settings and runs the startup step. Methods with a
 * body in the source file build an event and end in ReportToMetrics, while those with an empty
 * inline body accept the call and send nothing. The level count behind the level events lives in
 * the preferences, not in a member.
 */
#pragma once
// The game's one door to analytics: game moments become named events with ordered parameters, handed to
// a single delivery point.
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/platform/ports.h"

using AnalyticsValue = engine::MetricValue;
// In the order the parameters were added; keys are unique within one event.
using AnalyticsParams = engine::MetricParams;

class AnalyticsService : public engine::Component {
  VESKO_COMPONENT(AnalyticsService, engine::Component)
 public:
  // Settings from the data, never logged.
  std::string ATTRIBUTION_DEV_KEY;
  // Filled from data through the registration in the source file, where the field name is a
  // separate string. Renaming the member alone leaves existing data readable; changing that string
  // does not.
  std::string APPSSTORE_ID;

  // The constants from here on are plain text, and inline gives the program one shared object for
  // each. What a report shows is the value, which can differ from the member's name, so look up
  // the value when matching events.
  static inline const std::string MENU_SCENE = "menu_scene";
  static inline const std::string GAME_OVER_SCENE = "game_over_scene";
  static inline const std::string GAME_PLAY_SCENE = "game_play_scene";
  static inline const std::string PAUSE_SCENE = "pause_scene";
  static inline const std::string REVIVIAL_SCENE = "revival_scene";
  static inline const std::string PURCHASE_SCENE = "purchase_scene";
  static inline const std::string AD_REMOVE_PURCHASED = "ad_remove_purchased";
  static inline const std::string RATE_OFFERED = "rate_offered";
  static inline const std::string CHARACTER_UNLOCK_OFFERED = "character_unlock_offered";
  // The value says unlocked, not offer taken.
  static inline const std::string CHARACTER_UNLOCK_OFFER_TAKEN = "character_unlocked";
  static inline const std::string FREE_GIFT_OFFERED = "free_gift_offered";
  static inline const std::string FREE_GIFT_TAKEN = "free_gift_taken";
  static inline const std::string COIN_VIDEO_OFFERED_FROM_GAMEOVER = "coin_video_offered_from_gameover";
  static inline const std::string COIN_VIDEO_TAKEN_FROM_GAMEOVER = "coin_video_taken_from_gameover";
  static inline const std::string RATE_CLICKED = "rate_clicked";
  static inline const std::string CHARACTED_PURCHASED = "character_purchased";
  static inline const std::string SHARE_BUTTON_CLICKED = "share_button_clicked";
  static inline const std::string COIN_VIDEO_OFFERED_FROM_PURCHASE_PAGE = "coin_video_offered_from_purchase_page";
  static inline const std::string COIN_VIDEO_TAKEN_FROM_PURCHASE_PAGE = "coin_video_taken_from_purchase_page";
  static inline const std::string FB_LIKE_OFFERED = "fb_like_offered";
  static inline const std::string FB_LIKE_CLICKED = "fb_like_clicked";
  static inline const std::string BANNER_SHOWN = "banner_shown";
  // Sent by LevelFinish for lost levels as well as won ones; the result parameter tells them
  // apart.
  static inline const std::string LEVEL_ACHIEVED = "level_finish";
  // Changing this value or the one above renames the event that is delivered.
  static inline const std::string LEVEL_STARTED = "level_start";
  static inline const std::string GAME_START = "game_start";
  static inline const std::string AD_SHOWN_INTERSTITIAL = "ad_shown_interstitial";
  static inline const std::string OMC_SHOWN = "omc_shown";

  // The step name reported when the component starts, before the analytics service is initialised.
  static inline const std::string STARTUP_STEP = "metrics_startup";

  void OnFirstFrame() override;
  void InitCallback() {}
  void OnHideApp(bool isGameShown) {}

  // Advances the stored level count, so call it once per started level; a second call counts as
  // another start.
  static void LevelStart(const std::string& levelName, bool levelRandom);
  // Expects LevelStart to have run for the same level, as it reports the count stored there. The
  // time is passed on as given, without conversion.
  static void LevelFinish(bool win, const std::string& levelName, int time, bool levelRandom);
  static void Technical(const std::string& stepName);
  static void VideoAdsAvailable(const std::string& adType, const std::string& placement, const std::string& result);
  static void VideoAdsStarted(const std::string& adType, const std::string& placement, const std::string& result);
  // The event sent is "video_ads_watch", without the ending of the method's name.
  static void VideoAdsWatched(const std::string& adType, const std::string& placement, const std::string& result);
  // The currency type is compared with "soft" exactly, including case; it decides whether the
  // given currency is reported.
  static void PaymentSucceed(const std::string& ID, const std::string& currencyType, float price,
                             const std::string& currency);
  static void SkinUnlock(const std::string& ID);
  static void RateUs(const std::string& reason, int rateResult);
  // Screen names and button presses: nothing is sent for them.
  static void Report(const std::string& sceneName) {}

  // Hands the event to the platform's analytics delivery; a failed delivery stays invisible to the caller.
  static void ReportToMetrics(const std::string& eventName, const AnalyticsParams& param);
  // Calls to this and the empty methods below compile and return without an event or a log line.
  static void ReportToSocialNetwork(const std::string& eventName) {}
  static void ReportToCloudAnalytics(const std::string& eventName) {}
  static void LogAchievedLevelEvent(const std::string& level) {}
  static void LogInitiatedCheckoutEvent(const std::string& contentId, const std::string& contentType, int numItems,
                                        bool paymentInfoAvailable, const std::string& currency, double totalPrice) {}
  static void LogPurchasedEvent(int numItems, const std::string& contentType, const std::string& contentId,
                                const std::string& currency, double price) {}
  static void LevelProgress(int levelIndex) {}
};
