// The active ragdoll on the built template standing on a ground (tests/game/fixtures/ragdoll_stand.json):
// followers, balance, fall and get-up, the hips height, the dead and static modes, the builder and the
// joint default table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/ragdoll_build.h"
#include "engine/core/log.h"
#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/data/resources.h"
#include "engine/render/drawer.h"
#include "game/ragdoll/active_ragdoll_animation_target.h"
#include "game/ragdoll/active_ragdoll_view.h"
#include "game/ragdoll/default_ik_solver.h"
#include "game/ragdoll/ragdoll_animation.h"
#include "game/ragdoll/setup_active_ragdoll.h"
#include "game/ragdoll/stand_stability.h"
#include "tests/support/game_scene.h"

#if VESKO_HAS_RENDER
#include <filesystem>
#include <set>

#include "engine/window/window.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/screen_capture.h"
#endif

using engine::GameObject;
using engine::Bone;
using engine::quat;
using engine::vec3;
using engine::World;
using Quorvane::ActiveRagdollView;
using Quorvane::RagdollProperty;

namespace {

}  // namespace

// The builder's operations that nothing in the game calls.
struct SetupActiveRagdollAccess {
  static void CreateRagdoll(SetupActiveRagdoll* tool) { tool->CreateRagdoll(); }
  // The returned reference points at the record just appended to view->ragdollProperties, so a
  // later append may move the vector's storage and leave it dangling. Use it before adding the
  // next part.
  static RagdollProperty& AddComponentsOnBones(SetupActiveRagdoll* tool, Bone bone, engine::Transform* t,
                                               ActiveRagdollView* view, const RagdollProperty& record, bool knee) {
    return knee ? tool->AddComponentsOnLowerLegBones(bone, t, view, record)
                : tool->AddComponentsOnBones(bone, t, view, record);
  }
};

