// The components' side of physics and the Physics entry points; the simulation is in physics_world.cpp.
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/launch.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

// The physics' launch state, owned by the world.
struct PhysicsState {
  // Null until Physics::Start and again after Shutdown, so the components test it before each use.
  std::unique_ptr<PhysicsWorld> world;
  bool shutdownPending = false;  // asked for from inside a callback of the world

  // Row i, bit j: layers i and j do not collide.
  uint32_t layerIgnores[32] = {};
  std::set<std::pair<uint64_t, uint64_t>> ignoredPairs;  // instance ids, smaller first
};

PhysicsState& S() { return World::Get().LaunchState<PhysicsState>(); }

// These settings are statics outside PhysicsState, so a new launch has to reset them separately.
// Shutdown repeats the same values; keep the two in step.
const LaunchReset kLaunchSettings{[] {
  Physics::gravity = vec3(0, -9.81f, 0);
  Physics::raysHitTriggers = true;
  Physics::subStepLength = 0;
}};

// Sorting makes the pair independent of argument order: ids 7 and 3 give (3, 7) either way, so a
// pair ignored as (a, b) is also found as (b, a).
std::pair<uint64_t, uint64_t> IdPair(const Collider* a, const Collider* b) {
  uint64_t x = a->InstanceId(), y = b->InstanceId();
  return x < y ? std::pair(x, y) : std::pair(y, x);
}

// Called from both OnDestroyed and the destructor; the second call simply finds nothing left to
// erase.
void ForgetIgnores(const Collider* c) {
  if (S().ignoredPairs.empty()) return;
  const uint64_t id = c->InstanceId();
  std::erase_if(S().ignoredPairs, [id](const auto& p) { return p.first == id || p.second == id; });
}

// Shutdown asked for by a callback runs once the world's own call has returned.
void FinishPendingShutdown() {
  // While the world is still busy the request stays pending, and a later call picks it up.
  if (S().shutdownPending && S().world && !S().world->Busy()) Physics::Shutdown();
}

btVector3 ToBt(const vec3& v) { return {v.x, v.y, v.z}; }
vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Each layer is one bit of a 32-bit row, so a number outside 0 to 31 would index past the table
// and make the shift undefined.
bool ValidLayer(int layer, const char* what) {
  if (layer >= 0 && layer < 32) return true;
  Log::Error(std::string(what) + ": layer " + std::to_string(layer) + " is not between 0 and 31");
  return false;
}

// The body's Bullet object with its settings brought up to date, for calls between steps; nullptr when
// the body is not simulated (not enabled, or physics not installed).
btRigidBody* Live(const Rigidbody* rb) {
  if (!rb->native || !S().world) return nullptr;
  // Fields are plain members that scripts may have changed since the last step, so they are
  // applied before the caller relies on the body's mass or factors.
  S().world->ApplySettings(*rb->native);
  return rb->native->body.get();
}

}  // namespace

// The state keeps ownership. Shutdown destroys the world, so fetch the pointer anew instead of
// storing it.
PhysicsWorld* ActivePhysicsWorld() { return S().world.get(); }

// Reads only one row, which is enough because IgnoreLayerCollision writes both. The masks keep the
// index in range: 35 is treated as layer 3.
bool LayersCollide(int a, int b) { return !((S().layerIgnores[a & 31] >> (b & 31)) & 1u); }

bool CollisionIgnored(const Collider* a, const Collider* b) {
  return !S().ignoredPairs.empty() && S().ignoredPairs.count(IdPair(a, b)) > 0;
}

// ---- Rigidbody ----

Rigidbody::~Rigidbody() {
  if (native && S().world) S().world->Unregister(this, true);
}

void Rigidbody::OnEnabled() {
  if (S().world) S().world->Register(this);
}

void Rigidbody::OnDisabled() {
  // Must come before FinishPendingShutdown, which may destroy the world.
  if (S().world) S().world->Unregister(this, false);
  FinishPendingShutdown();
}

void Rigidbody::OnDestroyed() { OnDisabled(); }

vec3 Rigidbody::velocity() const {
  return native ? FromBt(native->body->getLinearVelocity()) : vec3(0);
}

