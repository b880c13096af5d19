// The rating prompt, the gift screens and the buttons that reach the store page, the maker's page and
// the platform store, on the real game scene with the scripted platform answering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/date_time.h"
#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"
#include "game/foundation/constant.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/rate_service.h"
#include "game/monetisation/ui_character_gift.h"
#include "game/monetisation/ui_free_gift.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"
#include "game/ui/score_manager.h"
#include "game/ui/ui_button.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

using engine::DateTime;
using engine::LogLevel;
using engine::Preferences;
using engine::ScriptedPlatform;
using testing_support::FindPath;
using testing_support::Step;
using testing_support::Tap;

namespace {

// Compared as a whole with the recorded OpenUrl argument, so a change of scheme or package id
// fails both the prompt's test and the menu button's test.
const std::string kStorePage = "market://details?id=com.quorvane.tralox.vesko";
// The tests read the balance under this preference key, not from the label on screen, so they
// check what was stored.
constexpr const char* kCoins = "VIRTUAL_CURRENCY";

// Loading the scene is left to the test bodies, because the preferences and the platform's answers
// often have to be in place before the game starts. The results are then read back from recorded
// calls, events, log lines and scene objects.
class RatingAndGiftsTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // A test that calls FreshLaunch in a loop fetches this pointer again right afterwards, before
    // it scripts an answer or reads a call.
    fake = &ScriptedPlatform::Current();
  }
  // Scene 0 once its opening fade no longer covers the buttons.
  void Load() {
    // A failed ASSERT in a helper only returns from the helper, so callers wrap Load in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    LoadGame();
    ASSERT_TRUE(testing_support::StepUntil([] { return !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
  }
  // Lists the requests in the order they were made since the launch. A request the platform
  // refused is listed too, which lets the failure rows still check the address.
  std::vector<std::string> OpenedUrls() const {
    std::vector<std::string> out;
    for (const auto& c : fake->CallsTo("application", "OpenUrl")) out.push_back(c.args.at(0));
    return out;
  }
  // The reason and result of each "rate_us" event, in order.
  std::vector<std::pair<std::string, int>> RateEvents() const {
    // The parameters are read by position: the reason must be a string in first place and the
    // result an int in second. Swapping them in the event makes std::get throw instead of
    // returning a wrong pair.
    std::vector<std::pair<std::string, int>> out;
    for (const auto* e : fake->EventsNamed("rate_us"))
      out.emplace_back(std::get<std::string>(e->params.at(0).second), std::get<int>(e->params.at(1).second));
    return out;
  }
  // A running total, so tests take it before an action and compare the difference.
  static int Clicks() { return SoundManager::Instance->button->PlayCount(); }
  static bool CoinGroupShown() { return ScoreManager::Instance->rubyParent->IsActivated(); }
  static std::string StampSecondsAgo(double seconds) { return IncentiveService::TimeStamp(DateTime::Now().AddSeconds(-seconds)); }
  static bool PromptUp() { return RateService::Instance->canvas->gameObject()->IsActivated(); }
  ScriptedPlatform* fake = nullptr;
};

// Each row starts from a fresh launch, runs the check once and then looks at four things: the
// answer, the show counter, the reason flag and the stored stamp.
TEST_F(RatingAndGiftsTest, TheDueRuleTable) {
  constexpr double kHour = 3600;
  struct Case {
    const char* what;
    bool rated;
    int storedLevel;           // "Level"; the level rule holds at afterNumOFLevelShowRateUs + 1
    const char* stamp;         // nullptr: none stored; "" : computed from `age`
    double age;                // seconds before now of a computed stamp
    bool debug;
    bool due;
    bool levelReason;
    bool stampReplaced;        // a fresh stamp of now is stored
  };
  // The rows sit on both sides of each limit. With a threshold of 3, stored level 4 is due while 3
  // and 5 are not. For time, 72 hours is 259200 seconds, which is due, and 259199 is not. The
  // rated rows meet a limit as well, so they show that a rating given earlier overrules both
  // rules.
  const Case cases[] = {
      {"rated, level rule holding", true, 4, nullptr, 0, false, false, false, false},
      {"rated, three days passed", true, 0, "", 80 * kHour, false, false, false, false},
      {"level rule at its one index", false, 4, nullptr, 0, false, true, true, false},
      {"one level early: no stamp stores one", false, 3, nullptr, 0, false, false, false, true},
      {"one level late, stamp 1 h old", false, 5, "", 1 * kHour, false, false, false, false},
      {"exactly 72 hours", false, 0, "", 72 * kHour, false, true, false, false},
      {"just under 72 hours", false, 0, "", 72 * kHour - 1, false, false, false, false},
      {"100 days", false, 0, "", 2400 * kHour, false, true, false, false},
      {"debug: 72 seconds", false, 0, "", 72, true, true, false, false},
      {"debug: 71 seconds", false, 0, "", 71, true, false, false, false},
      {"month 13", false, 0, "2026_13_1_12_0_0", 0, false, false, false, true},
      {"five parts", false, 0, "2026_3_1_12_0", 0, false, false, false, true},
      {"not numbers", false, 0, "yesterday", 0, false, false, false, true},
      {"a sign inside", false, 0, "2026_-3_1_12_0_0", 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    // Level and rated flag are stored before the scene loads, so the game starts up with them. The
    // stamp is stored after the load instead, so that its age is measured from the moment of the
    // check.
    Preferences::SetInt("Level", c.storedLevel);
    if (c.rated) Preferences::SetInt(RateService::ALREADY_RATED, 1);
    ASSERT_NO_FATAL_FAILURE(Load());
    RateService& rate = *RateService::Instance;
    // The levels 3, 4 and 5 in the table are chosen around this value. If the scene data changes
    // it, the test stops here and does not report misleading rows.
    ASSERT_EQ(rate.afterNumOFLevelShowRateUs, 3) << "the scene's level threshold";
    // Debug makes the limit count seconds instead of hours: 72 seconds are due and 71 are not.
    rate.debug = c.debug;
    std::string stored;
    if (c.stamp) {
      // An empty text asks for a stamp computed from the age, any other text is stored exactly as
      // written. A null pointer skips the block and leaves `stored` empty.
      stored = *c.stamp ? c.stamp : StampSecondsAgo(c.age);
      Preferences::SetString(RateService::DAILY_RATE_TIME, stored);
    }
    // Cleared so that the warnings counted below come from the check and not from loading the
    // scene.
    log.Clear();
    // The counter is static, so it is compared with its value just before the call. It goes up by
    // one whether or not the prompt is due, and for rated players too.
    const int before = RateService::RATE_SHOW_COUNT;
    EXPECT_EQ(rate.IsToShowDailyRating(), c.due) << c.what;
    EXPECT_EQ(RateService::RATE_SHOW_COUNT, before + 1) << c.what;
    // Tells the two ways of being due apart: true for the level rule, false when the passed time
    // made the prompt due.
    EXPECT_EQ(rate.isLevelRateShowing, c.levelReason) << c.what;
    const std::string after = Preferences::GetString(RateService::DAILY_RATE_TIME, "");
    if (c.stampReplaced) {
      // No frame runs between the check and this line, so the clock still reads the same time and
      // the two texts can be compared exactly.
      EXPECT_EQ(after, IncentiveService::TimeStamp(DateTime::Now())) << c.what << ": a fresh stamp of now";
      // A stamp that cannot be read is warned about once and replaced. Having no stamp at all is
      // normal on a first launch and is replaced without a warning.
      EXPECT_EQ(log.Count(LogLevel::Warning, "is not a time stamp"), c.stamp ? 1 : 0) << c.what;
    } else {
      // For the rows without a stamp both sides are empty, so this also shows that a rated player
      // or a held level rule gets no stamp written.
      EXPECT_EQ(after, stored) << c.what << ": the stamp is left alone";
    }
    EXPECT_FALSE(PromptUp()) << c.what << ": the rule never opens the prompt";
  }
}

TEST_F(RatingAndGiftsTest, AStoredStampIsComparedOnTheNextCheck) {
  ASSERT_NO_FATAL_FAILURE(Load());
  RateService& rate = *RateService::Instance;
  EXPECT_FALSE(rate.IsToShowDailyRating()) << "a fresh installation stores a stamp";
  const std::string first = Preferences::GetString(RateService::DAILY_RATE_TIME, "");
  ASSERT_FALSE(first.empty());
  // Switched on after the first check, so the stamp was stored under the normal rule and only the
  // comparison changes.
  rate.debug = true;  // seconds, so the frames below can pass the threshold
  // At 60 frames a second this is 71 seconds, one short of the limit. The 120 frames after the
  // next check bring the age to 73 seconds.
  Step(60 * 71);
  EXPECT_FALSE(rate.IsToShowDailyRating());
  Step(60 * 2);
  EXPECT_TRUE(rate.IsToShowDailyRating()) << "72 seconds after the stamp the first check stored";
  // Neither later check may renew the stamp. If a check that is not due did so, the age would
  // start again each time and frequent checks would keep the prompt from ever becoming due.
  EXPECT_EQ(Preferences::GetString(RateService::DAILY_RATE_TIME, ""), first);
}

TEST_F(RatingAndGiftsTest, ThePromptsAnswersReportTheirReasonAndCloseIt) {
  struct Case {
    const char* button;
    bool levelRuleHeld;
    std::pair<std::string, int> event;
    bool rates;
  };
  // Both buttons run under both reasons. The reason follows the rule that held, and the number
  // follows the button: 5 for rating, 0 for closing.
  const Case cases[] = {
      {"RateButton", false, {"daily rate", 5}, true},
      {"RateButton", true, {"4th level finished", 5}, true},
      {"CloseButton", false, {"daily rate", 0}, false},
      {"CloseButton", true, {"4th level finished", 0}, false},
  };
  for (const Case& c : cases) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    // Level 4 is the scene's threshold of 3 plus one, so the level rule holds. Level 0 leaves the
    // daily reason.
    Preferences::SetInt("Level", c.levelRuleHeld ? 4 : 0);
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::string which = std::string(c.button) + (c.levelRuleHeld ? " after the level rule" : "");
    RateService& rate = *RateService::Instance;
    // Called for what it leaves behind, not for its answer: it sets the reason flag. It must run
    // before the prompt opens, and the next line shows that it does not open the prompt itself.
    rate.IsToShowDailyRating();
    ASSERT_FALSE(PromptUp());
    // A scene control bound to ShowRatingPopUp opens it.
    ASSERT_TRUE(engine::InvokeMethod(&rate, "ShowRatingPopUp", {}));
    // In the level rows the check stored no stamp, so this one can only come from opening the
    // prompt.
    EXPECT_EQ(Preferences::GetString(RateService::DAILY_RATE_TIME, ""), IncentiveService::TimeStamp(DateTime::Now()));
    ASSERT_TRUE(PromptUp()) << which;
    // Half a second, enough for the fade-in to end before the dimmer's alpha is compared with 1.
    Step(30);
    EXPECT_TRUE(rate.isOpen);
    EXPECT_FLOAT_EQ(rate.panel->color.a, 1) << "the dimmer faded in";
    log.Clear();
    ASSERT_TRUE(Tap("RatePrompt/Canvas/Box/" + std::string(c.button))) << which;
    // The whole list is compared, so a second event from the same tap would fail as well.
    EXPECT_EQ(RateEvents(), (std::vector<std::pair<std::string, int>>{c.event})) << which;
    EXPECT_EQ(Preferences::GetInt(RateService::ALREADY_RATED, 0), c.rates ? 1 : 0) << which;
    EXPECT_EQ(OpenedUrls(), c.rates ? std::vector<std::string>{kStorePage} : std::vector<std::string>{}) << which;
    EXPECT_EQ(log.Contains("ADS Check Called"), !c.rates) << which << ": only the close gives an interstitial its chance";
    // Half a second again, which outlasts the 0.4 s closing move.
    Step(30);
    EXPECT_FALSE(PromptUp()) << which << ": closed after its 0.4 s";
    EXPECT_FALSE(rate.isOpen);
  }
}

TEST_F(RatingAndGiftsTest, TheMenusRateButtonRatesHidesItselfAndOpensTheStorePage) {
  // The two launches differ only in whether the platform agrees to open the address. The stored
  // flag, the click sound and the hidden button must come out the same.
  for (bool opens : {true, false}) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    fake->openUrlWorks = opens;
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(FindPath("UI/Menu/RateButton")->IsActivated());
    const int clicks = Clicks();
    ASSERT_TRUE(Tap("UI/Menu/RateButton"));
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Preferences::GetInt(RateService::ALREADY_RATED, 0), 1) << "stored whether the page opens or not";
    EXPECT_FALSE(FindPath("UI/Menu/RateButton")->IsActivated());
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{kStorePage});
    EXPECT_EQ(log.Count(LogLevel::Warning, "store page could not be opened"), opens ? 0 : 1);
    // The next scene's menu keeps it hidden.
    engine::World::Get().LoadSceneNow(0);
    // Gives the reloaded menu two frames to start. The button is looked up by path again
    // afterwards, because the reload builds new scene objects.
    Step(2);
    EXPECT_FALSE(FindPath("UI/Menu/RateButton")->IsActivated());
  }
}

