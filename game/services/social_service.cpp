/*
 * Reaches the platform's game services through a port and runs the screenshot share. The views,
 * the score report and the achievement report all test the port's sign-in state first, and
 * ShowView goes through Login when the player is not signed in. A stored flag decides whether
 * start-up tries to sign in. Sharing can take two passes: Share asks for the permission and stops,
 * the answer comes back through the NativeActivity events, and their listeners call Share again,
 * which starts the Sharing routine.
 */
#include "game/services/social_service.h"

#include "engine/core/log.h"
#include "engine/platform/ports.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/constant.h"
#include "game/services/messages.h"
#include "game/services/native_activity.h"
#include "game/ui/pop_up.h"
#include "game/ui/score_manager.h"

VESKO_REGISTER(SocialService, "SocialService", [](auto& t) {
  t.Field("isEnabled", &SocialService::isEnabled);
  t.Field("leaderboardId", &SocialService::leaderboardId);
  t.Field("achievementIds", &SocialService::achievementIds);
})

namespace {
engine::GameServicesPort& GameServices() { return engine::Platform::GameServices(); }
void Ignore(bool) {}
}  // namespace

void SocialService::OnWake() {
  // Keep a live service; a new scene's service takes over once the old one is destroyed.
  if (!Instance) Instance = this;
  // A mismatch is only logged, because the loop below stops at the shorter list. With five ids, 5
  // to 200 are mapped and 500 and 1000 stay without an entry; surplus ids are ignored.
  if (achievementIds.size() != std::size(kMilestones))
    engine::Log::Warning("SocialService: the data gives " + std::to_string(achievementIds.size()) +
                         " achievement ids for " + std::to_string(std::size(kMilestones)) +
                         " milestones; the milestones without one unlock nothing");
  ACHIEVEMENT_IDS.clear();
  for (size_t i = 0; i < std::size(kMilestones) && i < achievementIds.size(); ++i)
    ACHIEVEMENT_IDS[kMilestones[i]] = achievementIds[i];
  // The leaderboard id is global, so a service that did not get the slot must not overwrite the
  // live one's value.
  if (Instance.Get() == this) CONSTANT::LEADERBOARD_ID = leaderboardId;
}

void SocialService::OnFirstFrame() {
  if (isEnabled) CheckLogin();
  // Granted and denied forever both pass false, which skips the permission check, so neither can
  // ask the question again.
  granted_ = NativeActivity::OnPermissionGranted.Add([this](const std::string&) { Share(false); });
  deniedForever_ = NativeActivity::OnPermissionDeniedForever.Add([this](const std::string&) { Share(false); });
  // Accept asks for the permission again; the other button shares without it. The pop-up calls
  // back after its closing animation, so the share starts when the box has gone.
  deniedOnce_ = NativeActivity::OnPermissionDeniedOnce.Add([this](const std::string&) {
    PopUp::Instance->Open("", Messages::need_write_permission, Messages::accept, Messages::share_anyway, false,
                          [this](bool) { Share(true); }, [this](bool) { Share(false); });
  });
  listening_ = true;
}

void SocialService::OnDestroyed() {
  // A service destroyed before its first frame holds no tokens and has nothing to remove.
  // Otherwise the listeners must go, since they capture this object.
  if (!listening_) return;
  NativeActivity::OnPermissionGranted.Remove(granted_);
  NativeActivity::OnPermissionDeniedOnce.Remove(deniedOnce_);
  NativeActivity::OnPermissionDeniedForever.Remove(deniedForever_);
  listening_ = false;
}

// The callback is called without a test for empty, so callers that need no answer pass Ignore.
// When already signed in, it is answered at once and neither the stored flag nor the leaderboard
// is touched.
void SocialService::Login(engine::YesNo success) {
  if (GameServices().IsSignedIn()) {
    success(true);
    return;
  }
  GameServices().SignIn([success](bool signedIn) {
    if (signedIn) {
      SetLoginStatus(true);
      success(true);
      // The answer may come after the scene that asked has gone.
      if (ScoreManager* scores = ScoreManager::Instance.TryGet()) SetScore(scores->GetBestScore());
    } else {
      SetLoginStatus(false);
      success(false);
    }
  });
}

