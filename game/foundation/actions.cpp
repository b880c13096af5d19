#include "game/foundation/actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/foundation/util_noise.h"

VESKO_REGISTER(Actions, "Actions", [](auto&) {})

using engine::Color;
using engine::GameObject;
using engine::quat;
using engine::Ref;
using engine::Routine;
using engine::FrameClock;
using engine::vec3;
namespace math = engine::math;

namespace {

constexpr float kPi = 3.14159265358979f;

// Progress one step adds. A duration of 0 or less completes at once, also on a frame of 0 seconds,
// where the plain quotient would be 0/0.
float Progress(float frameTime, float duration) { return duration > 0 ? frameTime / duration : 1.0f; }

// Exactly b once the progress is complete: a + (b - a) * 1 can miss b by a rounding.
template <class T>
T LerpTo(const T& a, const T& b, float f) {
  return f >= 1 ? b : math::Lerp(a, b, f);
}
quat SlerpTo(const quat& a, const quat& b, float f) {
  return f >= 1 ? b : glm::slerp(a, b, math::Clamp01(f));
}

// The shared step rule. `begin()` runs at the first step and returns the start state; `write(start, f)`
// writes the value at clamped progress f. With `fixedStep` the progress follows the physics step setting
// instead of the frame.
template <class Begin, class Write>
Routine Transition(float duration, Begin begin, Write write, bool fixedStep = false) {
  auto start = begin();
  float t = 0;
  while (t < 1) {
    t += Progress(fixedStep ? FrameClock().physicsStep : FrameClock().frameTime, duration);
    write(start, std::min(t, 1.0f));
    co_yield nullptr;
  }
}

Color WithAlpha(Color c, float a) {
  c.a = a;
  return c;
}

engine::SpriteDrawer& SpriteOf(const Ref<GameObject>& obj) {
  auto* sr = obj->Find<engine::SpriteDrawer>();
  if (!sr) throw engine::MissingReference("'" + obj->name + "' has no sprite renderer");
  return *sr;
}

engine::Transform& TransformOf(const Ref<GameObject>& obj) { return *obj->transform(); }

// `trans()` finds the transform at each step, so a target gone by then fails inside the routine.
template <class Find>
Routine MoveLocal(Find trans, vec3 position, float duration, bool fixedStep) {
  return Transition(
      duration, [trans] { return trans().localPosition(); },
      [trans, position](const vec3& start, float f) { trans().SetLocalPosition(LerpTo(start, position, f)); },
      fixedStep);
}

}  // namespace

// ---- fades ----

Routine Actions::FadeTo(Ref<engine::Graphic> image, float aValue, float duration) {
  return Transition(
      duration, [image] { return image->color; },
      [image, aValue](const Color& start, float f) { image->color = LerpTo(start, WithAlpha(start, aValue), f); });
}

Routine Actions::FadeTo(Ref<engine::SpriteDrawer> sr, float aValue, float aTime) {
  return Transition(
      aTime, [sr] { return sr->color; },
      [sr, aValue](const Color& start, float f) { sr->color = LerpTo(start, WithAlpha(start, aValue), f); });
}

Routine Actions::FadeTo(Ref<engine::MeshDrawer> mr, float aValue, float aTime) {
  return Transition(
      aTime, [mr] { return mr->material().color(); },
      [mr, aValue](const Color& start, float f) {
        mr->material().SetMainColor(LerpTo(start, WithAlpha(start, aValue), f));
      });
}

Routine Actions::FadeTo(Ref<engine::ParticleSystem> obj, float aValue, float aTime) {
  return Transition(
      aTime, [obj] { return obj->startColor; },
      [obj, aValue](const Color& start, float f) { obj->startColor = LerpTo(start, WithAlpha(start, aValue), f); });
}

Routine Actions::FadeTo(Ref<GameObject> obj, float aValue, float aTime) {
  return Transition(
      aTime, [obj] { return SpriteOf(obj).color; },
      [obj, aValue](const Color& start, float f) { SpriteOf(obj).color = LerpTo(start, WithAlpha(start, aValue), f); });
}

// ---- placement ----

Routine Actions::ZoomTo(Ref<GameObject> gameObject, vec3 scale, float duration) {
  return Transition(
      duration, [gameObject] { return TransformOf(gameObject).localScale(); },
      [gameObject, scale](const vec3& start, float f) { TransformOf(gameObject).SetLocalScale(LerpTo(start, scale, f)); });
}

Routine Actions::Move(Ref<GameObject> gameObject, vec3 position, float duration) {
  return MoveLocal([gameObject]() -> engine::Transform& { return TransformOf(gameObject); }, position, duration,
                   false);
}

Routine Actions::Move(Ref<engine::Transform> trans, vec3 position, float duration) {
  return MoveLocal([trans]() -> engine::Transform& { return *trans; }, position, duration, false);
}

Routine Actions::MoveWithFixedTime(Ref<GameObject> gameObject, vec3 position, float duration) {
  return MoveLocal([gameObject]() -> engine::Transform& { return TransformOf(gameObject); }, position, duration,
                   true);
}

// ---- colours ----

Routine Actions::ChangeColor(engine::MaterialRef m, std::string propertyId, Color targetColor, float duration) {
  return Transition(
      duration,
      [m, propertyId] {
        if (!m) throw engine::MissingReference("no material to recolour");
        return m->GetColor(propertyId);
      },
      [m, propertyId, targetColor](const Color& start, float f) {
        m->SetColor(propertyId, LerpTo(start, targetColor, f));
      });
}

Routine Actions::ChangeColor(Ref<engine::Graphic> g, Color targetColor, float duration) {
  return Transition(
      duration, [] { return 0; },
      [g, targetColor](int, float f) { g->color = LerpTo(g->color, targetColor, f); });
}

