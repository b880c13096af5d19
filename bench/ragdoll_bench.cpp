// Active ragdolls standing on a ground, 1, 16 and 64 of them, one physics step of 0.02 s per frame in
// sub-steps of 1/240 s: the whole frame through the engine (followers, balance, hips height, the joints
// and the animators), and a bare Bullet world with the same bodies, shapes and 6-DoF springs stepped the
// same way. "per_ragdoll" is the time per frame and ragdoll.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <map>

#include "engine/core/log.h"
#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"
#include "engine/engine.h"
#include "engine/physics/physics_world.h"

namespace {

// In sub-steps this is 0.02 * 240 = 4.8, which is not a whole number; the bare world's Step takes
// five.
constexpr float kStep = 0.02f;
constexpr float kSubStep = 1.0f / 240;

// The stand: a ground, the sub-steps and `count` ragdolls two units apart, after a second of standing.
void BuildStand(int count) {
  using namespace engine;
  Launch();
  Log::SetMinimumLevel(LogLevel::Error);
  // The clock's step equals the time handed to each Frame call, so that frames and physics steps
  // go one to one.
  FrameClock().physicsStep = kStep;
  GameObject::Create("settings")->Add<PhysicsSubSteps>()->subStepLength = kSubStep;
  GameObject* ground = GameObject::Create("ground");
  ground->layer = 9;
  // The box is 1 thick and centred at -0.5, so its top face lies at y 0, the height the ragdolls
  // are spawned at.
  ground->transform()->SetPosition(vec3(0, -0.5f, 0));
  ground->Add<BoxCollider>()->size = vec3(200, 1, 200);
  GameObject* ragdoll = Resources::LoadOrThrow("Prefabs/Ragdoll/ActiveRagdoll");
  const int side = 8;
  // Rows of eight along x, then the next row along z: number 10 stands at x 4, z 2, and 64 of them
  // fill an 8 by 8 square.
  for (int i = 0; i < count; ++i)
    Spawn(ragdoll, vec3(2.0f * static_cast<float>(i % side), 0, 2.0f * static_cast<float>(i / side)),
                quat(1, 0, 0, 0));
  for (int i = 0; i < 50; ++i) World::Get().Frame(kStep);
}

// Needs the finished timing loop's state. The flags multiply `count` by the iterations, divide by
// the time and invert the result: 16 ragdolls over 100 iterations in 0.8 s give 0.8 / 1600 =
// 0.0005 s each.
void PerRagdoll(benchmark::State& state, int count) {
  state.counters["ragdolls"] = count;
  state.counters["per_ragdoll"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RagdollFrameThroughTheEngine(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BuildStand(count);
  for (auto _ : state) engine::World::Get().Frame(kStep);
  PerRagdoll(state, count);
  engine::World::Get().Reset();
}
BENCHMARK(BM_RagdollFrameThroughTheEngine)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// The engine's bodies and joints as they stand, copied into a world of their own (shapes shared).
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Bullet takes half extents, so this matches the engine ground's 200 by 1 by 200.
  btBoxShape groundShape{btVector3(100, 0.5f, 100)};
  std::unique_ptr<btRigidBody> ground;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;

  BareWorld() {
    using namespace engine;
    world.setGravity(btVector3(0, -9.81f, 0));
    // Made by hand because the stand's ground has a collider but no Rigidbody, and the loop below
    // copies only rigidbodies. Mass 0 makes it static.
    ground = std::make_unique<btRigidBody>(0, nullptr, &groundShape);
    ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(ground.get());
    // Leads from an engine body to its copy. The joints need it to find their ends, so all bodies
    // are copied before the first joint.
    std::map<const btRigidBody*, btRigidBody*> copies;
    for (const auto& go : World::Get().Objects())
      if (auto* rb = go->Find<Rigidbody>(); rb && rb->native) {
        const btRigidBody& from = *rb->native->body;
        // Bullet keeps inverses: 0.5 gives a mass of 2, while 0 marks a body that forces can't
        // move and stays 0 instead of being divided by. The inertia below is handled the same way
        // for each axis.
        const btScalar mass = from.getInvMass() > 0 ? 1 / from.getInvMass() : 0;
        btVector3 inertia(0, 0, 0);
        const btVector3 inv = from.getInvInertiaDiagLocal();
        for (int i = 0; i < 3; ++i) inertia[i] = inv[i] > 0 ? 1 / inv[i] : 0;
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, const_cast<btCollisionShape*>(from.getCollisionShape()), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(from.getWorldTransform());
        body->setDamping(from.getLinearDamping(), from.getAngularDamping());
        body->setLinearFactor(from.getLinearFactor());
        body->setAngularFactor(from.getAngularFactor());
        // Without this, ragdolls standing still could fall asleep and the steps would get cheaper
        // during the measurement.
        body->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        copies[&from] = body.get();
        bodies.push_back(std::move(body));
      }
    for (const auto& go : World::Get().Objects())
      if (auto* j = go->Find<ConfigurableJoint>(); j && j->native && j->native->constraint) {
        btGeneric6DofSpring2Constraint& from = *j->native->constraint;
        // A joint whose first body has no copy is tied to Bullet's shared fixed body, that is, to
        // the world. The count comes first because operator[] would insert a null entry.
        btRigidBody* a = copies.count(&from.getRigidBodyA()) ? copies[&from.getRigidBodyA()]
                                                              : &btTypedConstraint::getFixedBody();
        btRigidBody* b = copies[&from.getRigidBodyB()];
        auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a, *b, from.getFrameOffsetA(),
                                                                  from.getFrameOffsetB(), RO_XYZ);
        // Axes 0 to 2 are translation and 3 to 5 rotation, so i = 1 sets the limits of axes 1 and
        // 4. Springs and stop ERP are copied for the rotations only.
        for (int i = 0; i < 3; ++i) {
          c->setLimit(i, from.getTranslationalLimitMotor()->m_lowerLimit[i],
                      from.getTranslationalLimitMotor()->m_upperLimit[i]);
          const btRotationalLimitMotor2& m = *from.getRotationalLimitMotor(i);
          c->setLimit(3 + i, m.m_loLimit, m.m_hiLimit);
          c->enableSpring(3 + i, m.m_enableSpring);
          c->setStiffness(3 + i, m.m_springStiffness);
          c->setDamping(3 + i, m.m_springDamping);
          c->setEquilibriumPoint(3 + i, m.m_equilibriumPoint);
          c->setParam(BT_CONSTRAINT_STOP_ERP, m.m_stopERP, 3 + i);
        }
        // The flag turns off collisions between the two linked bodies.
        world.addConstraint(c.get(), true);
        joints.push_back(std::move(c));
      }
  }
  // Joints go first, since they refer to the bodies. All must leave the world here, because the
  // members declared after it are freed before it is.
  ~BareWorld() {
    for (auto& c : joints) world.removeConstraint(c.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(ground.get());
  }
  void Step() {
    // With 0 as the most sub-steps, Bullet advances by exactly the time given, without
    // accumulating or interpolating.
    for (int i = 0; i < 5; ++i) world.stepSimulation(kSubStep, 0);
  }
};

void BM_RagdollStepInBareBullet(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BuildStand(count);
  {
    // The inner block ends the copy before the engine's world is reset, as its bodies still use
    // the engine's shapes.
    BareWorld bare;
    // Ten untimed frames let the new world build its contacts and take up the joints' load first.
    for (int i = 0; i < 10; ++i) bare.Step();
    for (auto _ : state) bare.Step();
    state.counters["bodies"] = static_cast<double>(bare.bodies.size());
    state.counters["joints"] = static_cast<double>(bare.joints.size());
  }
  PerRagdoll(state, count);
  engine::World::Get().Reset();
}
BENCHMARK(BM_RagdollStepInBareBullet)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