// Each button against the scripted platform's outcomes, unavailable and failed included.
TEST_F(RatingAndGiftsTest, TheLikeAndRestoreButtonsReachThePlatform) {
  struct Case {
    const char* what;
    const char* button;
    // Sets the platform's answers for the row, and does nothing where the default outcome is
    // wanted.
    std::function<void(ScriptedPlatform&)> script;
    std::vector<std::string> urls;
    const char* logLine;
  };
  // The like rows expect the same address whether or not it opens, only the second one with a log
  // line. The restore rows expect no address, and their messages differ by whether the store
  // connected at start-up.
  const Case cases[] = {
      {"like", "UI/Menu/LikeButton", [](ScriptedPlatform&) {}, {CONSTANT::FB_PAGE}, nullptr},
      {"like, cannot open", "UI/Menu/LikeButton", [](ScriptedPlatform& f) { f.openUrlWorks = false; }, {CONSTANT::FB_PAGE},
       "UIButton.Like: the page could not be opened"},
      {"restore, store connected", "UI/Menu/RestoreButton",
       [](ScriptedPlatform& f) { f.storeInitialise.otherwise = std::make_pair(true, std::string()); }, {},
       "RestorePurchases FAIL. Not supported on this platform. Current = scripted"},
      {"restore, store unavailable", "UI/Menu/RestoreButton",
       [](ScriptedPlatform& f) { f.storeInitialise.otherwise = std::make_pair(false, std::string("PurchasingUnavailable")); }, {},
       "RestorePurchases FAIL. Not initialized."},
  };
  for (const Case& c : cases) {
    testing_support::FreshLaunch();
    fake = &ScriptedPlatform::Current();
    // Runs before the load, so that the store's answer is in place when the game starts.
    c.script(*fake);
    ASSERT_NO_FATAL_FAILURE(Load());
    const int clicks = Clicks();
    const int coins = Preferences::GetInt(kCoins, 0);
    log.Clear();
    ASSERT_TRUE(Tap(c.button)) << c.what;
    EXPECT_EQ(Clicks(), clicks + 1) << c.what;
    // Covers all requests since the launch, so it also shows that loading the scene opens no page.
    EXPECT_EQ(OpenedUrls(), c.urls) << c.what;
    if (c.logLine) EXPECT_TRUE(log.Contains(c.logLine)) << c.what;
    EXPECT_EQ(Preferences::GetInt(kCoins, 0), coins) << c.what;
    EXPECT_TRUE(fake->CallsTo("store", "Restore").empty()) << c.what << ": no restore request is ever sent";
  }
}

