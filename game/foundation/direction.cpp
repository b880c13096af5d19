#include "game/foundation/direction.h"

#include "engine/core/clock.h"

VESKO_REGISTER(Direction, "Direction", [](auto& t) {
  t.Field("direction", &Direction::direction);
  t.Field("delay", &Direction::delay);
})

void Direction::OnFirstFrame() { oldpos = transform()->position(); }

void Direction::OnFrame() {
  newpos = transform()->position();
  // No delay follows at once (and keeps a zero frame over a zero delay from giving 0/0).
  float t = delay > 0 ? engine::math::Clamp01(engine::FrameClock().unscaledFrameTime / delay) : 1.0f;
  direction = engine::math::Normalized(direction + ((newpos - oldpos) - direction) * t);
  oldpos = newpos;
  newpos = transform()->position();
}