void SocialService::CheckLogin() {
  if (IsAlreadyLoggedIn()) Login(Ignore);
}

// The stored value is inverted: 0 is logged in, 1 is logged out. A missing entry reads as 0, so a
// first launch also tries to sign in; after a failed sign-in or LogOut it reads 1 and start-up
// skips the attempt.
bool SocialService::IsAlreadyLoggedIn() { return engine::Preferences::GetInt(IS_LOGGED_IN, 0) == 0; }

void SocialService::SetLoginStatus(bool loggedIn) { engine::Preferences::SetInt(IS_LOGGED_IN, loggedIn ? 0 : 1); }

// Changes only the stored flag; no call goes to the platform's game services.
void SocialService::LogOut() { SetLoginStatus(false); }

void SocialService::SetScore(int score) {
  // A scene without the service counts as disabled.
  SocialService* service = Instance.TryGet();
  if (!service || !service->isEnabled || !GameServices().IsSignedIn()) return;
  GameServices().ReportScore(static_cast<int64_t>(score), CONSTANT::LEADERBOARD_ID, Ignore);
}

void SocialService::ShowView(void (*show)()) {
  if (GameServices().IsSignedIn()) {
    show();
    return;
  }
  // The view is a plain function pointer copied into the callback, so a late answer does not
  // depend on the object that asked.
  Login([show](bool signedIn) {
    if (signedIn) {
      show();
      return;
    }
    // A sign-in answered after its scene went has no pop-up to show.
    if (PopUp* popUp = PopUp::Instance.TryGet())
      popUp->Open("", Messages::there_was_a_problem_connecting_to_network, "", Messages::ok, false, Ignore, Ignore);
  });
}

void SocialService::ShowLeaderBoard() {
  ShowView([] { GameServices().ShowLeaderboardView(); });
}

void SocialService::ShowAchievement() {
  ShowView([] { GameServices().ShowAchievementsView(); });
}

void SocialService::UnlockAchievement() {
  // The match is exact: a score of 50 finds its entry and 51 finds none, so this has to be called
  // while the score stands on the milestone.
  auto it = ACHIEVEMENT_IDS.find(ScoreManager::score);
  if (it != ACHIEVEMENT_IDS.end()) UnlockAchievement(it->second);
}

void SocialService::UnlockAchievement(const std::string& id) {
  if (GameServices().IsSignedIn()) GameServices().ReportProgress(id, 100.0, Ignore);
}

bool SocialService::IsAchievementAlreadyUnlocked(const std::string& id) {
  return engine::Preferences::GetInt(id, 0) == 1;
}

void SocialService::Share(bool requestPermission) {
  if (requestPermission && !NativeActivity::IsPermitted(AndroidPermission::WRITE_EXTERNAL_STORAGE)) {
    NativeActivity::RequestPremission(AndroidPermission::WRITE_EXTERNAL_STORAGE);
    // The share is not queued here; the listeners added in the first frame start it once the
    // answer arrives.
    return;
  }
  StartRoutine(Sharing(Messages::game_hash_tag, Messages::share_message));
}

void SocialService::Share(const std::string& title, const std::string& message) {
  StartRoutine(Sharing(title, message));
}

// The texts are taken by value because the routine outlives the call that started it; references
// could dangle after the first wait.
engine::Routine SocialService::Sharing(std::string title, std::string message) {
  // The picture is taken from the finished frame, so the capture has to wait for the frame's end.
  co_yield engine::WaitFrameEnd{};
  engine::Picture picture = engine::Platform::Capture().CaptureFrame();
  if (picture.empty()) {
    engine::Log::Warning("SocialService: no drawn frame to share");
    co_return;
  }
  try {
    Services::API::ShareAPI::ShareImage(title, message, picture);
  } catch (const std::exception& e) {
    // Only this share ends; nothing is shown to the player.
    engine::Log::Warning(std::string("SocialService: the share failed: ") + e.what());
  }
}
