/*
 * Builds the ragdoll in one pass through Build, which the full and the lighter variant call with
 * different row counts, bone lists and switches. It checks the model, clones it, collects the
 * clone's bones in a RagdollReferences, turns table rows into records in the view, then looks
 * those records up again to chain joints and add followers. The clone becomes the physical half
 * and the original the animated half, so the clone is taken before the original loses its physics
 * and drawers.
 */
#include "game/ragdoll/setup_active_ragdoll.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/drawer.h"
#include "game/ragdoll/active_ragdoll_animation_target.h"

using engine::ConfigurableJoint;
using engine::Bone;
using engine::JointMotion;
using engine::Transform;
using Quorvane::RagdollProperty;
using Quorvane::RigidbodyJointDrive;

VESKO_REGISTER(SetupActiveRagdoll, "SetupActiveRagdoll", [](auto& t) { t.Field("setup", &SetupActiveRagdoll::setup); })

namespace {

// One bone's tuning. xSpring goes to the angular X drive, while ySpring and yzDamper share the
// angular YZ drive, so X gets no damping. The right lower leg's 400, 400, 10 gives an X spring of
// 400 without a damper and a YZ spring of 400 damped by 10.
struct PartRow {
  Bone bone;
  float mass;
  JointMotion linearX;
  float xSpring, ySpring, yzDamper;
};

constexpr JointMotion kFree = JointMotion::Free, kLocked = JointMotion::Locked, kLimited = JointMotion::Limited;

// The parts the build records, in list order. Every linear Y and Z motion is the X one's, except that the
// left lower leg's X is limited while its Y and Z stay locked.
const PartRow kPartTable[] = {
    {Bone::Hips, 5, kFree, 800, 800, 0},
    {Bone::Head, 1, kLocked, 200, 200, 0},
    {Bone::Spine, 1, kLocked, 450, 450, 0},
    {Bone::LeftUpperArm, 1, kLocked, 55, 55, 0},
    {Bone::LeftLowerArm, 1, kLocked, 55, 55, 0},
    {Bone::RightUpperArm, 1, kLocked, 55, 55, 0},
    {Bone::RightLowerArm, 1, kLocked, 55, 55, 0},
    {Bone::LeftUpperLeg, 1, kLocked, 400, 400, 0},
    {Bone::LeftLowerLeg, 1, kLimited, 400, 400, 10},
    {Bone::RightUpperLeg, 1, kLocked, 400, 400, 0},
    {Bone::RightLowerLeg, 1, kLocked, 400, 400, 10},
    {Bone::RightFoot, 1, kLocked, 400, 400, 0},
    {Bone::LeftFoot, 1, kLocked, 400, 400, 0},
    {Bone::LeftHand, 1, kLocked, 400, 400, 0},
    {Bone::RightHand, 1, kLocked, 400, 400, 0},
};

// The bones that get a follower, in the order they get it.
const std::vector<Bone> kFollowed = {
    Bone::Spine,         Bone::Head,          Bone::LeftUpperArm,
    Bone::LeftLowerArm,  Bone::RightUpperArm, Bone::RightLowerArm,
    Bone::LeftUpperLeg,  Bone::RightUpperLeg, Bone::LeftLowerLeg,
    Bone::RightLowerLeg, Bone::RightFoot,     Bone::LeftFoot,
    Bone::LeftHand,      Bone::RightHand,
};
// The lighter build's: the same without the hands.
const std::vector<Bone> kFollowedWithoutHands(kFollowed.begin(), kFollowed.end() - 2);

// The lighter build's chain: each joint and the part whose body it is held to. The upper arms keep the
// model's.
const std::pair<Bone, Bone> kChain[] = {
    {Bone::Spine, Bone::Hips},
    {Bone::Head, Bone::Spine},
    {Bone::LeftLowerArm, Bone::LeftUpperArm},
    {Bone::RightLowerArm, Bone::RightUpperArm},
    {Bone::LeftUpperLeg, Bone::Hips},
    {Bone::RightUpperLeg, Bone::Hips},
    {Bone::LeftLowerLeg, Bone::LeftUpperLeg},
    {Bone::RightLowerLeg, Bone::RightUpperLeg},
    {Bone::RightFoot, Bone::RightLowerLeg},
    {Bone::LeftFoot, Bone::LeftLowerLeg},
};

// Sets just what the table holds. Drag, angular drag and the angular motions stay at the record's
// defaults, and Complete later fills in body, joint, name and bone.
RagdollProperty Record(const PartRow& row) {
  RagdollProperty record;
  record.mass = row.mass;
  record.xMotion = row.linearX;
  record.yMotion = record.zMotion = row.linearX == kLimited ? kLocked : row.linearX;
  record.angularXDrive = RigidbodyJointDrive(row.xSpring, 0, 0);
  record.angularYZDrive = RigidbodyJointDrive(row.ySpring, row.yzDamper, 0);
  return record;
}

// Returns a reference to the pointer itself, so Build uses the same switch to store a bone and to
// read it back. LeftFoot is the default case: a bone added to the table without a case of its own
// would overwrite the left foot's slot.
Transform*& Slot(RagdollReferences& refs, Bone bone) {
  switch (bone) {
    case Bone::Head: return refs.Head;
    case Bone::Hips: return refs.Hips;
    case Bone::RightHand: return refs.RightHand;
    case Bone::LeftHand: return refs.LeftHand;
    case Bone::Spine: return refs.Spine;
    case Bone::LeftUpperArm: return refs.LeftUpperArm;
    case Bone::LeftLowerArm: return refs.LeftLowerArm;
    case Bone::RightUpperArm: return refs.RightUpperArm;
    case Bone::RightLowerArm: return refs.RightLowerArm;
    case Bone::LeftUpperLeg: return refs.LeftUpperLeg;
    case Bone::LeftLowerLeg: return refs.LeftLowerLeg;
    case Bone::RightUpperLeg: return refs.RightUpperLeg;
    case Bone::RightLowerLeg: return refs.RightLowerLeg;
    case Bone::RightFoot: return refs.RightFoot;
    default: return refs.LeftFoot;
  }
}

}  // namespace

