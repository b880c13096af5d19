/*
 * Decides when to ask the player for a rating and runs the prompt's opening and closing.
 * IsToShowDailyRating only answers; the caller then opens the box with ShowRatingPopUp, and the
 * player leaves through Rate or Close, which both report to analytics and end in StartClose. The
 * three routine handles are shared by opening and closing, so whichever starts first stops what
 * the other left running. The rated flag and the time of the last prompt live in the preferences.
 */
#include "game/monetisation/rate_service.h"

#include <optional>

#include "engine/core/log.h"
#include "engine/platform/ports.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/actions.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/incentive_service.h"
#include "game/services/analytics_service.h"

using engine::DateTime;
using engine::Preferences;

namespace {

// Length of one fade or zoom; closing takes two zooms in a row, 0.4 in all.
constexpr float kStep = 0.2f;
const std::string kLevelReason = "4th level finished";
const std::string kDailyReason = "daily rate";
const std::string kStorePage = "market://details?id=";

}  // namespace

VESKO_REGISTER(RateService, "RateService", [](auto& t) {
  t.Field("canvas", &RateService::canvas);
  t.Field("panel", &RateService::panel);
  t.Field("popUpBox", &RateService::popUpBox);
  t.Field("debug", &RateService::debug);
  t.Field("afterNumOFLevelShowRateUs", &RateService::afterNumOFLevelShowRateUs);
  t.Method("ShowRatingPopUp", &RateService::ShowRatingPopUp);
  t.Method("Rate", &RateService::Rate);
  t.Method("Close", &RateService::Close);
})

void RateService::OnWake() {
  if (!Instance) Instance = this;
}

void RateService::OnFirstFrame() {
  // The rated flag still serves the menu; only the box needs its parts.
  if (const char* missing = MissingPart()) Report(engine::LogLevel::Error, std::string("no ") + missing + "; the prompt cannot open");
}

// Names the first unset part, or gives null when the box is complete. Open and IE_Close use these
// parts unchecked, so a new part they rely on belongs here too.
const char* RateService::MissingPart() const {
  if (!canvas) return "canvas";
  if (!panel) return "panel";
  if (!popUpBox) return "popUpBox";
  return nullptr;
}

bool RateService::IsAlreadyRated() { return Preferences::GetInt(ALREADY_RATED, 0) != 0; }

void RateService::SetFlagToRate() { Preferences::SetInt(ALREADY_RATED, 1); }

void RateService::RateAction() {
  engine::ApplicationPort& app = engine::Platform::Application();
  if (!app.OpenUrl(kStorePage + app.ApplicationId())) engine::Log::Warning("RateService: the store page could not be opened");
}

void RateService::SaveCurrentTime(const std::string& key) { IncentiveService::SaveCurrentTime(key); }

bool RateService::IsToShowDailyRating() {
  if (++RATE_SHOW_COUNT < 1) return false;
  if (IsAlreadyRated()) return false;
  const std::string stored = Preferences::GetString(DAILY_RATE_TIME, "");

  Controller* registry = Controller::self.TryGet();
  LevelController* levels = registry ? registry->levelController.TryGet() : nullptr;
  // An equality: the level rule holds for that one stored level index only.
  if (levels && levels->GetCurrentLevelIndex() - 1 == afterNumOFLevelShowRateUs) {
    // With afterNumOFLevelShowRateUs at 4 this is reached at level index 5, however recent the
    // last prompt was. The flag makes Reason name the level rule in the analytics.
    isLevelRateShowing = true;
    return true;
  }

  const std::optional<DateTime> then = stored.empty() ? std::nullopt : IncentiveService::GetTime(stored);
  if (!then) {
    if (!stored.empty())
      Report(engine::LogLevel::Warning, "the stored \"" + DAILY_RATE_TIME + "\" is not a time stamp; it counts as absent");
    SaveCurrentTime(DAILY_RATE_TIME);
    return false;
  }
  // Elapsed time in hours, or in seconds when debug is set, against the same limit: 7200 seconds
  // count as 2 normally and as 7200 in debug.
  const double elapsed = SecondsBetween(DateTime::Now(), *then) / (debug ? 1.0 : 3600.0);
  return elapsed >= MAX_HOURS_TO_SHOW_DAILY_RATE;
}

void RateService::ShowRatingPopUp() {
  // Stamped before the parts are checked, so the daily wait starts again even when the box cannot
  // open.
  SaveCurrentTime(DAILY_RATE_TIME);
  if (MissingPart()) return;
  for (engine::RoutineHandle* r : {&running_, &fade_, &settle_})
    if (r->Running()) StopRoutine(*r);
  running_ = StartRoutine(Open());
}

engine::Routine RateService::Open() {
  popUpBox->Activate(true);
  canvas->gameObject()->Activate(true);
  engine::Color c = panel->color;
  // Alpha and scale are reset first because a stopped open or close may have left them halfway.
  c.a = 0;
  panel->color = c;
  fade_ = StartRoutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 1, kStep));
  popUpBox->transform()->SetLocalScale({0, 0, 0});
  co_yield Actions::ZoomTo(popUpBox, {1.1f, 1.1f, 0}, kStep);
  // Not waited for: isOpen turns true while the box is still settling from 1.1 to 1, which is why
  // this zoom has a handle of its own to be stopped by.
  settle_ = StartRoutine(Actions::ZoomTo(popUpBox, {1, 1, 0}, kStep));
  isOpen = true;
}

engine::Routine RateService::IE_Close() {
  fade_ = StartRoutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 0, kStep));
  co_yield Actions::ZoomTo(popUpBox, {1.1f, 1.1f, 0}, kStep);
  co_yield Actions::ZoomTo(popUpBox, {0, 0, 0}, kStep);
  // Switched off only after the box has shrunk to nothing, or the closing zoom would not be seen.
  canvas->gameObject()->Activate(false);
  isOpen = false;
}

void RateService::StartClose() {
  if (MissingPart()) return;
  // A close stops an open still zooming in, so the two never pull the box apart.
  for (engine::RoutineHandle* r : {&running_, &fade_, &settle_})
    if (r->Running()) StopRoutine(*r);
  running_ = StartRoutine(IE_Close());
}

const std::string& RateService::Reason() const { return isLevelRateShowing ? kLevelReason : kDailyReason; }

void RateService::Rate() {
  AnalyticsService::RateUs(Reason(), 5);
  // Set whether or not the store page opens, so choosing to rate ends the prompts for good.
  SetFlagToRate();
  StartClose();
  RateAction();
}

void RateService::Close() {
  if (AdService* ads = AdService::Instance.TryGet()) ads->CheckToShowInterstitialAd();
  // Zero stars stand for a dismissal. The rated flag is left alone, so the prompt can come back
  // later.
  AnalyticsService::RateUs(Reason(), 0);
  StartClose();
}
