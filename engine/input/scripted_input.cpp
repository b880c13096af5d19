/*
 * Schedules scripted events on numbered input frames and pushes them into Input as those frames
 * start. Each action method takes its frame from NextFree, files its events through At and moves
 * `cursor_` on, so successive calls play one after another; Pump delivers what is due and advances
 * `pumped_`. Positions in `pointer_` and `fingers_` change when an action is scripted, ahead of
 * its delivery.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>

namespace engine {

ScriptedInput::ScriptedInput() { Input::AddSource(this); }

// `cursor_` falls behind when the script has been idle: with cursor_ 3 and pumped_ 10 the next
// action lands on frame 10, not in the past.
long long ScriptedInput::NextFree() const { return std::max(cursor_, pumped_); }

void ScriptedInput::At(long long frame, const InputEvent& event) {
  // Keep frame order; events of one frame keep the order they were scripted in.
  auto it = std::upper_bound(pending_.begin(), pending_.end(), frame,
                             [](long long f, const Due& d) { return f < d.frame; });
  pending_.insert(it, Due{frame, event});
}

void ScriptedInput::PressAt(int frameOffset, const vec3& position) {
  long long frame = NextFree() + std::max(0, frameOffset);
  pointer_ = position;
  At(frame, InputEvent::PointerDown(position));
  cursor_ = frame + 1;
}

void ScriptedInput::DragTo(const vec3& position, int frames) {
  frames = std::max(1, frames);
  long long first = NextFree();
  vec3 from = pointer_;
  for (int i = 1; i <= frames; ++i) {
    // From x 0 to 30 over 3 frames this gives 10, 20, 30; the last step uses `position` itself, so
    // rounding cannot leave it short.
    vec3 p = i == frames ? position : from + (position - from) * (static_cast<float>(i) / frames);
    At(first + i - 1, InputEvent::PointerMove(p));
  }
  pointer_ = position;
  cursor_ = first + frames;
}

void ScriptedInput::Release() {
  long long frame = NextFree();
  At(frame, InputEvent::PointerUp(pointer_));
  cursor_ = frame + 1;
}

void ScriptedInput::Tap(const vec3& position) {
  long long frame = NextFree();
  pointer_ = position;
  At(frame, InputEvent::PointerDown(position));
  At(frame, InputEvent::PointerUp(position));
  cursor_ = frame + 1;
}

void ScriptedInput::TapKey(Key key) {
  long long frame = NextFree();
  At(frame, InputEvent::KeyDown(key));
  At(frame + 1, InputEvent::KeyUp(key));
  // The key's release shares its frame with the next action, which is filed after it.
  cursor_ = frame + 1;
}

void ScriptedInput::Type(const std::string& text) {
  long long frame = NextFree();
  At(frame, InputEvent::TextInput(text));
  cursor_ = frame + 1;
}

void ScriptedInput::TouchDown(int fingerId, const vec3& position) {
  long long frame = NextFree();
  At(frame, InputEvent::TouchDown(fingerId, position));
  std::erase_if(fingers_, [fingerId](const auto& f) { return f.first == fingerId; });
  fingers_.emplace_back(fingerId, position);
  cursor_ = frame + 1;
}

void ScriptedInput::TouchMove(int fingerId, const vec3& position) {
  long long frame = NextFree();
  At(frame, InputEvent::TouchMove(fingerId, position));
  for (auto& f : fingers_)
    if (f.first == fingerId) f.second = position;
  cursor_ = frame + 1;
}

void ScriptedInput::TouchUp(int fingerId) {
  long long frame = NextFree();
  vec3 at{0};
  // An unknown finger leaves (0, 0), and Input drops an up that has no live touch.
  for (const auto& f : fingers_)
    if (f.first == fingerId) at = f.second;
  std::erase_if(fingers_, [fingerId](const auto& f) { return f.first == fingerId; });
  At(frame, InputEvent::TouchUp(fingerId, at));
  cursor_ = frame + 1;
}

void ScriptedInput::Wait(int frames) { cursor_ = NextFree() + std::max(0, frames); }

void ScriptedInput::Pump() {
  while (!pending_.empty() && pending_.front().frame <= pumped_) {
    InputEvent e = pending_.front().event;
    pending_.pop_front();
    Input::Push(e);
  }
  ++pumped_;
}

}  // namespace engine