TEST_F(RatingAndGiftsTest, UnlockAndTestCoinHandlersAreBoundAsTheButtonsUseThem) {
  ASSERT_NO_FATAL_FAILURE(Load());
  UIButton* buttons = FindPath("UI")->Find<UIButton>();
  // Scene buttons name their handlers as text, so the test looks the method up in the type's
  // registered methods as well as calling it.
  const engine::MethodInfo* unlock = UIButton::StaticType().FindMethod("UnlockItem");
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(unlock->argName, "bool");
  const int clicks = Clicks();
  EXPECT_TRUE(engine::InvokeMethod(buttons, "UnlockItem", true));
  EXPECT_EQ(Clicks(), clicks) << "no sound of its own";
#ifdef VESKO_DEBUG_AIDS
  EXPECT_TRUE(engine::InvokeMethod(buttons, "GiveTestCurrency", {}));
  // Nothing was stored before, so 1000 is the whole balance and not an increase.
  EXPECT_EQ(Preferences::GetInt(kCoins, 0), 1000);
  EXPECT_EQ(Clicks(), clicks) << "a debug aid: no sound";
#else
  // The handler is not registered in this build, so a button that names it finds nothing to call.
  EXPECT_EQ(UIButton::StaticType().FindMethod("GiveTestCurrency"), nullptr) << "free coins only in debug builds";
#endif
}

