// The score keeper and the number labels: +10 per call, the best score rule, the number formats, the
// balance label's events and the icon that keeps left of a number.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "game/foundation/constant.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/currency_controller.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"
#include "game/ui/score_displays.h"
#include "game/ui/score_manager.h"
#include "game/ui/ui_game_play.h"
#include "tests/support/game_scene.h"

using engine::GameObject;
using engine::Preferences;
using engine::Text;
using engine::World;

namespace {

// Labels and icons that do their work in a per-frame step change only after this call, so a check
// placed before it sees the state from the enable step.
void Frame(int frames = 1) { testing_support::Step(frames); }

Text* Label(const std::string& name) { return GameObject::Create(name)->Add<Text>(); }

class ScoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetGameState();
    World::Get().ClearSteps();
    keeper = GameObject::Create("Score")->Add<ScoreManager>();
  }
  // The score and the preferences are static and outlive the world. Without clearing them, a score
  // of 12 or a stored balance of 1500 would leak into the next test.
  void TearDown() override {
    World::Get().Reset();
    Preferences::DeleteAll();
    ScoreManager::score = 0;
  }

  // A registered game-play screen that never runs its own steps.
  void RegisterGamePlayScreen() {
    // The object is switched off before the component is added, so its enable step does not run.
    // That step normally fills the Instance slot, which is why the slot is set by hand here.
    GameObject* go = GameObject::Create("GamePlay");
    go->Activate(false);
    UIGamePlay::Instance = go->Add<UIGamePlay>();
  }

  // A scene registry with its currency controller.
  void MakeRegistry() {
    // Both controllers sit on one object and are linked by hand. The compact coin label needs this
    // link once such a label is registered.
    GameObject* go = GameObject::Create("Registry");
    Controller* c = go->Add<Controller>();
    c->currencyController = go->Add<CurrencyController>();
  }

  ScoreManager* keeper = nullptr;
  engine::LogCapture log;
};

TEST_F(ScoreTest, IncreaseScoreAddsTenPerCallOnlyWhileAGamePlayScreenIsRegistered) {
  auto* display = GameObject::Create("PlayScore")->Add<UIGamePlayScore>();
  display->currentScoreText = Label("Current");
  display->bestScoreText = Label("Best");

  // Nothing is registered yet, so the call must leave both the counter and the label alone; the
  // label still holds its initial empty text.
  keeper->IncreaseScore(5);
  EXPECT_EQ(ScoreManager::score, 0) << "no game-play screen yet";
  EXPECT_EQ(display->currentScoreText->text, "");

  RegisterGamePlayScreen();
  // Three calls give 3 * 10 = 30, while the arguments themselves would add up to 4. Zero and a
  // negative value are included to show that neither skips or reverses a step.
  for (int s : {0, 7, -3}) keeper->IncreaseScore(s);
  EXPECT_EQ(ScoreManager::score, 30) << "the argument is not used";
  EXPECT_EQ(display->currentScoreText->text, "30");

  // The slot is not cleared here by the test. Once the object is gone the slot must read as empty,
  // so the next call leaves 30 instead of making it 40.
  engine::DestroyNow(UIGamePlay::Instance->gameObject());
  keeper->IncreaseScore(1);
  EXPECT_EQ(ScoreManager::score, 30) << "a destroyed screen does not count";
  // The label keeps its old 30 until something writes it again; a caller that wants a 0 on screen
  // has to update the label as well.
  keeper->ResetScore();
  EXPECT_EQ(ScoreManager::score, 0);
  EXPECT_EQ(display->currentScoreText->text, "30") << "a reset refreshes no label";
}

