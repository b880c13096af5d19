#include "game/ui/navigation.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

VESKO_REGISTER(Navigation, "Navigation", [](auto& t) {
  t.Field("canvas", &Navigation::canvas);
  t.Field("panel", &Navigation::panel);
  t.Field("loadingTime", &Navigation::loadingTime);
  t.Field("autoHideLoadingPanel", &Navigation::autoHideLoadingPanel);
  t.Method("EndLoad", &Navigation::EndLoad);
})

void Navigation::Awake() {
  // The old scene's navigation is gone by the time a new scene wakes, so the new one takes the slot.
  if (!Instance) Instance = this;
}

void Navigation::OnEnable() {
  sceneLoadedToken_ = engine::SceneManager::SceneLoaded().Add([this](int) { OnLevelWasLoaded(); });
}

void Navigation::OnDisable() {
  engine::SceneManager::SceneLoaded().Remove(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
}

void Navigation::Start() {
  if (!canvas || !panel) {
    engine::Log::Error("Navigation on '" + gameObject()->name + "': no " + (canvas ? "panel" : "canvas") +
                       "; scene changes cannot fade");
    SetEnabled(false);
  }
}

void Navigation::LoadScene(int level, bool isToAnimate, float delay) {
  if (level < 0 || level >= engine::SceneManager::SceneCount()) {
    engine::Log::Error("Navigation: scene " + std::to_string(level) + " is not in the build; not loading");
    return;
  }
  if (isLoading) return;
  // A fade-out still running from the last load would switch the canvas off under this change.
  if (fadeOut_.Running()) StopCoroutine(fadeOut_);
  if (isToAnimate) {
    StartCoroutine(StartLoadingScene(level, delay));
  } else {
    isLoading = true;
    engine::SceneManager::LoadScene(level);
  }
}

void Navigation::EndLoad() { fadeOut_ = StartCoroutine(EndLoadingScene()); }

int Navigation::GetCurrentSceneIndex() { return engine::SceneManager::ActiveSceneIndex(); }

void Navigation::OnLevelWasLoaded() {
  if (autoHideLoadingPanel) EndLoad();
}

engine::Routine Navigation::StartLoadingScene(int level, float delay) {
  isLoading = true;
  panel->color.a = 0;
  canvas->gameObject()->SetActive(true);
  co_yield FadePanel(1);
  co_yield engine::WaitForSeconds{delay};
  engine::SceneManager::LoadScene(level);
}

engine::Routine Navigation::EndLoadingScene() {
  co_yield FadePanel(0);
  canvas->gameObject()->SetActive(false);
  isLoading = false;
}

// Linear in game time from the alpha the panel has now; a zero duration lands at once.
engine::Routine Navigation::FadePanel(float alpha) {
  float from = panel->color.a;
  float elapsed = 0;
  while (elapsed < loadingTime) {
    co_yield nullptr;
    elapsed += engine::Time::deltaTime;
    panel->color.a = engine::math::Lerp(from, alpha, elapsed / loadingTime);
  }
  panel->color.a = alpha;
}