namespace {

using engine::ConfigurableJoint;
using engine::JointMotion;
using engine::JointSpring;

// The angle in degrees of the turn from a to b. The dot product is the cosine of half that angle:
// for a 30 degree turn it is cos 15 = 0.966, and twice acos gives 30 back. fabs is needed because
// q and -q are the same rotation, and min because rounding can lift the dot above 1, where acos
// gives NaN.
float AngleBetween(const quat& a, const quat& b) {
  // Near zero the float result is coarse: the largest float below 1 already comes out as about
  // 0.04 degrees. Limits such as 1e-3 or 0.01 therefore pass only when the dot rounds to 1.
  return glm::degrees(2 * std::acos(std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

bool Finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Each test starts from a fresh launch and builds its own objects. Tests of the full body call
// LoadStand first, because view is null until then; the others build a smaller rig and leave view
// alone.
class RagdollTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshLaunch(); }
  void TearDown() override { testing_support::Shutdown(); }

  // The stand scene, after its first frame.
  void LoadStand() {
    // The builder ignores the scene index, since the one scene registered here is the stand.
    World::Get().SetSceneBuilder(
        [](int) { return engine::LoadObjectsFromFile(std::string(VESKO_TEST_DIR) + "/game/fixtures/ragdoll_stand.json"); },
        1);
    World::Get().LoadSceneNow(0);
    // The first frame has to run before the tests read view->Hips or the joints, which they expect
    // to find set up.
    testing_support::Step(1);
    view = World::Get().FindFirst<ActiveRagdollView>();
    // A failed ASSERT leaves only this helper, not the test that called it. That is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE; without it they would go on to use a null view.
    ASSERT_TRUE(view);
  }
  // Time is counted in frames of 1/60 s. Rounding keeps a product such as 29.999 from losing a
  // frame; 0.5 s gives 30 frames.
  static void Seconds(float s) { testing_support::Step(static_cast<int>(std::lround(s * 60))); }
  engine::Rigidbody& HipsBody() const { return *view->Hips->rb; }
  // A shove of the whole body, as a hit would give it.
  void ShoveAll(const vec3& velocity) const {
    // The velocity replaces what each part had instead of adding to it, and the hips get the same
    // one as the limbs, so the body starts off as a whole without pulling at its joints.
    for (RagdollProperty& p : view->ragdollProperties) p.rb->SetVelocity(velocity);
  }
  // PartOf gives null for a bone without a record, so ask only for bones the stand has.
  RagdollProperty& Part(Bone bone) const { return *view->PartOf(bone); }

  ActiveRagdollView* view = nullptr;
  // gtest makes a new fixture for each test, so the exact message counts below cover one test's
  // messages.
  engine::LogCapture log;
};

TEST_F(RagdollTest, StandsForAMinuteWithItsHipsInPlace) {
  ASSERT_NO_FATAL_FAILURE(LoadStand());
  const vec3 start = HipsBody().transform()->position();
  float worst = 0;
  for (int second = 0; second < 60; ++second) {
    Seconds(1);
    for (const RagdollProperty& p : view->ragdollProperties) {
      // Finiteness is checked before the drift is measured: std::max(worst, NaN) keeps worst, so a
      // body that had blown up would slip through the drift limit unnoticed.
      ASSERT_TRUE(Finite(p.rb->transform()->position())) << p.name << " after " << second << " s";
      ASSERT_TRUE(Finite(p.rb->velocity())) << p.name;
    }
    // The largest distance from the start seen at the end of any second, so a slow slide and a
    // temporary lurch at those moments both count, even if the hips return later.
    worst = std::max(worst, glm::length(HipsBody().transform()->position() - start));
    EXPECT_FALSE(view->fall) << "after " << second << " s";
  }
  EXPECT_LT(worst, 0.05f);
}


// Follows a limb's world rotation through the world-space variant, as a follower does in local space.
class WorldSpaceFollower : public engine::Component {
  VESKO_COMPONENT(WorldSpaceFollower, engine::Component)
 public:
  engine::Ref<engine::Transform> limb;
  engine::Ref<ConfigurableJoint> joint;
  // The limb's world rotation on the first frame. The target is a turn measured from here, so limb
  // must be set before the component's first frame.
  quat start{1, 0, 0, 0};
  void OnFirstFrame() override { start = limb->rotation(); }
  void OnPhysicsStep() override { ActiveRagdollAnimationTarget::SetTargetRotation(joint.Get(), limb->rotation(), start); }
};
VESKO_REGISTER(WorldSpaceFollower, "RagdollTestWorldSpaceFollower", [](auto&) {})

// A physical bone below a fixed one, its animated limb below a plain parent, and sub-steps.
struct FollowerRig {
  GameObject* upper = nullptr;
  GameObject* lower = nullptr;
  engine::Transform* limb = nullptr;
  ConfigurableJoint* joint = nullptr;

  // Builds the lower bone while it is parked and activates it last, so the joint and the follower
  // wake with their settings and references in place. The two variants differ only in the joint's
  // space and in which follower drives it.
  explicit FollowerRig(bool worldSpace) {
    // Four sub-steps fit in one frame of 1/60 s.
    GameObject::Create("settings")->Add<engine::PhysicsSubSteps>()->subStepLength = 1.0f / 240;
    upper = GameObject::Create("upper");
    // This parent is yawed by 30 degrees and the animated one by -50. With the parents 80 degrees
    // apart, a follower that mixed up local and world rotations would miss its target by far more
    // than the 2 degrees allowed.
    upper->transform()->SetPositionAndRotation(vec3(0, 2, 0), engine::math::Euler(vec3(0, 30, 0)));
    // Kinematic, so the lower bone's weight and the joint's pull cannot turn the parent that the
    // local rotation is measured against.
    upper->Add<engine::Rigidbody>()->isKinematic = true;
    upper->Add<engine::BoxCollider>()->size = vec3(0.2f);
    lower = testing_support::Parked("lower");
    lower->transform()->SetParent(upper->transform(), false);
    lower->transform()->SetLocalPosition(vec3(0, -0.15f, 0));
    auto* box = lower->Add<engine::BoxCollider>();
    box->size = vec3(0.1f, 0.4f, 0.1f);
    box->center = vec3(0, -0.2f, 0);
    lower->Add<engine::Rigidbody>();
    joint = lower->Add<ConfigurableJoint>();
    joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
    // The joint's main axis is the bone's y, not its x, so the joint's frame differs from the
    // bone's. A target written without converting between the two frames would turn the bone about
    // the wrong axis.
    joint->axis = vec3(0, 1, 0);
    joint->secondaryAxis = vec3(0, 0, 1);
    joint->angularXDrive = joint->angularYZDrive = JointSpring{400, 10};
    GameObject* animated = GameObject::Create("animatedUpper");
    animated->transform()->SetRotation(engine::math::Euler(vec3(0, -50, 0)));
    GameObject* limbObject = GameObject::Create("limb");
    limbObject->transform()->SetParent(animated->transform(), false);
    limb = limbObject->transform();
    if (worldSpace) {
      // No otherBody is set in this branch: the target is a world turn and does not refer to the
      // upper bone.
      joint->worldSpace = true;
      auto* follower = lower->Add<WorldSpaceFollower>();
      follower->limb = limb;
      follower->joint = joint;
    } else {
      joint->otherBody = upper->Find<engine::Rigidbody>();
      auto* follower = lower->Add<ActiveRagdollAnimationTarget>();
      follower->targetLimb = limb;
    }
    lower->Activate(true);
  }
};

TEST_F(RagdollTest, AFollowerSettlesOnItsLimbsRotationInBothSpaces) {
  for (bool worldSpace : {false, true}) {
    SCOPED_TRACE(worldSpace ? "world space" : "local space");
    // Clears the first pass's objects, so the second rig does not share a world with the bones and
    // the settings object of the first.
    testing_support::FreshLaunch();
    FollowerRig rig(worldSpace);
    testing_support::Step(2);
    // The limb still at its start rotation: the identity target holds the set-up pose.
    EXPECT_LT(AngleBetween(rig.joint->targetRotation, quat(1, 0, 0, 0)), 1e-3f);
    // Starts away from zero, with a length of about 1.73, so an output that was left unwritten
    // would fail the check below.
    vec3 angles(1);
    ASSERT_TRUE(ConfigurableJoint::EquilibriumAngles(rig.joint->targetRotation, angles));
    EXPECT_LT(glm::length(angles), 1e-5f);
    // The body turns as the limb turns from its start: in world space the same world turn from its own
    // start, in local space to the limb's local rotation.
    const quat bodyStart = rig.lower->transform()->rotation(), limbStart = rig.limb->rotation();
    // The limb's parent is yawed, so this local rotation is a different turn in world space, and
    // each variant has its own expected result.
    rig.limb->SetLocalRotation(engine::math::Euler(vec3(25, -10, 15)));
    Seconds(1);
    if (worldSpace)
      EXPECT_LT(AngleBetween(rig.lower->transform()->rotation(),
                             rig.limb->rotation() * glm::inverse(limbStart) * bodyStart),
                2.0f);
    else
      EXPECT_LT(AngleBetween(rig.lower->transform()->localRotation(), rig.limb->localRotation()), 2.0f);
  }
}

// No frame runs after the first one, so the rig's own follower cannot overwrite the target between
// a direct call and the check that follows it.
TEST_F(RagdollTest, TheWrongSpaceIsLoggedAndStillDrivenAndNonFiniteTargetsAreRefused) {
  FollowerRig rig(false);
  testing_support::Step(1);
  const quat before = rig.joint->targetRotation;
  const float nan = std::nanf("");
  // One NaN component is enough for a refusal. The target must stay exactly as it was, since a NaN
  // handed to the solver would spread to the bodies.
  ActiveRagdollAnimationTarget::SetTargetRotationLocal(rig.joint, quat(nan, 0, 0, 0), quat(1, 0, 0, 0));
  EXPECT_EQ(rig.joint->targetRotation, before);
  EXPECT_TRUE(log.Contains("refused a target rotation that is not a number"));
  // The rig's joint is in local space, so this is the wrong function for it: it logs one error and
  // still sets the target. The 40 degree turn leaves room above the 30 degrees checked below.
  ActiveRagdollAnimationTarget::SetTargetRotation(rig.joint, engine::math::Euler(vec3(0, 0, 40)),
                                                  quat(1, 0, 0, 0));
  EXPECT_EQ(log.Count(engine::LogLevel::Error,
                      "SetTargetRotation must be used with joints that are configured in world space. For local space "
                      "joints, use SetTargetRotationLocal."),
            1);
  EXPECT_GT(AngleBetween(rig.joint->targetRotation, before), 30.0f);
}

// A bare hips body that nothing slows down: its speed is exactly what the test gives it.
struct FloatingHips {
  ActiveRagdollView* view = nullptr;
  engine::Rigidbody* rb = nullptr;
  ConfigurableJoint* joint = nullptr;
  int getUps = 0;

  // Makes a ragdoll of one part. Its single record is added before the object is activated, so the
  // view finds the hips when it wakes.
  FloatingHips() {
    GameObject* go = testing_support::Parked("hips");
    go->Add<engine::SphereCollider>();
    rb = go->Add<engine::Rigidbody>();
    // Without gravity and drag the velocity set by a test is still the same when the view and the
    // gauge read it.
    rb->useGravity = false;
    rb->drag = rb->angularDrag = 0;
    joint = go->Add<ConfigurableJoint>();
    // The two stiffness values differ, so a restore that swapped the drives or wrote one value to
    // both would show.
    joint->angularXDrive = JointSpring{800, 0};
    joint->angularYZDrive = JointSpring{700, 0};
    view = go->Add<ActiveRagdollView>();
    RagdollProperty hips;
    hips.bone = Bone::Hips;
    hips.rb = rb;
    hips.configurableJoint = joint;
    view->ragdollProperties.push_back(hips);
    // The listener holds this rig's address, so a copied rig would keep counting into the first
    // one's getUps.
    view->OnGetUp.AddListener([this] { ++getUps; });
    gauge = go->Add<RagdollAnimation>();
    go->Activate(true);
  }
  RagdollAnimation* gauge = nullptr;
};

TEST_F(RagdollTest, APushFasterThanTheThresholdFallsAndTheGetUpComesAfterTheDelay) {
  FloatingHips hips;
  testing_support::Step(1);
  hips.rb->SetVelocity(vec3(0, 0, 10));  // exactly the threshold: no fall
  testing_support::Step(1);
  EXPECT_FALSE(hips.view->fall);
  EXPECT_EQ(hips.joint->angularXDrive.stiffness, 800);
  // Neither component passes 10 alone, but the length does: sqrt(36 + 64.16) is about 10.008. This
  // shows that the whole speed counts, not its parts.
  hips.rb->SetVelocity(vec3(6, 0, 8.01f));
  testing_support::Step(1);
  ASSERT_TRUE(hips.view->fall);
  // Taken after the frame in which the fall began, so the wait below is measured from that frame.
  const float fellAt = engine::FrameClock().elapsed;
  EXPECT_EQ(hips.joint->angularXDrive.stiffness, 0);
  EXPECT_EQ(hips.joint->angularYZDrive.stiffness, 0);
  hips.rb->SetVelocity(vec3(0));  // calm at once: the fall still lasts the delay
  ASSERT_TRUE(testing_support::StepUntil([&] { return hips.getUps > 0; }, 200));
  const float waited = engine::FrameClock().elapsed - fellAt;
  EXPECT_GT(waited, hips.view->standDelay);
  // Three frames, or 0.05 s, are allowed for the delay to be noticed on a frame boundary.
  EXPECT_LT(waited, hips.view->standDelay + 3.0f / 60);
  EXPECT_FALSE(hips.view->fall);
  EXPECT_EQ(hips.joint->angularXDrive.stiffness, 800);  // restored in the get-up's own frame
  EXPECT_EQ(hips.joint->angularYZDrive.stiffness, 700);
  // Half a second of calm after the get-up: the event must not be raised again while the hips stay
  // upright.
  testing_support::Step(30);
  EXPECT_EQ(hips.getUps, 1);
}

TEST_F(RagdollTest, TheVelocityGaugeMeasuresInTheHipsFrame) {
  FloatingHips hips;
  // A yaw of 90 degrees carries local z onto world x, so a world velocity of (0.6, 0, 0) reads as
  // z = 0.6 in the hips' frame.
  hips.rb->transform()->SetRotation(engine::math::Euler(vec3(0, 90, 0)));  // the hips face +x
  struct Case {
    vec3 velocity;
    bool forward, backward;
  };
  // 0.6 counts as walking and 0.5 does not, in either direction. The last case moves at 3 along
  // world z, which is sideways for these hips: the speed is high but the forward part is zero, so
  // neither flag is set.
  for (const Case& c : {Case{{0.6f, 0, 0}, true, false}, Case{{-0.6f, 0, 0}, false, true},
                        Case{{0.5f, 0, 0}, false, false}, Case{{0, 0, 3}, false, false}}) {
    hips.rb->SetVelocity(c.velocity);
    testing_support::Step(1);
    EXPECT_NEAR(hips.gauge->velocityDir.z, c.velocity.x, 1e-4f);
    EXPECT_EQ(hips.gauge->walkingForward(), c.forward) << c.velocity.x;
    EXPECT_EQ(hips.gauge->walkingBackward(), c.backward) << c.velocity.x;
  }
}

// One run through the height lock: held while standing, eased back after a sag, lost when the hips
// are lifted off their ground ray, regained on landing and lost again in a fall.
TEST_F(RagdollTest, StandingHipsKeepTheirCapturedHeightAndLoseTheLockWhenFalling) {
  ASSERT_NO_FATAL_FAILURE(LoadStand());
  Seconds(2);
  ASSERT_TRUE(HipsBody().constraints & engine::kLockMoveY);
  engine::Transform* hips = HipsBody().transform();
  const float held = hips->position().y;
  // Sagging hips ease back up, by a hundredth of the way each physics step.
  hips->SetPosition(hips->position() - vec3(0, 0.02f, 0));
  Seconds(0.5f);
  // What is left of the 0.02 sag. With one physics step per frame, 30 steps leave 0.02 * 0.99^30,
  // about 0.015. The lower bound rules out a snap back and the upper one rules out no recovery.
  const float halfway = held - hips->position().y;
  EXPECT_GT(halfway, 0.008f);
  EXPECT_LT(halfway, 0.018f);
  Seconds(4);
  // After 270 such steps in all about 0.0013 is left, inside the tolerance.
  EXPECT_NEAR(hips->position().y, held, 0.003f);
  EXPECT_TRUE(HipsBody().constraints & engine::kLockMoveY);
  // The ground ray is exactly as long as the captured height: lifted hips find no ground and lose the lock.
  hips->SetPosition(hips->position() + vec3(0, 0.02f, 0));
  testing_support::Step(1);
  EXPECT_FALSE(HipsBody().constraints & engine::kLockMoveY);
  // The lifted hips are free to drop now; once the ray reaches the ground again the lock must come
  // back before the shove can test its loss.
  Seconds(1);
  ASSERT_TRUE(HipsBody().constraints & engine::kLockMoveY);
  // Faster than the fall threshold of 10, so the next frame marks a fall.
  ShoveAll(vec3(12, 0, 0));
  testing_support::Step(1);
  EXPECT_TRUE(view->fall);
  EXPECT_FALSE(HipsBody().constraints & engine::kLockMoveY);
}

TEST_F(RagdollTest, DeadWeakensEveryLimbButSpineAndHeadAndTheHipsComeBackWhileStill) {
  ASSERT_NO_FATAL_FAILURE(LoadStand());
  Seconds(1);
  view->Dead();
  // Dead acts at once: these values are read before any frame has run.
  EXPECT_EQ(view->Hips->configurableJoint->angularXDrive.stiffness, 0);
  for (const RagdollProperty& p : view->ragdollProperties) {
    // The hips have no follower, so the lookup below would give null for them.
    if (p.bone == Bone::Hips) continue;
    auto* follower = p.rb->Find<ActiveRagdollAnimationTarget>();
    const bool kept = p.bone == Bone::Spine || p.bone == Bone::Head;
    EXPECT_EQ(follower->enabled(), kept) << p.name;
    // Spine and head keep the spring of their own record, while the other limbs drop to 5.
    EXPECT_EQ(p.configurableJoint->angularXDrive.stiffness, kept ? p.angularXDrive.positionSpring : 5) << p.name;
    EXPECT_EQ(p.configurableJoint->angularYZDrive.stiffness, kept ? p.angularYZDrive.positionSpring : 5) << p.name;
  }
  testing_support::Step(1);
  ASSERT_FALSE(view->fall);
  // The standing hips get their full drive back on the next frame as long as no fall is on, but
  // the weakened limbs stay weak.
  EXPECT_EQ(view->Hips->configurableJoint->angularXDrive.stiffness, 800);
  EXPECT_EQ(Part(Bone::LeftLowerLeg).configurableJoint->angularYZDrive.stiffness, 5);
}

TEST_F(RagdollTest, SetStaticFreezesThePoseAndReleasesItBothWaysWithoutAJump) {
  ASSERT_NO_FATAL_FAILURE(LoadStand());
  Seconds(1);
  const vec3 hipsAt = HipsBody().transform()->position();
  view->SetStatic(true);
  Seconds(1);
  for (const RagdollProperty& p : view->ragdollProperties) {
    EXPECT_TRUE(p.rb->isKinematic) << p.name;
    // The hips have no follower, so only their kinematic flag is checked here and their position
    // below.
    if (auto* f = p.rb->Find<ActiveRagdollAnimationTarget>()) {
      EXPECT_TRUE(f->isStatic);
      EXPECT_LT(AngleBetween(p.rb->transform()->localRotation(), f->targetLimb->localRotation()), 0.01f) << p.name;
    }
  }
  EXPECT_LT(glm::length(HipsBody().transform()->position() - hipsAt), 1e-4f);
  // Positions are matched by index after the release, which relies on the records keeping their
  // order.
  std::vector<vec3> before;
  for (const RagdollProperty& p : view->ragdollProperties) before.push_back(p.rb->transform()->position());
  view->SetStatic(false);
  testing_support::Step(1);
  for (size_t i = 0; i < before.size(); ++i) {
    const RagdollProperty& p = view->ragdollProperties[i];
    EXPECT_FALSE(p.rb->isKinematic);
    EXPECT_LT(glm::length(p.rb->transform()->position() - before[i]), 0.01f) << p.name;
    if (auto* f = p.rb->Find<ActiveRagdollAnimationTarget>()) EXPECT_FALSE(f->isStatic);
  }
  // Three seconds more, because a release can look right for one frame and still topple the body
  // afterwards.
  Seconds(3);
  EXPECT_FALSE(view->fall);
  EXPECT_LT(glm::length(HipsBody().transform()->position() - hipsAt), 0.05f);
}

// ---- the builder ----

GameObject* SpawnModel() {
  // LoadOrThrow turns a missing model into a failed test instead of a null further on.
  GameObject* model = engine::Spawn(engine::Resources::LoadOrThrow(app::kRagdollModelPath));
  // The builder names the new parent after the model and quotes the name in its error, so the
  // tests fix it here.
  model->name = "Humanoid";
  return model;
}

TEST_F(RagdollTest, TheBuilderMakesTheRagdollAndTheHiddenAnimatedCopy) {
  GameObject* model = SpawnModel();
  // Setting the flag only asks for the build; it happens during the next frame.
  model->Find<SetupActiveRagdoll>()->setup = true;
  testing_support::Step(1);
  // This finds the new parent, which has taken over the model's name. The model itself lives on
  // below it as "Animation", so the model pointer stays valid.
  GameObject* parent = GameObject::Find("Humanoid");
  ASSERT_TRUE(parent);
  ASSERT_EQ(parent->transform()->childCount(), 2);
  GameObject* ragdoll = parent->transform()->GetChild(0)->gameObject();
  ASSERT_EQ(ragdoll->name, "Ragdoll");
  ASSERT_EQ(model->transform()->parent(), parent->transform());
  EXPECT_EQ(model->name, "Animation");
  EXPECT_FALSE(model->Find<SetupActiveRagdoll>());
  EXPECT_FALSE(ragdoll->Find<SetupActiveRagdoll>());
  EXPECT_FALSE(ragdoll->Find<engine::Animator>());

  auto* v = ragdoll->Find<ActiveRagdollView>();
  ASSERT_TRUE(v);
  // Hips points into the vector itself, so the records must be in place before the view wakes.
  EXPECT_EQ(v->Hips, &v->ragdollProperties[0]);  // woke with its records filled
  // The order in which the builder appends its records, hips first. The loop compares by index, so
  // a change to the builder's order must be made here too.
  const Bone order[] = {
      Bone::Hips,          Bone::Head,          Bone::Spine,
      Bone::LeftUpperArm,  Bone::LeftLowerArm,  Bone::RightUpperArm,
      Bone::RightLowerArm, Bone::LeftUpperLeg,  Bone::LeftLowerLeg,
      Bone::RightUpperLeg, Bone::RightLowerLeg, Bone::RightFoot,
      Bone::LeftFoot,      Bone::LeftHand,      Bone::RightHand};
  auto* animator = model->Find<engine::Animator>();
  // An ASSERT, because the loop below indexes 15 records.
  ASSERT_EQ(v->ragdollProperties.size(), 15u);
  for (size_t i = 0; i < 15; ++i) {
    const RagdollProperty& p = v->ragdollProperties[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.bone, order[i]);
    ASSERT_TRUE(p.rb && p.configurableJoint);
    EXPECT_EQ(p.name, p.rb->gameObject()->name);
    EXPECT_EQ(p.name, engine::BoneName(order[i]));
    EXPECT_TRUE(p.rb->transform()->IsChildOf(ragdoll->transform()));
    EXPECT_EQ(p.configurableJoint->gameObject(), p.rb->gameObject());
    EXPECT_EQ(p.configurableJoint->projection, engine::JointProjection::PositionAndRotation);
    EXPECT_EQ(p.configurableJoint->angularXDrive.stiffness, p.angularXDrive.positionSpring);
    // Only the lower legs carry damping, and only on the YZ drive.
    const bool knee = order[i] == Bone::LeftLowerLeg || order[i] == Bone::RightLowerLeg;
    EXPECT_EQ(p.configurableJoint->angularYZDrive.damping, knee ? 10 : 0);
    EXPECT_EQ(p.configurableJoint->angularXDrive.damping, 0);
    auto* follower = p.rb->Find<ActiveRagdollAnimationTarget>();
    if (order[i] == Bone::Hips) {
      EXPECT_FALSE(follower);
      EXPECT_EQ(p.mass, 5);
      EXPECT_EQ(p.xMotion, JointMotion::Free);
      continue;
    }
    ASSERT_TRUE(follower);
    EXPECT_EQ(p.mass, 1);
    EXPECT_EQ(follower->bone, order[i]);
    // The target is the bone of the animated model, not the ragdoll's own bone of the same name,
    // which would make the body follow itself.
    EXPECT_EQ(follower->targetLimb.TryGet(), animator->BoneTransform(order[i]));
    EXPECT_EQ(follower->m_ConfigurableJoint.TryGet(), p.configurableJoint.TryGet());
    // The model's authored motions stay on the joints; the records only note their own.
    EXPECT_EQ(p.configurableJoint->xMotion, JointMotion::Locked);
  }
  EXPECT_EQ(v->PartOf(Bone::LeftLowerLeg)->xMotion, JointMotion::Limited);
  EXPECT_EQ(v->PartOf(Bone::RightLowerLeg)->xMotion, JointMotion::Locked);
  // The model's drawers are switched off, so its animator has to run without being seen; otherwise
  // the followers would have a still pose to copy.
  EXPECT_TRUE(animator->alwaysAnimate);
  for (auto* r : model->FindAllInChildren<engine::Drawer>(true)) EXPECT_FALSE(r->enabled()) << r->GetName();
  EXPECT_TRUE(model->FindAllInChildren<ConfigurableJoint>(true).empty());
  EXPECT_TRUE(model->FindAllInChildren<engine::Collider>(true).empty());
  EXPECT_TRUE(model->FindAllInChildren<engine::Rigidbody>(true).empty());
  EXPECT_FALSE(ragdoll->FindAllInChildren<engine::Drawer>().empty());
}

TEST_F(RagdollTest, TheBuilderRefusesAModelMissingABoneAndChangesNothing) {
  GameObject* model = SpawnModel();
  engine::Transform* hand = model->Find<engine::Animator>()->BoneTransform(Bone::LeftHand);
  // Removed at once, so the builder meets a hand that is mapped and has its body but no joint.
  engine::DestroyNow(hand->gameObject()->Find<ConfigurableJoint>());
  // Counted after the spawn and before the build, so a leftover of a half-finished ragdoll would
  // show as a difference.
  const size_t objects = World::Get().ObjectCount();
  model->Find<SetupActiveRagdoll>()->setup = true;
  testing_support::Step(1);
  EXPECT_EQ(World::Get().ObjectCount(), objects);
  EXPECT_EQ(model->name, "Humanoid");
  EXPECT_FALSE(model->transform()->parent());
  EXPECT_FALSE(GameObject::Find("Ragdoll"));
  EXPECT_EQ(model->FindAllInChildren<engine::Rigidbody>().size(), 15u);
  ASSERT_TRUE(model->Find<SetupActiveRagdoll>());
  // The request is dropped after the refusal, so a new try needs the flag set again.
  EXPECT_FALSE(model->Find<SetupActiveRagdoll>()->setup);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "SetupActiveRagdoll on 'Humanoid': nothing built; missing (not mapped, "
                                               "or without a rigid body or configurable joint): LeftHand"),
            1);
}

