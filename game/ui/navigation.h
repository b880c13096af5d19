#pragma once
// Scene changes: fade a full-screen panel in, load the scene by build index, and let the new scene's
// navigation fade its own panel out. Requests made while a change is under way are dropped.
#include "engine/core/event.h"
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

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  // `delay` is in seconds of game time, waited once the panel is opaque.
  void LoadScene(int level, bool isToAnimate, float delay);
  void EndLoad();
  int GetCurrentSceneIndex();
  bool IsLoading() const { return isLoading; }

 private:
  engine::Routine StartLoadingScene(int level, float delay);
  engine::Routine EndLoadingScene();
  engine::Routine FadePanel(float alpha);
  void OnLevelWasLoaded();

  bool isLoading = false;
  engine::Coroutine fadeOut_;
  engine::EventToken sceneLoadedToken_ = 0;
};
