// The screen panels: the menu's start-up, level label, name field, drop-down, shop and page protocol;
// the game-play screen's counters and race start; the result screen's groups; the panels' coin hand-over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/currency_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/rate_service.h"
#include "game/monetisation/store_manager.h"
#include "game/services/sound_manager.h"
#include "game/ui/score_displays.h"
#include "game/ui/score_manager.h"
#include "game/ui/ui_controller.h"
#include "game/ui/ui_game_info.h"
#include "game/ui/ui_game_over.h"
#include "game/ui/ui_game_play.h"
#include "game/ui/ui_menu.h"
#include "tests/support/game_scene.h"

using engine::GameObject;
using engine::LogLevel;
using engine::Preferences;
using engine::Text;
using engine::World;

namespace {

void Frame(int frames = 1) { testing_support::Step(frames); }
// Parked objects hold components whose own steps must not run here (the level controller would
// build a level); the screens only read their fields.
using testing_support::Parked;

// Every test starts with a small hand-made registry: a level, a runner and its name tag, linked as
// the screens expect. Tests set the level's fields directly and then watch what a panel shows, so
// no real level or race has to run.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetGameState();
    World::Get().ClearSteps();
    MakeRegistry();
  }
  void TearDown() override {
    World::Get().Reset();
    Preferences::DeleteAll();
    // These flags are static and survive the world. A leftover isGameOver would keep a later
    // test's race from starting, and a leftover isReviveTaken would change what the menu does with
    // its callback.
    GlobalData::isInGamePlay = GlobalData::isGameOver = GlobalData::isReviveTaken = false;
    ScoreManager::score = 0;
  }

  // Tests that reset the world call this again, because the reset destroys the objects behind
  // registry, level, players, runnerView and tag. The call replaces all five pointers.
  void MakeRegistry() {
    registry = GameObject::Create("Registry")->Add<Controller>();
    level = Parked("Levels")->Add<LevelController>();
    registry->levelController = level;
    registry->currencyController = registry->gameObject()->Add<CurrencyController>();
    players = Parked("Players")->Add<PlayerController>();
    registry->playerController = players;
    GameObject* runner = Parked("Runner");
    runnerView = runner->Add<PlayerView>();
    // This transform is what the name tag's follower is expected to take as its target, so the rig
    // has to be a real object and not null.
    runnerView->rig = Parked("Rig")->transform();
    GameObject* tagObject = Parked("NameTag");
    tag = tagObject->Add<PlayerNameView>();
    tag->text = tagObject->Add<Text>();
    tag->spriteRenderer = Parked("Flag")->Add<engine::Image>();
    tag->follower = Parked("TagFollower")->Add<Follower>();
    runnerView->PlayerNameView = tag;
    // Completes the path from the registry to the name tag: playerController, then selfPlayer,
    // then PlayerNameView. If one link is missing, a typed name cannot reach the tag.
    players->selfPlayer = runnerView;
  }

  // The menu with everything its first frame reads; the services wake now, the menu's steps run with
  // the next frame.
  UIMenu* MakeMenu(bool withRateButton = true) {
    GameObject::Create("Rate")->Add<RateService>();
    GameObject::Create("Ads")->Add<AdService>();
    GameObject* go = GameObject::Create("Menu");
    // The menu's Instance is set as soon as the component is added, but its start waits for the
    // next frame. That gap is what allows the fields below to be filled in, or taken away by a
    // test, first.
    auto* menu = go->Add<UIMenu>();
    menu->currentLevel = GameObject::Create("LevelLabel")->Add<Text>();
    GameObject* field = GameObject::Create("NameField");
    menu->PlayerNameInput = field->Add<engine::InputField>();
    menu->PlayerNameInput->textComponent = GameObject::Create("NameText")->Add<Text>();
    // Starts hidden, so the first press of the settings button opens it.
    menu->settingsMoreButton = Parked("SettingsMore");
    menu->shopRectTransform = Parked("Shop")->Add<engine::RectTransform>();
    // Without the button the field stays null, which is the case a menu has to tolerate.
    if (withRateButton) menu->rateButton = GameObject::Create("RateButton");
    return menu;
  }

  Controller* registry = nullptr;
  LevelController* level = nullptr;
  PlayerController* players = nullptr;
  PlayerView* runnerView = nullptr;
  PlayerNameView* tag = nullptr;
  engine::LogCapture log;
};

// ---- panels ----

