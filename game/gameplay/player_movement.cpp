/*
 * Steers the runner by turning it a limited amount in each physics step while the pointer is down.
 * OnFrame keeps isDown up to date from the pointer, and OnPhysicsStep reads it together with the
 * joystick's direction and distance. Presses and releases belong to a frame, while physics may
 * step several times or not at all within one, so the state is held in a flag between the two.
 */
#include "game/gameplay/player_movement.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/foundation/vect.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/virtual_joystick.h"

VESKO_REGISTER(PlayerMovement, "PlayerMovement", [](auto& t) {
  t.Field("joystick", &PlayerMovement::joystick);
  t.Field("pv", &PlayerMovement::pv);
  t.Field("isDown", &PlayerMovement::isDown);
  t.Field("touchCamera", &PlayerMovement::touchCamera);
  t.Method("MouseDown", &PlayerMovement::MouseDown);
})

namespace {

// `current` turned toward `target` by at most `maxRadians`, keeping its length; unchanged when either
// has no length to turn by.
engine::vec3 RotateTowards(const engine::vec3& current, const engine::vec3& target, float maxRadians) {
  float length = glm::length(current);
  float targetLength = glm::length(target);
  // Written as a negated comparison so that a NaN limit is also turned away.
  if (length < 1e-5f || targetLength < 1e-5f || !(maxRadians > 0)) return current;
  engine::vec3 from = current / length, to = target / targetLength;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
  float angle = std::acos(engine::math::Clamp(glm::dot(from, to), -1, 1));
  // Within reach, it lands exactly on the target direction instead of overshooting and swinging
  // back.
  if (angle <= maxRadians) return to * length;
  engine::vec3 axis = glm::cross(from, to);
  if (glm::length(axis) < 1e-6f) {
    // Opposite directions: any perpendicular axis will do; turn about the vertical where there is one.
    axis = glm::cross(from, Vect::up);
    // The cross product with up vanishes when `from` is itself vertical, so a horizontal axis is
    // used.
    if (glm::length(axis) < 1e-6f) axis = glm::cross(from, Vect::right);
  }
  return glm::angleAxis(maxRadians, glm::normalize(axis)) * current;
}

}  // namespace

void PlayerMovement::MouseDown() { isDown = true; }

engine::vec3 PlayerMovement::GetMousePos() {
  engine::vec3 p = engine::Input::PointerPosition();
  return {p.x, p.y, 1};
}

void PlayerMovement::OnFirstFrame() {
  touchCamera = engine::Camera::main();
  // Replaces whatever the registered field held with the scene's current joystick.
  joystick = VirtualJoystick::Instance;
  auto fail = [&](const std::string& problem) {
    Report(engine::LogLevel::Error, std::string(problem) + "; the runner does not turn");
    // The frame and physics methods use joystick and pv unchecked, so the component is switched
    // off when either is missing.
    SetEnabled(false);
  };
  if (!joystick) return fail("no VirtualJoystick in the scene");
  if (!pv) return fail("no pv");
}

void PlayerMovement::OnFrame() {
  if (engine::Input::PointerPressed(0)) isDown = true;
  if (engine::Input::PointerReleased(0)) {
    isDown = false;
    // Clears the knob's travel, so the next press does not start turning at the old rate.
    joystick->distance = 0;
  }
}

void PlayerMovement::OnPhysicsStep() {
  if (!isDown) return;
  engine::Transform* t = transform();
  // Radians for this step: speed 5, distance 0.5 and a step of 0.02 allow 0.05, about 2.9 degrees.
  float maxTurn = pv->rotationSpeed * joystick->distance * engine::FrameClock().physicsStep;
  // A joystick direction of zero length returns the forward unchanged, so a press without a drag
  // does not turn the runner.
  engine::vec3 forward = RotateTowards(t->forward(), joystick->InputDirection, maxTurn);
  t->SetRotation(engine::math::LookRotation(forward, Vect::up));
}