std::vector<std::string> SetupActiveRagdoll::MissingBones(engine::GameObject* model, int rows) {
  auto* animator = model->Find<engine::Animator>();
  // Without a humanoid animator no bone can be looked up, so this is the sole entry returned and
  // the table is not walked.
  if (!animator || !animator->isHuman()) return {"Animator"};
  std::vector<std::string> missing;
  // The table has fifteen rows, and the second bound keeps a larger count from reading past it.
  // Build indexes the table with its own count unclamped, so that count must not exceed fifteen.
  for (int i = 0; i < rows && i < 15; ++i) {
    const PartRow& row = kPartTable[i];
    Transform* t = animator->BoneTransform(row.bone);
    if (!t || !t->gameObject()->Find<engine::Rigidbody>() || !t->gameObject()->Find<ConfigurableJoint>())
      missing.push_back(engine::BoneName(row.bone));
  }
  return missing;
}

void SetupActiveRagdoll::OnFrame() {
  if (!setup) return;
  // Cleared before the build, so a refused model is reported once and not on each frame; setting
  // the flag again retries. It also means the clone is copied with the flag off.
  setup = false;
  CreateSelfBalancingRagdoll();
}

void SetupActiveRagdoll::CreateSelfBalancingRagdoll() { Build(15, false, kFollowed, true); }

// Thirteen rows leave out the two hands because these stand last in the table, and the follower
// list drops its last two entries for the same reason. Keep the hands at the end of both, or a
// follower would be asked for a part without a record.
void SetupActiveRagdoll::CreateRagdoll() { Build(13, true, kFollowedWithoutHands, false); }

