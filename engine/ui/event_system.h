#pragma once
// Taps and drags on the interface. Once a frame, right after the input snapshot, the event system
// ray casts the primary pointer against the graphics of every active canvas (top canvas first, later
// graphics before earlier ones) and sends the events to handlers found on the hit object or, failing
// that, its nearest parent that has one:
//
//   pointer down   OnPointerDown on the hit's handler; it becomes the press target. A drag handler on the
//                  hit or its parents becomes the drag target (drags stay with it until release) and is
//                  told OnInitializePotentialDrag at once.
//   pointer moved  past kDragThreshold pixels from the press point: OnBeginDrag once, then OnDrag on
//                  every move, all on the drag target, wherever the pointer is.
//   pointer up     OnPointerUp on the press target; OnPointerClick on it when the pointer is still over
//                  the press target (or one of its children) and no drag began; OnEndDrag when one did.
//
// Graphics that block taps stop the ray even without a handler: a tap on a full-screen panel does not
// reach the buttons behind it. A handler is any component of the hit object deriving from the
// interfaces below, active and enabled. panel groups with blocksRaycasts off let taps through; with
// interactable off, selectables in them ignore taps.
#include <vector>

#include "engine/core/registry.h"

namespace engine {

class Graphic;

struct PointerEvent {
  vec2 position{0};       // screen pixels, bottom-left origin
  vec2 pressPosition{0};  // where the press began
  vec2 delta{0};          // since the previous event
  int button = 0;
  bool dragging = false;
  Ref<GameObject> pointerPress;  // the object that took the press
  Ref<GameObject> pointerDrag;   // the object that takes the drag
  Ref<GameObject> hit;           // what the ray hit when the event was made (may be none)
};

class PressReceiver {
 public:
  virtual ~PressReceiver() = default;
  virtual void OnPointerDown(PointerEvent& e) = 0;
};
class ReleaseReceiver {
 public:
  virtual ~ReleaseReceiver() = default;
  virtual void OnPointerUp(PointerEvent& e) = 0;
};
class TapReceiver {
 public:
  virtual ~TapReceiver() = default;
  virtual void OnPointerClick(PointerEvent& e) = 0;
};
class DragBeginReceiver {
 public:
  virtual ~DragBeginReceiver() = default;
  virtual void OnBeginDrag(PointerEvent& e) = 0;
};
class DragReceiver {
 public:
  virtual ~DragReceiver() = default;
  virtual void OnDrag(PointerEvent& e) = 0;
};
class DragEndReceiver {
 public:
  virtual ~DragEndReceiver() = default;
  virtual void OnEndDrag(PointerEvent& e) = 0;
};

// Told at the press that a drag may follow (a scroll view stops coasting here).
class DragReadyReceiver {
 public:
  virtual ~DragReadyReceiver() = default;
  virtual void OnInitializePotentialDrag(PointerEvent& e) = 0;
};

// Told when the event system's selection (the element that has the keyboard) moves to or away from it.
class SelectReceiver {
 public:
  virtual ~SelectReceiver() = default;
  virtual void OnSelect() = 0;
};
class DeselectReceiver {
 public:
  virtual ~DeselectReceiver() = default;
  virtual void OnDeselect() = 0;
};

class EventSystem {
 public:
  static constexpr float kDragThreshold = 10;  // pixels

  // One frame of pointer handling: the frame's "interface" step, after the input snapshot and the layout
  // groups (engine/engine.cpp).
  static void Process();
  // Forgets the press, drag and selection (a scene load does this too).
  static void Reset();

  // Graphics under a screen point that take taps, top-most first.
  static std::vector<Graphic*> RaycastAll(const vec2& screenPoint);
  // Whether the primary pointer is over an interface graphic that takes taps.
  static bool PointerOverInterface();

  // The element that has the keyboard (an input field being edited), or none. A press on anything
  // that is not the selected element (or inside it) clears the selection.
  static GameObject* Selected();
  // Moves the selection: OnDeselect on the old element's handlers, then OnSelect on the new one's.
  static void Select(GameObject* object);
};

}  // namespace engine
