#pragma once
// Scene changes: fade a full-screen panel in, load the scene by build index, and let the new scene's
// navigation fade its own panel out. Requests made while a change is under way are dropped. Also the
// game's back action.
#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class Navigation : public engine::Component {
  VESKO_COMPONENT(Navigation, engine::Component)
 public:
  static inline engine::Ref<Navigation> Instance;

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Image> panel;
  float loadingTime = 0.6f;
  bool autoHideLoadingPanel = true;

  // Set once the player confirmed leaving the game; the application's loop closes the window on it.
  static inline bool quitRequested = false;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    quitRequested = false;
  }};

  void OnWake() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;

  // `delay` is in seconds of game time, waited once the panel is opaque.
  void LoadScene(int level, bool isToAnimate, float delay);
  // Closes whichever pop-up is open, leaves the purchase page, stays silent during a race, and
  // otherwise asks whether to quit.
  void Back();
  void EndLoad();
  int GetCurrentSceneIndex();
  bool IsLoading() const { return isLoading; }

 private:
  engine::Routine StartLoadingScene(int level, float delay);
  engine::Routine EndLoadingScene();
  void OnLevelWasLoaded();
  static void QuitApplication();

  bool isLoading = false;
  engine::RoutineHandle fadeOut_;
  engine::EventToken sceneLoadedToken_ = 0;
};
