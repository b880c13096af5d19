/*
 * Turns game moments into named events and passes them to ReportToMetrics, which hands them to the
 * platform and absorbs failures. Most reports also leave a line in the log. The level events share
 * a counter kept in the preferences: LevelStart advances it and LevelFinish reads it back, so a
 * finish carries the number of the start before it. The three video ad reports go through one
 * helper and differ in the event name.
 */
#include "game/services/analytics_service.h"

#include <charconv>
#include <climits>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/gameplay/stored_level.h"

VESKO_REGISTER(AnalyticsService, "AnalyticsService", [](auto& t) {
  t.Field("ATTRIBUTION_DEV_KEY", &AnalyticsService::ATTRIBUTION_DEV_KEY);
  t.Field("APPSSTORE_ID", &AnalyticsService::APPSSTORE_ID);
})

namespace {

const char* const kLevelCountKey = "level_count";

// For log lines only; the events carry the flag as a real boolean.
std::string TrueFalse(bool value) { return value ? "True" : "False"; }

// Whether the device reports any internet reachability, over a carrier or a local network.
bool IsReachable() {
  return engine::Platform::Application().InternetReachability() != engine::Reachability::NotReachable;
}

// Gives the ad events one common parameter set. The connection is sampled at the moment of the
// report, not when the ad was requested.
void VideoAdsEvent(const std::string& eventName, const std::string& adType, const std::string& placement,
                   const std::string& result) {
  engine::Log::Info("analytics_service: " + eventName + " " + adType + " " + placement + " " + result);
  AnalyticsService::ReportToMetrics(eventName, {{"ad_type", adType},
                                                {"placement", placement},
                                                {"result", result},
                                                {"connection", IsReachable()}});
}

}  // namespace

void AnalyticsService::OnFirstFrame() {
  Technical(STARTUP_STEP);
  engine::Platform::Analytics().Initialise();
}

void AnalyticsService::LevelStart(const std::string& levelName, bool levelRandom) {
  // The count saturates at the largest int.
  int stored = engine::Preferences::GetInt(kLevelCountKey, 0);
  int count = stored < INT_MAX ? stored + 1 : INT_MAX;
  // Stored before the event goes out, so the count advances even when delivery fails. With 4
  // stored, 5 is written and reported, and the matching finish reports 5 as well.
  engine::Preferences::SetInt(kLevelCountKey, count);
  engine::Log::Info("analytics_service: LevelStart: levelName: " + levelName + " level_random: " +
                    TrueFalse(levelRandom) + " count " + std::to_string(count));
  ReportToMetrics(LEVEL_STARTED, {{"level_number", StoredLevel::Index()},
                                  {"level_name", levelName},
                                  {"level_random", levelRandom},
                                  {"level_count", count}});
}

void AnalyticsService::LevelFinish(bool win, const std::string& levelName, int time, bool levelRandom) {
  // Read without being advanced; it is 0 if no level start was ever stored.
  int count = engine::Preferences::GetInt(kLevelCountKey, 0);
  // The result is wrapped in a string explicitly because a bare character pointer can convert to a
  // boolean, which these values can hold too. The level number comes from the stored level at this
  // moment, so it has to be reported before that index moves on.
  ReportToMetrics(LEVEL_ACHIEVED, {{"level_number", StoredLevel::Index()},
                                   {"result", std::string(win ? "win" : "lose")},
                                   {"level_name", levelName},
                                   {"time", time},
                                   {"level_random", levelRandom},
                                   {"level_count", count}});
  engine::Log::Info("analytics_service: LevelFinish: levelName: " + levelName + " level_random: " +
                    TrueFalse(levelRandom) + " count " + std::to_string(count));
}

void AnalyticsService::Technical(const std::string& stepName) {
  ReportToMetrics("technical", {{"step_name", stepName}});
}

void AnalyticsService::VideoAdsAvailable(const std::string& adType, const std::string& placement,
                                         const std::string& result) {
  VideoAdsEvent("video_ads_available", adType, placement, result);
}

void AnalyticsService::VideoAdsStarted(const std::string& adType, const std::string& placement,
                                       const std::string& result) {
  VideoAdsEvent("video_ads_started", adType, placement, result);
}

void AnalyticsService::VideoAdsWatched(const std::string& adType, const std::string& placement,
                                       const std::string& result) {
  VideoAdsEvent("video_ads_watch", adType, placement, result);
}

void AnalyticsService::PaymentSucceed(const std::string& ID, const std::string& currencyType, float price,
                                      const std::string& currency) {
  // For the type "soft" the passed currency is replaced: "soft" with "USD" reports "Virtual",
  // while another type with "USD" reports "USD".
  ReportToMetrics("payment_succeed", {{"inapp_id", ID},
                                      {"currency", currencyType == "soft" ? std::string("Virtual") : currency},
                                      {"price", price},
                                      {"inapp_type", currencyType}});
  // Large enough for the shortest form of any float. to_chars writes no terminating zero, so the
  // log text is built from the range up to end; a price of 0.99 prints as 0.99, not as its longer
  // double expansion.
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, price).ptr;  // shortest text that reads back the same
  engine::Log::Info("analytics_service: payment_succeed " + std::string(text, end));
}

void AnalyticsService::SkinUnlock(const std::string& ID) {
  // The unlock type is fixed, so callers cannot report another kind of unlock through here.
  ReportToMetrics("skin_unlock", {{"skin_name", ID}, {"unlock_type", std::string("soft")}});
  engine::Log::Info("analytics_service: skin_unlock " + ID);
}

void AnalyticsService::RateUs(const std::string& reason, int rateResult) {
  ReportToMetrics("rate_us", {{"show_reason", reason}, {"rate_result", rateResult}});
  engine::Log::Info("analytics_service: rate_us");
}

void AnalyticsService::ReportToMetrics(const std::string& eventName, const AnalyticsParams& param) {
  // Reports are made in the middle of game code, so an exception from delivery must not escape
  // into it. The second handler catches thrown values that do not derive from std::exception and
  // so have no message to log.
  try {
    engine::Platform::Analytics().Deliver(eventName, param);
  } catch (const std::exception& e) {
    engine::Log::Info("analytics_service: " + eventName + " was not delivered: " + e.what());
  } catch (...) {
    engine::Log::Info("analytics_service: " + eventName + " was not delivered");
  }
}
