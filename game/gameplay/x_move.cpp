#include "game/gameplay/x_move.h"

#include <cmath>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

VESKO_REGISTER(XMove, "XMove", [](auto& t) {
  t.Field("moveDuration", &XMove::moveDuration);
  t.Field("maxX", &XMove::maxX);
  t.Field("minX", &XMove::minX);
  t.Field("moveDirection", &XMove::moveDirection);
  t.Field("randomDirection", &XMove::randomDirection);
})

void XMove::OnFirstFrame() {
  if (!(moveDuration > 0) || !std::isfinite(moveDuration)) {
    Report(engine::LogLevel::Error,
           "moveDuration " + std::to_string(moveDuration) + " is not a positive time; it stays where it is");
    SetEnabled(false);
    return;
  }
  if (randomDirection) moveDirection = engine::Random::Range(0, 5) == 0 ? -1 : 1;
}

void XMove::OnFrame() {
  engine::Transform* t = transform();
  engine::vec3 p = t->localPosition();
  p.x += engine::FrameClock().frameTime * moveDirection / moveDuration;
  t->SetLocalPosition(p);
  if (p.x >= maxX) moveDirection = -1;
  if (p.x <= minX) moveDirection = 1;  // when both hold, this one wins
}
