// Game services, the companion bridge, the share and analytics on the real game scene, with the
// scripted platform answering.
#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/c_network.h"
#include "game/foundation/constant.h"
#include "game/services/analytics_service.h"
#include "game/services/messages.h"
#include "game/services/native_activity.h"
#include "game/services/social_service.h"
#include "game/ui/navigation.h"
#include "game/ui/pop_up.h"
#include "game/ui/score_manager.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

using engine::LogLevel;
using engine::Preferences;
using engine::ScriptedPlatform;
using testing_support::Step;
using testing_support::Tap;

namespace {

// The full permission name travels both ways: it is the argument of the request and also comes
// back with the answer, where it must match the waiting request.
const std::string kStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
// Scripted results are looked up by class, a dot and the method, so this name plus .hasPermission
// sets what the permission check returns.
const std::string kPermissionClass = "quorvane.nativeactivity.Permission";
const std::string kBoard = "VESKOBOARD00000001";

// Each test loads the real scene, presses its buttons and then reads the calls that the scripted
// platform recorded. The platform also plays the other side: it supplies the sign-in and
// permission answers, the captured picture and the reachability that a test has set.
class ServicesTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    fake = &ScriptedPlatform::Current();
    // Two by two pixels with three bytes each make the 12 bytes of the picture. The PNG test
    // compares its decoded result with exactly these bytes.
    fake->frame = engine::Picture{2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
  }
  // Loads scene 0 and waits until its fade-in no longer covers the buttons; `enabled` is set before the
  // first frame runs the start-up sign-in.
  void Load(std::optional<bool> enabled = std::nullopt) {
    engine::World::Get().LoadSceneNow(0);
    // Set between the load and the first frame. After that frame the start-up sign-in has already
    // made its choice, and a change would come too late.
    if (enabled) SocialService::Instance->isEnabled = *enabled;
    // The limit of 120 frames turns a fade that never ends into a failed check instead of an
    // endless loop.
    ASSERT_TRUE(testing_support::StepUntil(
        [] { return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
  }
  size_t Count(const std::string& port, const std::string& op) const { return fake->CallsTo(port, op).size(); }
  // Companion calls of one method, with their arguments after the class and method.
  std::vector<std::vector<std::string>> Companion(const std::string& method) const {
    // The first two recorded arguments are the class and the method. Only the method is compared,
    // and both are dropped, so index 0 of a result is the first real argument.
    std::vector<std::vector<std::string>> out;
    for (const auto& c : fake->CallsTo("bridge", "CallStatic"))
      if (c.args.size() >= 2 && c.args[1] == method) out.emplace_back(c.args.begin() + 2, c.args.end());
    return out;
  }
  // Counts attempts, not successes: a share that the companion fails is recorded as well.
  size_t Shares() const { return Companion("shareImage").size(); }
  // Needs a living pop-up in the scene, so it must not be used once a test has destroyed that
  // object.
  PopUp& Box() { return *PopUp::Instance; }
  // The message box is showing (or zooming in).
  bool BoxUp() { return Box().canvas->gameObject()->IsActivated() && Box().popUpBox->IsActivated(); }
  // FreshLaunch is followed by a new look at Current() in each test that uses it, since this
  // pointer may belong to the launch before.
  ScriptedPlatform* fake = nullptr;
};

TEST_F(ServicesTest, StartUpSignInFollowsTheSwitchTheStoredFlagAndTheAnswer) {
  // Two switch settings, three stored states and two answers give twelve launches. Each starts
  // fresh so that no flag or recorded call carries over.
  for (bool enabled : {false, true}) {
    for (int stored : {-1, 0, 1}) {  // -1: never stored
      for (bool answer : {true, false}) {
        testing_support::FreshLaunch();
        fake = &ScriptedPlatform::Current();
        fake->signIn.otherwise = answer;
        // A best score has to exist before the launch, so that a successful sign-in has a definite
        // value to report.
        Preferences::SetInt(CONSTANT::BEST_SCORE_KEY, 12);
        if (stored >= 0) Preferences::SetInt("CS_IS_LOGGED_IN", stored);
        Load(enabled);
        Step(2);
        const std::string which = "enabled " + std::to_string(enabled) + ", stored " + std::to_string(stored) +
                                  ", answer " + std::to_string(answer);
        // A stored 1 blocks the start-up attempt, while a stored 0 and a missing key both allow
        // it.
        const bool tries = enabled && stored != 1;
        EXPECT_EQ(Count("gameServices", "SignIn"), tries ? 1u : 0u) << which;
        if (!tries) {
          // Without an attempt the flag must stay as it was, and a key that was missing must stay
          // missing.
          EXPECT_EQ(Preferences::HasKey("CS_IS_LOGGED_IN"), stored >= 0) << which << ": nothing stored";
          if (stored >= 0) EXPECT_EQ(Preferences::GetInt("CS_IS_LOGGED_IN"), stored) << which;
          continue;
        }
        // The flag runs against its name: a yes stores 0 and a no stores 1. A refusal at one
        // launch therefore keeps the next launch from asking again.
        EXPECT_EQ(Preferences::GetInt("CS_IS_LOGGED_IN", -1), answer ? 0 : 1) << which;
        auto scores = fake->CallsTo("gameServices", "ReportScore");
        // The best score is sent as part of a successful sign-in, so a refusal must produce no
        // report at all.
        ASSERT_EQ(scores.size(), answer ? 1u : 0u) << which;
        if (answer) EXPECT_EQ(scores[0].args, (std::vector<std::string>{"12", kBoard})) << which;
        EXPECT_FALSE(BoxUp()) << which << ": the start-up sign-in fails silently";
      }
    }
  }
}

TEST_F(ServicesTest, ViewButtonsSignInWhenNeededAndShowTheFailureBoxOnNo) {
  // For a player who is already signed in the answer does not matter. It is set to false there, so
  // the view would fail to open if the code asked anyway.
  struct Case {
    const char* button;
    const char* view;
    bool signedIn;
    bool answer;
  };
  const Case cases[] = {
      {"UI/Menu/LeaderboardButton", "ShowLeaderboardView", true, false},
      {"UI/Menu/LeaderboardButton", "ShowLeaderboardView", false, true},
      {"UI/Menu/LeaderboardButton", "ShowLeaderboardView", false, false},
      {"UI/Menu/AchievementsButton", "ShowAchievementsView", true, false},
      {"UI/Menu/AchievementsButton", "ShowAchievementsView", false, true},
      {"UI/Menu/AchievementsButton", "ShowAchievementsView", false, false},
  };
  for (const Case& c : cases) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    fake->signedIn = c.signedIn;
    fake->signIn.otherwise = c.answer;
    Preferences::SetInt(CONSTANT::BEST_SCORE_KEY, 30);
    Preferences::SetInt("CS_IS_LOGGED_IN", 1);  // signed out before: no start-up sign-in
    Load();
    const std::string which = std::string(c.button) + (c.signedIn ? " signed in" : c.answer ? " out, yes" : " out, no");
    ASSERT_TRUE(Tap(c.button)) << which;
    Step(3);
    EXPECT_EQ(Count("gameServices", "SignIn"), c.signedIn ? 0u : 1u) << which;
    // The view opens either directly or after a yes. The remaining case, signed out with a no, is
    // the one that leads to the message box.
    const bool shown = c.signedIn || c.answer;
    EXPECT_EQ(Count("gameServices", c.view), shown ? 1u : 0u) << which;
    // The flag was set to 1 before the load, so a player who was signed in all along still has 1,
    // while a fresh yes changes it to 0.
    EXPECT_EQ(Preferences::GetInt("CS_IS_LOGGED_IN"), c.signedIn ? 1 : c.answer ? 0 : 1)
        << which << ": a view while signed in leaves the flag alone";
    auto scores = fake->CallsTo("gameServices", "ReportScore");
    // The condition groups as signed out and answered yes. Opening a view while already signed in
    // sends no score.
    ASSERT_EQ(scores.size(), !c.signedIn && c.answer ? 1u : 0u) << which;
    if (!scores.empty()) EXPECT_EQ(scores[0].args, (std::vector<std::string>{"30", kBoard})) << which;
    ASSERT_EQ(BoxUp(), !shown) << which;
    if (shown) continue;
    Step(30);  // the box zooms in
    EXPECT_EQ(Box().detailsTextValue->text, Messages::there_was_a_problem_connecting_to_network) << which;
    EXPECT_EQ(Box().titleTextValue->text, "");
    EXPECT_FALSE(Box().submit->IsActivated()) << "one button only";
    EXPECT_EQ(Box().cancelTextValue->text, "OK");
    ASSERT_TRUE(Tap("PopUp/Canvas/Box/CancelButton")) << which;
    Step(30);
    EXPECT_FALSE(BoxUp()) << which << ": OK only closes the box";
    // Still the one attempt from the first press: closing the box must not start another sign-in.
    EXPECT_EQ(Count("gameServices", "SignIn"), 1u) << which;
  }
}

TEST_F(ServicesTest, ShareAsksForTheStoragePermissionAndActsOnEachAnswer) {
  // An empty answer means that the companion stays silent. A refusal forever still shares, just as
  // a grant does; only a single refusal brings up the question, and silence leads to neither.
  struct Case {
    const char* name;
    bool alreadyGranted;
    std::optional<std::string> answer;
    size_t shares;
    bool question;
  };
  const Case cases[] = {
      {"already granted", true, std::nullopt, 1, false},
      {"granted", false, "_OnPermissionGranted", 1, false},
      {"denied forever", false, "_OnPermissionDeniedForever", 1, false},
      {"denied once", false, "_OnPermissionDeniedOnce", 0, true},
      {"never answered", false, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    // Decides whether a request is made at all. When the permission is already there, the share
    // goes ahead without asking.
    fake->bridgeResults[kPermissionClass + ".hasPermission"] = c.alreadyGranted;
    // This answer is given to every request of the launch, so in the row that is denied once,
    // ACCEPT leads to a second refusal.
    fake->permissionAnswer.otherwise = c.answer;
    fake->frame = engine::Picture{2, 2, std::vector<uint8_t>(12, 90)};
    Load();
    ASSERT_TRUE(Tap("UI/Menu/ShareButton")) << c.name;
    Step(3);
    auto requests = Companion("requestPermission");
    ASSERT_EQ(requests.size(), c.alreadyGranted ? 0u : 1u) << c.name;
    if (!requests.empty()) EXPECT_EQ(requests[0], std::vector<std::string>{kStorage});
    EXPECT_EQ(Shares(), c.shares) << c.name;
    EXPECT_EQ(BoxUp(), c.question) << c.name;
    // Checked in each row, also where no answer came, so a class handle may not stay open while a
    // request is waiting.
    EXPECT_TRUE(fake->openClasses.empty()) << c.name << ": every class handle is released";
    if (!c.question) continue;
    Step(30);
    EXPECT_EQ(Box().detailsTextValue->text, "TO SHARE SCREENSHOT WE NEED READ AND WRITE PERMISSION!");
    EXPECT_EQ(Box().submitTextValue->text, "ACCEPT");
    EXPECT_EQ(Box().cancelTextValue->text, "SHARE ANYWAY");
    // ACCEPT asks again; the second refusal asks the question again; SHARE ANYWAY shares without it.
    ASSERT_TRUE(Tap("PopUp/Canvas/Box/SubmitButton"));
    // Long enough for the first box to close, the second refusal to arrive and the new box to be
    // ready for a press.
    Step(60);
    EXPECT_EQ(Companion("requestPermission").size(), 2u);
    EXPECT_EQ(Shares(), 0u);
    ASSERT_TRUE(BoxUp());
    ASSERT_TRUE(Tap("PopUp/Canvas/Box/CancelButton"));
    Step(40);
    EXPECT_EQ(Shares(), 1u);
    // The count stays at 2, so SHARE ANYWAY goes straight to the share and does not ask a third
    // time.
    EXPECT_EQ(Companion("requestPermission").size(), 2u);
  }
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(ServicesTest, UnaskedRepeatedAndWrongPermissionAnswersAreIgnored) {
  Load();
  // Unasked: no request is waiting.
  fake->InjectCompanionAnswer("_OnPermissionGranted", kStorage);
  Step(3);
  EXPECT_EQ(Shares(), 0u);
  // The answer is dropped with a log line, because there is no request that it could complete.
  EXPECT_EQ(log.Count("_OnPermissionGranted without a pending request: ignored"), 1);

  // Asked, then a wrong permission, the right answer and the same answer again.
  ASSERT_TRUE(Tap("UI/Menu/ShareButton"));
  // A mismatch must not use up the waiting request: the right answer below still has to find it.
  fake->InjectCompanionAnswer("_OnPermissionGranted", "android.permission.CAMERA");
  Step(2);
  EXPECT_EQ(Shares(), 0u) << "an answer about another permission";
  fake->InjectCompanionAnswer("_OnPermissionDeniedForever", kStorage);
  // The first of the two answers ends the request, so this one meets nothing waiting and must not
  // cause a second share.
  fake->InjectCompanionAnswer("_OnPermissionDeniedForever", kStorage);
  Step(3);
  EXPECT_EQ(Shares(), 1u) << "one share per request";
  EXPECT_FALSE(NativeActivity::Instance->pendingPermission);
}

TEST_F(ServicesTest, TheBridgeSurvivesReloadsAndOneShareFollowsAnAnswerAfterOne) {
  fake->permissionAnswer.otherwise = "_OnPermissionGranted";
  // The press, the reload and one step come first; the 25 steps after them go past the delay of
  // 20, so the answer meets the reloaded scene.
  fake->permissionAnswer.frames = 20;  // the answer comes after the scene has been loaded again
  Load();
  // Kept as a plain pointer to compare identity after the reload. An equal name alone would not
  // show that it is the same bridge.
  NativeActivity* bridge = NativeActivity::Instance.TryGet();
  ASSERT_NE(bridge, nullptr);
  // The surviving bridge goes by this name, while the copy that comes with a scene is called
  // NativeBridge. The lookup below can therefore tell the two apart.
  EXPECT_EQ(bridge->gameObject()->name, "NativeActivity");
  ASSERT_TRUE(Tap("UI/Menu/ShareButton"));
  engine::World::Get().LoadSceneNow(0);
  Step(1);
  EXPECT_EQ(NativeActivity::Instance.TryGet(), bridge) << "the first bridge serves the whole run";
  EXPECT_EQ(engine::World::Get().FindObject("NativeBridge"), nullptr) << "the new scene's copy destroyed itself";
  int bridges = 0;
  // Counted over all objects, so a second bridge under some other name would be found too.
  for (const auto& o : engine::World::Get().Objects())
    if (o->Find<NativeActivity>()) ++bridges;
  EXPECT_EQ(bridges, 1);
  Step(25);
  EXPECT_EQ(Shares(), 1u) << "only the live game services answer";
  // The event is static, so the services of the old scene must have taken their handler off. With
  // two handlers left, one answer would share twice.
  EXPECT_EQ(NativeActivity::OnPermissionGranted.Count(), 1u);
}

TEST_F(ServicesTest, PermissionTextsAndEventsOfTheBridge) {
  EXPECT_EQ(NativeActivity::GetPermissionString(AndroidPermission::READ_EXTERNAL_STORAGE),
            "android.permission.READ_EXTERNAL_STORAGE");
  EXPECT_EQ(NativeActivity::GetPermissionString(AndroidPermission::WRITE_EXTERNAL_STORAGE), kStorage);
  Load();
  std::vector<std::string> raised;
  // The three handlers write to one list with different prefixes, so the list shows which event
  // was raised and that the other two stayed quiet.
  auto a = NativeActivity::OnPermissionGranted.Add([&](const std::string& p) { raised.push_back("granted " + p); });
  auto b = NativeActivity::OnPermissionDeniedOnce.Add([&](const std::string& p) { raised.push_back("once " + p); });
  auto c = NativeActivity::OnPermissionDeniedForever.Add([&](const std::string& p) { raised.push_back("ever " + p); });
  // The request has to come first, because an answer with nothing waiting is ignored and would
  // raise no event.
  NativeActivity::RequestPremission(AndroidPermission::WRITE_EXTERNAL_STORAGE);
  fake->InjectCompanionAnswer("_OnPermissionDeniedOnce", kStorage);
  Step(2);
  EXPECT_EQ(raised, std::vector<std::string>{"once " + kStorage});
  // The handlers refer to the local list and the events are static. They have to be removed before
  // the list goes out of scope.
  NativeActivity::OnPermissionGranted.Remove(a);
  NativeActivity::OnPermissionDeniedOnce.Remove(b);
  NativeActivity::OnPermissionDeniedForever.Remove(c);
}

TEST_F(ServicesTest, ATwoByTwoCaptureIsSharedAsBase64OfAValidPng) {
  Load();
  fake->bridgeResults[kPermissionClass + ".hasPermission"] = true;
  ASSERT_TRUE(Tap("UI/Menu/ShareButton"));
  // No step is run between the press and this check, so the share has to be complete within the
  // frame of the tap.
  auto shares = Companion("shareImage");
  ASSERT_EQ(shares.size(), 1u) << "captured at the end of the frame of the press";
  EXPECT_EQ(shares[0][0], "#QuorvaneGame");
  EXPECT_EQ(shares[0][1], "Hey!! Download this awesome game now!! #QuorvaneGame");
  const std::string& text = shares[0][2];
  // Base64 turns three bytes into four characters and fills up the last group, so a padded text
  // has a length divisible by four.
  EXPECT_EQ(text.size() % 4, 0u) << "padded";
  std::vector<uint8_t> png;
  ASSERT_TRUE(engine::DecodeBase64(text, png));
  int w = 0, h = 0, n = 0;
  // The final 3 asks for three channels in the returned pixels, while n reports what the file
  // itself holds. That makes the check on n a real test that no alpha was stored.
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 3) << "RGB without alpha";
  // Equal bytes also show that the rows were not turned upside down on the way into the PNG.
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12), fake->frame.rgb);
  // The pixel buffer was allocated by the decoder and has to be given back through its own call.
  stbi_image_free(pixels);
}

TEST_F(ServicesTest, AFailingShareReleasesItsHandleAndEndsOnlyItsOwnRoutine) {
  Load();
  fake->bridgeResults[kPermissionClass + ".hasPermission"] = true;
  fake->bridgeFailures.insert("quorvane.nativeactivity.NativeShare.shareImage");
  ASSERT_TRUE(Tap("UI/Menu/ShareButton"));
  Step(2);
  // The failed attempt counts here because the call is recorded before its outcome matters. One
  // entry also shows that it is not repeated.
  EXPECT_EQ(Shares(), 1u);
  EXPECT_TRUE(fake->openClasses.empty()) << "released after the failure";
  EXPECT_EQ(log.Count(LogLevel::Warning, "SocialService: the share failed"), 1);
  EXPECT_FALSE(BoxUp()) << "nothing is shown to the player";
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
  // The game goes on: the next press shares again.
  fake->bridgeFailures.clear();
  ASSERT_TRUE(Tap("UI/Menu/ShareButton"));
  EXPECT_EQ(Shares(), 2u);
  ASSERT_TRUE(testing_support::TapPlayAndRace()) << "play still starts";
}

TEST_F(ServicesTest, MilestoneAchievementsUnlockOnlyAtTheirExactScoreWhileSignedIn) {
  Load();
  fake->signedIn = true;
  // The rule is equality, not at least: 60 lies between two milestones and 1001 just above the
  // last, and neither unlocks anything. A score that jumps over a milestone does not earn it
  // later.
  const std::pair<int, const char*> cases[] = {{4, nullptr},
                                               {5, "VESKOMEDAL00000001"},
                                               {60, nullptr},
                                               {75, "VESKOMEDAL00000003"},
                                               {1000, "VESKOMEDAL00000007"},
                                               {1001, nullptr}};
  for (const auto& [score, id] : cases) {
    // Each row starts with an empty record, so a report from the row before cannot be counted
    // again.
    fake->calls.clear();
    ScoreManager::score = score;
    SocialService::Instance->UnlockAchievement();
    auto reports = fake->CallsTo("gameServices", "ReportProgress");
    ASSERT_EQ(reports.size(), id ? 1u : 0u) << score;
    if (id) EXPECT_EQ(reports[0].args, (std::vector<std::string>{id, "100.0"})) << score;
  }
  fake->signedIn = false;
  fake->calls.clear();
  // 75 is a milestone that was reported above, so the silence here comes from being signed out and
  // not from the score.
  ScoreManager::score = 75;
  SocialService::Instance->UnlockAchievement();
  EXPECT_TRUE(fake->calls.empty()) << "signed out: nothing is reported";
}

TEST_F(ServicesTest, BoardAndAchievementIdsAreEighteenCharacterSettingsOfTheData) {
  Load();
  auto plain = [](const std::string& id) {
    // The parameter is an unsigned char because std::isalnum is undefined for negative values,
    // which a plain char can hold.
    return id.size() == 18 && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c); });
  };
  EXPECT_TRUE(plain(CONSTANT::LEADERBOARD_ID)) << CONSTANT::LEADERBOARD_ID;
  const auto& ids = SocialService::Instance->ACHIEVEMENT_IDS;
  ASSERT_EQ(ids.size(), 7u);
  std::vector<int> milestones;
  for (const auto& [milestone, id] : ids) {
    milestones.push_back(milestone);
    EXPECT_TRUE(plain(id)) << id;
    // Each id is compared with the first one over 16 of its 18 characters, which leaves two
    // characters to tell them apart.
    EXPECT_EQ(id.substr(0, 16), ids.begin()->second.substr(0, 16)) << "they differ only in the last two characters";
  }
  EXPECT_EQ(milestones, (std::vector<int>{5, 50, 75, 100, 200, 500, 1000}));
  // Walks the lines captured so far, which include those of the scene's start, and looks for both
  // the board id and the shared beginning of the achievement ids.
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.text.find(CONSTANT::LEADERBOARD_ID), std::string::npos) << "ids are never logged: " << line.text;
    EXPECT_EQ(line.text.find("VESKOMEDAL"), std::string::npos) << line.text;
  }
}

