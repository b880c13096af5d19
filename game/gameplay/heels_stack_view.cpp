/*
 * Lists a pickup with the current level in its first frame and takes it off again when it is
 * picked. Both steps look the level up through the shared controller, and a gap in that chain
 * gives null: joining then reports an error, while picking carries on and still removes the
 * object.
 */
#include "game/gameplay/heels_stack_view.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"

VESKO_REGISTER(HeelsStackView, "HeelsStackView", [](auto& t) {
  t.Field("value", &HeelsStackView::value);
  t.Field("pick", &HeelsStackView::pick);
})

namespace {
LevelView* CurrentLevelView() {
  Controller* c = Controller::self.TryGet();
  LevelController* levels = c ? c->levelController.TryGet() : nullptr;
  return levels ? levels->currentLevelView.TryGet() : nullptr;
}
}  // namespace

void HeelsStackView::OnFirstFrame() {
  LevelView* level = CurrentLevelView();
  if (!level) {
    Report(engine::LogLevel::Error, "no current level; the pickup is not listed");
    return;
  }
  level->heelsStackViews.emplace_back(this);
}

void HeelsStackView::Picked() {
  if (pick) return;
  pick = true;
  if (LevelView* level = CurrentLevelView()) {
    auto& list = level->heelsStackViews;
    // Delisted at once and not when the shrinking ends, so the list omits a pickup that is still
    // visible.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p == this; }), list.end());
  }
  engine::GameObject* self = gameObject();
  // Without a child there is no tween whose completion could destroy the object, so it is
  // destroyed here.
  if (transform()->childCount() == 0) {
    engine::Log::Warning("HeelsStackView on '" + self->name + "': nothing to shrink; removed at once");
    engine::Destroy(self);
    return;
  }
  engine::Ref<engine::GameObject> pickup(self);
  engine::Tweens::Scale(transform()->GetChild(0), 0, 0.3f).OnComplete([pickup] { engine::Destroy(pickup); });
}