void Rigidbody::SetVelocity(const vec3& v) {
  btRigidBody* body = Live(this);
  if (!body || isKinematic) return;  // a kinematic body's velocity comes from its moves
  // Bullet does not apply the factor when a velocity is set directly. With a factor of (1, 0, 1),
  // a velocity of (2, 5, 3) becomes (2, 0, 3), so a locked axis stays still.
  body->setLinearVelocity(ToBt(v) * body->getLinearFactor());
  // Bullet does not move a sleeping body, so without this the new velocity would have no effect
  // until something else woke it.
  body->activate(true);
}

vec3 Rigidbody::angularVelocity() const {
  return native ? FromBt(native->body->getAngularVelocity()) : vec3(0);
}

void Rigidbody::SetAngularVelocity(const vec3& v) {
  btRigidBody* body = Live(this);
  if (!body || isKinematic) return;
  body->setAngularVelocity(ToBt(v) * body->getAngularFactor());
  body->activate(true);
}

void Rigidbody::AddForce(const vec3& force, PushKind mode) {
  btRigidBody* body = Live(this);
  // One test covers three components, since a NaN or infinity in any of them makes the sum
  // non-finite.
  if (!body || isKinematic || !std::isfinite(force.x + force.y + force.z)) return;
  const btVector3 f = ToBt(force);
  // A body with no inverse mass cannot be pushed; mass 0 then turns an Acceleration into no force
  // instead of dividing by zero.
  const btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
  switch (mode) {
    case PushKind::Force: body->applyCentralForce(f); break;
    // Bullet divides the force by the mass again in the step: an acceleration of 2 on mass 4 is
    // applied as force 8, which yields 2.
    case PushKind::Acceleration: body->applyCentralForce(f * mass); break;
    case PushKind::Impulse: body->applyCentralImpulse(f); break;
    case PushKind::Velocity:
      // Force and impulse calls apply the linear factor themselves; setting the velocity does not,
      // so it is applied here.
      body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
      break;
  }
  body->activate(true);
}

void Rigidbody::AddTorque(const vec3& torque, PushKind mode) {
  btRigidBody* body = Live(this);
  if (!body || isKinematic || !std::isfinite(torque.x + torque.y + torque.z)) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case PushKind::Force: body->applyTorque(t); break;
    case PushKind::Acceleration: {
      // Torque that gives this angular acceleration: the inertia applied in the body's frame.
      const btMatrix3x3& basis = body->getWorldTransform().getBasis();
      // The transpose of a rotation is its inverse, so this takes the world vector into the body's
      // frame, where the inertia is a plain diagonal.
      btVector3 local = basis.transpose() * t;
      btVector3 inv = body->getInvInertiaDiagLocal();
      // Dividing by the inverse inertia multiplies by the inertia: 3 with an inverse of 0.5 gives
      // a torque of 6. An axis with inverse 0 cannot turn and gets no torque.
      for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
      body->applyTorque(basis * local);
      break;
    }
    case PushKind::Impulse: body->applyTorqueImpulse(t); break;
    case PushKind::Velocity:
      body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
      break;
  }
  body->activate(true);
}

// Only records the goal; the body does not move during this call, and a second call before the
// goal is used replaces the first. Ignored when the body is not simulated.
void Rigidbody::MovePosition(const vec3& position) {
  if (!native) return;
  native->movePosition = position;
  native->hasMovePosition = true;
  native->body->activate(true);
}

void Rigidbody::MoveRotation(const quat& rotation) {
  if (!native) return;
  native->moveRotation = rotation;
  // Flagged apart from the position, so either can be set without the other.
  native->hasMoveRotation = true;
  native->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // A body that exists but has not been added to the world does not count as sleeping.
  return native && native->inWorld && native->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (native) native->body->activate(true);
}

// ---- Collider ----

Collider::~Collider() {
  if (native && S().world) S().world->Unregister(this, true);
  ForgetIgnores(this);
}

void Collider::OnEnabled() {
  if (S().world) S().world->Register(this);
}

void Collider::OnDisabled() {
  if (S().world) S().world->Unregister(this, false);
  FinishPendingShutdown();
}

void Collider::OnDestroyed() {
  OnDisabled();
  // Only destruction drops the ignored pairs; a collider that is merely disabled still ignores the
  // same partners when enabled again.
  ForgetIgnores(this);
}