TEST_F(ScreensTest, PanelsSwitchInPlaceAndHandTheStoredBalanceToTheGamePlayCoins) {
  // Stored before the first frame, since the balance is handed over then. No balance event is
  // raised in this test; 2500 shows as 2.5K.
  Preferences::SetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 2500);
  auto* coins = GameObject::Create("PlayCoins")->Add<UIGamePlayCurrency>();
  coins->currencyText = GameObject::Create("PlayCoinsText")->Add<Text>();
  auto* ui = GameObject::Create("UI")->Add<UIController>();
  // The menu starts active and the other two panels start hidden, so each switch below has a
  // visible effect on both the panel it leaves and the one it opens.
  ui->menu = GameObject::Create("Menu");
  ui->gamePlay = Parked("GamePlay");
  ui->gameOver = Parked("GameOver");
  ui->orbText = GameObject::Create("Orbs")->Add<Text>();
  Frame();
  EXPECT_EQ(coins->currencyText->text, "2.5K");

  ui->HideMenu();
  EXPECT_FALSE(ui->menu->IsActivated());
  EXPECT_TRUE(ui->gamePlay->IsActivated());
  ui->ShowGameOver();
  EXPECT_FALSE(ui->gamePlay->IsActivated());
  EXPECT_TRUE(ui->gameOver->IsActivated());
  ui->UpdateOrb(3);
  // The argument is added to a running total and does not replace it: 3 and then 4 give 7.
  ui->UpdateOrb(4);
  EXPECT_EQ(ui->orbText->text, "7");
}

// ---- menu ----

