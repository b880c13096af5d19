// The joint component's side; the Bullet constraint behind it lives in physics_world.cpp.
#include "engine/physics/joint.h"

#include <cmath>

#include "engine/core/registry_codec.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

// Read turns a name's index into the enum value and Write does the reverse, so this order must
// match JointMotion: Locked 0, Limited 1, Free 2.
const char* const kMotionNames[] = {"Locked", "Limited", "Free"};

// An absent key counts as 0, so a limit stored as {"angle": 30} loads with bounciness and
// contactDistance 0.
float ReadNumber(const Json& object, const char* key, LoadContext& ctx) {
  auto it = object.find(key);
  return it == object.end() ? 0.0f : FieldCodec<float>::Read(*it, ctx);
}

// Runs before the ReadNumber calls, which would otherwise take a misspelt key for an absent one
// and quietly load 0.
void OnlyKeys(const Json& v, std::initializer_list<const char*> keys, const char* kind, LoadContext& ctx) {
  if (!v.is_object()) detail::WrongType(ctx, kind, v);
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) ctx.Fail("unknown key \"" + it.key() + "\" in " + kind);
  }
}

}  // namespace

JointMotion FieldCodec<JointMotion>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  // The match is exact, so "locked" is refused. A value that is not a string skips the search and
  // meets the same error as an unknown name.
  if (v.is_string())
    for (int i = 0; i < 3; ++i)
      if (v.get_ref<const std::string&>() == kMotionNames[i]) return static_cast<JointMotion>(i);
  detail::WrongType(ctx, kName, v);
}

void FieldCodec<JointMotion>::Write(const JointMotion& v, DataOut& data, WriteContext&) { data.json() = kMotionNames[static_cast<int>(v)]; }

JointProjection FieldCodec<JointProjection>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  // A value that is not a string equals neither name, so it needs no type test of its own before
  // the error.
  if (v == "None") return JointProjection::None;
  if (v == "PositionAndRotation") return JointProjection::PositionAndRotation;
  detail::WrongType(ctx, kName, v);
}

void FieldCodec<JointProjection>::Write(const JointProjection& v, DataOut& data, WriteContext&) {
  data.json() = v == JointProjection::None ? "None" : "PositionAndRotation";
}

AngleLimit FieldCodec<AngleLimit>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  OnlyKeys(v, {"angle", "bounciness", "contactDistance"}, kName, ctx);
  return {ReadNumber(v, "angle", ctx), ReadNumber(v, "bounciness", ctx), ReadNumber(v, "contactDistance", ctx)};
}

void FieldCodec<AngleLimit>::Write(const AngleLimit& v, DataOut& data, WriteContext&) {
  // These are the keys that Read accepts, and they are written even when 0. A new member needs its
  // key here and in both of Read's lists, or saved data will not load back.
  data.json() = {{"angle", detail::FloatJson(v.angle)},
          {"bounciness", detail::FloatJson(v.bounciness)},
          {"contactDistance", detail::FloatJson(v.contactDistance)}};
}

JointSpring FieldCodec<JointSpring>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  OnlyKeys(v, {"stiffness", "damping"}, kName, ctx);
  return {ReadNumber(v, "stiffness", ctx), ReadNumber(v, "damping", ctx)};
}

void FieldCodec<JointSpring>::Write(const JointSpring& v, DataOut& data, WriteContext&) {
  data.json() = {{"stiffness", detail::FloatJson(v.stiffness)}, {"damping", detail::FloatJson(v.damping)}};
}

bool ConfigurableJoint::EquilibriumAngles(const quat& targetRotation, vec3& angles) {
  const quat& t = targetRotation;
  if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z) || !std::isfinite(t.w)) return false;
  const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z + t.w * t.w);
  // Components can be finite while their squares overflow: 1e20 squared is beyond a float, which
  // makes the length infinite. A length near 0 gives no direction to normalise.
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  // Bullet's angles are those of the turn's inverse, which is the target: T = Rx(x) Ry(y) Rz(z).
  const quat goal = glm::conjugate(t / length);
  btVector3 xyz;
  // Using the constraint's own conversion keeps these angles in the convention that CurrentAngles
  // reports. A target of Rx(30 degrees) gives about (0.524, 0, 0). The result is ignored on
  // purpose: with Y at 90 degrees the split between X and Z is not unique, and Bullet still fills
  // in one answer with Z at 0.
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(btQuaternion(goal.x, goal.y, goal.z, goal.w)), xyz);
  angles = vec3(xyz.x(), xyz.y(), xyz.z());
  return true;
}

