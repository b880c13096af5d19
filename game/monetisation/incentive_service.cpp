/*
 * Keeps offer state in the preferences: integer flags for things done once, and one text time
 * stamp for each timed offer. A timer query parses its stamp and compares the age with the waiting
 * time; without a usable stamp it stores the present time and answers no, so the wait runs from
 * that query. TimeStamp and GetTime share one format and must change together.
 */
#include "game/monetisation/incentive_service.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/ui/score_manager.h"

using engine::DateTime;
using engine::Preferences;

VESKO_REGISTER(IncentiveService, "IncentiveService", [](auto&) {})

void IncentiveService::OnWake() {
  if (!Instance) Instance = this;
}

std::string IncentiveService::TimeStamp(const DateTime& t) {
  return std::to_string(t.Year()) + "_" + std::to_string(t.Month()) + "_" + std::to_string(t.Day()) + "_" +
         std::to_string(t.Hour()) + "_" + std::to_string(t.Minute()) + "_" + std::to_string(t.Second());
}

void IncentiveService::SaveCurrentTime(const std::string& key) {
  // One reading of the clock for all six numbers, so a stamp never mixes two seconds.
  Preferences::SetString(key, TimeStamp(DateTime::Now()));
}

std::optional<DateTime> IncentiveService::GetTime(const std::string& timeString) {
  std::vector<int> parts;
  size_t start = 0;
  while (parts.size() < 6) {
    const size_t end = timeString.find('_', start);
    const std::string part = timeString.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Nine digits at most keep std::stoi inside a 32-bit int, and an empty part, as in "2026__1",
    // is refused before stoi could throw on it.
    if (part.empty() || part.size() > 9) return std::nullopt;
    for (char c : part)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    parts.push_back(std::stoi(part));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() < 6) return std::nullopt;
  // Six numbers can still fail to be a date, so an out_of_range from the constructor becomes none.
  try {
    return DateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

void IncentiveService::SetFlagToFirstTimeOffer() { Preferences::SetInt(FIRST_TIME_OFFER, 1); }

bool IncentiveService::IsFBLiked() { return Preferences::GetInt(IS_LIKED, 0) == 1; }

void IncentiveService::SetFlagToFBLiked() { Preferences::SetInt(IS_LIKED, 1); }

bool IncentiveService::IsToGiveStar() { return ScoreManager::score % 10 == 0; }

bool IncentiveService::IsToShowOffer(const std::string& key) {
  const std::string stored = Preferences::GetString(key, "");
  const std::optional<DateTime> then = stored.empty() ? std::nullopt : GetTime(stored);
  if (!then) {
    if (!stored.empty()) Report(engine::LogLevel::Warning, "the stored \"" + key + "\" is not a time stamp; it counts as absent");
    SaveCurrentTime(key);
    return false;
  }
  // Six hours are 21600 seconds, and exactly that many is enough. The stamp is not renewed here,
  // so the answer stays yes until SaveCurrentTime is called with this key.
  return SecondsBetween(DateTime::Now(), *then) >= MAX_HOURS_TO_SHOW_DAILY_OFFER * 3600.0;
}

bool IncentiveService::IsToShowDailyOffer() { return IsToShowOffer(DAILY_OFFER_TIME); }

bool IncentiveService::IsToShowRateOffer() { return IsToShowOffer(DAILY_RATE_TIME); }

bool IncentiveService::IsToShowFirstTimeOffer() const { return Preferences::GetInt(FIRST_TIME_OFFER, 0) == 0; }

engine::vec3 IncentiveService::GetInitPosition() {
  // isLeft starts false, so the first call gives x = -400, the second 400, and so on in turn.
  const engine::vec3 position = isLeft ? engine::vec3(400, 0, 0) : engine::vec3(-400, 0, 0);
  isLeft = !isLeft;
  return position;
}