TEST_F(ScoreTest, SetBestScoreTakesOnlyAStrictlyHigherScoreAndCelebratesAboveFive) {
  // Each row gives the state before the call and the state after it. An absent key reads as 0, so
  // a score of 0 is not strictly higher and must not create the key.
  struct Case {
    const char* what;
    std::optional<int> storedBest;
    int score;
    std::optional<int> expectedBest;  // nullopt: the key stays absent
    // How often the callback runs. A new best of 5 is stored silently and a new best of 6 calls it
    // once, so the limit is strictly above five and separate from the storing rule.
    int celebrations;
  };
  const Case cases[] = {
      {"fresh install, 10", {}, 10, 10, 1},
      {"fresh install, 0 is no new best", {}, 0, {}, 0},
      {"fresh install, 5 stored without a celebration", {}, 5, 5, 0},
      {"fresh install, 6 is worth one", {}, 6, 6, 1},
      {"equal to the stored best", 40, 40, 40, 0},
      {"below the stored best", 50, 20, 50, 0},
      {"one above the stored best", 50, 51, 51, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one keeper, so the stored best of the previous row has to go first. The score
    // is then written directly, which avoids the need for a registered game-play screen.
    Preferences::DeleteAll();
    if (c.storedBest) Preferences::SetInt(CONSTANT::BEST_SCORE_KEY, *c.storedBest);
    ScoreManager::score = c.score;
    std::vector<bool> calls;
    keeper->SetBestScore([&](bool v) { calls.push_back(v); });
    // The key is tested apart from the getter because the getter returns 0 both for a missing key
    // and for a stored 0.
    EXPECT_EQ(Preferences::HasKey(CONSTANT::BEST_SCORE_KEY), c.expectedBest.has_value());
    EXPECT_EQ(keeper->GetBestScore(), c.expectedBest.value_or(0));
    // Compares the number of calls and their values together: with 0 celebrations the callback
    // must not run at all, and a call with false fails the row too.
    EXPECT_EQ(calls, std::vector<bool>(c.celebrations, true));
  }
}

TEST_F(ScoreTest, SetBestScoreWithoutACallbackStillStoresTheBest) {
  // 12 beats the absent best and lies above five, so the code reaches the point where it would
  // call back. The best must be stored even though the callback is null.
  ScoreManager::score = 12;
  EXPECT_NO_THROW(keeper->SetBestScore(nullptr));
  EXPECT_EQ(keeper->GetBestScore(), 12);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no callback"), 1);
}

TEST_F(ScoreTest, ScoreLabelsWriteTheirFormats) {
  auto* play = GameObject::Create("PlayScore")->Add<UIGamePlayScore>();
  play->currentScoreText = Label("Current");
  play->bestScoreText = Label("Best");
  auto* over = GameObject::Create("OverScore")->Add<UIGameOverScore>();
  over->currentScoreText = Label("C1");
  over->currentScoreText2 = Label("C2");
  over->bestScoreText = Label("B1");
  over->bestScoreText2 = Label("B2");

  // The large values guard the plain form: a shortest conversion such as std::to_chars writes
  // 100000 as 1e+05, and a stream with its default six digits turns 2147483647 into 2.14748e+09.
  const std::pair<double, const char*> scores[] = {{120, "120"},         {0, "0"},
                                                   {-7, "-7"},           {2.5, "2.5"},
                                                   {100000, "100000"},   {-200000, "-200000"},
                                                   {2147483647, "2147483647"}};
  for (auto [score, text] : scores) {
    SCOPED_TRACE(text);
    // The static update returns the label it wrote. The result screen has two labels per value but
    // returns the first one, so the second is checked through its text.
    EXPECT_EQ(UIGamePlayScore::UpdateCurrentScore(score), play->currentScoreText);
    EXPECT_EQ(play->currentScoreText->text, text);
    EXPECT_EQ(UIGameOverScore::UpdateCurrentScore(score), over->currentScoreText);
    EXPECT_EQ(over->currentScoreText->text, text);
    EXPECT_EQ(over->currentScoreText2->text, text);
  }
  EXPECT_EQ(UIGamePlayScore::UpdateBestScore(1500), play->bestScoreText);
  EXPECT_EQ(play->bestScoreText->text, "1500") << "plain, no grouping";
  EXPECT_EQ(UIGameOverScore::UpdateBestScore(0), over->bestScoreText);
  EXPECT_EQ(over->bestScoreText->text, "BEST 0");
  EXPECT_EQ(over->bestScoreText2->text, "BEST 0");

  // The reset takes the screens and their labels with it. From here the old pointers must not be
  // read, and only the returned values are checked.
  World::Get().Reset();
  EXPECT_FALSE(UIGamePlayScore::UpdateCurrentScore(3)) << "no screen: no label";
  EXPECT_FALSE(UIGameOverScore::UpdateBestScore(3));
}

TEST_F(ScoreTest, GamePlayCoinsAreCompactWhileTheMenuBalanceIsPlain) {
  Preferences::SetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 1500);
  UIGamePlayCurrency::UpdateCurrency(1500);  // nothing registered: nothing to write, no registry needed

  MakeRegistry();
  auto* play = GameObject::Create("PlayCoins")->Add<UIGamePlayCurrency>();
  play->currencyText = Label("PlayCoinsText");
  auto* menu = GameObject::Create("MenuCoins")->Add<UIGameCurrencyBalance>();
  menu->currencyText = Label("MenuCoinsText");
  // This frame lets the menu label read the stored 1500, while the game-play label is given its
  // number by the call that follows.
  Frame();
  UIGamePlayCurrency::UpdateCurrency(1500);
  EXPECT_EQ(play->currencyText->text, "1.5K");
  EXPECT_EQ(menu->currencyText->text, "1500");
}

