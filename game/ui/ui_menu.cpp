/*
 * Runs the menu from start-up to the start of the race. The first frame checks what the menu
 * depends on, then fills in the name, sound icon, level label and rate button and asks for the
 * banner. A name edit goes to the preferences first and from there to the runner's tag. A request
 * to leave is answered at once; the exit event then sets the race running through the shared
 * GlobalData flags.
 */
#include "game/ui/ui_menu.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/monetisation/ad_service.h"
#include "game/monetisation/rate_service.h"
#include "game/services/sound_manager.h"
#include "game/ui/navigation.h"

using engine::Preferences;

// After the default order and the shop manager (100), so the services it reads have started.
VESKO_REGISTER(UIMenu, "UIMenu", [](auto& t) {
  t.Field("settingsMoreButton", &UIMenu::settingsMoreButton);
  t.Field("emptyLevelSprite", &UIMenu::emptyLevelSprite);
  t.Field("fillLevelSprite", &UIMenu::fillLevelSprite);
  t.Field("currentLevel", &UIMenu::currentLevel);
  t.Field("logo", &UIMenu::logo);
  t.Field("shopRectTransform", &UIMenu::shopRectTransform);
  t.Field("rateButton", &UIMenu::rateButton);
  t.Field("PlayerNameInput", &UIMenu::PlayerNameInput);
  t.Method("UpdateLevelUI", &UIMenu::UpdateLevelUI);
  t.Method("ShowRateButton", &UIMenu::ShowRateButton);
  t.Method("HideRateButton", &UIMenu::HideRateButton);
  t.Method("OpenSettingsButton", &UIMenu::OpenSettingsButton);
  t.Method("CloseSettingsButton", &UIMenu::CloseSettingsButton);
  t.Method("ShowHome", &UIMenu::ShowHome);
  t.Method("HideHome", &UIMenu::HideHome);
  t.Method("OpenShop", &UIMenu::OpenShop);
  t.Method("CloseShop", &UIMenu::CloseShop);
  t.Method("Back", &UIMenu::Back);
  t.Method("OnPlayerNameValueChanged", &UIMenu::OnPlayerNameValueChanged);
  t.Method("OnUIDisabling", &UIMenu::OnUIDisabling);
  t.Method("OnExit", &UIMenu::OnExit);
  t.Order(111);
})

void UIMenu::OnWake() { Instance = this; }

void UIMenu::OnFirstFrame() {
  // The chain yields the first missing dependency, or null when all are present. Controller::self
  // is tested before its levelController, so the second test never goes through an empty
  // reference.
  const char* missing = !PlayerNameInput                                   ? "PlayerNameInput"
                        : !currentLevel                                    ? "currentLevel"
                        : !Controller::self || !Controller::self->levelController ? "level controller"
                        : !RateService::Instance                           ? "rating service"
                        : !AdService::Instance                             ? "advert service"
                                                                           : nullptr;
  if (missing) {
    Report(engine::LogLevel::Error, std::string("no ") + missing + "; the menu cannot start");
    // This stands before any of the references are used, so a menu with a missing part does none
    // of the start-up work below.
    SetEnabled(false);
    return;
  }
  PlayerNameInput->SetText(Preferences::GetString(PLAYER_NAME_KEY, DEFAULT_PLAYER_NAME));
  anim = Find<engine::Animator>();
  UISound::UpdateSoundIcon(SoundManager::isSound);
  AdService::Instance->CheckToRemoveAd();
  UpdateLevelUI();
  AdService::Instance->ShowBanner();
}

void UIMenu::UpdateLevelUI() {
  // The widening to long long comes before the + 1, so an index at the top of int's range does not
  // overflow. Index 0 reads "Level 1".
  currentLevel->text = "Level " + std::to_string(static_cast<long long>(Controller::self->levelController->GetCurrentLevelIndex()) + 1);
  if (RateService::Instance->IsAlreadyRated())
    HideRateButton();
  else
    ShowRateButton();
}

void UIMenu::ShowRateButton() {
  if (rateButton) rateButton->Activate(true);
}

void UIMenu::HideRateButton() {
  if (rateButton) rateButton->Activate(false);
}

void UIMenu::OpenSettingsButton() { settingsMoreButton->Activate(!settingsMoreButton->IsActivated()); }

void UIMenu::CloseSettingsButton() { settingsMoreButton->Activate(false); }

// The animator is looked up in OnFirstFrame, after its checks, so this and HideHome depend on that
// having run.
void UIMenu::ShowHome() { anim->SetTrigger("Home"); }

void UIMenu::HideHome() { anim->SetTrigger("HideHomeSection"); }

void UIMenu::OpenShop() { shopRectTransform->gameObject()->Activate(true); }

void UIMenu::CloseShop() { shopRectTransform->gameObject()->Activate(false); }

void UIMenu::Back() { Navigation::Instance->LoadScene(0, true, 0); }

void UIMenu::OnPlayerNameValueChanged() {
  std::string name = PlayerNameInput->text();
  // all_of is true for an empty range, so an empty field counts as blank just as one full of
  // spaces does. The unsigned char parameter matters: isspace is undefined for negative values,
  // which a plain char can hold for non-ASCII text.
  bool blank = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); });
  // Only the stored name falls back; the input field keeps what was typed. Spaces around a real
  // name are stored with it.
  if (blank) name = DEFAULT_PLAYER_NAME;
  Preferences::SetString(PLAYER_NAME_KEY, name);

  // The name is kept whatever happens next; a scene without the runner's tag only misses the echo.
  Controller* registry = Controller::self.TryGet();
  // Each step yields null when the one before it is missing, so the single test of tag covers the
  // whole chain. A tag that is set also proves runner is set, which the last line relies on.
  PlayerController* players = registry ? registry->playerController.TryGet() : nullptr;
  PlayerView* runner = players ? players->selfPlayer.TryGet() : nullptr;
  ::PlayerNameView* tag = runner ? runner->PlayerNameView.TryGet() : nullptr;
  if (!tag) {
    engine::Log::Warning("UIMenu: no name tag on the player's runner; the name is stored but not shown");
    return;
  }
  tag->Set(Preferences::GetString(PLAYER_NAME_KEY, DEFAULT_PLAYER_NAME), "", runner->rig);
}

void UIMenu::OnUIDisabling(engine::YesNo isFinished) {
  if (!isFinished) {
    engine::Log::Warning("UIMenu.OnUIDisabling: no completion callback given; nothing to answer");
    return;
  }
  // The parameter hides the member of the same name, so this-> is needed to keep the callback for
  // OnExit. While isReviveTaken is set, the member keeps its earlier value.
  if (!GlobalData::isReviveTaken) this->isFinished = isFinished;
  isFinished(true);
}

void UIMenu::OnExit() {
  // An exit event that arrives once the level is over must not set the race running again.
  if (!GlobalData::isGameOver) GlobalData::isInGamePlay = true;
  if (isFinished) isFinished(true);
}