// ---- analytics ----

TEST_F(ServicesTest, AnalyticsStartsWithItsTechnicalStepAndInitialisesTheService) {
  Load();
  auto technical = fake->EventsNamed("technical");
  ASSERT_EQ(technical.size(), 1u);
  EXPECT_EQ(technical[0]->params, (AnalyticsParams{{"step_name", AnalyticsService::STARTUP_STEP}}));
  EXPECT_TRUE(fake->initialised);
  // One copy is searched twice, so both positions come from the same list and can be compared. The
  // smaller offset is the earlier call.
  auto calls = fake->calls;
  auto deliver = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.operation == "Deliver"; });
  auto init = std::find_if(calls.begin(), calls.end(),
                           [](auto& c) { return c.port == "analytics" && c.operation == "Initialise"; });
  EXPECT_LT(deliver - calls.begin(), init - calls.begin()) << "the step is reported before the initialisation";
}

TEST_F(ServicesTest, AnalyticsParameterTables) {
  Load();
  // A row holds the call, the one event it must send and the one log line it must write. An empty
  // logLine means that nothing about analytics may be logged.
  struct Case {
    std::function<void()> call;
    std::string name;
    AnalyticsParams params;
    std::string logLine;  // empty: none
  };
  // Fixed for the whole table, since the video rows expect the connection parameter to be true.
  fake->reachability = engine::Reachability::ViaCarrierData;
  // The two payment rows differ in letter case: the type soft replaces the currency with Virtual,
  // while Soft does not match and keeps EUR.
  const Case cases[] = {
      {[] { AnalyticsService::VideoAdsAvailable("rewarded", "skip_level", "success"); }, "video_ads_available",
       {{"ad_type", std::string("rewarded")}, {"placement", std::string("skip_level")},
        {"result", std::string("success")}, {"connection", true}},
       "analytics_service: video_ads_available rewarded skip_level success"},
      {[] { AnalyticsService::VideoAdsStarted("a", "b", "c"); }, "video_ads_started",
       {{"ad_type", std::string("a")}, {"placement", std::string("b")}, {"result", std::string("c")}, {"connection", true}},
       "analytics_service: video_ads_started a b c"},
      {[] { AnalyticsService::VideoAdsWatched("a", "b", "c"); }, "video_ads_watch",
       {{"ad_type", std::string("a")}, {"placement", std::string("b")}, {"result", std::string("c")}, {"connection", true}},
       "analytics_service: video_ads_watch a b c"},
      {[] { AnalyticsService::PaymentSucceed("pack", "soft", 1.5f, "EUR"); }, "payment_succeed",
       {{"inapp_id", std::string("pack")}, {"currency", std::string("Virtual")}, {"price", 1.5f},
        {"inapp_type", std::string("soft")}},
       "analytics_service: payment_succeed 1.5"},
      {[] { AnalyticsService::PaymentSucceed("pack", "Soft", 0.99f, "EUR"); }, "payment_succeed",
       {{"inapp_id", std::string("pack")}, {"currency", std::string("EUR")}, {"price", 0.99f},
        {"inapp_type", std::string("Soft")}},
       "analytics_service: payment_succeed 0.99"},
      {[] { AnalyticsService::SkinUnlock("hat"); }, "skin_unlock",
       {{"skin_name", std::string("hat")}, {"unlock_type", std::string("soft")}}, "analytics_service: skin_unlock hat"},
      {[] { AnalyticsService::RateUs("daily rate", 5); }, "rate_us",
       {{"show_reason", std::string("daily rate")}, {"rate_result", 5}}, "analytics_service: rate_us"},
      {[] { AnalyticsService::Technical("x"); }, "technical", {{"step_name", std::string("x")}}, ""},
  };
  for (const Case& c : cases) {
    fake->events.clear();
    // Cleared along with the events, so that each row counts its own lines. Two video rows with
    // the same arguments still differ in their event name.
    log.Clear();
    c.call();
    ASSERT_EQ(fake->events.size(), 1u) << c.name;
    EXPECT_EQ(fake->events[0].name, c.name);
    EXPECT_EQ(fake->events[0].params, c.params) << c.name;
    if (c.logLine.empty())
      EXPECT_EQ(log.Count("analytics_service"), 0) << c.name;
    else
      EXPECT_EQ(log.Count(c.logLine), 1) << c.name;
  }
  // The connection flag reads the reachability the device reports.
  const std::pair<engine::Reachability, bool> reach[] = {{engine::Reachability::NotReachable, false},
                                                         {engine::Reachability::ViaCarrierData, true},
                                                         {engine::Reachability::ViaLocalNetwork, true}};
  for (const auto& [r, connected] : reach) {
    fake->reachability = r;
    fake->events.clear();
    AnalyticsService::VideoAdsAvailable("rewarded", "skip_level", "not_available");
    ASSERT_EQ(fake->events.size(), 1u);
    // The connection flag is the last parameter of a video event, which is why the check looks at
    // the back of the list. Mobile data and a local network both count as connected.
    EXPECT_EQ(fake->events[0].params.back(), (std::pair<std::string, AnalyticsValue>{"connection", connected}));
  }
  fake->events.clear();
  AnalyticsService::Report("anything");
  EXPECT_TRUE(fake->events.empty()) << "Report sends nothing";
}