// Zero also stands for "not simulated", so a caller that must tell this from the bind pose asks
// IsSimulated.
vec3 ConfigurableJoint::CurrentAngles() const {
  if (!native || !native->constraint) return vec3(0);
  btGeneric6DofSpring2Constraint& c = *native->constraint;
  // getAngle only returns what the last calculation stored, so the angles are first worked out
  // from where the bodies are now.
  c.calculateTransforms();
  return vec3(c.getAngle(0), c.getAngle(1), c.getAngle(2));
}

bool ConfigurableJoint::IsSimulated() const { return native && native->constraint; }

ConfigurableJoint::~ConfigurableJoint() {
  // Physics may have been shut down before the joint dies, so the world is looked up again rather
  // than assumed.
  if (native && ActivePhysicsWorld()) ActivePhysicsWorld()->Unregister(this);
}

void ConfigurableJoint::OnEnabled() {
  // Without a world nothing is lost: Physics::Start registers the joints that are already enabled.
  if (PhysicsWorld* w = ActivePhysicsWorld()) w->Register(this);
}

void ConfigurableJoint::OnDisabled() {
  if (PhysicsWorld* w = ActivePhysicsWorld()) w->Unregister(this);
}

void ConfigurableJoint::OnDestroyed() { OnDisabled(); }

void PhysicsSubSteps::OnEnabled() {
  // Rejects NaN, infinity and negative lengths. 0 passes, as it means no sub-steps.
  if (std::isfinite(subStepLength) && subStepLength >= 0) {
    // One static value serves the whole simulation, so the component enabled last decides it.
    Physics::subStepLength = subStepLength;
  } else {
    Log::Warning("PhysicsSubSteps on '" + GetName() + "': subStepLength " + std::to_string(subStepLength) +
                 " is not a length of time; no sub-steps");
    Physics::subStepLength = 0;
  }
}

// Goes back to the launch default, not to whatever was set before this component was enabled.
void PhysicsSubSteps::OnDisabled() { Physics::subStepLength = 0; }

// The strings are the keys in stored data, so a member can be renamed freely but its string
// cannot. `native` is left out because it is runtime state.
VESKO_REGISTER(ConfigurableJoint, "ConfigurableJoint", [](auto& t) {
  t.Field("otherBody", &ConfigurableJoint::otherBody);
  t.Field("axis", &ConfigurableJoint::axis);
  t.Field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
  t.Field("worldSpace", &ConfigurableJoint::worldSpace);
  t.Field("xMotion", &ConfigurableJoint::xMotion);
  t.Field("yMotion", &ConfigurableJoint::yMotion);
  t.Field("zMotion", &ConfigurableJoint::zMotion);
  t.Field("angularXMotion", &ConfigurableJoint::angularXMotion);
  t.Field("angularYMotion", &ConfigurableJoint::angularYMotion);
  t.Field("angularZMotion", &ConfigurableJoint::angularZMotion);
  t.Field("linearLimit", &ConfigurableJoint::linearLimit);
  t.Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
  t.Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
  t.Field("angularYLimit", &ConfigurableJoint::angularYLimit);
  t.Field("angularZLimit", &ConfigurableJoint::angularZLimit);
  t.Field("angularXDrive", &ConfigurableJoint::angularXDrive);
  t.Field("angularYZDrive", &ConfigurableJoint::angularYZDrive);
  t.Field("targetRotation", &ConfigurableJoint::targetRotation);
  t.Field("projection", &ConfigurableJoint::projection);
})
VESKO_REGISTER(PhysicsSubSteps, "PhysicsSubSteps", [](auto& t) {
  t.Field("subStepLength", &PhysicsSubSteps::subStepLength);
})

}  // namespace engine