void SetupActiveRagdoll::Build(int rows, bool chain, const std::vector<Bone>& followed, bool strip) {
  engine::GameObject* model = gameObject();
  // The steps below use bone transforms, bodies and joints without null checks. They rely on this
  // check having covered the same rows on the model the clone is made from.
  const std::vector<std::string> missing = MissingBones(model, rows);
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    engine::Log::Error("SetupActiveRagdoll on '" + model->name + "': nothing built; missing (not mapped, or without a "
                       "rigid body or configurable joint): " + list);
    return;
  }
  // The copy stays inactive until it is complete, so its view wakes with its records filled.
  engine::World& world = engine::World::Get();
  engine::GameObject* ragdoll = world.CloneHierarchy(model);
  ragdoll->Activate(false);
  world.Adopt(ragdoll, model->SceneId());
  ragdoll->transform()->SetPositionAndRotation(model->transform()->position(), model->transform()->rotation());
  ragdoll->name = "Ragdoll";
  // The clone carries a copy of this tool too; it goes while the clone is still inactive.
  engine::DestroyNow(ragdoll->Find<SetupActiveRagdoll>());

  auto* cloneAnimator = ragdoll->Find<engine::Animator>();
  RagdollReferences refs;
  // Looked up through the clone's animator, so the slots hold the ragdoll's bones and not the
  // model's.
  for (int i = 0; i < rows; ++i) Slot(refs, kPartTable[i].bone) = cloneAnimator->BoneTransform(kPartTable[i].bone);

  auto* view = ragdoll->Add<Quorvane::ActiveRagdollView>();
  // Fills the view's list. The chain and the followers find their parts through PartOf, so this
  // loop has to finish before either starts.
  for (int i = 0; i < rows; ++i)
    UpdateComponentsOnBones(kPartTable[i].bone, Slot(refs, kPartTable[i].bone), view, Record(kPartTable[i]));
  // Each pair needs a record at both ends: the head's joint, for example, is tied to the spine's
  // body. Without the chain, the joints' other bodies are left untouched.
  if (chain)
    for (const auto& [bone, to] : kChain) view->PartOf(bone)->configurableJoint->otherBody = view->PartOf(to)->rb;
  for (Bone bone : followed) AddAnimationTarget(view->PartOf(bone)->configurableJoint.TryGet(), bone);

  // The parent takes over the model's name, so it is created before the model is renamed.
  auto* parent = engine::GameObject::Create(model->name);
  model->name = "Animation";
  ragdoll->transform()->SetParent(parent->transform(), true);
  model->transform()->SetParent(parent->transform(), true);

  auto* animator = model->Find<engine::Animator>();
  // The model's drawers are switched off next, yet its limbs are what the followers aim at, so its
  // animation must go on while nothing of it is drawn.
  animator->alwaysAnimate = true;  // and, as every animator here, no root motion
  // The clone was taken earlier, so its own drawers are not affected and it stays the visible
  // half.
  for (engine::Drawer* r : model->FindAllInChildren<engine::Drawer>(true)) r->SetEnabled(false);
  // Has to come after the cloning, or the ragdoll would be copied without bodies, joints and
  // colliders.
  if (strip) DeleteAnimatorsComponents();

  // Its last use was the bone lookup above. Removed before activation, it cannot pose bones that
  // physics is to move.
  engine::DestroyNow(cloneAnimator);
  ragdoll->Activate(true);
  engine::DestroyNow(this);  // last: nothing of this tool is touched afterwards
}

// Reuses the body and joint already on the bone. They keep their own mass and motions: the table's
// values for these go into the record alone, while the drives and the projection are written to
// the joint.
RagdollProperty& SetupActiveRagdoll::UpdateComponentsOnBones(Bone bone, Transform* boneTransform,
                                                             Quorvane::ActiveRagdollView* view,
                                                             RagdollProperty ragdollProperty) {
  engine::GameObject* go = boneTransform->gameObject();
  return Complete(bone, go->Find<engine::Rigidbody>(), go->Find<ConfigurableJoint>(), view,
                  ragdollProperty);
}

