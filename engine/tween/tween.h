#pragma once
// Tweens: a value of a target moved toward an end value over a duration (or at a speed), with easing,
// delay, completion callback and kill. They advance in the schedule's tween step on scaled time unless
// set to unscaled. A tween whose target is destroyed dies silently (no callback).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class Graphic;

// The default easing is OutQuad.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine, OutBack };

struct TweenState;

// Handle to a running tween; cheap to copy. Setters return the handle so calls chain.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenState> s) : state_(std::move(s)) {}

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  Tween& SetUpdate(bool unscaledTime);
  // The duration given becomes a speed in units per second.
  Tween& SetSpeedBased(bool speedBased = true);
  Tween& OnComplete(std::function<void()> callback);
  // Stops it; with complete, jumps to the end value and runs the completion callback first.
  void Kill(bool complete = false);
  bool IsActive() const;
  explicit operator bool() const { return state_ != nullptr; }
  const std::shared_ptr<TweenState>& State() const { return state_; }

 private:
  std::shared_ptr<TweenState> state_;
};

// Tweens played one after another (Append) or alongside the last appended one (Join).
class Sequence {
 public:
  Sequence();
  Sequence& Append(Tween tween);
  Sequence& Join(Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& OnComplete(std::function<void()> callback);
  // Runs on unscaled time. The children's own setting is ignored: the sequence drives them.
  Sequence& SetUpdate(bool unscaledTime);
  void Kill(bool complete = false);
  bool IsActive() const;

 private:
  struct Data;
  std::shared_ptr<Data> data_;
};

namespace Tweens {
Tween Move(Transform* target, const vec3& to, float duration);
Tween MoveX(Transform* target, float to, float duration);
Tween MoveY(Transform* target, float to, float duration);
Tween MoveZ(Transform* target, float to, float duration);
Tween LocalMove(Transform* target, const vec3& to, float duration);
Tween LocalMoveX(Transform* target, float to, float duration);
Tween LocalMoveY(Transform* target, float to, float duration);
Tween LocalMoveZ(Transform* target, float to, float duration);
Tween Scale(Transform* target, float to, float duration);
Tween Scale(Transform* target, const vec3& to, float duration);
Tween Rotate(Transform* target, const vec3& toEuler, float duration);
Tween LocalRotate(Transform* target, const vec3& toEuler, float duration);
Tween ColorTo(Graphic* target, const Color& to, float duration);
Tween Fade(Graphic* target, float toAlpha, float duration);
// A value read and written through functions, tied to `owner` (dies with it; a null owner ties it to nothing).
Tween Float(Object* owner, std::function<float()> getter, std::function<void(float)> setter, float to,
            float duration);
Tween ColorValue(Object* owner, std::function<Color()> getter, std::function<void(Color)> setter, const Color& to,
                 float duration);

// Kills every tween of `target` (a transform, graphic or owner); returns how many.
int Kill(Object* target, bool complete = false);
// Running tweens and sequences; a sequence's children count as part of it.
int ActiveCount();
// Advances every tween (the frame's "tweens" step calls it).
void Advance(float scaledDelta, float unscaledDelta);
// Drops every tween.
void KillAll();
float Evaluate(Ease ease, float t);
}  // namespace Tweens

}  // namespace engine
