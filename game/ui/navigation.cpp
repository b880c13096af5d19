/*
 * Moves the game between scenes and decides what the back button does. LoadScene checks the
 * request, then either loads at once or runs a routine that fades the panel in, waits and loads.
 * The scene-loaded event makes the enabled navigation start EndLoad, which fades the panel out and
 * switches the canvas off. Back tries the open things in a fixed order and handles just one per
 * press.
 */
#include "game/ui/navigation.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/ports.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/foundation/actions.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/monetisation/incentive_pop_up.h"
#include "game/services/messages.h"
#include "game/ui/pop_up.h"
#include "game/ui/ui.h"

VESKO_REGISTER(Navigation, "Navigation", [](auto& t) {
  t.Field("canvas", &Navigation::canvas);
  t.Field("panel", &Navigation::panel);
  t.Field("loadingTime", &Navigation::loadingTime);
  t.Field("autoHideLoadingPanel", &Navigation::autoHideLoadingPanel);
  t.Method("EndLoad", &Navigation::EndLoad);
  t.Method("Back", &Navigation::Back);
})

void Navigation::OnWake() {
  // The old scene's navigation is gone by the time a new scene wakes, so the new one takes the slot.
  if (!Instance) Instance = this;
}

void Navigation::OnEnabled() {
  sceneLoadedToken_ = engine::Scenes::SceneLoaded().Add([this](int) { OnLevelWasLoaded(); });
}

void Navigation::OnDisabled() {
  // The listener captures this object, so it must not stay registered after the component is
  // disabled.
  engine::Scenes::SceneLoaded().Remove(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
}

void Navigation::OnFirstFrame() {
  if (!canvas || !panel) {
    // When both are missing, the message names the canvas. LoadScene makes its own check and can
    // still load without a fade.
    Report(engine::LogLevel::Error, std::string("no ") + (canvas ? "panel" : "canvas") + "; scene changes cannot fade");
    SetEnabled(false);
  }
}

void Navigation::OnFrame() {
  // The device's back key is read and deliberately left without effect: only the back button acts.
  (void)engine::Input::BackPressed();
}

void Navigation::LoadScene(int level, bool isToAnimate, float delay) {
  // Valid indexes run from 0 to the scene count minus one: with three scenes, 2 loads and 3 is
  // refused.
  if (level < 0 || level >= engine::Scenes::SceneCount()) {
    engine::Log::Error("Navigation: scene " + std::to_string(level) + " is not in the build; not loading");
    return;
  }
  if (isLoading) return;
  // The finite test is needed beside the sign test, because NaN compares false with 0 and an
  // infinite delay would never end. A delay of -1 becomes 0.
  if (!std::isfinite(delay) || delay < 0) {
    engine::Log::Warning("Navigation: delay " + std::to_string(delay) + " is not a number of seconds >= 0; using 0");
    delay = 0;
  }
  if (isToAnimate && (!canvas || !panel)) {
    Report(engine::LogLevel::Error, "no fade panel; loading scene " + std::to_string(level) + " without a fade");
    isToAnimate = false;
  }
  // A fade-out still running from the last load would switch the canvas off under this change.
  if (fadeOut_.Running()) StopRoutine(fadeOut_);
  if (isToAnimate) {
    StartRoutine(StartLoadingScene(level, delay));
  } else {
    isLoading = true;
    engine::Scenes::LoadScene(level);
  }
}

void Navigation::EndLoad() {
  if (!canvas || !panel) return;  // logged in the first frame
  // Only one fade-out may run at a time. The handle is kept so that LoadScene can stop it as well.
  if (fadeOut_.Running()) StopRoutine(fadeOut_);
  fadeOut_ = StartRoutine(EndLoadingScene());
}

int Navigation::GetCurrentSceneIndex() { return engine::Scenes::ActiveSceneIndex(); }

void Navigation::OnLevelWasLoaded() {
  if (autoHideLoadingPanel) EndLoad();
}

engine::Routine Navigation::StartLoadingScene(int level, float delay) {
  isLoading = true;
  // A fade-out that was stopped may have left the alpha part way, so it is reset to start the
  // fade-in from transparent.
  panel->color.a = 0;
  canvas->gameObject()->Activate(true);
  co_yield Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 1, loadingTime);
  co_yield engine::WaitSeconds{delay};
  // The loading flag stays true here, so this object drops further requests until it goes with its
  // scene.
  engine::Scenes::LoadScene(level);
}

engine::Routine Navigation::EndLoadingScene() {
  co_yield Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 0, loadingTime);
  // Switched off only after the fade, since the panel would otherwise vanish at once.
  canvas->gameObject()->Activate(false);
  isLoading = false;
}

void Navigation::Back() {
  // A scene that lacks one of these pieces simply has nothing of that kind open.
  if (PopUp* popUp = PopUp::Instance.TryGet(); popUp && popUp->IsOpen()) {
    // A null callback closes the box without an answer: neither the submit nor the cancel action
    // runs.
    popUp->Close(nullptr);
    return;
  }
  if (IncentivePopUp* reward = IncentivePopUp::Instance.TryGet(); reward && reward->IsOpen()) {
    reward->Close([](bool) {});
    return;
  }
  if (UI* ui = UI::Instance.TryGet()) {
    engine::GameObject* page = ui->currentActivePage.TryGet();
    engine::GameObject* shop = ui->purchasePrefab.TryGet();
    // Compared by name, not by identity, so an active page counts when it bears the same name as
    // the purchase object.
    if (page && shop && page->name == shop->name) {
      LoadScene(0, true, 0);
      return;
    }
  }
  // During a race the press pauses the game. The return stands outside the inner tests, so the
  // exit question does not appear even when a controller is missing.
  if (GlobalData::isInGamePlay) {
    if (Controller* controller = Controller::self.TryGet())
      if (GameController* game = controller->gameController.TryGet()) game->DoPause();
    return;
  }
  // Looked up again because the first pointer exists only within its own if statement.
  PopUp* popUp = PopUp::Instance.TryGet();
  if (!popUp) {
    engine::Log::Error("Navigation: no pop-up in this scene to ask whether to exit");
    return;
  }
  popUp->Open("", Messages::are_you_sure_you_want_to_exit, Messages::yes, Messages::no, false,
              [](bool) { QuitApplication(); }, [](bool) {});
}

void Navigation::QuitApplication() {
  engine::Log::Info("Navigation: the player chose to leave the game");
  // Set before Quit, so the flag already holds for whatever reads it while the application is
  // closing.
  quitRequested = true;
  engine::Platform::Application().Quit();
}