TEST_F(RagdollTest, TheLighterBuildChainsThirteenPartsAndLeavesTheModelItsPhysics) {
  GameObject* model = SpawnModel();
  // Chained to nothing yet, so the chaining shows.
  for (auto* j : model->FindAllInChildren<ConfigurableJoint>()) j->otherBody = nullptr;
  // Called directly, so the result is there without a frame in between.
  SetupActiveRagdollAccess::CreateRagdoll(model->Find<SetupActiveRagdoll>());
  GameObject* ragdoll = GameObject::Find("Ragdoll");
  ASSERT_TRUE(ragdoll);
  auto* v = ragdoll->Find<ActiveRagdollView>();
  // The full build's 15 parts without the two hands.
  ASSERT_EQ(v->ragdollProperties.size(), 13u);
  EXPECT_FALSE(v->PartOf(Bone::LeftHand));
  auto heldTo = [v](Bone bone) { return v->PartOf(bone)->configurableJoint->otherBody.TryGet(); };
  EXPECT_EQ(heldTo(Bone::Spine), v->Hips->rb.TryGet());
  EXPECT_EQ(heldTo(Bone::LeftFoot), v->PartOf(Bone::LeftLowerLeg)->rb.TryGet());
  EXPECT_EQ(heldTo(Bone::RightLowerArm), v->PartOf(Bone::RightUpperArm)->rb.TryGet());
  // Every otherBody was cleared above, so null here means that the chaining leaves the upper arms
  // and the hips alone.
  EXPECT_FALSE(heldTo(Bone::LeftUpperArm));
  EXPECT_FALSE(heldTo(Bone::Hips));
  // One for each part except the hips.
  EXPECT_EQ(ragdoll->FindAllInChildren<ActiveRagdollAnimationTarget>().size(), 12u);
  EXPECT_EQ(model->name, "Animation");
  EXPECT_EQ(model->FindAllInChildren<engine::Rigidbody>().size(), 15u);
  EXPECT_EQ(model->FindAllInChildren<ConfigurableJoint>().size(), 15u);
}

