#pragma once
// Game services: sign-in (silent at start, or when a view is asked for), the sign-in flag in the
// preferences, the best score on the leaderboard, score-milestone achievements, the leaderboard and
// achievement views, and the screenshot share with its storage permission question.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"

class SocialService : public engine::Component {
  VESKO_COMPONENT(SocialService, engine::Component)
 public:
  static inline engine::Ref<SocialService> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  static inline const std::string IS_LOGGED_IN = "CS_IS_LOGGED_IN";
  // Score milestone to its achievement id, milestones in rising order; ids come from the data.
  std::map<int, std::string> ACHIEVEMENT_IDS;
  // Turns the start-up sign-in and the leaderboard score reports on.
  bool isEnabled = false;
  // Per-product settings of the data, never logged: the leaderboard id and the achievement ids in
  // milestone order (5, 50, 75, 100, 200, 500, 1000).
  std::string leaderboardId;
  std::vector<std::string> achievementIds;

  static constexpr int kMilestones[] = {5, 50, 75, 100, 200, 500, 1000};

  void OnWake() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  static void Login(engine::YesNo success);
  static void LogOut();
  // Reports `score` to the leaderboard while enabled and signed in; otherwise nothing.
  static void SetScore(int score);
  static void ShowLeaderBoard();
  static void ShowAchievement();
  // The achievement of the milestone equal to the current score, if there is one.
  void UnlockAchievement();
  static void UnlockAchievement(const std::string& id);
  void Share(bool requestPermission);
  void Share(const std::string& title, const std::string& message);
  static void ShareOnSocialNetwork(engine::YesNo success) {}
  static void InviteOnSocialNetwork(engine::YesNo success) {}

 private:
  void CheckLogin();
  static bool IsAlreadyLoggedIn();
  static void SetLoginStatus(bool loggedIn);
  static bool IsAchievementAlreadyUnlocked(const std::string& id);
  // Signs in if needed, then shows the view; a failed sign-in shows the failure box.
  static void ShowView(void (*show)());
  engine::Routine Sharing(std::string title, std::string message);

  engine::EventToken granted_ = 0, deniedOnce_ = 0, deniedForever_ = 0;
  bool listening_ = false;
};
