#pragma once
// One page at a time under a common canvas. A change fades the loading overlay in (if asked), asks the
// current page to get out of the way ("OnUIDisabling" with a completion callback), puts a fresh copy of
// the new page's template in its place and fades the overlay out again.
#include <vector>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

// The page's half of the handshake; the manager adds one to every page it manages.
class UIPage : public engine::Component {
  VESKO_COMPONENT(UIPage, engine::Component)
 public:
  void OnFirstFrame() override;
  // Sends "OnUIDisabling" with `isFinished` to the page's own components. Returns whether any of them
  // took it, so the manager can go on by itself when nothing will ever answer.
  bool Hide(engine::YesNo isFinished);
};

class UI : public engine::Component {
  VESKO_COMPONENT(UI, engine::Component)
 public:
  static inline engine::Ref<UI> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  engine::Ref<engine::Canvas> UICanvas;
  engine::Ref<engine::Image> iLoadingPanel;
  engine::Ref<engine::GameObject> menuPrefab;
  engine::Ref<engine::GameObject> gamePlayPrefab;
  engine::Ref<engine::GameObject> gameOverPrefab;
  engine::Ref<engine::GameObject> purchasePrefab;
  std::vector<engine::Ref<engine::GameObject>> pages;
  engine::Ref<engine::GameObject> previousActivePage;
  engine::Ref<engine::GameObject> currentActivePage;
  bool isLoading = false;

  void OnWake() override;
  void OnFirstFrame() override;

  // Replaces the current page by a new copy of `UIPagePrefab`; dropped while a change is under way.
  void Show(engine::Ref<engine::GameObject> UIPagePrefab, bool isToDestroy, bool isToShowLoadingPanel);
  // Hides the current page without showing another; `isFinished(true)` once it is out of the way.
  void Hide(engine::YesNo isFinished, bool isToDestroy);

  // Moves trans's local position; start it on one of your own components.
  static engine::Routine MoveTo(engine::Ref<engine::Transform> trans, engine::vec3 position, float duration);

 private:
  engine::Routine ShowingUI(engine::Ref<engine::GameObject> UIPagePrefab, bool isToDestroy, bool isToShowLoadingPanel);
  void HideCurrentPage(bool isToDestroy, engine::YesNo isHidden);
  void PlacePage(const engine::Ref<engine::GameObject>& UIPagePrefab);
  engine::Routine HideLoadingPanel();
  engine::Routine FadeTo(engine::Ref<engine::Image> image, float aValue, float duration);
  void InitPages();

  engine::RoutineHandle hideLoading_;
};