TEST_F(RagdollTest, AddingPartsMakesNewBodiesAndJointsWithTheRecordsSettings) {
  GameObject* model = SpawnModel();
  auto* tool = model->Find<SetupActiveRagdoll>();
  GameObject* holder = GameObject::Create("holder");
  auto* v = holder->Add<ActiveRagdollView>();
  // Both passes hand over the same bone id, so the different limits checked below come from the
  // operation chosen by knee, not from the bone.
  for (bool knee : {false, true}) {
    GameObject* bone = GameObject::Create(knee ? "Knee" : "Bone");
    // The values differ from one another, so a mix-up of mass, drag and angular drag would show.
    // Fields left unset must reach the joint with the record's defaults: yMotion Locked and
    // angularXMotion Free.
    RagdollProperty record;
    record.mass = 2;
    record.drag = 4;
    record.angularDrag = 5;
    record.xMotion = JointMotion::Limited;
    record.angularYMotion = JointMotion::Locked;
    record.angularYZDrive = Quorvane::RigidbodyJointDrive(300, 10, 0);
    RagdollProperty& added = SetupActiveRagdollAccess::AddComponentsOnBones(
        tool, Bone::LeftLowerLeg, bone->transform(), v, record, knee);
    EXPECT_EQ(&added, &v->ragdollProperties.back());
    EXPECT_EQ(added.name, bone->name);
    engine::Rigidbody* rb = bone->Find<engine::Rigidbody>();
    ASSERT_EQ(added.rb.TryGet(), rb);
    EXPECT_EQ(rb->mass, 2);
    EXPECT_EQ(rb->drag, 4);
    EXPECT_EQ(rb->angularDrag, 5);
    ConfigurableJoint* joint = added.configurableJoint.Get();
    EXPECT_EQ(joint->xMotion, JointMotion::Limited);
    EXPECT_EQ(joint->yMotion, JointMotion::Locked);
    EXPECT_EQ(joint->angularXMotion, JointMotion::Free);
    EXPECT_EQ(joint->angularYMotion, JointMotion::Locked);
    EXPECT_EQ(joint->angularYZDrive.stiffness, 300);
    EXPECT_EQ(joint->angularYZDrive.damping, 10);
    EXPECT_EQ(joint->lowAngularXLimit.angle, knee ? 30 : 0);
    EXPECT_EQ(joint->highAngularXLimit.angle, knee ? 177 : 0);
  }
  // The second part is appended although its bone already has a record.
  EXPECT_EQ(v->ragdollProperties.size(), 2u);
}

