/*
 * Waits for `setup`, then builds a table of joint settings in memory, writes it to the ragdoll's
 * joints bone by bone and destroys itself. The table is looked up by bone, and the joints are
 * reached through the ActiveRagdollView on the same object, so that view must be found first.
 * Joint drives and target rotations are left as they are.
 */
#include "game/ragdoll/default_ik_solver.h"

#include "engine/core/log.h"
#include "game/ragdoll/active_ragdoll_view.h"

using engine::Bone;
using engine::JointMotion;
using engine::vec3;

VESKO_REGISTER(DefaultIKSolver, "DefaultIKSolver", [](auto& t) { t.Field("setup", &DefaultIKSolver::setup); })

void DefaultIKSolver::OnFrame() {
  if (!setup) return;
  // Cleared before the work, so a missing view is reported once per request and not every frame;
  // the tool then stays and can be set again.
  setup = false;
  Enable();
}

void DefaultIKSolver::Enable() {
  activeRagdollView = Find<Quorvane::ActiveRagdollView>();
  if (!activeRagdollView) {
    engine::Log::Error("DefaultIKSolver on '" + GetName() + "': no ActiveRagdollView on its object; nothing reset");
    return;
  }
  DefaultIkSolve();
  ResetToDefault();
  engine::Log::Info("Reset ik to default!");
  // Last on purpose: the component must not be used after this. It is not reached when a part
  // without a joint throws, so the tool then remains.
  engine::DestroyNow(this);
}

void DefaultIKSolver::DefaultIkSolve() {
  // A run that ended in an exception leaves its rows behind; without this the next one would
  // append a second set.
  iKSolverProperties.clear();
  // One linear motion serves all three axes, and so does one angular motion. The Y and Z limits
  // are single angles, while X has a low and a high one.
  auto row = [this](Bone bone, vec3 axis, vec3 secondary, JointMotion linear, JointMotion angular,
                    float lowX, float highX, float y, float z) {
    IKSolverProperty p;
    p.bone = bone;
    p.axis = axis;
    p.secondaryAxis = secondary;
    p.xMotion = p.yMotion = p.zMotion = linear;
    p.xAngularMotion = p.yAngularMotion = p.zAngularMotion = angular;
    p.lowAngularXLimit = lowX;
    p.highAngularXLimit = highX;
    p.angularYLimit = y;
    p.angularZLimit = z;
    iKSolverProperties.push_back(p);
  };
  const JointMotion free = JointMotion::Free, locked = JointMotion::Locked, limited = JointMotion::Limited;
  // The hips move and turn freely, so their zero limits do not hold them.
  row(Bone::Hips, {1, 0, 0}, {0, 1, 0}, free, free, 0, 0, 0, 0);
  row(Bone::Spine, {1, 0, 0}, {0, 0, 1}, locked, limited, -45, 15, 15, 15);
  // Left and right arms share the same axes, so their X ranges are mirrored: -90 to 45 on the left
  // becomes -45 to 90 on the right. The lower arms do the same with -177 to 0 and 0 to 177. The
  // legs turn about the sideways axis and need no mirroring.
  row(Bone::LeftUpperArm, {0, 0, 1}, {0, 1, 0}, locked, limited, -90, 45, 85, 25);
  row(Bone::RightUpperArm, {0, 0, 1}, {0, 1, 0}, locked, limited, -45, 90, 85, 25);
  row(Bone::LeftLowerArm, {0, 1, 0}, {0, 0, 1}, locked, limited, -177, 0, 15, 15);
  row(Bone::RightLowerArm, {0, 1, 0}, {0, 0, 1}, locked, limited, 0, 177, 15, 15);
  row(Bone::Head, {1, 0, 0}, {0, 0, 1}, locked, limited, -75, 75, 25, 25);
  row(Bone::LeftUpperLeg, {1, 0, 0}, {0, 0, 1}, locked, limited, -75, 100, 25, 0);
  row(Bone::RightUpperLeg, {1, 0, 0}, {0, 0, 1}, locked, limited, -75, 100, 25, 0);
  row(Bone::LeftLowerLeg, {1, 0, 0}, {0, 0, 1}, locked, limited, -90, 0, 10, 10);
  row(Bone::RightLowerLeg, {1, 0, 0}, {0, 0, 1}, locked, limited, -90, 0, 10, 10);
}

void DefaultIKSolver::ResetToDefault() {
  // The same eleven bones as in the table; a row added there has no effect until its bone is
  // listed here too.
  for (Bone bone :
       {Bone::Hips, Bone::Spine, Bone::LeftUpperArm, Bone::LeftLowerArm,
        Bone::RightUpperArm, Bone::RightLowerArm, Bone::LeftUpperLeg,
        Bone::LeftLowerLeg, Bone::RightUpperLeg, Bone::RightLowerLeg,
        Bone::Head})
    ResetToDefault(bone);
}

void DefaultIKSolver::ResetToDefault(Bone bone) {
  Quorvane::RagdollProperty* part = activeRagdollView->PartOf(bone);
  const IKSolverProperty* row = nullptr;
  for (const IKSolverProperty& p : iKSolverProperties)
    if (p.bone == bone) {
      row = &p;
      break;
    }
  // A bone without a record in the view is skipped silently, whereas a record without a joint
  // throws and leaves the remaining bones unchanged.
  if (part && row) ResetToDefault(part->configurableJoint.TryGet(), *row);
}

void DefaultIKSolver::ResetToDefault(engine::ConfigurableJoint* joint, const IKSolverProperty& prop) {
  if (!joint) throw engine::MissingReference("a part of the table has no joint");
  joint->axis = prop.axis;
  joint->secondaryAxis = prop.secondaryAxis;
  joint->xMotion = prop.xMotion;
  joint->yMotion = prop.yMotion;
  joint->zMotion = prop.zMotion;
  joint->angularXMotion = prop.xAngularMotion;
  joint->angularYMotion = prop.yAngularMotion;
  joint->angularZMotion = prop.zAngularMotion;
  // Each limit is read, given its new angle and written back. The variable is reused, so it must
  // be loaded afresh for each limit, or one limit's other settings would spill into the next.
  engine::AngleLimit limit = joint->lowAngularXLimit;
  limit.angle = prop.lowAngularXLimit;
  joint->lowAngularXLimit = limit;
  limit = joint->highAngularXLimit;
  limit.angle = prop.highAngularXLimit;
  joint->highAngularXLimit = limit;
  limit = joint->angularYLimit;
  limit.angle = prop.angularYLimit;
  joint->angularYLimit = limit;
  limit = joint->angularZLimit;
  limit.angle = prop.angularZLimit;
  joint->angularZLimit = limit;
}
