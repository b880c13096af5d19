#include "game/ui/ui.h"

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "game/foundation/actions.h"

namespace {

constexpr float kOverlayFade = 0.2f;

// Wraps a callback so that only its first call gets through: a page that answers twice must not run a
// change twice (nor destroy the page that replaced it).
engine::YesNo Once(engine::YesNo fn) {
  auto spent = std::make_shared<bool>(false);
  return [spent, fn = std::move(fn)](bool value) {
    if (*spent) return;
    *spent = true;
    engine::YesNo call = fn;  // kept alive should the call free this wrapper
    if (call) call(value);
  };
}

}  // namespace

VESKO_REGISTER(UIPage, "UIPage", [](auto&) {})

void UIPage::OnFirstFrame() { gameObject()->Send("OnUIEnable"); }

bool UIPage::Hide(engine::YesNo isFinished) { return gameObject()->Send("OnUIDisabling", std::move(isFinished)); }

VESKO_REGISTER(UI, "UI", [](auto& t) {
  t.Field("UICanvas", &UI::UICanvas);
  t.Field("iLoadingPanel", &UI::iLoadingPanel);
  t.Field("menuPrefab", &UI::menuPrefab);
  t.Field("gamePlayPrefab", &UI::gamePlayPrefab);
  t.Field("gameOverPrefab", &UI::gameOverPrefab);
  t.Field("purchasePrefab", &UI::purchasePrefab);
  t.Field("pages", &UI::pages);
  t.Field("previousActivePage", &UI::previousActivePage);
  t.Field("currentActivePage", &UI::currentActivePage);
})

void UI::OnWake() {
  if (!Instance) Instance = this;
}

void UI::OnFirstFrame() {
  if (!UICanvas || !iLoadingPanel) {
    Report(engine::LogLevel::Error,
           std::string("no ") + (UICanvas ? "iLoadingPanel" : "UICanvas") + "; pages cannot change");
    SetEnabled(false);
    return;
  }
  InitPages();
}

void UI::InitPages() {
  if (engine::GameObject* page = currentActivePage.TryGet(); page && !page->Find<UIPage>())
    page->Add<UIPage>();
}

void UI::Show(engine::Ref<engine::GameObject> UIPagePrefab, bool isToDestroy, bool isToShowLoadingPanel) {
  if (isLoading) return;
  if (!UIPagePrefab) {
    engine::Log::Error("UI: Show was given no page template; the page stays");
    return;
  }
  if (!UICanvas || !iLoadingPanel) {
    engine::Log::Error(std::string("UI: no ") + (UICanvas ? "iLoadingPanel" : "UICanvas") + "; the page stays");
    return;
  }
  // The fade-out of the last change would switch the overlay off under this one.
  if (hideLoading_.Running()) StopRoutine(hideLoading_);
  StartRoutine(ShowingUI(std::move(UIPagePrefab), isToDestroy, isToShowLoadingPanel));
}

engine::Routine UI::ShowingUI(engine::Ref<engine::GameObject> UIPagePrefab, bool isToDestroy,
                              bool isToShowLoadingPanel) {
  isLoading = true;
  if (isToShowLoadingPanel) {
    iLoadingPanel->gameObject()->Activate(true);
    co_yield FadeTo(iLoadingPanel, 1, kOverlayFade);
  }
  engine::Ref<UI> self(this);
  HideCurrentPage(isToDestroy, [self, UIPagePrefab](bool) {
    if (UI* ui = self.TryGet()) ui->PlacePage(UIPagePrefab);
  });
  co_yield nullptr;
}

void UI::PlacePage(const engine::Ref<engine::GameObject>& UIPagePrefab) {
  if (engine::GameObject* prefab = UIPagePrefab.TryGet(); prefab && UICanvas) {
    engine::Transform* from = prefab->transform();
    engine::GameObject* page = engine::Spawn(prefab, UICanvas->transform());
    engine::Transform* t = page->transform();
    t->SetLocalScale(from->localScale());
    if (auto* rect = page->Find<engine::RectTransform>()) {
      rect->SetOffsetMax({0, 0});
      rect->SetOffsetMin({0, 0});
    }
    t->SetLocalRotation(from->localRotation());
    t->SetLocalPosition({0, 0, 0});
    if (!page->Find<UIPage>()) page->Add<UIPage>();
    page->name = prefab->name;
    currentActivePage = page;
  } else {
    // The template (or the canvas) went while the old page took its time; the change still ends.
    engine::Log::Error("UI: the page template or canvas is gone; no new page");
  }
  isLoading = false;
  hideLoading_ = StartRoutine(HideLoadingPanel());
}

void UI::HideCurrentPage(bool isToDestroy, engine::YesNo isHidden) {
  engine::YesNo hidden = Once(std::move(isHidden));
  engine::GameObject* page = currentActivePage.TryGet();
  if (!page) {
    // Nothing on screen to wait for: waiting would hang the manager for good.
    hidden(true);
    return;
  }
  UIPage* protocol = page->Find<UIPage>();
  if (!protocol) protocol = page->Add<UIPage>();
  engine::Ref<UI> self(this);
  engine::YesNo answer = Once([self, isToDestroy, hidden](bool) {
    // The page may hold this very callback: once it is destroyed, nothing captured here is left.
    engine::YesNo then = hidden;
    if (UI* ui = self.TryGet(); ui && isToDestroy) engine::Destroy(ui->currentActivePage);
    then(true);
  });
  if (!protocol->Hide(answer)) {
    engine::Log::Warning("UI: page '" + page->name + "' does not answer \"OnUIDisabling\"; going on without it");
    answer(true);
  }
}

void UI::Hide(engine::YesNo isFinished, bool isToDestroy) {
  engine::Ref<UI> self(this);
  HideCurrentPage(false, [self, isFinished, isToDestroy](bool) {
    if (UI* ui = self.TryGet()) ui->HideCurrentPage(isToDestroy, isFinished);
  });
}

engine::Routine UI::HideLoadingPanel() {
  co_yield FadeTo(iLoadingPanel, 0, kOverlayFade);
  iLoadingPanel->gameObject()->Activate(false);
}

// Same stepping as every transition: from the colour it finds, on game time.
engine::Routine UI::FadeTo(engine::Ref<engine::Image> image, float aValue, float duration) {
  return Actions::FadeTo(engine::Ref<engine::Graphic>(image), aValue, duration);
}

engine::Routine UI::MoveTo(engine::Ref<engine::Transform> trans, engine::vec3 position, float duration) {
  return Actions::Move(std::move(trans), position, duration);
}
