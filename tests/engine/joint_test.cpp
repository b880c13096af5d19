// The configurable joint on Bullet's 6-DoF spring constraint, and physics sub-steps, stepped through the
// world's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/joint.h"

namespace engine {
namespace {

float AngleBetween(const quat& a, const quat& b) {
  return glm::degrees(2 * std::acos(std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

quat FrameOf(vec3 axis, vec3 secondary) {
  vec3 x = glm::normalize(axis);
  vec3 y = glm::normalize(secondary - x * glm::dot(secondary, x));
  return glm::quat_cast(glm::mat3(x, y, glm::cross(x, y)));
}

class JointTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // Stiff springs hold firmly only with short steps: the scene asks for sub-steps.
  static void Fresh() {
    Launch();
    GameObject::Create("settings")->Add<PhysicsSubSteps>()->subStepLength = 1.0f / 240;
  }
  void TearDown() override {
    World::Get().Reset();
    Physics::Shutdown();
  }
  static void Step(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / FrameClock().physicsStep));
    for (int i = 0; i < frames; ++i) World::Get().Frame(FrameClock().physicsStep);
  }
  // A limb-sized box whose centre sits below its origin, with a joint at the origin.
  static ConfigurableJoint* Limb(const std::string& name, vec3 at, quat rotation = quat(1, 0, 0, 0)) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPositionAndRotation(at, rotation);
    auto* box = go->Add<BoxCollider>();
    box->size = vec3(0.2f, 0.6f, 0.2f);
    box->center = vec3(0, -0.3f, 0);
    go->Add<Rigidbody>();
    auto* joint = go->Add<ConfigurableJoint>();
    joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
    return joint;
  }
};

TEST_F(JointTest, EquilibriumAnglesOfTheIdentityAreZeroAndNonFiniteTargetsAreRefused) {
  vec3 angles(7);
  ASSERT_TRUE(ConfigurableJoint::EquilibriumAngles(quat(1, 0, 0, 0), angles));
  EXPECT_NEAR(glm::length(angles), 0, 1e-6f);
  // The angles compose the target about X, then Y, then Z.
  const vec3 turns(0.2f, -0.3f, 0.4f);
  const quat target = glm::angleAxis(turns.x, vec3(1, 0, 0)) * glm::angleAxis(turns.y, vec3(0, 1, 0)) *
                            glm::angleAxis(turns.z, vec3(0, 0, 1));
  ASSERT_TRUE(ConfigurableJoint::EquilibriumAngles(target, angles));
  EXPECT_NEAR(glm::length(angles - turns), 0, 1e-5f);
  for (quat bad : {quat(std::nanf(""), 0, 0, 0), quat(1, INFINITY, 0, 0), quat(0, 0, 0, 0)}) {
    angles = vec3(7);
    EXPECT_FALSE(ConfigurableJoint::EquilibriumAngles(bad, angles));
    EXPECT_EQ(angles, vec3(7));
  }
}

// The spring brings the body's turn from its bind pose, in the joint frame, to the inverse of the target;
// with locked linear motions and gravity on, the origin stays where it was.
TEST_F(JointTest, SpringsSettleOnTheTargetInTheJointFrameWithTheAnchorHeld) {
  struct Case {
    vec3 axis, secondary;
    vec3 targetEuler;
    bool worldSpace;
  };
  const quat bind = math::Euler(vec3(0, 40, 0));
  for (const Case& c : {Case{{1, 0, 0}, {0, 1, 0}, {20, 0, 0}, false}, Case{{0, 0, 1}, {0, 1, 0}, {-15, 25, 10}, false},
                        Case{{0, 1, 0}, {0, 0, 1}, {10, -20, 30}, true}}) {
    Fresh();
    ConfigurableJoint* joint = Limb("limb", vec3(0, 2, 0), bind);
    joint->axis = c.axis;
    joint->secondaryAxis = c.secondary;
    joint->worldSpace = c.worldSpace;
    joint->angularXDrive = joint->angularYZDrive = JointSpring{400, 10};
    joint->targetRotation = math::Euler(c.targetEuler);
    Step(2);
    Transform* t = joint->transform();
    const quat frame = c.worldSpace ? glm::inverse(bind) * FrameOf(c.axis, c.secondary) : FrameOf(c.axis, c.secondary);
    const quat turn = glm::inverse(frame) * glm::inverse(bind) * t->rotation() * frame;
    EXPECT_LT(AngleBetween(turn, glm::inverse(joint->targetRotation)), 2.0f) << c.axis.x << c.axis.y << c.axis.z;
    EXPECT_LT(glm::length(t->position() - vec3(0, 2, 0)), 0.01f);
  }
}

TEST_F(JointTest, AngularLimitsHoldAndLockedAxesDoNotTurn) {
  ConfigurableJoint* joint = Limb("limb", vec3(0, 2, 0));
  joint->angularXMotion = JointMotion::Limited;
  joint->lowAngularXLimit.angle = -10;
  joint->highAngularXLimit.angle = 20;
  joint->angularYMotion = joint->angularZMotion = JointMotion::Locked;
  Step(0.1f);
  auto* rb = joint->Find<Rigidbody>();
  // A turn about -X is a positive angle: it swings into the high limit first.
  rb->SetAngularVelocity(vec3(-8, 3, 3));
  float lowest = 0, highest = 0;
  for (int i = 0; i < 50; ++i) {
    Step(0.02f);
    const vec3 a = glm::degrees(joint->CurrentAngles());
    lowest = std::min(lowest, a.x);
    highest = std::max(highest, a.x);
    EXPECT_NEAR(a.y, 0, 2);
    EXPECT_NEAR(a.z, 0, 2);
  }
  EXPECT_GT(highest, 15);
  EXPECT_LT(highest, 23);
  EXPECT_GT(lowest, -13);
}

TEST_F(JointTest, JoinedBodiesDoNotCollideAndDrivenBodiesNeverSleep) {
  ConfigurableJoint* upper = Limb("upper", vec3(0, 2, 0));
  ConfigurableJoint* lower = Limb("lower", vec3(0, 1.8f, 0));  // overlaps the upper box
  lower->otherBody = upper->Find<Rigidbody>();
  upper->angularXDrive = upper->angularYZDrive = lower->angularXDrive = lower->angularYZDrive = JointSpring{300, 5};
  Step(5);
  EXPECT_TRUE(upper->IsSimulated());
  EXPECT_TRUE(lower->IsSimulated());
  // Nothing pushed the two apart: each still hangs where it was joined.
  EXPECT_LT(glm::length(lower->transform()->position() - vec3(0, 1.8f, 0)), 0.01f);
  EXPECT_LT(AngleBetween(lower->transform()->rotation(), quat(1, 0, 0, 0)), 1.0f);
  EXPECT_FALSE(upper->Find<Rigidbody>()->IsSleeping());
  EXPECT_FALSE(lower->Find<Rigidbody>()->IsSleeping());
  // After seconds at rest a new target is still followed.
  lower->targetRotation = math::Euler(vec3(30, 0, 0));
  Step(2);
  const quat relative = glm::inverse(upper->transform()->rotation()) * lower->transform()->rotation();
  EXPECT_LT(AngleBetween(relative, math::Euler(vec3(-30, 0, 0))), 2.0f);
}

TEST_F(JointTest, ChangingTheAxesKeepsTheBindPose) {
  ConfigurableJoint* joint = Limb("limb", vec3(0, 2, 0));
  joint->angularXDrive = joint->angularYZDrive = JointSpring{400, 10};
  Step(0.5f);
  joint->axis = vec3(0, 0, 1);
  joint->secondaryAxis = vec3(1, 0, 0);
  Step(1);
  EXPECT_LT(AngleBetween(joint->transform()->rotation(), quat(1, 0, 0, 0)), 1.0f);
  EXPECT_NEAR(glm::length(glm::degrees(joint->CurrentAngles())), 0, 1);
}

// Sub-steps split the step; drag keeps its decay per second, whatever the steps.
TEST_F(JointTest, SubStepsKeepTheDragDecayAndEndWithTheirScene) {
  auto decayed = [](bool subSteps) {
    Fresh();
    GameObject::Find("settings")->Activate(subSteps);
    GameObject* go = GameObject::Create("ball");
    go->Add<SphereCollider>();
    auto* rb = go->Add<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 3;
    Step(0.02f);
    rb->SetVelocity(vec3(10, 0, 0));
    Step(1);
    EXPECT_FLOAT_EQ(Physics::subStepLength, subSteps ? 1.0f / 240 : 0.0f);
    return rb->velocity().x;
  };
  const float plain = decayed(false), split = decayed(true);
  EXPECT_LT(plain, 1);
  EXPECT_NEAR(split, plain, 1e-3f);
  World::Get().Reset();
  EXPECT_EQ(Physics::subStepLength, 0);
}

TEST_F(JointTest, AJointWithoutABodyOnItsObjectSaysSoOnce) {
  LogCapture log;
  GameObject* go = GameObject::Create("loose");
  auto* joint = go->Add<ConfigurableJoint>();
  Step(0.1f);
  EXPECT_EQ(log.Count(LogLevel::Warning, "ConfigurableJoint on 'loose': there is no Rigidbody on its object"), 1);
  EXPECT_FALSE(joint->IsSimulated());
}

}  // namespace
}  // namespace engine