Routine Actions::ChangeColor(Ref<GameObject> obj, Color targetColor, float aTime) {
  // Its own rule: the first step only starts the clock, and the step that completes the progress ends the
  // routine. That step writes targetColor, so the colour does not stop one step short of it.
  float t = 0;
  engine::SpriteDrawer& first = SpriteOf(obj);
  if (aTime <= 0) {
    first.color = targetColor;
    co_return;
  }
  first.color = LerpTo(first.color, targetColor, 0);
  co_yield nullptr;
  for (;;) {
    t += Progress(FrameClock().frameTime, aTime);
    engine::SpriteDrawer& sr = SpriteOf(obj);
    if (t >= 1) {
      sr.color = targetColor;
      co_return;
    }
    sr.color = LerpTo(sr.color, targetColor, t);
    co_yield nullptr;
  }
}

// ---- rotations ----

Routine Actions::RotateTo(Ref<GameObject> obj, vec3 target, float duration) {
  return Transition(
      duration, [target] { return math::Euler(target); },
      [obj](const quat& goal, float f) {
        engine::Transform& t = TransformOf(obj);
        t.SetLocalRotation(SlerpTo(t.localRotation(), goal, f));
      });
}

Routine Actions::RotateTo(Ref<GameObject> obj, quat target, float duration) {
  return Transition(
      duration, [obj] { return TransformOf(obj).rotation(); },
      [obj, target](const quat& start, float f) { TransformOf(obj).SetRotation(SlerpTo(start, target, f)); });
}

Routine Actions::RotateBy(Ref<GameObject> obj, vec3 target, float duration) {
  struct Span {
    quat start, goal;
  };
  return Transition(
      duration,
      [obj, target] {
        quat start = TransformOf(obj).rotation();
        return Span{start, start * math::Euler(target)};
      },
      [obj](const Span& s, float f) { TransformOf(obj).SetRotation(SlerpTo(s.start, s.goal, f)); });
}

Routine Actions::RotateAlways(Ref<GameObject> g, vec3 rotateDirection, float speed) {
  // A zero axis has no rotation about it (normalising it would give NaN).
  bool hasAxis = math::Magnitude(rotateDirection) > 1e-5f;
  for (;;) {
    engine::Transform& t = TransformOf(g);
    if (hasAxis) t.SetLocalRotation(t.localRotation() * math::AngleAxis(speed * FrameClock().frameTime, rotateDirection));
    co_yield nullptr;
  }
}

void Actions::RotateAgainstTarget(Ref<GameObject> obj, Ref<GameObject> target) {
  engine::Transform& t = TransformOf(obj);
  vec3 toward = TransformOf(target).position() - t.position();
  quat q = math::LookRotation(toward, vec3(0, 0, 1));
  // Only the turn about z is kept; renormalised, since dropping x and y shortens it.
  quat flat(q.w, 0, 0, q.z);
  float length = std::sqrt(flat.w * flat.w + flat.z * flat.z);
  flat = length > 1e-6f ? quat(flat.w / length, 0, 0, flat.z / length) : quat(1, 0, 0, 0);
  t.SetRotation(glm::slerp(t.rotation(), flat, math::Clamp01(8 * FrameClock().frameTime)));
}

// ---- shake, jump, count ----

Routine Actions::DoShake(Ref<GameObject> g, float duration, float magnitude, float shakingSpeed) {
  float elapsed = 0;
  vec3 rest = TransformOf(g).localPosition();
  float randomStart = engine::Random::Range(-1000.0f, 1000.0f);
  while (elapsed < duration) {
    elapsed += FrameClock().frameTime;
    float p = elapsed / duration;
    float damper = 1 - math::Clamp01(2 * p - 1);
    float a = randomStart + shakingSpeed * p;
    float x = (2 * Util::Noise::GetNoise(a, 0, 0) - 1) * magnitude * damper;
    float y = (2 * Util::Noise::GetNoise(0, a, 0) - 1) * magnitude * damper;
    // Offsets from where it stood, not from the parent's origin.
    TransformOf(g).SetLocalPosition(vec3(rest.x + x, rest.y + y, rest.z));
    co_yield nullptr;
  }
  TransformOf(g).SetLocalPosition(rest);
  co_yield nullptr;
}

Routine Actions::Jump(Ref<engine::Transform> t, vec3 startPosition, vec3 endPosition, float jumpDuration,
                      float jumpHeight) {
  float dt = 0;
  while (dt < 1) {
    dt += Progress(FrameClock().frameTime, jumpDuration);
    vec3 position = LerpTo(startPosition, endPosition, std::min(dt, 1.0f));
    // The sine of the unclamped progress: past 1 it is not above 0, so the landing has no lift.
    position.y += std::max(0.0f, std::sin(kPi * dt)) * jumpHeight;
    t->SetLocalPosition(position);
    co_yield nullptr;
  }
}

Routine Actions::JumpTo(Ref<engine::Transform> t, vec3 startPosition, vec3 endPosition, float jumpDuration,
                        float jumpHeight) {
  return Jump(t, startPosition, endPosition, jumpDuration, jumpHeight);
}

Routine Actions::Count(Ref<engine::Text> text, int count, float duration) {
  float dt = 0;
  while (dt < 1) {
    dt += Progress(FrameClock().frameTime, duration);
    float shown = math::Clamp01(dt) * static_cast<float>(count);
    // float(INT_MAX) rounds up past the int range; pin it so the conversion stays defined.
    constexpr float kTop = 2147483520.0f;  // the largest float below 2^31
    shown = std::clamp(shown, -2147483648.0f, kTop);
    text->text = std::to_string(static_cast<int>(shown));
    co_yield nullptr;
  }
}