TEST_F(ScreensTest, MenuStartFillsNameLevelAndRateButton) {
  // storedLevel counts from zero and the label counts from one, so a stored 9 shows as Level 10. A
  // missing key gives the same label as a stored 0.
  struct Case {
    const char* what;
    std::optional<int> storedLevel;
    bool rated;
    std::optional<std::string> storedName;
    const char* label;
    bool rateShown;
    const char* name;
  };
  const Case cases[] = {
      {"new player", {}, false, {}, "Level 1", true, "Player"},
      {"stored index 0", 0, false, "Ana", "Level 1", true, "Ana"},
      {"stored index 9, rated", 9, true, "Bo", "Level 10", false, "Bo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    Preferences::DeleteAll();
    // The world was just emptied, so the registry is built anew. The preferences follow before
    // MakeMenu, because the services wake inside it and the menu reads name and level in the frame
    // after.
    MakeRegistry();
    if (c.storedLevel) Preferences::SetInt("Level", *c.storedLevel);
    if (c.rated) Preferences::SetInt(RateService::ALREADY_RATED, 1);
    if (c.storedName) Preferences::SetString("playername", *c.storedName);
    UIMenu* menu = MakeMenu();
    EXPECT_EQ(UIMenu::Instance, menu);
    Frame();
    // A menu whose start fails switches itself off, as the missing name field shows further down.
    // Still being enabled means that the start ran to its end.
    EXPECT_TRUE(menu->enabled());
    EXPECT_EQ(menu->currentLevel->text, c.label);
    EXPECT_EQ(menu->rateButton->IsActivated(), c.rateShown);
    EXPECT_EQ(menu->PlayerNameInput->text(), c.name);
    EXPECT_TRUE(AdService::Instance->bannerShowing);
  }
}

// The missing button must not cut the start short: the level label is still written. Showing and
// hiding the button later is then simply without effect.
TEST_F(ScreensTest, MenuWithoutARateButtonStillLabelsTheLevel) {
  UIMenu* menu = MakeMenu(/*withRateButton=*/false);
  Frame();
  EXPECT_EQ(menu->currentLevel->text, "Level 1");
  EXPECT_NO_THROW(menu->ShowRateButton());
  EXPECT_NO_THROW(menu->HideRateButton());
}

TEST_F(ScreensTest, MenuMissingItsNameFieldIsReportedAndStops) {
  UIMenu* menu = MakeMenu();
  // Taken away after the menu is built but before its first frame, so it is the start that finds
  // the null field. The error names the field and the menu switches itself off.
  menu->PlayerNameInput = nullptr;
  Frame();
  EXPECT_EQ(log.Count(LogLevel::Error, "PlayerNameInput"), 1);
  EXPECT_FALSE(menu->enabled());
}

TEST_F(ScreensTest, NameFieldStoresTheNameAndTheTagShowsIt) {
  // Text made only of spaces, tabs or line breaks counts as no name and becomes Player. Other text
  // is stored exactly as typed, so the spaces around Ana stay.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Player"}, {"   ", "Player"}, {"\t\n ", "Player"}, {"Ana", "Ana"}, {" Ana ", " Ana "}};
  UIMenu* menu = MakeMenu();
  Frame();
  for (auto [typed, stored] : cases) {
    SCOPED_TRACE(std::string("typed '") + typed + "'");
    // The first row hides the flag picture. Without switching it on again, the later rows would
    // pass even if their own call hid nothing.
    tag->spriteRenderer->gameObject()->Activate(true);
    // The handler takes no argument and reads the field, so the text has to be set before it is
    // called.
    menu->PlayerNameInput->SetText(typed);
    menu->OnPlayerNameValueChanged();
    EXPECT_EQ(Preferences::GetString("playername"), stored);
    EXPECT_EQ(tag->text->text, stored);
    EXPECT_FALSE(tag->spriteRenderer->gameObject()->IsActivated()) << "no flag picture";
    EXPECT_EQ(tag->follower->target, runnerView->rig);
  }
}

TEST_F(ScreensTest, NameIsStoredEvenWithoutTheRunnersTag) {
  UIMenu* menu = MakeMenu();
  Frame();
  // The link is cut after the start, so only the name change meets the missing tag. The name is
  // stored all the same, and the single warning is the only sign of the tag that was not updated.
  runnerView->PlayerNameView = nullptr;
  menu->PlayerNameInput->SetText("Cy");
  EXPECT_NO_THROW(menu->OnPlayerNameValueChanged());
  EXPECT_EQ(Preferences::GetString("playername"), "Cy");
  EXPECT_EQ(log.Count(LogLevel::Warning, "name tag"), 1);
}

TEST_F(ScreensTest, SettingsToggleAndShopPanel) {
  UIMenu* menu = MakeMenu();
  Frame();
  menu->OpenSettingsButton();
  EXPECT_TRUE(menu->settingsMoreButton->IsActivated());
  menu->OpenSettingsButton();
  EXPECT_FALSE(menu->settingsMoreButton->IsActivated()) << "the settings button toggles";
  // Opened a third time so that the close call has something to hide; after the second press the
  // panel was already closed.
  menu->OpenSettingsButton();
  menu->CloseSettingsButton();
  EXPECT_FALSE(menu->settingsMoreButton->IsActivated());

  menu->OpenShop();
  EXPECT_TRUE(menu->shopRectTransform->gameObject()->IsActivated());
  menu->CloseShop();
  EXPECT_FALSE(menu->shopRectTransform->gameObject()->IsActivated());
}

TEST_F(ScreensTest, MenuAnswersThePageManagerAtOnceAndKeepsTheCallbackOnlyWithoutARevive) {
  for (bool revived : {false, true}) {
    SCOPED_TRACE(revived ? "after a revive" : "no revive");
    GlobalData::isReviveTaken = revived;
    // Set back in each pass, otherwise the second pass would find the flag already true from the
    // first and prove nothing about the exit.
    GlobalData::isInGamePlay = false;
    UIMenu* menu = MakeMenu();
    std::vector<bool> answers;
    // Without a revive the callback runs twice, once here and once at the exit. After a revive it
    // runs here only, so whoever passes it must be ready for either count.
    menu->OnUIDisabling([&](bool v) { answers.push_back(v); });
    EXPECT_EQ(answers, std::vector<bool>{true}) << "answered at once";
    ASSERT_TRUE(menu->Send("OnExit"));
    EXPECT_TRUE(GlobalData::isInGamePlay) << "the exit clip starts the race";
    EXPECT_EQ(answers.size(), revived ? 1u : 2u) << "the exit calls the kept callback again";
    // The kept callback refers to this pass's answers list, so the menu holding it goes before the
    // list does.
    engine::DestroyNow(menu->gameObject());
  }
  GlobalData::isReviveTaken = false;
  UIMenu* menu = MakeMenu();
  EXPECT_NO_THROW(menu->OnUIDisabling(nullptr));
  EXPECT_EQ(log.Count(LogLevel::Warning, "no completion callback"), 1);
}

TEST_F(ScreensTest, ExitClipDoesNotRestartTheRaceOnceTheLevelIsOver) {
  UIMenu* menu = MakeMenu();
  // Set after the menu exists and before the exit message, as when a level ends while the menu is
  // still leaving. The in-play flag must then stay false.
  GlobalData::isGameOver = true;
  menu->Send("OnExit");
  EXPECT_FALSE(GlobalData::isInGamePlay);
}

// ---- game play ----

struct GamePlayScreen {
  GameObject* panel;
  UIGamePlay* screen;
};

// The panel is parked while its labels are linked, because the enable step already writes the
// enemy count. The caller decides when that step runs by activating the panel.
GamePlayScreen MakeGamePlay() {
  GameObject* panel = Parked("GamePlay");
  auto* screen = panel->Add<UIGamePlay>();
  screen->enemyRemaining = GameObject::Create("Enemies")->Add<Text>();
  screen->score = GameObject::Create("ScoreLabel")->Add<Text>();
  screen->playerHpFill = GameObject::Create("Hp")->Add<engine::Image>();
  return {panel, screen};
}

TEST_F(ScreensTest, GamePlayScreenRegistersCountsEnemiesAndStartsTheRace) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "level already over" : "before the countdown ends");
    World::Get().Reset();
    MakeRegistry();
    GlobalData::isInGamePlay = false;
    GlobalData::isGameOver = over;
    // Filled in before the panel is activated, since the enable step reads them: 1 killed out of 4
    // gives 1/4.
    level->totalEnemies = 4;
    level->currentKilledEnemies = 1;
    auto [panel, screen] = MakeGamePlay();
    // The screen of the previous pass went with the world, and the new one is still parked, so the
    // slot has to be empty at this point.
    EXPECT_FALSE(UIGamePlay::Instance);
    panel->Activate(true);
    EXPECT_EQ(UIGamePlay::Instance, screen);
    EXPECT_EQ(screen->enemyRemaining->text, "1/4");
    EXPECT_FALSE(GlobalData::isInGamePlay) << "not before its first frame";
    Frame();
    EXPECT_EQ(GlobalData::isInGamePlay, !over);
  }
}

