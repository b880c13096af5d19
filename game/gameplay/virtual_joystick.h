#pragma once
// A floating on-screen joystick, on its background image. The first event of a gesture moves the
// joystick under the finger; later drags give a direction on the ground plane (x, 0, z), at most 1 long,
// and push the knob up to a third of the background's size; the release springs it back. Nothing in the
// game scene uses it: scenes that want it place it (Prefabs/UI/Joystick) and read `Instance`.
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

class VirtualJoystick : public engine::Component,
                        public engine::DragReceiver,
                        public engine::PressReceiver,
                        public engine::ReleaseReceiver {
  VESKO_COMPONENT(VirtualJoystick, engine::Component)
 public:
  // The first live joystick keeps the slot.
  static inline engine::Ref<VirtualJoystick> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  engine::Ref<engine::Image> bgImg;  // its rectangle is the input area
  engine::Ref<engine::Image> jsImg;  // the knob, placed by its anchored position inside the background
  engine::vec3 InputDirection{0};
  engine::Ref<engine::Transform> jstick;  // moved under the finger when a gesture starts
  engine::Ref<engine::Camera> mainCam;
  // Knob travel since the start of the gesture, in interface units / 33; one event behind the knob.
  float distance = 0;
  engine::vec2 startPosition{0};
  bool down = false;

  void OnWake() override;
  void OnFirstFrame() override;

  void OnDrag(engine::PointerEvent& ped) override;
  void OnPointerDown(engine::PointerEvent& ped) override;
  void OnPointerUp(engine::PointerEvent& ped) override;

 private:
  engine::RectTransform* Knob() const;
};
