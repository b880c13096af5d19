/*
 * Moves the runner forward each frame and turns it by the length of a pointer drag. A press stores
 * the pointer's world position and the runner's rotation, and later frames measure from those two
 * values until release. GetPosition supplies both ends of the measurement. Turning and running
 * wait for gameplay and stop on a rail, but the pointer is followed throughout.
 */
#include "game/gameplay/player_slide_movement.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/foundation/vect.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_view.h"

VESKO_REGISTER(PlayerSlideMovement, "PlayerSlideMovement", [](auto& t) {
  t.Field("playerView", &PlayerSlideMovement::playerView);
  t.Field("speed", &PlayerSlideMovement::speed);
  t.Field("slideOffset", &PlayerSlideMovement::slideOffset);
  t.Field("horizonalMoveSpeed", &PlayerSlideMovement::horizonalMoveSpeed);
  t.Field("touchX", &PlayerSlideMovement::touchX);
  t.Field("touchY", &PlayerSlideMovement::touchY);
  t.Field("prePos", &PlayerSlideMovement::prePos);
  t.Field("prevPos", &PlayerSlideMovement::prevPos);
  t.Field("slidePosiition", &PlayerSlideMovement::slidePosiition);
  t.Field("mainCam", &PlayerSlideMovement::mainCam);
  t.Field("isDown", &PlayerSlideMovement::isDown);
  t.Field("startPosition", &PlayerSlideMovement::startPosition);
  t.Field("prevRot", &PlayerSlideMovement::prevRot);
  t.Field("dir", &PlayerSlideMovement::dir);
  t.Field("vel", &PlayerSlideMovement::vel);
})

void PlayerSlideMovement::OnFirstFrame() {
  engine::Input::multiTouch = false;
  if (!playerView) {
    Report(engine::LogLevel::Error, "no playerView; the runner does not steer");
    // OnFrame dereferences playerView unchecked, so it must not run without one.
    SetEnabled(false);
  }
}

engine::vec3 PlayerSlideMovement::GetPosition() {
  Controller* registry = Controller::self.TryGet();
  // Each link may be absent, so the chain is walked step by step and ends in a null camera.
  Cam::CameraController* rig = registry ? registry->cameraController.TryGet() : nullptr;
  engine::Camera* cam = rig ? rig->touchCamera.TryGet() : nullptr;
  engine::vec3 pointer = engine::Input::PointerPosition();
  if (!cam) {
    // Without the touch camera a drag cannot be measured; it reads as no drag at all.
    ReportOnce("no camera", engine::LogLevel::Warning, "the camera rig has no touchCamera; dragging does not turn");
    // The caller subtracts startPosition, so this makes the drag zero; on a press it assigns the
    // value to itself.
    return startPosition;
  }
  // Both ends of a drag must use the same slideOffset, or their difference would include more than
  // the pointer's movement.
  return cam->ScreenToWorld({pointer.x, pointer.y, slideOffset});
}

void PlayerSlideMovement::OnFrame() {
  engine::Transform* t = transform();
  if (engine::Input::PointerPressed(0)) {
    prePos = engine::Input::PointerPosition();
    prevPos = t->localPosition();
    startPosition = GetPosition();
    // The yaw below is added to this stored rotation, not to the current one.
    prevRot = t->localEulerAngles();
    isDown = true;
  }
  if (engine::Input::PointerReleased(0)) {
    isDown = false;
    touchX = touchY = 0;
  }

  PlayerView& view = *playerView;
  // Placed after the pointer handling, so a press or release made while the runner is not steering
  // still counts.
  if (!GlobalData::isInGamePlay || view.isInRail) return;

  if (isDown) {
    dir = GetPosition() - startPosition;
    // The whole drag gives the whole turn: dir.x 0.3 at rotationSpeed 100 is 30, so a start of 10
    // becomes 40. Holding the pointer still adds nothing more.
    float yaw = dir.x * view.rotationSpeed;
    t->SetLocalEulerAngles({prevRot.x, prevRot.y + yaw, prevRot.z});
  }

  // The boost does not carry into the air.
  float v = view.isJumping ? view.airSpeed : view.moveSpeed + (view.speedUp ? view.speedUpMovement : 0);
  // Scaled by the frame time, so the speed does not depend on the frame rate. With moveSpeed 5 and
  // a boost of 3, v is 8 on the ground and plain airSpeed in a jump.
  t->Translate(t->TransformDirection(Vect::forward) * (v * engine::FrameClock().frameTime));
  // Set after the early return above, so waiting for the start does not trigger the run animation.
  view.anim->SetBool(AnimationHash::Run, true);
}