TEST_F(RagdollTest, TheCommittedRagdollIsWhatTheBuilderMakesOfTheModel) {
  std::string text, error;
  // Builds the ragdoll's text again from the model; any change to the model or the builder that
  // alters it makes the committed file stale.
  ASSERT_TRUE(app::BuildActiveRagdollText(app::kRagdollModelPath, text, error)) << error;
  std::ifstream in(engine::Resources::FileOf(app::kActiveRagdollPath));
  std::stringstream committed;
  committed << in.rdbuf();
  // Compared inside EXPECT_TRUE, so a mismatch prints the hint and not both whole texts.
  EXPECT_TRUE(committed.str() == text) << "stale: run vesko_build_ragdoll to write it again";
}

// ---- the joint default table ----

TEST_F(RagdollTest, TheJointTableWritesAxesMotionsAndLimitAnglesOnly) {
  ASSERT_NO_FATAL_FAILURE(LoadStand());
  ConfigurableJoint* spine = Part(Bone::Spine).configurableJoint.Get();
  // The joints are first moved away from the table's values, so the reset has something to change,
  // and the bounciness and contact distance get values that the reset must leave alone.
  spine->axis = vec3(0, 1, 0);
  spine->lowAngularXLimit = engine::AngleLimit{-10, 0.4f, 0.1f};
  spine->angularYLimit.bounciness = 0.3f;
  ConfigurableJoint* hand = Part(Bone::LeftHand).configurableJoint.Get();
  hand->lowAngularXLimit.angle = -12;
  auto* tool = view->gameObject()->Add<DefaultIKSolver>();
  tool->setup = true;
  testing_support::Step(1);
  // The tool removes itself once it has run.
  EXPECT_FALSE(view->Find<DefaultIKSolver>());
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Reset ik to default!"), 1);
  EXPECT_EQ(spine->axis, vec3(1, 0, 0));
  EXPECT_EQ(spine->secondaryAxis, vec3(0, 0, 1));
  EXPECT_EQ(spine->lowAngularXLimit.angle, -45);
  EXPECT_FLOAT_EQ(spine->lowAngularXLimit.bounciness, 0.4f);
  EXPECT_FLOAT_EQ(spine->lowAngularXLimit.contactDistance, 0.1f);
  EXPECT_FLOAT_EQ(spine->angularYLimit.bounciness, 0.3f);
  EXPECT_EQ(spine->highAngularXLimit.angle, 15);
  EXPECT_EQ(spine->angularXMotion, JointMotion::Limited);
  EXPECT_EQ(spine->xMotion, JointMotion::Locked);
  ConfigurableJoint* hips = view->Hips->configurableJoint.Get();
  for (JointMotion m : {hips->xMotion, hips->yMotion, hips->zMotion, hips->angularXMotion, hips->angularYMotion,
                        hips->angularZMotion})
    EXPECT_EQ(m, JointMotion::Free);
  EXPECT_EQ(hips->lowAngularXLimit.angle + hips->highAngularXLimit.angle + hips->angularYLimit.angle, 0);
  ConfigurableJoint* elbow = Part(Bone::RightLowerArm).configurableJoint.Get();
  EXPECT_EQ(elbow->axis, vec3(0, 1, 0));
  EXPECT_EQ(elbow->lowAngularXLimit.angle, 0);
  EXPECT_EQ(elbow->highAngularXLimit.angle, 177);
  EXPECT_EQ(Part(Bone::LeftUpperLeg).configurableJoint->angularZLimit.angle, 0);
  EXPECT_EQ(hand->lowAngularXLimit.angle, -12);  // hands and feet have no row
  // The ragdoll keeps standing on the reset joints.
  Seconds(2);
  EXPECT_FALSE(view->fall);
}

