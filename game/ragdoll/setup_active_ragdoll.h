#pragma once
// A one-shot tool on an animated humanoid model whose fifteen ragdoll bones each carry a rigid body, a
// configurable joint and a collider. Setting `setup` turns the model into an active ragdoll: a physical
// copy "Ragdoll" with an ActiveRagdollView and a follower on every bone but the hips, the model itself as
// the hidden animated copy "Animation" without physics, both under a new parent with the model's old
// name. Then the tool removes itself. A model missing a bone changes nothing and says which.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "game/ragdoll/active_ragdoll_view.h"

class RagdollReferences {
 public:
  engine::Transform* Head = nullptr;
  engine::Transform* Hips = nullptr;
  engine::Transform* RightHand = nullptr;
  engine::Transform* LeftHand = nullptr;
  engine::Transform* Spine = nullptr;
  engine::Transform* LeftUpperArm = nullptr;
  engine::Transform* LeftLowerArm = nullptr;
  engine::Transform* RightUpperArm = nullptr;
  engine::Transform* RightLowerArm = nullptr;
  engine::Transform* LeftUpperLeg = nullptr;
  engine::Transform* LeftLowerLeg = nullptr;
  engine::Transform* RightUpperLeg = nullptr;
  engine::Transform* RightLowerLeg = nullptr;
  engine::Transform* RightFoot = nullptr;
  engine::Transform* LeftFoot = nullptr;
};

class SetupActiveRagdoll : public engine::Component {
  VESKO_COMPONENT(SetupActiveRagdoll, engine::Component)
 public:
  bool setup = false;

  // The first `rows` bones of the part table that `model` lacks (not mapped on its animator, or without a
  // rigid body or configurable joint), in table order; "Animator" when it has no humanoid animator.
  static std::vector<std::string> MissingBones(engine::GameObject* model, int rows = 15);

  void OnFrame() override;

 private:
  friend struct SetupActiveRagdollAccess;  // the tests reach the operations nothing in the game calls

  void CreateSelfBalancingRagdoll();
  // The lighter build that nothing runs: thirteen parts (no hands) whose joints are chained to their
  // parent parts' bodies, twelve followers, and the model keeps its physics.
  void CreateRagdoll();
  Quorvane::RagdollProperty& UpdateComponentsOnBones(engine::Bone bone, engine::Transform* boneTransform,
                                                     Quorvane::ActiveRagdollView* view,
                                                     Quorvane::RagdollProperty ragdollProperty);
  // Like UpdateComponentsOnBones, on a new body and a new joint that take the record's settings and
  // motions; the lower-leg form also gives the knee its limits. Nothing calls either.
  Quorvane::RagdollProperty& AddComponentsOnBones(engine::Bone bone, engine::Transform* boneTransform,
                                                  Quorvane::ActiveRagdollView* view,
                                                  Quorvane::RagdollProperty ragdollProperty);
  Quorvane::RagdollProperty& AddComponentsOnLowerLegBones(engine::Bone bone, engine::Transform* boneTransform,
                                                          Quorvane::ActiveRagdollView* view,
                                                          Quorvane::RagdollProperty ragdollProperty);
  void AddAnimationTarget(engine::ConfigurableJoint* configurableJoint, engine::Bone bones);
  void DeleteAnimatorsComponents();

  // The shared build: `rows` parts of the table, then `chain` (when set) before the followers of
  // `followed`; `strip` takes the physics off the model.
  void Build(int rows, bool chain, const std::vector<engine::Bone>& followed, bool strip);
  Quorvane::RagdollProperty& Complete(engine::Bone bone, engine::Rigidbody* rb,
                                      engine::ConfigurableJoint* joint, Quorvane::ActiveRagdollView* view,
                                      Quorvane::RagdollProperty& record);
};
