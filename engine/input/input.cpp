/*
 * Collects device events in a queue and turns them, once a frame, into the snapshot that the
 * queries read. Push only appends to the queue; BeginFrame clears the previous frame's edges,
 * pumps the sources, then hands each queued event to Apply, which makes the state changes. Touches
 * also drive mouse button 0 through one primary finger, so code that reads the pointer works with
 * either device. The state lives in the world's launch state, except multi-touch and the screen
 * size, which are statics with a reset of their own.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/core/launch.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// `held` survives from frame to frame; the two edges last until BeginFrame clears them. Both
// methods set an edge only when `held` really changes, so a repeated down report, such as a key's
// auto-repeat, gives no second press.
struct Button {
  bool held = false;
  bool down = false;  // went down this frame
  bool up = false;    // went up this frame

  void Press() {
    if (held) return;
    held = true;
    down = true;
  }
  void Release() {
    if (!held) return;
    held = false;
    up = true;
  }
};

struct State {
  std::array<Button, Input::kMouseButtons> buttons{};
  std::array<Button, kKeyCount> keys{};
  vec3 pointer{0};
  std::vector<Touch> touches;
  std::string typed;  // this frame's text
  int primaryFinger = -1;  // the finger that drives button 0, -1 when none
  std::vector<InputEvent> queue;
  // Not owned: ~InputSource takes a source out before its pointer goes stale.
  std::vector<InputSource*> sources;
};

// The world owns it and never goes away, so a source may still unhook itself at exit.
State& S() { return World::Get().LaunchState<State>(); }

const LaunchReset kLaunchValues{[] {
  Input::multiTouch = true;
  Screen::Reset();
}};

bool ValidButton(int button) { return button >= 0 && button < Input::kMouseButtons; }
bool ValidKey(Key key) {
  int k = static_cast<int>(key);
  return key != Key::None && k > 0 && k < kKeyCount;
}
Button* KeyState(Key key) { return ValidKey(key) ? &S().keys[static_cast<int>(key)] : nullptr; }

// Skips touches that have ended, so a finger that lifts and lands again within one frame gets a
// second entry beside the old one. The pointer is into the vector and is good only until the next
// push_back or erase.
Touch* FindTouch(int fingerId) {
  for (Touch& t : S().touches)
    if (t.fingerId == fingerId && t.phase != TouchStage::Up) return &t;
  return nullptr;
}

int LiveTouches() {
  int n = 0;
  for (const Touch& t : S().touches)
    if (t.phase != TouchStage::Up) ++n;
  return n;
}

void Apply(const InputEvent& e) {
  State& s = S();
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::PointerDown:
      s.pointer = {e.position.x, e.position.y, 0};
      if (ValidButton(e.button)) s.buttons[e.button].Press();
      break;
    case Kind::PointerMove: s.pointer = {e.position.x, e.position.y, 0}; break;
    case Kind::PointerUp:
      s.pointer = {e.position.x, e.position.y, 0};
      if (ValidButton(e.button)) s.buttons[e.button].Release();
      break;
    case Kind::KeyDown:
      if (Button* k = KeyState(e.key)) k->Press();
      break;
    case Kind::KeyUp:
      if (Button* k = KeyState(e.key)) k->Release();
      break;
    case Kind::Text: s.typed += e.text; break;
    case Kind::TouchDown: {
      if (FindTouch(e.fingerId)) break;  // already down: a repeated report
      int live = LiveTouches();
      if (!Input::multiTouch && live > 0) break;  // a second finger without multi-touch
      vec3 p{e.position.x, e.position.y, 0};
      s.touches.push_back({e.fingerId, p, TouchStage::Down});
      // Only a finger that lands with no other down becomes primary. If finger 1 is primary and
      // lifts while finger 2 stays, a third finger finds `live` at 1 and does not press button 0.
      if (live == 0 && s.primaryFinger < 0) {
        s.primaryFinger = e.fingerId;
        s.pointer = p;
        s.buttons[0].Press();
      }
      break;
    }
    case Kind::TouchMove: {
      Touch* t = FindTouch(e.fingerId);
      if (!t) break;  // an ignored finger
      t->position = {e.position.x, e.position.y, 0};
      // A touch that landed this frame keeps Down even when it moves, so the game does not miss
      // the landing.
      if (t->phase == TouchStage::Holding) t->phase = TouchStage::Moving;
      if (e.fingerId == s.primaryFinger) s.pointer = t->position;
      break;
    }
    case Kind::TouchUp: {
      Touch* t = FindTouch(e.fingerId);
      if (!t) break;
      t->position = {e.position.x, e.position.y, 0};
      // The entry stays in the list so the game can read the end of the touch; the next BeginFrame
      // erases it.
      t->phase = TouchStage::Up;
      if (e.fingerId == s.primaryFinger) {
        s.primaryFinger = -1;
        s.pointer = t->position;
        s.buttons[0].Release();
      }
      break;
    }
  }
}

}  // namespace

InputSource::~InputSource() { Input::RemoveSource(this); }

bool Input::PointerPressed(int button) { return ValidButton(button) && S().buttons[button].down; }
bool Input::PointerHeld(int button) { return ValidButton(button) && S().buttons[button].held; }
bool Input::PointerReleased(int button) { return ValidButton(button) && S().buttons[button].up; }
vec3 Input::PointerPosition() { return S().pointer; }

bool Input::KeyPressed(Key key) {
  const Button* k = KeyState(key);
  return k && k->down;
}
bool Input::KeyHeld(Key key) {
  const Button* k = KeyState(key);
  return k && k->held;
}
bool Input::KeyReleased(Key key) {
  const Button* k = KeyState(key);
  return k && k->up;
}
bool Input::BackPressed() { return KeyPressed(Key::Escape) || KeyPressed(Key::Back); }

bool Input::AnythingPressed() {
  const State& s = S();
  auto isDown = [](const Button& b) { return b.down; };
  return std::any_of(s.keys.begin(), s.keys.end(), isDown) || std::any_of(s.buttons.begin(), s.buttons.end(), isDown);
}

const std::string& Input::TypedText() { return S().typed; }

int Input::TouchCount() {
  int n = static_cast<int>(S().touches.size());
  // multiTouch can be switched off while several fingers are down, so the list may hold more than
  // the one reported.
  return multiTouch ? n : std::min(n, 1);
}

Touch Input::TouchAt(int index) {
  if (index < 0 || index >= TouchCount()) {
    Log::Warning("Input.TouchAt(" + std::to_string(index) + "): there are " + std::to_string(TouchCount()) +
                 " touches this frame");
    return {};
  }
  return S().touches[index];
}

void Input::Push(const InputEvent& event) { S().queue.push_back(event); }

void Input::AddSource(InputSource* source) {
  auto& list = S().sources;
  if (source && std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void Input::RemoveSource(InputSource* source) {
  auto& list = S().sources;
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

void Input::BeginFrame() {
  State& s = S();
  for (Button& b : s.buttons) b.down = b.up = false;
  for (Button& k : s.keys) k.down = k.up = false;
  s.typed.clear();
  // Touches that ended last frame are gone; the rest stay still until an event moves them.
  std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchStage::Up; });
  for (Touch& t : s.touches) t.phase = TouchStage::Holding;

  auto sources = s.sources;  // a source may unhook itself while pumping
  // The second look-up skips a source that an earlier one removed, and perhaps destroyed, during
  // this round.
  for (InputSource* src : sources)
    if (std::find(s.sources.begin(), s.sources.end(), src) != s.sources.end()) src->Pump();

  std::vector<InputEvent> events;
  events.swap(s.queue);
  for (const InputEvent& e : events) Apply(e);
}

void Input::Reset() {
  State& s = S();
  s.buttons = {};
  s.keys = {};
  s.pointer = vec3(0);
  s.touches.clear();
  s.typed.clear();
  s.primaryFinger = -1;
  s.queue.clear();
  s.sources.clear();
  multiTouch = true;
  Screen::Reset();
}

}  // namespace engine