// ---- pictures ----

#if VESKO_HAS_RENDER
TEST_F(RagdollTest, PicturesOfStandingFallenAndStandingAgain) {
  engine::WindowOptions options;
  options.offscreen = true;
  std::string why;
  auto window = engine::Window::Open(options, why);
  // A machine without OpenGL skips the test instead of failing it.
  if (!window) GTEST_SKIP() << "no OpenGL context could be made: " << why;
  window->renderer().DrawEveryFrame();
  ASSERT_NO_FATAL_FAILURE(LoadStand());
  int getUps = 0;
  view->OnGetUp.AddListener([&] { ++getUps; });
  const std::filesystem::path dir = std::filesystem::path(VESKO_BINARY).parent_path() / "test-output";
  std::filesystem::create_directories(dir);
  // Takes one picture after a fresh frame. The checks inside return from the lambda only, so a
  // failed write does not stop the rest of the test.
  auto shoot = [&](const std::string& file) {
    testing_support::Step(1);
    engine::gl::CapturedImage frame = window->renderer().Capture();
    std::string error;
    ASSERT_TRUE(engine::gl::WritePng((dir / file).string(), frame, error)) << error;
    std::set<uint32_t> colours;
    // Samples every seventh pixel, four bytes each, and leaves out alpha. More than 20 different
    // colours means that something was drawn over the background.
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4 * 7)
      colours.insert(frame.rgba[i] << 16 | frame.rgba[i + 1] << 8 | frame.rgba[i + 2]);
    EXPECT_GT(colours.size(), 20u) << file << " is close to a flat colour";
  };
  Seconds(2);
  const float standing = HipsBody().transform()->position().y;
  shoot("ragdoll_standing.png");
  ShoveAll(vec3(0, 0, -12));  // away from the camera, which faces the ragdoll
  // Hips below half their standing height mean that the body is really down, not just marked as
  // fallen.
  ASSERT_TRUE(testing_support::StepUntil([&] { return HipsBody().transform()->position().y < standing * 0.5f; }, 120));
  EXPECT_TRUE(view->fall);
  shoot("ragdoll_fallen.png");
  ASSERT_TRUE(testing_support::StepUntil([&] { return getUps > 0; }, 600));
  // The get-up event comes while the body may still be low, so the rise is waited for separately,
  // for at most 900 frames or 15 s.
  ASSERT_TRUE(testing_support::StepUntil([&] { return HipsBody().transform()->position().y > standing - 0.05f; }, 900));
  Seconds(1);
  EXPECT_FALSE(view->fall);
  shoot("ragdoll_standing_again.png");
}
#endif

}  // namespace
