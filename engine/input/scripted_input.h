#pragma once
// A pretend device for tests: a timeline of pointer, touch and key actions, delivered through
// Input::Push at the frames they are due, exactly as a real device's events would be.
//
// Frames are counted in input frames (Input::BeginFrame calls) from the next one. Each action lands on
// the script's next free frame, the one after the previous action (or the next frame when nothing is
// pending), so PressAt(p); DragTo(q, 3); Release() presses, moves for three frames, then releases.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"

namespace engine {

class ScriptedInput : public InputSource {
 public:
  // Hooks itself into Input; unhooks when destroyed.
  ScriptedInput();

  // Primary pointer (button 0) down at `position`, on the next free frame or `frameOffset` frames after it.
  void PressAt(const vec3& position) { PressAt(0, position); }
  void PressAt(int frameOffset, const vec3& position);
  // Moves the pointer in a straight line to `position`, one step per frame over `frames` frames (at
  // least one), arriving on the last.
  void DragTo(const vec3& position, int frames = 1);
  // Primary pointer up where it is.
  void Release();
  // Down and up within one frame.
  void Tap(const vec3& position);
  // Key down on the next free frame, up on the frame after.
  void TapKey(Key key);
  // Text typed (UTF-8) on the next free frame: Input::TypedText() gives it that frame.
  void Type(const std::string& text);
  // Touches by finger, each on the next free frame (the first touch is the primary pointer).
  void TouchDown(int fingerId, const vec3& position);
  void TouchMove(int fingerId, const vec3& position);
  void TouchUp(int fingerId);
  // Waits `frames` frames before the next action.
  void Wait(int frames);

  // Nothing left to deliver.
  bool Done() const { return pending_.empty(); }
  // Where the script's pointer is after every action queued so far.
  vec3 pointer() const { return pointer_; }

  void Pump() override;

 private:
  struct Due {
    long long frame;
    InputEvent event;
  };
  long long NextFree() const;
  void At(long long frame, const InputEvent& event);

  std::deque<Due> pending_;  // in frame order
  long long pumped_ = 0;     // input frames seen so far: the next one has this number
  long long cursor_ = 0;     // earliest frame for the next action
  vec3 pointer_{0};
  std::vector<std::pair<int, vec3>> fingers_;  // scripted fingers down, for TouchUp's position
};

}  // namespace engine
