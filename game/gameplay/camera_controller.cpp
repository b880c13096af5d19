#include "game/gameplay/camera_controller.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"

namespace Cam {

VESKO_REGISTER(CameraController, "CameraController", [](auto& t) {
  t.Field("targets", &CameraController::targets);
  t.Field("cameraParent", &CameraController::cameraParent);
  t.Field("mainCamera", &CameraController::mainCamera);
  t.Field("touchCamera", &CameraController::touchCamera);
  t.Field("smoothTime", &CameraController::smoothTime);
  t.Field("offset", &CameraController::offset);
  t.Field("minZoom", &CameraController::minZoom);
  t.Field("maxZoom", &CameraController::maxZoom);
  t.Field("zoomLimiter", &CameraController::zoomLimiter);
  t.Field("helper", &CameraController::helper);
  t.Field("yRotation", &CameraController::yRotation);
  t.Field("stoppedFollowing", &CameraController::stoppedFollowing);
  t.Field("normalFov", &CameraController::normalFov);
  t.Field("speedUpFov", &CameraController::speedUpFov);
})

namespace {

// Signed shortest turn from `current` to `target`, in (-180, 180].
float DeltaAngle(float current, float target) {
  // fmod keeps the sign of the difference, so a negative remainder is lifted by a full turn first.
  // From 350 to 10: -340 becomes 20. From 10 to 350: 340 becomes -20.
  float delta = std::fmod(target - current, 360.0f);
  if (delta < 0) delta += 360.0f;
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

// Critically damped approach of `target`; `velocity` is carried in and out.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  // The floor keeps the division for omega away from zero.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x) with a polynomial: x = 0.5 gives 0.6063, against the exact 0.6065.
  float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = engine::math::Clamp(change, -maxChange, maxChange);
  // The working target follows the clamped change; the real goal stays in `originalTo` for the
  // overshoot test.
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * k;
  float output = target + (change + temp) * k;
  // Never overshoot the goal.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    // A zero frame time would divide by zero here, hence the test.
    velocity = dt > 0 ? (output - originalTo) / dt : 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  // Aims at the equivalent angle nearest to `current`, so the turn takes the short way: from 350
  // toward 10 it heads for 370.
  return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, dt);
}

}  // namespace

void CameraController::OnFirstFrame() {
  const char* missing = nullptr;
  if (!cameraParent) missing = "cameraParent";
  else if (!mainCamera) missing = "mainCamera";
  else if (!helper) missing = "helper";
  else if (!Controller::self || !Controller::self->playerController ||
           !Controller::self->playerController->selfPlayer)
    missing = "the player's runner";
  if (missing) {
    Report(engine::LogLevel::Error, std::string("no ") + missing + "; the rig stays still");
    SetEnabled(false);
    return;
  }
  player_ = Controller::self->playerController->selfPlayer;
  // The rig as the runner's own first frame will take it; that frame may not have run yet.
  engine::Transform* runner = player_->transform();
  if (runner->childCount() == 0) {
    engine::Log::Error("CameraController: the player's runner has no rig; the rig stays still");
    SetEnabled(false);
    return;
  }
  // The list is the scene's: with fewer than two entries there is no slot for the runner's rig, and the
  // rig frames what the list holds.
  if (targets.size() < 2) {
    Report(engine::LogLevel::Warning,
           targets.empty() ? std::string("no targets, so nothing to frame")
                           : std::string("one target, so targets[1] is not set to the player's rig; "
                                         "framing targets[0] alone"));
    return;
  }
  targets[1] = runner->GetChild(0);
}

void CameraController::OnAfterFrame() {
  engine::Camera& cam = *mainCamera;
  float want = player_->speedUp ? speedUpFov : normalFov;
  cam.fieldOfView += (want - cam.fieldOfView) * 0.08f;  // per rendered frame, on purpose

  if (stoppedFollowing) return;

  if (!(yRotation && yRotation->enabled())) {
    engine::vec3 euler = cameraParent->eulerAngles();
    float velocity = 0;
    euler.y = SmoothDampAngle(euler.y, player_->transform()->eulerAngles().y, velocity, 0.08f,
                              std::numeric_limits<float>::infinity(), engine::FrameClock().frameTime);
    cameraParent->SetEulerAngles(euler);
  }

  bool any = false;
  engine::vec3 lo{0}, hi{0};
  for (const auto& ref : targets) {
    engine::Transform* target = ref.TryGet();
    if (!target) continue;
    engine::vec3 p = target->position();
    lo = any ? glm::min(lo, p) : p;
    hi = any ? glm::max(hi, p) : p;
    any = true;
  }
  if (!any) return;

  float spread = hi.y - lo.y;
  float d = maxZoom + (minZoom - maxZoom) * engine::math::Clamp01(spread / zoomLimiter);
  cam.transform()->SetPosition(helper->position() + cam.transform()->forward() * d);

  // The box's centre; with a single target that is the target itself.
  cameraParent->SetPosition((lo + hi) * 0.5f + offset);
}

void CameraController::UpdateFieldView(float fv, float wait) {
  StopAllRoutines();
  StartRoutine(IE_UpdateFOV(fv, wait));
}

engine::Routine CameraController::IE_UpdateFOV(float fv, float wait) {
  co_yield engine::WaitRealSeconds{wait};
  float t = 0;
  while (t < 1) {
    t += engine::FrameClock().frameTime;
    // The step that completes the progress lands on fv exactly; the routine ends a frame later.
    float& fov = mainCamera->fieldOfView;
    fov = t >= 1 ? fv : fov + (fv - fov) * engine::math::Clamp01(t);
    co_yield nullptr;
  }
}

}  // namespace Cam
