#pragma once
// Pointer, touch and key state as the game reads it, one snapshot per frame.
//
// Devices (the window's event pump later, ScriptedInput in tests) never write the state: they push
// InputEvents, and Input::BeginFrame, run in the frame's "input" step, turns everything queued since
// the previous frame into this frame's down / held / up answers. Events are applied in the order they
// arrived, so a press and a release within one frame give both "down" and "up" that frame.
//
// Positions are screen pixels with the origin at the bottom-left corner, z always 0.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class Key {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space,
  Escape,
  Enter,
  Backspace,
  Left,
  Right,
  Up,
  Down,
  Back,  // the device's back key
};
inline constexpr int kKeyCount = static_cast<int>(Key::Back) + 1;

// The game's drawable area in pixels (portrait by default).
struct Screen {
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;
  static inline int width = kDefaultWidth;
  static inline int height = kDefaultHeight;
  static void Reset() {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
};

enum class TouchStage { Down, Moving, Holding, Up };

struct Touch {
  int fingerId = -1;
  vec3 position{0};
  TouchStage phase = TouchStage::Up;
};

// One thing a device saw happen.
struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, Text };
  Kind kind = Kind::PointerMove;
  vec3 position{0};  // pointer and touch events
  int button = 0;       // pointer down/up: 0 left, 1 right, 2 middle
  int fingerId = 0;     // touch events
  Key key = Key::None;
  std::string text{};   // text events: what was typed, UTF-8

  static InputEvent PointerDown(const vec3& position, int button = 0) {
    return {Kind::PointerDown, position, button};
  }
  static InputEvent PointerMove(const vec3& position) { return {Kind::PointerMove, position}; }
  static InputEvent PointerUp(const vec3& position, int button = 0) { return {Kind::PointerUp, position, button}; }
  static InputEvent KeyDown(Key key) { return {Kind::KeyDown, vec3(0), 0, 0, key}; }
  static InputEvent KeyUp(Key key) { return {Kind::KeyUp, vec3(0), 0, 0, key}; }
  static InputEvent TouchDown(int fingerId, const vec3& position) {
    return {Kind::TouchDown, position, 0, fingerId};
  }
  static InputEvent TouchMove(int fingerId, const vec3& position) {
    return {Kind::TouchMove, position, 0, fingerId};
  }
  static InputEvent TouchUp(int fingerId, const vec3& position) { return {Kind::TouchUp, position, 0, fingerId}; }
  static InputEvent TextInput(std::string typed) {
    return {Kind::Text, vec3(0), 0, 0, Key::None, std::move(typed)};
  }
};

// A device. Pump is called at the start of every input frame and pushes what happened since the last
// one through Input::Push. A source unhooks itself when destroyed.
class InputSource {
 public:
  InputSource() = default;
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  virtual ~InputSource();
  virtual void Pump() = 0;
};

class Input {
 public:
  static constexpr int kMouseButtons = 3;

  // The primary pointer is button 0: the left mouse button or the first touch.
  static bool PointerPressed(int button);
  static bool PointerHeld(int button);  // held at the end of this frame's events
  static bool PointerReleased(int button);
  static vec3 PointerPosition();

  static bool KeyPressed(Key key);
  static bool KeyHeld(Key key);
  static bool KeyReleased(Key key);
  // Escape on a keyboard, Back on a phone.
  static bool BackPressed();
  // A key or a pointer button went down this frame.
  static bool AnythingPressed();
  // The text typed this frame (UTF-8, in the order it came), empty when nothing was.
  static const std::string& TypedText();

  // Touches of this frame, those that ended in it included (phase Ended); without multi-touch at most
  // one, and fingers that land while another is down are ignored for their whole contact.
  static int TouchCount();
  static Touch TouchAt(int index);
  static inline bool multiTouch = true;

  // Queues an event for the next BeginFrame (a device's way in).
  static void Push(const InputEvent& event);
  static void AddSource(InputSource* source);
  static void RemoveSource(InputSource* source);

  // Starts a frame: pumps the sources and applies the queued events (the frame's "input" step).
  static void BeginFrame();
  // Back to launch state: no events, nothing held, no sources, multi-touch on, default screen size.
  static void Reset();
};

}  // namespace engine