TEST_F(ServicesTest, TheInternetCheckAsksThePlatform) {
  for (bool answer : {true, false}) {
    fake->internetProbe = answer;
    EXPECT_EQ(CNetwork::HasInternet(), answer);
  }
  // One probe for each of the two calls, so the first answer is not remembered and a change in the
  // connection is seen at once.
  EXPECT_EQ(Count("application", "ProbeInternet"), 2u);
}

}  // namespace

// A sign-in answered after its scene reloaded finds no live pop-up or score keeper there: it does
// nothing with them, and nothing fails.
TEST_F(ServicesTest, ASignInAnsweredAfterItsSceneWentTouchesNothingOfIt) {
  for (bool answer : {false, true}) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    // The delay leaves time to destroy the objects between the press and the answer; the six steps
    // further down then go past the five frames.
    fake->signIn.frames = 5;
    fake->signIn.otherwise = answer;
    // Blocks the sign-in at start-up, so the one that is waiting comes from the button.
    Preferences::SetInt("CS_IS_LOGGED_IN", 1);
    Load();
    ASSERT_TRUE(Tap("UI/Menu/LeaderboardButton"));
    // The box and the score keeper go with their scene before the answer comes.
    engine::DestroyNow(PopUp::Instance->gameObject());
    // A yes would normally report the best score and a no would open the box. Removing both
    // objects leaves either answer without what it needs.
    engine::DestroyNow(ScoreManager::Instance->gameObject());
    // Cleared after the destruction, so the error count covers only what the late answer causes.
    log.Clear();
    Step(6);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0) << (answer ? "yes" : "no");
    // Holds for the yes as well: without a score keeper there is no value to send, so the report
    // is left out.
    EXPECT_EQ(Count("gameServices", "ReportScore"), 0u);
  }
}
