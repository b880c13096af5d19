/*
 * Registers the body and collider components by name with their settings as named fields; the
 * physics step compares these with its own copies, so a changed value needs no further call.
 */
#include "engine/physics/physics.h"

namespace engine {

VESKO_REGISTER(Rigidbody, "Rigidbody", [](auto& t) {
  // UpdateMass simulates a zero or negative mass as 1e-7.
  t.Field("mass", &Rigidbody::mass);
  t.Field("drag", &Rigidbody::drag);
  t.Field("angularDrag", &Rigidbody::angularDrag);
  t.Field("useGravity", &Rigidbody::useGravity);
  t.Field("isKinematic", &Rigidbody::isKinematic);
  // Sum of BodyLocks bits: 56 stops all turning and leaves movement free.
  t.Field("constraints", &Rigidbody::constraints);
})
VESKO_REGISTER(Collider, "Collider", [](auto& t) { t.Field("isTrigger", &Collider::isTrigger); })
VESKO_REGISTER(BoxCollider, "BoxCollider", [](auto& t) {
  t.Field("center", &BoxCollider::center);
  t.NonNegativeField("size", &BoxCollider::size);
})
VESKO_REGISTER(SphereCollider, "SphereCollider", [](auto& t) {
  t.Field("center", &SphereCollider::center);
  t.NonNegativeField("radius", &SphereCollider::radius);
})
VESKO_REGISTER(CapsuleCollider, "CapsuleCollider", [](auto& t) {
  t.Field("center", &CapsuleCollider::center);
  t.NonNegativeField("radius", &CapsuleCollider::radius);
  // Counts both round ends: height 2 with radius 0.5 leaves a straight part of 1.
  t.NonNegativeField("height", &CapsuleCollider::height);
  // KeyOf falls back to 1 (y) outside 0 to 2.
  t.Field("direction", &CapsuleCollider::direction);
})

}  // namespace engine