// Starts at the collider's own object and climbs, so the nearest enabled body wins. A disabled
// body is passed over and the search goes on to the parents.
Rigidbody* Collider::AttachedBody() const {
  for (const Transform* t = transform(); t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->enabled()) return rb;
  return nullptr;
}

// ---- Physics ----

bool Physics::Raycast(const vec3& origin, const vec3& direction, RayHit& hit, float maxDistance,
                      int layerMask, TriggerHits triggers) {
  // Without a world `hit` is left as the caller passed it.
  if (!S().world) return false;
  return S().world->RayQuery(origin, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

bool Physics::Raycast(const vec3& origin, const vec3& direction, float maxDistance, int layerMask) {
  RayHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask);
}

std::vector<RayHit> Physics::RaycastAll(const vec3& origin, const vec3& direction, float maxDistance,
                                            int layerMask, TriggerHits triggers) {
  std::vector<RayHit> hits;
  // The last two arguments choose the kind of query: Raycast passes a single hit, this one a list
  // to fill.
  if (S().world) S().world->RayQuery(origin, direction, maxDistance, layerMask, triggers, nullptr, &hits);
  return hits;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (!ValidLayer(layer1, "IgnoreLayerCollision") || !ValidLayer(layer2, "IgnoreLayerCollision")) return;
  const uint32_t bit1 = 1u << layer1, bit2 = 1u << layer2;
  if (ignore) {
    // Both rows are set to keep the table symmetric: ignoring 3 and 8 sets bit 8 of row 3 and bit
    // 3 of row 8.
    S().layerIgnores[layer1] |= bit2;
    S().layerIgnores[layer2] |= bit1;
  } else {
    S().layerIgnores[layer1] &= ~bit2;
    S().layerIgnores[layer2] &= ~bit1;
  }
  // The table can be set up before Start, which leaves it as it is; only a running world has to be
  // told.
  if (S().world) S().world->FiltersChanged();
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  // A bad layer is logged and answered with false, the same answer as for layers that do collide.
  if (!ValidLayer(layer1, "GetIgnoreLayerCollision") || !ValidLayer(layer2, "GetIgnoreLayerCollision")) return false;
  return !LayersCollide(layer1, layer2);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b) {
    Log::Error("IgnoreCollision: a collider is missing");
    return;
  }
  if (a == b) return;
  if (ignore)
    S().ignoredPairs.insert(IdPair(a, b));
  else
    S().ignoredPairs.erase(IdPair(a, b));
  if (S().world) S().world->FiltersChanged();
}

void Physics::Start() {
  if (S().world) return;
  // Drops a leftover request, so that it cannot shut down the world about to be created.
  S().shutdownPending = false;
  S().world = std::make_unique<PhysicsWorld>();
  // What is already enabled joins at the next step.
  for (const auto& go : World::Get().Objects()) {
    if (!go->IsActive()) continue;
    for (const auto& c : go->components()) {
      // Inactive components are skipped here because their OnEnabled registers them later, now
      // that a world exists.
      if (!c->IsEnabledAndActive()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
        S().world->Register(rb);
      else if (auto* col = dynamic_cast<Collider*>(c.get()))
        S().world->Register(col);
      else if (auto* joint = dynamic_cast<ConfigurableJoint*>(c.get()))
        S().world->Register(joint);
    }
  }
}

void Physics::Shutdown() {
  // Destroying the world here would pull it from under its own running call. Nothing is reset yet
  // either, so the rest of that call keeps its filters and settings.
  if (S().world && S().world->Busy()) {
    S().shutdownPending = true;
    return;
  }
  S().shutdownPending = false;
  S().world.reset();
  // Back to the defaults, so one run's (or test's) settings do not leak into the next.
  for (uint32_t& row : S().layerIgnores) row = 0;
  S().ignoredPairs.clear();
  gravity = vec3(0, -9.81f, 0);
  raysHitTriggers = true;
  subStepLength = 0;
}

void Physics::Simulate(float step) {
  if (!S().world) return;
  S().world->Simulate(step);
  // Callbacks run by the step may have asked for a shutdown, and this is the first point where the
  // world's call has returned.
  FinishPendingShutdown();
}

}  // namespace engine
