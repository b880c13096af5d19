#pragma once
// The records of the active ragdoll's physical parts: one per bone, with its body, its joint and the
// settings the builder gives them, and the two angular drive settings of a part.
#include <limits>
#include <string>

#include "engine/anim/animator.h"
#include "engine/physics/joint.h"

namespace Quorvane {

class RigidbodyJointDrive {
 public:
  float positionSpring = 0;
  float positionDamper = 0;
  // Never read: every drive this subsystem writes is unlimited.
  float maximumForce = 0;

  RigidbodyJointDrive() = default;
  RigidbodyJointDrive(float spring, float damper, float maxForce)
      : positionSpring(spring), positionDamper(damper), maximumForce(maxForce) {}
};

class RagdollProperty {
 public:
  std::string name;
  engine::Bone bone = engine::Bone::Hips;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::ConfigurableJoint> configurableJoint;
  float mass = 1;
  float drag = 3;
  float angularDrag = 3;
  engine::JointMotion xMotion = engine::JointMotion::Locked;
  engine::JointMotion yMotion = engine::JointMotion::Locked;
  engine::JointMotion zMotion = engine::JointMotion::Locked;
  engine::JointMotion angularXMotion = engine::JointMotion::Free;
  engine::JointMotion angularYMotion = engine::JointMotion::Free;
  engine::JointMotion angularZMotion = engine::JointMotion::Free;
  RigidbodyJointDrive angularXDrive{100, 0, std::numeric_limits<float>::infinity()};
  RigidbodyJointDrive angularYZDrive{100, 0, std::numeric_limits<float>::infinity()};
};

}  // namespace Quorvane

namespace engine {

// Data: {"spring": n, "damper": n, "maximumForce": n}; a number left out is the record's default.
template <>
struct FieldCodec<Quorvane::RigidbodyJointDrive> {
  static constexpr const char* kName = "{\"spring\", \"damper\", \"maximumForce\"}";
  static Quorvane::RigidbodyJointDrive Read(const DataValue& v, LoadContext& ctx);
  static void Write(const Quorvane::RigidbodyJointDrive& v, DataOut& out, WriteContext& ctx);
  static void Copy(Quorvane::RigidbodyJointDrive& dst, const Quorvane::RigidbodyJointDrive& src, const RemapFn&) {
    dst = src;
  }
};

// Data: an object with the record's fields by name; fields left out keep the record's defaults.
template <>
struct FieldCodec<Quorvane::RagdollProperty> {
  static constexpr const char* kName = "ragdoll part record";
  static Quorvane::RagdollProperty Read(const DataValue& v, LoadContext& ctx);
  static void Write(const Quorvane::RagdollProperty& v, DataOut& out, WriteContext& ctx);
  static void Copy(Quorvane::RagdollProperty& dst, const Quorvane::RagdollProperty& src, const RemapFn& remap);
};

}  // namespace engine