// The handlers that give coins at once: the balance, the coin pop-up, no sound of their own, and for the
// free gift the offer's stamp and first-time flag (its report goes to the screen reports, which deliver
// nothing).
TEST_F(RatingAndGiftsTest, TheInstantCoinHandlersGiveTheirCoinsAndShowTheCoinPopUp) {
  struct Case {
    const char* handler;
    int coins;
    const char* says;
    bool isFreeGift;
  };
  // Starting from 100 coins, the rows end at 150 and 125. Only the free gift touches the offer's
  // stamp and its first-time flag.
  const Case cases[] = {{"GiveCoin", 50, "50 COINS!", false}, {"FreeGift", 25, "25 COINS!", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    ASSERT_NO_FATAL_FAILURE(Load());
    // The rows share one launch, so the balance and both offer keys are reset by hand. A start of
    // 100 rather than 0 shows that the coins are added and do not replace the balance.
    Preferences::SetInt(kCoins, 100);
    Preferences::DeleteKey(IncentiveService::DAILY_OFFER_TIME);
    Preferences::DeleteKey(IncentiveService::FIRST_TIME_OFFER);
    const int clicks = Clicks();
    EXPECT_TRUE(engine::InvokeMethod(FindPath("UI")->Find<UIButton>(), c.handler, {}));
    EXPECT_EQ(Preferences::GetInt(kCoins, 0), 100 + c.coins);
    EXPECT_EQ(Clicks(), clicks) << "no sound of its own";
    IncentivePopUp* popUp = IncentivePopUp::Instance.TryGet();
    ASSERT_NE(popUp, nullptr);
    testing_support::Step(30);
    EXPECT_TRUE(popUp->IsOpen());
    EXPECT_EQ(popUp->detailsText->text, c.says);
    EXPECT_EQ(Preferences::HasKey(IncentiveService::DAILY_OFFER_TIME), c.isFreeGift);
    if (c.isFreeGift) {
      // Having the key is not enough: the stored text must also parse back into a time.
      EXPECT_TRUE(IncentiveService::GetTime(Preferences::GetString(IncentiveService::DAILY_OFFER_TIME, "")).has_value());
    }
    EXPECT_EQ(Preferences::GetInt(IncentiveService::FIRST_TIME_OFFER, 0), c.isFreeGift ? 1 : 0);
  }
}

TEST_F(RatingAndGiftsTest, TheFreeGiftTappedTwiceGivesOneGiftAndOpensAgainOnTheNextShowing) {
  ASSERT_NO_FATAL_FAILURE(Load());
  engine::GameObject* screen = FindPath("FreeGift");
  ASSERT_FALSE(screen->IsActivated());
  // The second showing uses the same screen object, so whatever the first opening moved or hid
  // must have been put back: the lid, the box, the value and the back button.
  for (int showing = 1; showing <= 2; ++showing) {
    const std::string which = "showing " + std::to_string(showing);
    const int clicks = Clicks();
    ASSERT_TRUE(Tap("UI/Menu/FreeGiftButton")) << which;
    EXPECT_EQ(Clicks(), clicks + 1);
    ASSERT_TRUE(screen->IsActivated()) << which << ": the button's wiring shows it";
    // The instance follows the showing: it is set while the screen is active and is empty once the
    // screen is hidden, as checked at the end of the round.
    EXPECT_EQ(UIFreeGift::Instance.TryGet(), screen->Find<UIFreeGift>());
    EXPECT_FALSE(CoinGroupShown()) << which;
    Step(30);  // the box drops in and settles
    EXPECT_EQ(FindPath("FreeGift/Holder")->transform()->localPosition(), engine::vec3(0, 0, 0));
    EXPECT_FALSE(FindPath("FreeGift/Value")->IsActivated());
    EXPECT_EQ(FindPath("FreeGift/Holder/Box/Lid")->transform()->localPosition(), engine::vec3(0, 0, 0))
        << which << ": the box shows closed";

    // Removed so that this tap has to write both keys. In the second round the values of the first
    // would otherwise satisfy the checks.
    Preferences::DeleteKey(IncentiveService::DAILY_OFFER_TIME);
    Preferences::DeleteKey(IncentiveService::FIRST_TIME_OFFER);
    ASSERT_TRUE(Tap("FreeGift/Holder/Box")) << which;
    EXPECT_EQ(Preferences::GetString(IncentiveService::DAILY_OFFER_TIME, ""), IncentiveService::TimeStamp(DateTime::Now()))
        << "the offer timers take the time of the tap";
    EXPECT_EQ(Preferences::GetInt(IncentiveService::FIRST_TIME_OFFER, 0), 1);
    EXPECT_FALSE(FindPath("FreeGift/BackButton")->IsActivated()) << "hidden while the box opens";
    EXPECT_FALSE(FindPath("FreeGift/Hint")->IsActivated());
    // The second tap must still hit the box, otherwise the single gift checked below would prove
    // nothing about repeated taps.
    ASSERT_TRUE(Tap("FreeGift/Holder/Box")) << which << ": still there while it opens";
    const int clicksWhileOpening = Clicks();
    // Called directly because the back button is hidden at this moment and cannot be tapped.
    screen->Find<UIFreeGift>()->Back();
    EXPECT_EQ(Clicks(), clicksWhileOpening) << "the back step is silent while the box opens";
    Step(70);
    // The balance is 20 after the first round and 40 after the second. A double grant would
    // already show 40 in the first.
    EXPECT_EQ(Preferences::GetInt(kCoins, 0), 20 * showing) << which << ": one gift of 20";
    EXPECT_EQ(FindPath("FreeGift/Value")->Find<engine::Text>()->text, "20");
    EXPECT_TRUE(FindPath("FreeGift/Value")->IsActivated());
    EXPECT_FALSE(FindPath("FreeGift/Holder/Box")->IsActivated());
    EXPECT_NE(FindPath("FreeGift/Holder/Box/Lid")->transform()->localPosition(), engine::vec3(0, 0, 0)) << "its lid flew off";
    EXPECT_EQ(FindPath("FreeGift/CoinParticles")->Find<engine::ParticleSystem>()->PlayCount(), showing);

    const int beforeBack = Clicks();
    ASSERT_TRUE(Tap("FreeGift/BackButton")) << which;
    EXPECT_EQ(Clicks(), beforeBack + 1);
    EXPECT_FALSE(screen->IsActivated()) << which << ": the back button's wiring hides it";
    EXPECT_FALSE(UIFreeGift::Instance);
    EXPECT_TRUE(CoinGroupShown()) << which;
  }
}

TEST_F(RatingAndGiftsTest, ACharacterGiftHiddenMidOpeningOpensNormallyWhenShownAgain) {
  ASSERT_NO_FATAL_FAILURE(Load());
  engine::GameObject* screen = FindPath("CharacterGift");
  engine::GameObject* car = FindPath("CharacterGift/Car");
  // Must differ from zero, or the later check that the car has arrived at zero would pass without
  // any movement.
  const engine::vec3 carStart = car->transform()->localPosition();
  ASSERT_NE(carStart, engine::vec3(0, 0, 0)) << "the car drives in from where the data placed it";
  auto particles = [] { return FindPath("CharacterGift/Particles")->Find<engine::ParticleSystem>()->PlayCount(); };

  ASSERT_TRUE(Tap("UI/Menu/CharacterGiftButton"));
  ASSERT_TRUE(screen->IsActivated());
  EXPECT_FALSE(CoinGroupShown());
  Step(30);
  EXPECT_EQ(car->transform()->localPosition(), engine::vec3(0, 0, 0));
  ASSERT_TRUE(Tap("CharacterGift/Car/Box"));
  Step(20);  // the car is driving off; the box is off the car
  // Opening takes the box off the car and hangs it directly under the screen, so its path changes
  // from Car/Box to Box.
  EXPECT_EQ(FindPath("CharacterGift/Box"), screen->transform()->Find("Box")->gameObject());
  screen->Activate(false);  // hidden some other way than its back button, mid-opening
  EXPECT_TRUE(CoinGroupShown()) << "the coin group comes back with the screen hidden";
  EXPECT_FALSE(UICharacterGift::Instance);
  // Two seconds, long enough for a leftover step of the opening to show itself if hiding the
  // screen had not stopped it.
  Step(120);
  EXPECT_EQ(particles(), 0) << "the cut-short opening never finished";

  ASSERT_TRUE(Tap("UI/Menu/CharacterGiftButton"));
  EXPECT_FALSE(CoinGroupShown());
  ASSERT_NE(FindPath("CharacterGift/Car/Box"), nullptr) << "the box rides the car again";
  EXPECT_TRUE(FindPath("CharacterGift/BackButton")->IsActivated());
  Step(30);
  EXPECT_EQ(car->transform()->localPosition(), engine::vec3(0, 0, 0));
  const int clicks = Clicks();
  // The component's own back step plays the click and brings the coin group back, but hiding the
  // screen is the button's wiring. Called directly, it leaves the screen open for the next taps.
  screen->Find<UICharacterGift>()->Back();
  EXPECT_EQ(Clicks(), clicks + 1) << "the back step acts again";
  EXPECT_TRUE(CoinGroupShown());
  // Puts the coin group away again, so that the last check of the test sees it return through the
  // back button and not from the call above.
  ScoreManager::Instance->rubyParent->Activate(false);

  ASSERT_TRUE(Tap("CharacterGift/Car/Box"));
  // The first tap has already moved the box off the car, so the second one needs the new path. It
  // must not start another opening.
  ASSERT_TRUE(Tap("CharacterGift/Box")) << "a second tap on the box as it moves";
  Step(100);
  EXPECT_EQ(particles(), 1) << "opened once";
  EXPECT_FALSE(FindPath("CharacterGift/Box")->IsActivated());
  EXPECT_EQ(car->transform()->localPosition(), engine::vec3(-850, 0, 0));
  EXPECT_EQ(FindPath("CharacterGift/Box/Holder")->transform()->localScale(), engine::vec3(1.5f, 1.5f, 0));
  EXPECT_EQ(Preferences::GetInt(kCoins, 0), 0) << "it grants nothing";
  ASSERT_TRUE(Tap("CharacterGift/BackButton"));
  EXPECT_FALSE(screen->IsActivated());
  EXPECT_TRUE(CoinGroupShown());
}

}  // namespace
