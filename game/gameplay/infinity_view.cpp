#include "game/gameplay/infinity_view.h"

#include "engine/core/clock.h"
#include "game/foundation/vect.h"

VESKO_REGISTER(InfinityView, "InfinityView", [](auto& t) {
  t.Field("attachedFloor", &InfinityView::attachedFloor);
  t.Field("check", &InfinityView::check);
  t.Field("firstTime", &InfinityView::firstTime);
  t.Field("dt", &InfinityView::dt);
  t.Field("currentVect", &InfinityView::currentVect);
  t.Field("lastVect", &InfinityView::lastVect);
  t.Field("lastPosition", &InfinityView::lastPosition);
})

bool InfinityView::SamePosition(const engine::vec3& a, const engine::vec3& b) {
  engine::vec3 d = a - b;
  return glm::dot(d, d) < 0.00001f * 0.00001f;
}

void InfinityView::Check() {
  dt = 0;
  check = false;
}

void InfinityView::OnFrame() {
  engine::vec3 position = transform()->position();
  // Until its first report a tile that has never been placed away from the origin counts as moved, so
  // every tile reports once.
  bool unreported = firstTime && SamePosition(lastPosition, Vect::zero);
  bool moved = !SamePosition(position, lastPosition) || unreported;
  if (!check) {
    if (!moved) return;
    check = true;
    dt = 0;
  }
  if (dt < 1) {
    // Moves during the wait do not restart it.
    dt += engine::FrameClock().frameTime / kReportDelay;
    return;
  }
  // Back where it was reported last: the report waits until the tile stands elsewhere.
  if (!moved) return;

  currentVect = position;
  lastVect = lastPosition;
  lastPosition = position;
  check = false;
  firstTime = false;
  dt = 0;
  if (OnChange.HasHandlers()) OnChange.Raise(this);
}
