#include "game/foundation/kinematic_velocity.h"

VESKO_REGISTER(KinematicVelocity, "KinematicVelocity", [](auto&) {})

void KinematicVelocity::OnFirstFrame() { oldpos = transform()->position(); }

void KinematicVelocity::OnFrame() {
  newpos = transform()->position();
  // Only the direction is kept, so the displacement is normalised as it is: dividing by the frame time
  // first would change nothing but give NaN on a frame of 0 seconds (a paused game).
  velocity = engine::math::Normalized(newpos - oldpos);
  oldpos = newpos;
  newpos = transform()->position();
}
