#pragma once
// Timed transitions of one target each (move, scale, rotate, fade, recolour), one step per rendered
// frame, plus a noise shake and a counting label. A factory only records its arguments; start the
// routine on one of your own components, so it stops for good with that component's object:
//   co_yield Actions::ZoomTo(box, engine::vec3(1.1f), 0.15f);  // then go on
//
// Unless said otherwise each routine follows one rule: its first step runs inside the start call and
// reads the start value; every step, once the progress t has reached 1 the routine ends without
// writing, otherwise t grows by the scaled frame time over the duration and the value at clamp01(t) is
// written. The step that brings t to 1 writes the target exactly, and the routine ends a frame later.
// A duration of 0 (or less) writes the target in the first step; under a time scale of 0 a positive
// duration makes no progress. A target that is gone ends its routine with a logged MissingReference.
#include <string>

#include "engine/core/registry.h"
#include "engine/render/drawer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"

class Actions : public engine::Component {
  VESKO_COMPONENT(Actions, engine::Component)
 public:
  // Colour with alpha moved to aValue: an interface image or text, a sprite, the mesh renderer's own
  // material (made on first use), the colour new particles are given.
  static engine::Routine FadeTo(engine::Ref<engine::Graphic> image, float aValue, float duration);
  static engine::Routine FadeTo(engine::Ref<engine::SpriteDrawer> sr, float aValue, float aTime);
  static engine::Routine FadeTo(engine::Ref<engine::MeshDrawer> mr, float aValue, float aTime);
  static engine::Routine FadeTo(engine::Ref<engine::ParticleSystem> obj, float aValue, float aTime);
  // The sprite renderer on obj, looked up again at every step.
  static engine::Routine FadeTo(engine::Ref<engine::GameObject> obj, float aValue, float aTime);

  // Local scale.
  static engine::Routine ZoomTo(engine::Ref<engine::GameObject> gameObject, engine::vec3 scale, float duration);
  // Local position.
  static engine::Routine Move(engine::Ref<engine::GameObject> gameObject, engine::vec3 position, float duration);
  static engine::Routine Move(engine::Ref<engine::Transform> trans, engine::vec3 position, float duration);
  // Local position, advancing by the physics step setting per rendered frame: the time scale does not
  // slow it, and its real length depends on the frame rate.
  static engine::Routine MoveWithFixedTime(engine::Ref<engine::GameObject> gameObject, engine::vec3 position,
                                           float duration);

  // A colour property of a material ("_BaseColor", ...).
  static engine::Routine ChangeColor(engine::MaterialRef m, std::string propertyId, engine::Color targetColor,
                                     float duration);
  // An interface image; each step eases from the colour it finds then.
  static engine::Routine ChangeColor(engine::Ref<engine::Graphic> g, engine::Color targetColor, float duration);
  // The sprite renderer on obj, looked up at every step; each step eases from the colour it finds then.
  // Its first step only starts the clock; the step whose progress reaches 1 writes targetColor and ends.
  static engine::Routine ChangeColor(engine::Ref<engine::GameObject> obj, engine::Color targetColor, float aTime);

  // Local rotation toward the Euler angles `target` (degrees); each step eases from the rotation it finds.
  static engine::Routine RotateTo(engine::Ref<engine::GameObject> obj, engine::vec3 target, float duration);
  // World rotation toward `target`.
  static engine::Routine RotateTo(engine::Ref<engine::GameObject> obj, engine::quat target, float duration);
  // World rotation toward the start rotation turned by `target` degrees about the object's own axes.
  static engine::Routine RotateBy(engine::Ref<engine::GameObject> obj, engine::vec3 target, float duration);
  // Never ends by itself: turns g about rotateDirection (g's own axes) by speed degrees per second.
  static engine::Routine RotateAlways(engine::Ref<engine::GameObject> g, engine::vec3 rotateDirection, float speed);

  // Shakes g's local x and y around where it stood, at full strength for the first half of the time and
  // fading out over the second, then puts it back exactly there; the routine ends a frame later.
  static engine::Routine DoShake(engine::Ref<engine::GameObject> g, float duration, float magnitude,
                                 float shakingSpeed);

  // Local position along the straight line, lifted by jumpHeight times the sine of pi times the progress
  // (never below the line); the transform's own position is not read.
  static engine::Routine Jump(engine::Ref<engine::Transform> t, engine::vec3 startPosition,
                              engine::vec3 endPosition, float jumpDuration, float jumpHeight);
  static engine::Routine JumpTo(engine::Ref<engine::Transform> t, engine::vec3 startPosition,
                                engine::vec3 endPosition, float jumpDuration, float jumpHeight);

  // Shows the whole numbers from 0 to count (truncated toward zero), ending on count.
  static engine::Routine Count(engine::Ref<engine::Text> text, int count, float duration);

  // One immediate step, not a routine: eases obj's world rotation, by 8 times the scaled frame time,
  // toward the turn about z that faces it toward target.
  static void RotateAgainstTarget(engine::Ref<engine::GameObject> obj, engine::Ref<engine::GameObject> target);
};
