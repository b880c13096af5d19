#pragma once
// The configurable joint: one body held to another (or to the world) with each of its six motions locked,
// limited or free, and angular springs that pull it toward a target rotation. Built on Bullet's generic
// 6-DoF spring constraint.
//
// Frame: the joint's axis, its secondary axis made perpendicular to it and their cross product are the
// joint frame's X, Y and Z, anchored at the body object's origin; the axes are in the body's own frame, or
// in world directions when `worldSpace` is set. The frame on the other side is fixed when the joint joins
// the simulation, so the pose at that moment (the bind pose) is zero on every axis. Without `otherBody`
// the other side is the world, which holds the body's bind orientation against the springs.
//
// Springs: `angularXDrive` acts about the axis, `angularYZDrive` about the other two. `targetRotation` is
// given in the joint frame as the rotation back from the goal to the bind pose (the inverse of the
// body's goal turn away from the bind pose), so the identity holds the bind pose. Bullet's solver measures
// the joint by Euler angles in the constraint's rotation order: the springs' equilibrium angles (x, y, z)
// are those with targetRotation = Rx(x) Ry(y) Rz(z). Limits (degrees) apply to the same angles, so a
// target Rx(a) lies inside the X limits when low <= a <= high; as the target is the inverse of the turn,
// a body turned by +a about the axis stands at the angle -a. Bullet softens a spring that is too stiff
// for the step, so stiff springs need short steps to hold firmly: see PhysicsSubSteps.
//
// Changes to the settings take effect at the next physics step; a change of the axes keeps the bind pose
// and turns only the frame. A joint needs a Rigidbody on its own object. The bodies a driven joint holds
// never sleep, so a target that moves is always followed. The two bodies of a joint never collide.
#include "engine/physics/physics.h"

namespace engine {

enum class JointMotion { Locked, Limited, Free };

// One angular limit: its angle in degrees, how much of the speed a hit on it gives back (0..1), and a
// contact distance kept for the data (Bullet's limits need none).
struct AngleLimit {
  float angle = 0;
  float bounciness = 0;
  float contactDistance = 0;
};

// A spring toward the target rotation: torque per radian of error and per radian per second of speed.
// Bullet's springs have no force cap: every spring is unlimited.
struct JointSpring {
  float stiffness = 0;
  float damping = 0;
};

// Position and rotation projection pulls a joint that has drifted past its locks straight back in the
// next step rather than easing it there.
enum class JointProjection { None, PositionAndRotation };

template <>
struct FieldCodec<JointMotion> {
  static constexpr const char* kName = "\"Locked\", \"Limited\" or \"Free\"";
  static JointMotion Read(const DataValue& v, LoadContext& ctx);
  static void Write(const JointMotion& v, DataOut& out, WriteContext& ctx);
  static void Copy(JointMotion& dst, const JointMotion& src, const RemapFn&) { dst = src; }
};
template <>
struct FieldCodec<JointProjection> {
  static constexpr const char* kName = "\"None\" or \"PositionAndRotation\"";
  static JointProjection Read(const DataValue& v, LoadContext& ctx);
  static void Write(const JointProjection& v, DataOut& out, WriteContext& ctx);
  static void Copy(JointProjection& dst, const JointProjection& src, const RemapFn&) { dst = src; }
};
template <>
struct FieldCodec<AngleLimit> {
  static constexpr const char* kName = "{\"angle\": n, \"bounciness\": n, \"contactDistance\": n}";
  static AngleLimit Read(const DataValue& v, LoadContext& ctx);
  static void Write(const AngleLimit& v, DataOut& out, WriteContext& ctx);
  static void Copy(AngleLimit& dst, const AngleLimit& src, const RemapFn&) { dst = src; }
};
template <>
struct FieldCodec<JointSpring> {
  static constexpr const char* kName = "{\"stiffness\": n, \"damping\": n}";
  static JointSpring Read(const DataValue& v, LoadContext& ctx);
  static void Write(const JointSpring& v, DataOut& out, WriteContext& ctx);
  static void Copy(JointSpring& dst, const JointSpring& src, const RemapFn&) { dst = src; }
};

class ConfigurableJoint : public Component {
  VESKO_COMPONENT(ConfigurableJoint, Component)
 public:
  Ref<Rigidbody> otherBody;  // none: the world
  vec3 axis{1, 0, 0};
  vec3 secondaryAxis{0, 1, 0};
  bool worldSpace = false;
  JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
              angularZMotion = JointMotion::Free;
  float linearLimit = 0;  // distance either way along a limited linear axis
  AngleLimit lowAngularXLimit, highAngularXLimit, angularYLimit, angularZLimit;
  JointSpring angularXDrive, angularYZDrive;
  quat targetRotation{1, 0, 0, 0};
  JointProjection projection = JointProjection::None;

  // The springs' equilibrium angles (radians, about the frame's X, Y and Z) that `targetRotation` gives.
  // False, leaving `angles` alone, when the target is not a finite rotation.
  static bool EquilibriumAngles(const quat& targetRotation, vec3& angles);
  // While simulated: the joint's angles as the limits see them (radians; zero at the bind pose), and
  // whether the joint is in the simulation at all.
  vec3 CurrentAngles() const;
  bool IsSimulated() const;

  ~ConfigurableJoint() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  struct Native;
  Native* native = nullptr;
};

// Sub-steps for the scene that holds it: while enabled, each physics step is simulated as steps of at
// most `subStepLength` seconds (0: no sub-steps). The scene's own fixed step, and so every figure tied to
// it, stays as it is.
class PhysicsSubSteps : public Component {
  VESKO_COMPONENT(PhysicsSubSteps, Component)
 public:
  float subStepLength = 1.0f / 240.0f;

  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace engine
