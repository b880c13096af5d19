#pragma once
// Rigid body settings of an object. The physics world reads and writes them.
#include "engine/core/registry.h"

namespace engine {

class Rigidbody : public Component {
  VESKO_COMPONENT(Rigidbody, Component)
 public:
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  Vector3 velocity{0};
  Vector3 angularVelocity{0};
};

}  // namespace engine