TEST_F(ScoreTest, BalanceLabelFollowsTheBalanceEventsOnlyWhileEnabled) {
  Preferences::SetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 70);
  auto* menu = GameObject::Create("MenuCoins")->Add<UIGameCurrencyBalance>();
  menu->currencyText = Label("MenuCoinsText");
  EXPECT_EQ(menu->currencyText->text, "") << "no store yet: the enable step leaves it to the first frame";
  Frame();
  EXPECT_EQ(menu->currencyText->text, "70");

  Preferences::SetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 95);
  PurchaseManager::OnCurrencyBalanceChanged.Raise();
  EXPECT_EQ(menu->currencyText->text, "95") << "the event is the cue; the value comes from the store";

  // Both events are static, so a handler left on them would outlast the label. Finding none also
  // shows that this label was the only listener.
  menu->gameObject()->Activate(false);
  EXPECT_FALSE(PurchaseManager::OnCurrencyBalanceChanged.HasHandlers());
  EXPECT_FALSE(PurchaseManager::OnNotEnoughCurrencyBalance.HasHandlers());
  Preferences::SetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 10);
  PurchaseManager::OnCurrencyBalanceChanged.Raise();
  EXPECT_EQ(menu->currencyText->text, "95");

  // The store is added before the label is enabled again. That order lets the enable step show the
  // 10 stored meanwhile, without another frame.
  GameObject::Create("Store")->Add<StoreManager>();
  menu->gameObject()->Activate(true);
  EXPECT_EQ(menu->currencyText->text, "10") << "with a live store the enable step refreshes at once";
}

TEST_F(ScoreTest, IconMovesOnlyWhenTheCharacterCountChanges) {
  GameObject* holder = GameObject::Create("Coins");
  // Kept inactive until its fields are set, so no step of the component sees a missing text or
  // icon.
  holder->Activate(false);
  auto* ui = holder->Add<UIScore>();
  ui->textSize = 10;
  ui->xOffset = 2;
  ui->text = Label("Amount");
  ui->icon = GameObject::Create("Icon")->transform();
  ui->icon->SetLocalPosition({5, 7, 3});
  holder->Activate(true);

  Frame();
  // Even z keeps its 3, which shows that the icon is not written at all when the length stays 0.
  EXPECT_EQ(ui->icon->localPosition(), engine::vec3(5, 7, 3)) << "empty at start: length is already 0";

  ui->text->text = "123";
  Frame();
  // With three characters x is -(3 + 1) * 10 - 2 = -42. The y value is carried over from the icon.
  EXPECT_EQ(ui->icon->localPosition(), engine::vec3(-4 * 10 - 2, 7, 0)) << "count + 1 text sizes, z reset";

  ui->icon->SetLocalPosition({1, 8, 4});
  ui->text->text = "456";
  Frame();
  EXPECT_EQ(ui->icon->localPosition(), engine::vec3(1, 8, 4)) << "same count: untouched";

  ui->text->text = "";
  Frame();
  // An empty text still counts one text size, so x is -(0 + 1) * 10 - 2 = -12. The 8 is the y set
  // by hand above.
  EXPECT_EQ(ui->icon->localPosition(), engine::vec3(-10 - 2, 8, 0));
}

TEST_F(ScoreTest, IconWithoutItsLabelIsReportedOnceAndStops) {
  auto* ui = GameObject::Create("Coins")->Add<UIScore>();
  // Three frames but one error: the component switches itself off at the first report, so the
  // later frames stay silent.
  Frame(3);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "UIScore"), 1);
  EXPECT_FALSE(ui->enabled());
}

}  // namespace
