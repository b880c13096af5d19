/*
 * Registers Rigidbody under its name and pairs five field names with member pointers; stepping
 * bodies is PhysicsWorld's work.
 */
#include "engine/physics/rigidbody.h"

namespace engine {
VESKO_REGISTER(Rigidbody, "Rigidbody", [](auto& t) {
  t.Field("mass", &Rigidbody::mass);
  t.Field("drag", &Rigidbody::drag);
  t.Field("angularDrag", &Rigidbody::angularDrag);
  t.Field("useGravity", &Rigidbody::useGravity);
  t.Field("isKinematic", &Rigidbody::isKinematic);
})
}  // namespace engine
