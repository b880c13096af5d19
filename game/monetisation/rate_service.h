#pragma once
// The rating prompt: the stored rated flag, the rule that decides when a prompt is due (one stored level
// index, or three days after the first check), the prompt box with its open and close animations, and
// its two answers: rate opens the game's store page, close lets the game flow show an interstitial.
//
// Nothing in the game asks the rule or opens the prompt by itself; a scene control may be bound to
// ShowRatingPopUp, and the box's two buttons are bound to Rate and Close.
#include <cstdint>
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class RateService : public engine::Component {
  VESKO_COMPONENT(RateService, engine::Component)
 public:
  // Keep-the-live-one: a new scene's prompt takes over once the old one is destroyed.
  static inline engine::Ref<RateService> Instance;

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Image> panel;
  engine::Ref<engine::GameObject> popUpBox;
  // Measure the time rule in seconds instead of hours.
  bool debug = false;
  // Nothing reads or writes these.
  engine::YesNo isSubmitClicked, isCancelClicked;
  // True from the end of the open animation to the end of the close; nothing reads it.
  bool isOpen = false;

  static inline const std::string DAILY_RATE_TIME = "DAILY_RATE_TIME";
  // Hours (seconds with `debug`) from the first check to a due prompt: three days.
  static constexpr int32_t MAX_HOURS_TO_SHOW_DAILY_RATE = 72;
  static inline const std::string ALREADY_RATED = "ALREADY_RATED";
  // Checks of the rule in this run; kept across scene loads.
  static inline int32_t RATE_SHOW_COUNT = 0;

  // The level rule holds when the stored level index minus 1 equals this.
  int32_t afterNumOFLevelShowRateUs = 0;
  // Set once the level rule held; every later answer on this prompt reports the level reason.
  bool isLevelRateShowing = false;

  void OnWake() override;
  void OnFirstFrame() override;

  // The stored "ALREADY_RATED" is not 0.
  bool IsAlreadyRated();
  static void SetFlagToRate();
  // Opens the game's page in the platform's store.
  static void RateAction();
  // Whether a prompt is due. Without a stamp (or with one that does not read back) it stores one and
  // answers no.
  bool IsToShowDailyRating();
  // Stores the time of this prompt, then opens it.
  void ShowRatingPopUp();
  // The prompt's buttons.
  void Rate();
  void Close();
  static void SaveCurrentTime(const std::string& key);
  static void RequestReview() {}

 private:
  engine::Routine Open();
  engine::Routine IE_Close();
  void StartClose();
  // The reason the answers report.
  const std::string& Reason() const;
  const char* MissingPart() const;

  engine::RoutineHandle running_;  // the open or close under way
  engine::RoutineHandle fade_, settle_;

  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    RATE_SHOW_COUNT = 0;
  }};
};
