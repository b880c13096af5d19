#pragma once
// The offer timers: when a free gift was last taken (a stored time stamp), whether the first-time offer
// was taken and the page liked, and whether an offer may come again after six hours.
//
// A stored time stamp is the local date and time as six decimal numbers, year to second, joined by "_"
// ("2026_3_1_12_0_0"). One that does not read back as a date counts as absent.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/date_time.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"

class IncentiveService : public engine::Component {
  VESKO_COMPONENT(IncentiveService, engine::Component)
 public:
  static inline engine::Ref<IncentiveService> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  static inline const std::string DAILY_OFFER_TIME = "DAILY_OFFER_TIME";
  static inline const std::string FIRST_TIME_OFFER = "FIRST_TIME_OFFER";
  static constexpr int32_t MAX_HOURS_TO_SHOW_DAILY_OFFER = 6;
  static inline const std::string DAILY_RATE_TIME = "DAILY_RATE_TIME";
  static constexpr int32_t MAX_HOURS_TO_SHOW_DAILY_RATE = 24;
  static inline const std::string IS_LIKED = "incentive_is_liked";

  void OnWake() override;

  static void SaveCurrentTime(const std::string& key);
  static void SetFlagToFirstTimeOffer();
  static bool IsFBLiked();
  static void SetFlagToFBLiked();
  static bool IsToGiveStar();

  // The stamp of a date-time, and the date-time of a stamp (none when it does not parse).
  static std::string TimeStamp(const engine::DateTime& time);
  static std::optional<engine::DateTime> GetTime(const std::string& timeString);

  // Nothing in the game calls these; they stay for the offers to come.
  bool IsToShowDailyOffer();
  bool IsToShowRateOffer();
  bool IsToShowFirstTimeOffer() const;
  engine::vec3 GetInitPosition();
  void CheckOffer() {}
  void ShowCoinGetEffect() {}

  bool isLeft = false;

 private:
  bool IsToShowOffer(const std::string& key);
  void DisableOfferBoxes() {}
  bool IsAllDisabled() const { return false; }
};