TEST_F(ScreensTest, GamePlayHealthBarClampsAndScoreShowsTheKeeper) {
  auto [panel, screen] = MakeGamePlay();
  panel->Activate(true);
  // The bar shows health as a share of 100, so 50 fills half. Values above 100 stop at 1 and
  // negative ones at 0.
  const std::pair<int, float> cases[] = {{150, 1.0f}, {100, 1.0f}, {50, 0.5f}, {0, 0.0f}, {-5, 0.0f}};
  for (auto [hp, fill] : cases) {
    SCOPED_TRACE(hp);
    screen->UpdateHp(hp);
    EXPECT_FLOAT_EQ(screen->playerHpFill->fillAmount, fill);
  }
  // The score is passed to nobody: the screen fetches it from the keeper's static field when told
  // to update.
  ScoreManager::score = 120;
  screen->UpdateScore();
  EXPECT_EQ(screen->score->text, "120");

  std::vector<bool> answers;
  screen->OnUIDisabling([&](bool v) { answers.push_back(v); });
  // Unlike the menu, this screen does not call back a second time, so the list still holds one
  // answer after the exit.
  screen->OnExit();
  EXPECT_EQ(answers, std::vector<bool>{true}) << "answered at once; nothing kept for the exit";
}

// ---- result screen and info panel ----

TEST_F(ScreensTest, ResultScreenShowsTheGroupOfTheResultWhenEnabled) {
  GameObject* panel = Parked("GameOver");
  auto* result = panel->Add<UIGameOver>();
  result->winLabel = GameObject::Create("WinLabel");
  result->winButton = GameObject::Create("WinButton");
  result->failLabel = GameObject::Create("FailLabel");
  result->failButton = GameObject::Create("FailButton");
  // The failure comes between two wins, so each group is both hidden and brought back; a screen
  // that could only hide groups would fail the third pass.
  for (bool win : {true, false, true}) {
    SCOPED_TRACE(win ? "win" : "failure");
    level->win = win;
    panel->Activate(true);
    EXPECT_EQ(UIGameOver::Instance, result);
    EXPECT_EQ(result->winLabel->IsActivated(), win);
    EXPECT_EQ(result->winButton->IsActivated(), win);
    EXPECT_EQ(result->failLabel->IsActivated(), !win);
    EXPECT_EQ(result->failButton->IsActivated(), !win);
    // The result is turned round while the panel is open. The win flag therefore has to be final
    // before the panel is activated.
    level->win = !win;
    EXPECT_EQ(result->winLabel->IsActivated(), win) << "read when enabled, not later";
    panel->Activate(false);
  }
}

TEST_F(ScreensTest, InfoPanelKeepsTheLiveOneAndHidesItself) {
  auto* first = GameObject::Create("Info1")->Add<UIGameInfo>();
  // The second panel finds the slot taken and leaves it alone, so the order in which panels are
  // created decides which one is used.
  GameObject::Create("Info2")->Add<UIGameInfo>();
  EXPECT_EQ(UIGameInfo::Instance, first);
  first->Hide();
  EXPECT_FALSE(first->gameObject()->IsActivated());
  engine::DestroyNow(first->gameObject());
  // The second panel is still alive at this point but does not move up. The slot is filled by a
  // panel that is added while it is free.
  auto* third = GameObject::Create("Info3")->Add<UIGameInfo>();
  EXPECT_EQ(UIGameInfo::Instance, third) << "a destroyed panel gives up the slot";
}

}  // namespace
