#include "game/gameplay/virtual_joystick.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/foundation/vect.h"

VESKO_REGISTER(VirtualJoystick, "VirtualJoystick", [](auto& t) {
  t.Field("bgImg", &VirtualJoystick::bgImg);
  t.Field("jsImg", &VirtualJoystick::jsImg);
  t.Field("InputDirection", &VirtualJoystick::InputDirection);
  t.Field("jstick", &VirtualJoystick::jstick);
  t.Field("mainCam", &VirtualJoystick::mainCam);
  t.Field("distance", &VirtualJoystick::distance);
  t.Field("startPosition", &VirtualJoystick::startPosition);
  t.Field("down", &VirtualJoystick::down);
})

namespace {

// Travel of the knob, in interface units, that counts as a distance of 1.
constexpr float kUnitsPerDistance = 33;

// `screen` (pixels) in the rectangle of `object`, relative to its pivot, in the rectangle's own units;
// false when the object has no area on a canvas. Canvases cover the screen, so no camera is involved.
bool ScreenToLocal(const engine::GameObject* object, const engine::vec2& screen, engine::vec2& local) {
  engine::Rect onScreen = engine::ScreenRectOf(object);
  engine::Rect own = engine::LocalRectOf(object);
  if (!(onScreen.width > 0) || !(onScreen.height > 0) || !(own.width > 0) || !(own.height > 0)) return false;
  local.x = own.x + (screen.x - onScreen.x) * own.width / onScreen.width;
  local.y = own.y + (screen.y - onScreen.y) * own.height / onScreen.height;
  return true;
}

}  // namespace

void VirtualJoystick::OnWake() {
  if (!Instance) Instance = this;
}

engine::RectTransform* VirtualJoystick::Knob() const { return jsImg->Find<engine::RectTransform>(); }

void VirtualJoystick::OnFirstFrame() {
  mainCam = engine::Camera::main();
  InputDirection = Vect::zero;
  engine::Input::multiTouch = false;
  auto fail = [&](const std::string& problem) {
    Report(engine::LogLevel::Error, std::string(problem) + "; the joystick is off");
    SetEnabled(false);
  };
  if (!bgImg) return fail("no bgImg");
  if (!jsImg) return fail("no jsImg");
  if (!Knob()) return fail("the knob '" + jsImg->gameObject()->name + "' has no RectTransform");
  if (!jstick) return fail("no jstick");
  if (!mainCam) return fail("no main camera to place it under the finger");
}

void VirtualJoystick::OnPointerDown(engine::PointerEvent& ped) { OnDrag(ped); }

void VirtualJoystick::OnDrag(engine::PointerEvent& ped) {
  engine::RectTransform* knob = Knob();
  if (!knob) return;  // refused in the first frame; events may come before it
  if (!down) {
    // The first event of a gesture only places the joystick.
    down = true;
    jstick->SetPosition(mainCam->ScreenToWorld({ped.position.x, ped.position.y, 1}));
    startPosition = knob->anchoredPosition;
    InputDirection = Vect::zero;
    return;
  }
  // Measured before the knob moves: the distance trails the knob by one event.
  distance = glm::length(startPosition - knob->anchoredPosition) / kUnitsPerDistance;

  engine::GameObject* background = bgImg->gameObject();
  engine::vec2 local;
  if (!ScreenToLocal(background, ped.position, local)) return;
  engine::Rect area = engine::LocalRectOf(background);
  engine::vec3 direction{2 * local.x / area.width, 0, 2 * local.y / area.height};
  if (glm::length(direction) > 1) direction = glm::normalize(direction);
  InputDirection = direction;
  knob->anchoredPosition = {InputDirection.x * area.width / 3, InputDirection.z * area.height / 3};
}

void VirtualJoystick::OnPointerUp(engine::PointerEvent& ped) {
  InputDirection = Vect::zero;
  if (engine::RectTransform* knob = Knob()) knob->anchoredPosition = {0, 0};
  down = false;
}