RagdollProperty& SetupActiveRagdoll::AddComponentsOnBones(Bone bone, Transform* boneTransform,
                                                          Quorvane::ActiveRagdollView* view,
                                                          RagdollProperty ragdollProperty) {
  RagdollProperty& record = ragdollProperty;
  engine::GameObject* go = boneTransform->gameObject();
  auto* rb = go->Add<engine::Rigidbody>();
  // A new body and joint have none of the part's settings yet, so mass, drag and motions are
  // copied over here; Complete handles the drives.
  rb->mass = record.mass;
  rb->drag = record.drag;
  rb->angularDrag = record.angularDrag;
  auto* joint = go->Add<ConfigurableJoint>();
  joint->xMotion = record.xMotion;
  joint->yMotion = record.yMotion;
  joint->zMotion = record.zMotion;
  joint->angularXMotion = record.angularXMotion;
  joint->angularYMotion = record.angularYMotion;
  joint->angularZMotion = record.angularZMotion;
  return Complete(bone, rb, joint, view, record);
}

RagdollProperty& SetupActiveRagdoll::AddComponentsOnLowerLegBones(Bone bone, Transform* boneTransform,
                                                                  Quorvane::ActiveRagdollView* view,
                                                                  RagdollProperty ragdollProperty) {
  // This is the view's stored record, whose joint is already complete. The limits below go on the
  // joint alone and are not written to the record.
  RagdollProperty& record = AddComponentsOnBones(bone, boneTransform, view, ragdollProperty);
  ConfigurableJoint* joint = record.configurableJoint.Get();
  joint->lowAngularXLimit.angle = 30;
  joint->highAngularXLimit.angle = 177;
  return record;
}

// Shared last step for reused and new components. Both pointers must be non-null, as the joint and
// the body's object are used at once.
RagdollProperty& SetupActiveRagdoll::Complete(Bone bone, engine::Rigidbody* rb, ConfigurableJoint* joint,
                                              Quorvane::ActiveRagdollView* view, RagdollProperty& record) {
  record.rb = rb;
  // Unlimited, whatever the record's maximum force says: Bullet's springs have no cap.
  joint->angularXDrive = engine::JointSpring{record.angularXDrive.positionSpring, record.angularXDrive.positionDamper};
  joint->angularYZDrive =
      engine::JointSpring{record.angularYZDrive.positionSpring, record.angularYZDrive.positionDamper};
  joint->projection = engine::JointProjection::PositionAndRotation;
  record.configurableJoint = joint;
  record.name = record.rb->gameObject()->name;
  record.bone = bone;
  // The push stores a copy, so every field must be set before it. The argument lives in the
  // caller's by-value parameter and ends with that call, which is why the stored element is
  // returned instead.
  view->ragdollProperties.push_back(record);
  return view->ragdollProperties.back();
}

void SetupActiveRagdoll::AddAnimationTarget(ConfigurableJoint* configurableJoint, Bone bones) {
  // This component sits on the animated model while the joint belongs to the ragdoll, so the
  // follower pairs the same bone across the two hierarchies.
  Transform* limb = Find<engine::Animator>()->BoneTransform(bones);
  auto* follower = configurableJoint->gameObject()->Add<ActiveRagdollAnimationTarget>();
  follower->bone = bones;
  follower->targetLimb = limb;
  follower->m_ConfigurableJoint = configurableJoint;
}

// Strips the whole hierarchy below the model, not just the table's bones. Joints go first because
// they are attached to bodies, and bodies go last, when nothing left on the model depends on them.
void SetupActiveRagdoll::DeleteAnimatorsComponents() {
  engine::GameObject* model = gameObject();
  for (auto* j : model->FindAllInChildren<ConfigurableJoint>()) engine::DestroyNow(j);
  for (auto* c : model->FindAllInChildren<engine::Collider>()) engine::DestroyNow(c);
  for (auto* rb : model->FindAllInChildren<engine::Rigidbody>()) engine::DestroyNow(rb);
}
