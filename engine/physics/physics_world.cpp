#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// btCollisionObject user index: what its user pointer is.
constexpr int kBodyTag = 1;
constexpr int kColliderTag = 2;
// A pair begins touching with a point closer than kContactOffset and ends once none is closer than
// kKeepOffset: resting and pushed contacts hover around zero and must not flicker.
constexpr float kContactOffset = 0.01f;
constexpr float kKeepOffset = 0.02f;
constexpr float kMinExtent = 1e-3f;  // degenerate shapes confuse the contact solver
constexpr float kBoxMargin = 0.04f;
// Rays longer than this are cut at the far corner of the world's bounds.
constexpr float kLongRay = 1.0e4f;

btVector3 ToBt(const vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const quat& q) { return {q.x, q.y, q.z, q.w}; }
vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
quat FromBt(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

bool Finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

Rigidbody::Native* BodyOf(const btCollisionObject* o) {
  switch (o->getUserIndex()) {
    case kBodyTag: return static_cast<Rigidbody::Native*>(o->getUserPointer());
    case kColliderTag: return static_cast<Collider::Native*>(o->getUserPointer())->body;
    default: return nullptr;
  }
}

// The one collider of an object: an own object's, or a body's with a single solid collider (its shape is
// the body's); nullptr for a body's compound.
Collider::Native* LeafOf(const btCollisionObject* o) {
  if (o->getUserIndex() == kColliderTag) return static_cast<Collider::Native*>(o->getUserPointer());
  if (o->getUserIndex() != kBodyTag || o->getCollisionShape()->isCompound()) return nullptr;
  return static_cast<Collider::Native*>(o->getCollisionShape()->getUserPointer());
}

// The collider behind a contact or ray hit: the object's one, or the `index`th child of a body's compound.
Collider::Native* ColliderAt(const btCollisionObject* o, int index) {
  if (Collider::Native* leaf = LeafOf(o)) return leaf;
  if (o->getUserIndex() != kBodyTag || !o->getCollisionShape()->isCompound()) return nullptr;
  auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
  if (index < 0 || index >= compound->getNumChildShapes()) return nullptr;
  return static_cast<Collider::Native*>(compound->getChildShape(index)->getUserPointer());
}

// Layers, ignores, one body: the rules for two colliders that could touch.
bool LeafPairAllowed(const Collider::Native* a, const Collider::Native* b) {
  if (!a || !b) return true;
  if (!a->body && !b->body) return false;
  if (a->body && a->body == b->body) return false;
  if (!LayersCollide(a->layer, b->layer)) return false;
  // Bodies held by a joint never collide (Bullet's own check sits in the needsCollision that is
  // overridden here).
  if (a->body && b->body && (a->body->joints > 0 || b->body->joints > 0) &&
      !a->body->body->checkCollideWith(b->body->body.get()))
    return false;
  return !CollisionIgnored(a->owner, b->owner);
}

bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  return LeafPairAllowed(static_cast<const Collider::Native*>(s0->getUserPointer()),
                         static_cast<const Collider::Native*>(s1->getUserPointer()));
}

// Pairs found by the broadphase: everything but static against static and a body against itself. The
// default filter also drops kinematic-static pairs, which must report here.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Rigidbody::Native* a = BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Rigidbody::Native* b = BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return (a || b) && a != b;
  }
};

// Every pair is processed each step, asleep or not, so contacts stay current.
struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject*, const btCollisionObject*) override { return true; }
};

// Bullet refreshes the bounds of every active object each step, kinematic ones included, though only
// the sync before the step moves those, and refreshes the bounds of what it moves: here only the
// dynamic bodies, which the step itself moves, are left to Bullet.
struct StepWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isActive() && !body->isKinematicObject()) updateSingleAabb(body);
    }
  }
};

void FreeAlgorithm(btBroadphasePair& pair, btDispatcher& dispatcher) {
  if (!pair.m_algorithm) return;
  pair.m_algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
  pair.m_algorithm = nullptr;
}

// Layer and ignore rules are checked per step, so changing them takes effect at once; compounds are
// filtered per child by ChildPairAllowed.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const Collider::Native* a = LeafOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
  const Collider::Native* b = LeafOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
  if (a && b && !LeafPairAllowed(a, b)) {
    FreeAlgorithm(pair, dispatcher);  // drops the manifold: the pair ends this step
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

float Volume(const ShapeKey& k) {
  constexpr float kPi = 3.14159265f;
  switch (k.kind) {
    case ShapeKind::Box: return k.dims.x * k.dims.y * k.dims.z;
    case ShapeKind::Sphere: return 4.0f / 3.0f * kPi * k.dims.x * k.dims.x * k.dims.x;
    case ShapeKind::Capsule: {
      float r = k.dims.x;
      float cylinder = std::max(0.0f, k.dims.y - 2 * r);
      return kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
    }
    default: return 0;
  }
}

// Velocity damping per second that loses what `drag` loses over one step of v' = v / (1 + drag * dt).
float Damping(float drag, float step) {
  if (!(drag > 0) || !(step > 0)) return 0;
  return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step), 0.0f, 1.0f);
}

btVector3 Factor(int constraints, int x, int y, int z) {
  return {constraints & x ? 0.0f : 1.0f, constraints & y ? 0.0f : 1.0f, constraints & z ? 0.0f : 1.0f};
}

// Settings compare equal when both are NaN too, so a bad value is not re-applied every step.
bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

int LayerOf(const GameObject* go) {
  int layer = go->layer;
  return layer >= 0 && layer < 32 ? layer : 0;
}

}  // namespace

// ---- set-up ----

btDefaultCollisionConstructionInfo PhysicsWorld::PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

PhysicsWorld::PhysicsWorld() {
  dispatcher_ = std::make_unique<Dispatcher>(&config_);
  dispatcher_->setNearCallback(&NearCallback);
  world_ = std::make_unique<StepWorld>(dispatcher_.get(), &broadphase_, &solver_, &config_);
  filter_ = std::make_unique<PairFilter>();
  broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setForceUpdateAllAabbs(false);  // statics are refreshed when they move
  world_->setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

PhysicsWorld::~PhysicsWorld() {
  for (ConfigurableJoint::Native* j : joints_) {
    TearDown(*j);
    j->owner->native = nullptr;
    delete j;
  }
  joints_.clear();
  for (Collider::Native* n : colliders_) {
    if (!n) continue;
    if (n->object && n->inWorld) world_->removeCollisionObject(n->object.get());
    n->owner->native = nullptr;
    delete n;
  }
  for (Rigidbody::Native* b : bodies_) {
    if (!b) continue;
    if (b->inWorld) world_->removeRigidBody(b->body.get());
    b->owner->native = nullptr;
    delete b;
  }
  colliders_.clear();
  bodies_.clear();
  world_.reset();
  gCompoundChildShapePairCallback = nullptr;
  gCompoundCompoundChildShapePairCallback = nullptr;
}

// ---- registration ----

void PhysicsWorld::Register(Rigidbody* rb) {
  if (rb->native) return;
  auto* b = new Rigidbody::Native();
  b->owner = rb;
  b->tf = rb->transform();
  b->compound = std::make_unique<btCompoundShape>(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->compound.get(), btVector3(1, 1, 1));
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserIndex(kBodyTag);
  b->body->setUserPointer(b);
  b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b->body->setSleepingThresholds(0.1f, 0.1f);
  rb->native = b;
  // Velocities and forces set before the first step need the mass and the pose.
  ApplySettings(*b);
  Transform* t = b->tf;
  b->body->setCenterOfMassTransform(btTransform(ToBt(t->rotation()), ToBt(t->position())));
  b->index = static_cast<int>(bodies_.size());
  bodies_.push_back(b);
  orderDirty_ = true;
  attachDirty_ = true;  // colliders below it now belong to it
}

void PhysicsWorld::Unregister(Rigidbody* rb, bool quiet) {
  Rigidbody::Native* b = rb->native;
  if (!b) return;
  rb->native = nullptr;  // callbacks below may destroy it again
  ++busy_;
  // Its joints wait for it (or for another body) to join again.
  for (ConfigurableJoint::Native* j : joints_)
    if (j->constraint && (j->body == b || j->other == b)) TearDown(*j);
  EndContacts(nullptr, b, quiet);
  // Its colliders become static, or join a body further up, at the next step.
  for (Collider::Native* n : std::vector<Collider::Native*>(b->attached)) {
    Detach(*n);
    pendingColliders_ = true;
  }
  if (b->inWorld) world_->removeRigidBody(b->body.get());
  bodies_[b->index] = nullptr;
  holes_ = true;
  delete b;
  attachDirty_ = true;
  --busy_;
}

void PhysicsWorld::Register(Collider* c) {
  if (c->native) return;
  auto* n = new Collider::Native();
  n->owner = c;
  n->go = c->gameObject();
  n->tf = c->transform();
  n->id = ++nextId_;
  if (dynamic_cast<BoxCollider*>(c))
    n->kind = ShapeKind::Box;
  else if (dynamic_cast<SphereCollider*>(c))
    n->kind = ShapeKind::Sphere;
  else if (dynamic_cast<CapsuleCollider*>(c))
    n->kind = ShapeKind::Capsule;
  c->native = n;
  n->index = static_cast<int>(colliders_.size());
  colliders_.push_back(n);
  pendingColliders_ = true;
}

void PhysicsWorld::Unregister(Collider* c, bool quiet) {
  Collider::Native* n = c->native;
  if (!n) return;
  c->native = nullptr;  // callbacks below may destroy it again
  ++busy_;
  EndContacts(n, nullptr, quiet);
  Detach(*n);
  colliders_[n->index] = nullptr;
  holes_ = true;
  delete n;
  --busy_;
}

// Nearest enabled body on the collider's object or above; one not registered yet counts as none (it
// re-resolves everything when it registers).
Rigidbody::Native* PhysicsWorld::ResolveBody(const Collider* c) const {
  for (const Transform* t = c->transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->enabled()) return rb->native;
  return nullptr;
}

// ---- shapes ----

std::array<uint32_t, 8> PhysicsWorld::ShapeFieldsOf(const Collider::Native& n) {
  std::array<uint32_t, 8> out{};
  auto put = [&out](size_t at, float v) { out[at] = std::bit_cast<uint32_t>(v); };
  auto putVector = [&put](size_t at, const vec3& v) {
    for (int i = 0; i < 3; ++i) put(at + i, v[i]);
  };
  switch (n.kind) {
    case ShapeKind::Box: {
      const auto* box = static_cast<const BoxCollider*>(n.owner);
      putVector(0, box->size);
      putVector(3, box->center);
      break;
    }
    case ShapeKind::Sphere: {
      const auto* sphere = static_cast<const SphereCollider*>(n.owner);
      put(0, sphere->radius);
      putVector(3, sphere->center);
      break;
    }
    case ShapeKind::Capsule: {
      const auto* capsule = static_cast<const CapsuleCollider*>(n.owner);
      put(0, capsule->radius);
      put(1, capsule->height);
      out[2] = static_cast<uint32_t>(capsule->direction);
      putVector(3, capsule->center);
      break;
    }
    default: break;
  }
  return out;
}

ShapeKey PhysicsWorld::KeyOf(Collider::Native& n) {
  n.shapeFields = ShapeFieldsOf(n);
  ShapeKey k;
  k.kind = n.kind;
  const vec3 s = glm::abs(n.scale);
  auto clean = [&n](float v, const char* what) {
    if (std::isfinite(v)) return std::fabs(v);
    if (!n.warned) {
      n.warned = true;
      Log::Warning(n.owner->Type().name + " on '" + n.owner->GetName() + "': " + what + " is not a number");
    }
    return 0.0f;
  };
  switch (n.kind) {
    case ShapeKind::Box: {
      auto* box = static_cast<BoxCollider*>(n.owner);
      k.dims = vec3(clean(box->size.x, "size"), clean(box->size.y, "size"), clean(box->size.z, "size")) * s;
      k.offset = box->center * n.scale;
      break;
    }
    case ShapeKind::Sphere: {
      auto* sphere = static_cast<SphereCollider*>(n.owner);
      k.dims = vec3(clean(sphere->radius, "radius") * std::max({s.x, s.y, s.z}), 0, 0);
      k.offset = sphere->center * n.scale;
      break;
    }
    case ShapeKind::Capsule: {
      auto* capsule = static_cast<CapsuleCollider*>(n.owner);
      int axis = capsule->direction;
      if (axis < 0 || axis > 2) {
        if (!n.warned) {
          n.warned = true;
          Log::Warning("CapsuleCollider on '" + capsule->GetName() + "': direction " + std::to_string(axis) +
                       " is not 0, 1 or 2; using 1 (y)");
        }
        axis = 1;
      }
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      k.dims = vec3(clean(capsule->radius, "radius") * across, clean(capsule->height, "height") * s[axis],
                       static_cast<float>(axis));
      k.offset = capsule->center * n.scale;
      break;
    }
    default: break;
  }
  if (!Finite(k.offset)) k.offset = vec3(0);
  return k;
}

void PhysicsWorld::BuildShape(Collider::Native& n) {
  const ShapeKey& k = n.key;
  btCollisionShape* shape = nullptr;
  switch (k.kind) {
    case ShapeKind::Box: {
      btVector3 half = ToBt(glm::max(k.dims * 0.5f, vec3(kMinExtent)));
      auto* box = new btBoxShape(half);
      // The margin sits inside the box; keep it under the smallest half extent.
      box->setMargin(std::min(kBoxMargin, half[half.minAxis()]));
      shape = box;
      break;
    }
    case ShapeKind::Sphere: shape = new btSphereShape(std::max(k.dims.x, kMinExtent)); break;
    case ShapeKind::Capsule: {
      float r = std::max(k.dims.x, kMinExtent);
      float cylinder = std::max(0.0f, k.dims.y - 2 * r);
      int axis = static_cast<int>(k.dims.z);
      if (axis == 0)
        shape = new btCapsuleShapeX(r, cylinder);
      else if (axis == 2)
        shape = new btCapsuleShapeZ(r, cylinder);
      else
        shape = new btCapsuleShape(r, cylinder);
      break;
    }
    default: break;
  }
  if (shape) shape->setUserPointer(&n);
  n.shape.reset(shape);
}

// The collider's pose in its body object's frame (for the compound).
void PhysicsWorld::ComputeRel(Collider::Native& n) {
  Transform* tc = n.tf;
  Transform* tb = n.body->tf;
  if (tc == tb) {
    n.relPos = n.key.offset;
    n.relRot = quat(1, 0, 0, 0);
    return;
  }
  quat inv = glm::inverse(tb->rotation());
  quat qc = tc->rotation();
  n.relPos = inv * (tc->position() + qc * n.key.offset - tb->position());
  n.relRot = glm::normalize(inv * qc);
}

btTransform PhysicsWorld::OwnPose(const Collider::Native& n) const {
  Transform* t = n.tf;
  quat q = t->rotation();
  return btTransform(ToBt(q), ToBt(t->position() + q * n.key.offset));
}

// ---- placing colliders ----

void PhysicsWorld::Place(Collider::Native& n) {
  Collider* c = n.owner;
  Transform* t = n.tf;
  n.body = ResolveBody(c);
  n.trigger = c->isTrigger;
  n.layer = LayerOf(n.go);
  n.seen = t->Version();
  n.scale = t->lossyScale();
  n.key = KeyOf(n);
  n.placed = true;
  if (n.body) {
    n.body->attached.push_back(&n);
    CountMoving(n, 1);
  }
  if (n.kind == ShapeKind::None) return;  // a bare Collider has nothing to touch with
  BuildShape(n);
  if (n.body && !n.trigger) {
    ComputeRel(n);
    n.body->solids.push_back(&n);
    n.solid = true;
    n.body->shapeDirty = true;
    return;
  }
  if (!n.object) {
    n.object = std::make_unique<btCollisionObject>();
    n.object->setUserIndex(kColliderTag);
    n.object->setUserPointer(&n);
  }
  // Triggers on a body move with it and are checked every step; static ones sleep until moved.
  int flags = n.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (n.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  n.object->setCollisionFlags(flags);
  n.object->setCollisionShape(n.shape.get());
  n.object->setWorldTransform(OwnPose(n));
  world_->addCollisionObject(n.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  n.object->forceActivationState(n.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  n.inWorld = true;
  if (!n.body) StillPlaced(n);
}

// Takes a solid collider's shape out of its body before the shape is freed or replaced.
void PhysicsWorld::ReleaseSolid(Collider::Native& n) {
  Rigidbody::Native& b = *n.body;
  if (b.body->getCollisionShape() == n.shape.get()) {
    b.body->setCollisionShape(b.compound.get());
    if (b.inWorld)
      broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), dispatcher_.get());
  } else {
    b.compound->removeChildShape(n.shape.get());
  }
  b.shapeDirty = true;
  b.body->activate(true);
}

void PhysicsWorld::Detach(Collider::Native& n) {
  if (!n.placed) return;
  if (n.body && !n.trigger && n.shape) {
    Rigidbody::Native& b = *n.body;
    ReleaseSolid(n);
    b.solids.erase(std::remove(b.solids.begin(), b.solids.end(), &n), b.solids.end());
  }
  n.solid = false;
  StillGone(n);
  if (n.object && n.inWorld) {
    world_->removeCollisionObject(n.object.get());
    n.inWorld = false;
  }
  if (n.body) {
    std::erase(n.body->attached, &n);
    CountMoving(n, -1);
  }
  n.body = nullptr;
  n.placed = false;
}

void PhysicsWorld::ProcessJoins() {
  if (holes_) Compact();
  if (pendingColliders_) {
    pendingColliders_ = false;
    for (Collider::Native* n : colliders_)
      if (!n->placed) Place(*n);
  }
  if (attachDirty_) {
    attachDirty_ = false;
    for (Collider::Native* n : colliders_)
      if (n->placed && ResolveBody(n->owner) != n->body) {
        Detach(*n);
        Place(*n);
      }
    orderDirty_ = true;
  }
  if (orderDirty_) {
    orderDirty_ = false;
    for (Rigidbody::Native* b : bodies_) {
      b->depth = 0;
      for (const Transform* t = b->tf->parent(); t; t = t->parent()) ++b->depth;
    }
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const Rigidbody::Native* x, const Rigidbody::Native* y) { return x->depth < y->depth; });
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index = static_cast<int>(i);
  }
}

void PhysicsWorld::Compact() {
  holes_ = false;
  std::erase(bodies_, nullptr);
  std::erase(colliders_, nullptr);
  for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index = static_cast<int>(i);
  for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->index = static_cast<int>(i);
}

// ---- each step: scripts' changes into Bullet ----

void PhysicsWorld::SyncColliders() {
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider::Native& n = *colliders_[i];
    if (!n.placed) continue;
    Collider* c = n.owner;
    Transform* t = n.tf;
    int layer = LayerOf(n.go);
    if (layer != n.layer) {
      if (n.body) CountMoving(n, -1);
      n.layer = layer;
      if (n.body) CountMoving(n, 1);
      filtersDirty_ = true;
    }
    const uint64_t version = t->Version();
    const bool moved = version != n.seen;
    if (moved) {
      n.seen = version;
      n.scale = t->lossyScale();
    }
    bool replace = c->isTrigger != n.trigger;
    if (moved && !replace)
      replace = n.body ? !t->IsChildOf(n.body->tf) : ResolveBody(c) != nullptr;
    if (replace) {
      Detach(n);
      Place(n);
      continue;
    }
    if (n.kind == ShapeKind::None) continue;
    // Unmoved with the same fields: the same key, so nothing to do (most colliders, most steps).
    if (!moved && ShapeFieldsOf(n) == n.shapeFields) continue;
    ShapeKey key = KeyOf(n);
    if (key == n.key && !moved) continue;
    const bool reshape = key.kind != n.key.kind || key.dims != n.key.dims;
    n.key = key;
    if (n.body && !n.trigger) {
      Rigidbody::Native& b = *n.body;
      vec3 oldPos = n.relPos;
      quat oldRot = n.relRot;
      ComputeRel(n);
      if (reshape) {
        ReleaseSolid(n);
        BuildShape(n);
      } else if (glm::length(n.relPos - oldPos) > 1e-5f || std::fabs(glm::dot(n.relRot, oldRot)) < 1 - 1e-6f) {
        b.shapeDirty = true;
      }
      continue;
    }
    if (reshape) {
      std::unique_ptr<btCollisionShape> old = std::move(n.shape);
      BuildShape(n);
      n.object->setCollisionShape(n.shape.get());
      if (n.inWorld)
        broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(n.object->getBroadphaseHandle(), dispatcher_.get());
    }
    n.object->setWorldTransform(OwnPose(n));
    if (n.inWorld) world_->updateSingleAabb(n.object.get());
    if (!n.body) {
      StillPlaced(n);
      WakeTouching(&n);
    }
  }
}

// The body's shape: a single solid collider's own (the usual case, and cheaper: a compound also drops a
// child's contacts as soon as the exact boxes part by a hair), else a compound of them around the centre
// of mass. Then the mass properties that follow.
void PhysicsWorld::Rebuild(Rigidbody::Native& b) {
  b.shapeDirty = false;
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  if (b.solids.size() == 1) {
    b.com = b.solids[0]->relPos;
    b.comRot = b.solids[0]->relRot;
    b.body->setCollisionShape(b.solids[0]->shape.get());
  } else {
    float total = 0;
    vec3 com(0);
    for (const Collider::Native* n : b.solids) {
      float v = Volume(n->key);
      total += v;
      com += n->relPos * v;
    }
    if (total > 0) {
      com /= total;
    } else if (!b.solids.empty()) {
      for (const Collider::Native* n : b.solids) com += n->relPos;
      com /= static_cast<float>(b.solids.size());
    }
    b.com = com;
    b.comRot = quat(1, 0, 0, 0);
    for (Collider::Native* n : b.solids)
      compound.addChildShape(btTransform(ToBt(n->relRot), ToBt(n->relPos - com)), n->shape.get());
    compound.recalculateLocalAabb();
    b.body->setCollisionShape(&compound);
  }
  UpdateMass(b);
  btVector3 centre;
  b.body->getCollisionShape()->getBoundingSphere(centre, b.reach);
  b.poseDirty = true;
  if (b.inWorld)
    broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), dispatcher_.get());
  b.body->activate(true);
}

void PhysicsWorld::UpdateMass(Rigidbody::Native& b) {
  btRigidBody& body = *b.body;
  Rigidbody& rb = *b.owner;
  float mass = rb.mass;
  if (!(mass > 0) || !std::isfinite(mass)) {
    if (!b.warned) {
      b.warned = true;
      Log::Warning("Rigidbody on '" + rb.GetName() + "': mass " + std::to_string(rb.mass) +
                   " is not a positive number; using " + (std::isfinite(mass) ? "1e-7" : "1"));
    }
    mass = std::isfinite(mass) ? 1e-7f : 1.0f;
  }
  b.mass = rb.mass;
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    // Each child's share by volume, moved to the centre of mass; the diagonal of the sum.
    glm::mat3 inertia(0);
    float total = 0;
    for (const Collider::Native* n : b.solids) total += Volume(n->key);
    for (const Collider::Native* n : b.solids) {
      float share = total > 0 ? mass * Volume(n->key) / total : mass / static_cast<float>(b.solids.size());
      btVector3 local(0, 0, 0);
      n->shape->calculateLocalInertia(share, local);
      glm::mat3 r = glm::mat3_cast(n->relRot);
      glm::mat3 child = r * glm::mat3(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z()) * glm::transpose(r);
      vec3 d = n->relPos - b.com;
      child += share * (glm::dot(d, d) * glm::mat3(1) - glm::outerProduct(d, d));
      inertia += child;
    }
    btVector3 diag = b.solids.empty() ? btVector3(1, 1, 1) * (0.1f * mass)
                                      : btVector3(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (b.solids.size() == 1) b.solids[0]->shape->calculateLocalInertia(mass, diag);  // in its own frame
    body.setMassProps(mass, diag);
    body.updateInertiaTensor();
  }
  b.gravity = vec3(std::nanf(""));  // mass props reset Bullet's gravity force: set it again
}

void PhysicsWorld::AddBody(Rigidbody::Native& b) {
  world_->addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b.heldAwake = false;  // the joints hold it again at their next sync
  b.body->setDeactivationTime(0);
  b.inWorld = true;
}

void PhysicsWorld::ApplySettings(Rigidbody::Native& b) {
  Rigidbody& rb = *b.owner;
  btRigidBody& body = *b.body;
  if (!b.applied || rb.isKinematic != b.kinematic) {
    // Bullet keeps kinematic and dynamic bodies in different lists: switch outside the world.
    const bool readd = b.inWorld;
    if (readd) {
      world_->removeRigidBody(&body);
      b.inWorld = false;
    }
    // A kinematic body's velocity is only what Bullet made of its last moves; a body turning dynamic
    // starts at rest, and what sets it going (an impulse, a velocity) is the script's.
    const bool wakesDynamic = b.applied && b.kinematic && !rb.isKinematic;
    b.applied = true;
    b.kinematic = rb.isKinematic;
    if (wakesDynamic) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    UpdateMass(b);
    if (readd) AddBody(b);
    b.poseDirty = true;
  }
  if (!Same(rb.mass, b.mass)) UpdateMass(b);
  vec3 g = rb.useGravity && !b.kinematic ? Physics::gravity : vec3(0);
  if (!(g == b.gravity)) {
    b.gravity = g;
    body.setGravity(ToBt(g));
  }
  const float step = step_ > 0 ? step_ : FrameClock().physicsStep;
  if (!Same(rb.drag, b.drag) || !Same(rb.angularDrag, b.angularDrag) || step != b.dampingStep) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.dampingStep = step;
    body.setDamping(Damping(rb.drag, step), Damping(rb.angularDrag, step));
  }
  if (rb.constraints != b.constraints) {
    b.constraints = rb.constraints;
    body.setLinearFactor(Factor(rb.constraints, kLockMoveX, kLockMoveY, kLockMoveZ));
    body.setAngularFactor(Factor(rb.constraints, kLockTurnX, kLockTurnY, kLockTurnZ));
  }
}

// Scripts' transform writes. A kinematic body sweeps there, so what it meets is pushed along at its speed
// (without that speed a pushed body sinks deep into it); a jump longer than its own size is a teleport,
// which launches nothing at the far end. MovePosition always sweeps. A dynamic body is teleported keeping
// its velocity.
void PhysicsWorld::SyncPose(Rigidbody::Native& b) {
  Transform* t = b.tf;
  const uint64_t version = t->Version();
  const bool moving = b.hasMovePosition || b.hasMoveRotation;
  if (version == b.seen && !b.poseDirty && !moving) return;
  vec3 p = b.hasMovePosition ? b.movePosition : t->position();
  quat q = b.hasMoveRotation ? glm::normalize(b.moveRotation) : t->rotation();
  btTransform x(ToBt(q * b.comRot), ToBt(p + q * b.com));
  btRigidBody& body = *b.body;
  bool sweep = b.kinematic && b.inWorld && !b.poseDirty && moving;
  if (b.kinematic && b.inWorld && !b.poseDirty && !moving && !b.solids.empty())
    sweep = (x.getOrigin() - body.getWorldTransform().getOrigin()).length() <= b.reach;
  body.setWorldTransform(x);
  // The step derives a kinematic body's velocity from the pose before: a teleport leaves none.
  if (!sweep) body.setInterpolationWorldTransform(x);
  if (b.inWorld) world_->updateSingleAabb(&body);
  if (version != b.seen || moving) body.activate(true);
  b.seen = version;
  b.poseDirty = false;
}

void PhysicsWorld::SyncBodies(float step) {
  for (Rigidbody::Native* bp : bodies_) {
    Rigidbody::Native& b = *bp;
    if (b.shapeDirty) Rebuild(b);
    ApplySettings(b);
    if (!b.inWorld) AddBody(b);
    SyncPose(b);
    btRigidBody& body = *b.body;
    if (b.constraints != 0 && !b.kinematic) {
      // Factors only filter forces and impulses; a velocity set by a script must obey them too.
      body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
      body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    }
    b.stepVelocity = FromBt(body.getLinearVelocity());
  }
}

void PhysicsWorld::ResetPairs() {
  filtersDirty_ = false;
  // Fresh algorithms see the new rules; allowed pairs find their contacts again in this same step.
  struct Clean : btOverlapCallback {
    btOverlappingPairCache* cache;
    btDispatcher* dispatcher;
    bool processOverlap(btBroadphasePair& pair) override {
      cache->cleanOverlappingPair(pair, dispatcher);
      return false;
    }
  } clean;
  clean.cache = broadphase_.getOverlappingPairCache();
  clean.dispatcher = dispatcher_.get();
  clean.cache->processAllOverlappingPairs(&clean, dispatcher_.get());
  // Resting on something now ignored: fall.
  for (Rigidbody::Native* b : bodies_)
    if (!b->kinematic) b->body->activate(true);
}

void PhysicsWorld::WakeTouching(const Collider::Native* n) {
  for (uint64_t key : n->contactKeys) {
    const Contact& c = contacts_.at(key);
    const Collider::Native* other = c.a == n ? c.b : c.a;
    if (other->body) other->body->body->activate(true);
  }
}

// ---- each step: Bullet's results back ----

void PhysicsWorld::WriteBack() {
  for (Rigidbody::Native* bp : bodies_) {
    Rigidbody::Native& b = *bp;
    if (!b.inWorld) continue;
    Transform* t = b.tf;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
      b.stepVelocity = FromBt(body.getLinearVelocity());
      if (b.hasMovePosition || b.hasMoveRotation) {
        if (b.hasMovePosition) t->SetPosition(b.movePosition);
        if (b.hasMoveRotation) t->SetRotation(b.moveRotation);
        b.hasMovePosition = b.hasMoveRotation = false;
        b.seen = t->Version();
      }
      continue;
    }
    b.hasMovePosition = b.hasMoveRotation = false;
    if (!body.isActive()) continue;
    const btTransform& x = body.getWorldTransform();
    quat q = glm::normalize(FromBt(x.getRotation()) * glm::inverse(b.comRot));
    t->SetPositionAndRotation(FromBt(x.getOrigin()) - q * b.com, q);
    b.seen = t->Version();
    world_->updateSingleAabb(&body);  // queries between steps see where it ended
  }
  // What moved the solids' transforms just now was these writes, not scripts: their place in their body
  // is unchanged. (In the colliders' order, which keeps each object's together, not the bodies' order,
  // which is by depth across all objects; the result is the same.)
  for (Collider::Native* n : colliders_)
    if (n->solid) n->seen = n->tf->Version();
}

// ---- contacts ----

PhysicsEvent& PhysicsWorld::Queue(std::vector<PhysicsEvent>& out, const Contact& c, uint64_t key, bool enter) {
  PhysicsEvent& e = out.emplace_back();
  e.trigger = c.trigger;
  e.enter = enter;
  e.key = key;
  e.serial = c.serial;
  const Collider::Native* side[2] = {c.a, c.b};
  for (int i = 0; i < 2; ++i) {
    e.collider[i] = side[i]->owner;
    e.body[i] = side[i]->body ? side[i]->body->owner : nullptr;
    e.velocity[i] = side[i]->body ? side[i]->body->stepVelocity : vec3(0);
  }
  return e;
}

void PhysicsWorld::Touch(Collider::Native* a, Collider::Native* b, const btPersistentManifold* m, bool close) {
  if (a->id > b->id) std::swap(a, b);
  const uint64_t key = PairKey(a->id, b->id);
  auto it = contacts_.find(key);
  if (it == contacts_.end() && !close) return;  // near, but not touching yet
  const bool inserted = it == contacts_.end();
  if (inserted) {
    it = contacts_.try_emplace(key).first;
    a->contactKeys.push_back(key);
    b->contactKeys.push_back(key);
  }
  Contact& c = it->second;
  const bool trigger = a->trigger || b->trigger;
  if (!inserted) {
    if (c.stamp == stamp_) return;
    c.stamp = stamp_;
    if (c.trigger == trigger) return;
    Queue(events_, c, key, false);  // became or stopped being a trigger: end the old kind
  }
  c.a = a;
  c.b = b;
  c.trigger = trigger;
  c.stamp = stamp_;
  c.serial = ++serial_;
  PhysicsEvent& e = Queue(events_, c, key, true);
  if (trigger) return;
  for (int j = 0; j < m->getNumContacts(); ++j) {
    const btManifoldPoint& p = m->getContactPoint(j);
    if (p.getDistance() >= kKeepOffset) continue;
    const Collider::Native* c0 = ColliderAt(m->getBody0(), p.m_index0);
    const Collider::Native* c1 = ColliderAt(m->getBody1(), p.m_index1);
    // Bullet's normal points from body 1 to body 0; side 0 is told the normal pointing at itself.
    vec3 normal = FromBt(p.m_normalWorldOnB);
    if (c0 == a && c1 == b) {
    } else if (c0 == b && c1 == a) {
      normal = -normal;
    } else {
      continue;
    }
    e.contacts.push_back({FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), normal});
  }
}

void PhysicsWorld::FindContacts() {
  ++stamp_;
  events_.clear();
  const int count = dispatcher_->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.getDistance() >= kKeepOffset) continue;
      Collider::Native* a = ColliderAt(m->getBody0(), p.m_index0);
      Collider::Native* b = ColliderAt(m->getBody1(), p.m_index1);
      if (a && b && a != b) Touch(a, b, m, p.getDistance() < kContactOffset);
    }
  }
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->second.stamp != stamp_) {
      Queue(events_, it->second, it->first, false);
      Forget(it->first, it->second);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
}

// A collider or body going away ends its contacts now; the other side hears of it.
void PhysicsWorld::EndContacts(const Collider::Native* n, const Rigidbody::Native* b, bool quiet) {
  // Only the pairs the going side is in, ended in the order they began.
  std::vector<uint64_t> keys;
  if (n) keys = n->contactKeys;
  if (b)
    for (const Collider::Native* own : b->attached) keys.insert(keys.end(), own->contactKeys.begin(), own->contactKeys.end());
  if (keys.empty()) return;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::sort(keys.begin(), keys.end(),
            [this](uint64_t x, uint64_t y) { return contacts_.at(x).serial < contacts_.at(y).serial; });
  std::vector<PhysicsEvent> ended;
  for (uint64_t key : keys) {
    const Contact& c = contacts_.at(key);
    const bool goneA = (n && c.a == n) || (b && c.a->body == b);
    const bool goneB = (n && c.b == n) || (b && c.b->body == b);
    const Collider::Native* stays = goneA ? c.b : c.a;
    if (stays->body) stays->body->body->activate(true);
    if (!quiet && !(goneA && goneB)) Queue(ended, c, key, false).onlySide = goneA ? 1 : 0;
    Forget(key, c);
    contacts_.erase(key);
  }
  if (!ended.empty()) Dispatch(ended);
}

// A pair leaving contacts_: its sides no longer list it.
void PhysicsWorld::Forget(uint64_t key, const Contact& c) {
  for (Collider::Native* side : {c.a, c.b}) {
    auto& keys = side->contactKeys;
    auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end()) continue;
    *at = keys.back();
    keys.pop_back();
  }
}

void PhysicsWorld::Dispatch(std::vector<PhysicsEvent>& events) {
  ++busy_;
  for (size_t i = 0; i < events.size(); ++i) {
    const PhysicsEvent& e = events[i];
    if (e.enter) {
      // A callback before this one may have ended the pair already (a collider disabled): no late begin.
      auto it = contacts_.find(e.key);
      if (it == contacts_.end() || it->second.serial != e.serial) continue;
    }
    for (int side = 0; side < 2; ++side)
      if (e.onlySide < 0 || e.onlySide == side) Deliver(e, side);
  }
  --busy_;
}

// Triggers tell the collider's object and its body's object; collisions tell the body's object (the
// collider's own for a static one). Disabled components hear of it too, so they can wake up on a touch.
void PhysicsWorld::Deliver(const PhysicsEvent& e, int side) {
  const int other = 1 - side;
  Collider* self = e.collider[side].TryGet();
  if (!self || !e.collider[other]) return;
  Rigidbody* body = e.body[side].TryGet();
  Ref<GameObject> targets[2];
  if (e.trigger) {
    targets[0] = self->gameObject();
    if (body && body->gameObject() != self->gameObject()) targets[1] = body->gameObject();
  } else {
    targets[0] = body ? body->gameObject() : self->gameObject();
  }
  Collision info;
  if (!e.trigger) {
    info.relativeVelocity = e.velocity[other] - e.velocity[side];
    info.contacts = e.contacts;
    if (side == 1)
      for (ContactPoint& p : info.contacts) p.normal = -p.normal;
  }
  std::vector<Ref<Component>> receivers;
  for (const Ref<GameObject>& target : targets) {
    GameObject* go = target.TryGet();
    if (!go || !go->IsActive()) continue;
    receivers.clear();
    for (const auto& c : go->components()) receivers.emplace_back(c.get());
    for (const Ref<Component>& ref : receivers) {
      Component* c = ref.TryGet();
      Collider* otherCollider = e.collider[other].TryGet();
      if (!otherCollider) return;
      if (!c) continue;
      if (e.trigger) {
        if (e.enter)
          World::Guard(c, "OnOverlapBegin", [c, otherCollider] { c->OnOverlapBegin(otherCollider); });
        else
          World::Guard(c, "OnOverlapEnd", [c, otherCollider] { c->OnOverlapEnd(otherCollider); });
        continue;
      }
      // Filled per call: an earlier callback may have destroyed the other body.
      info.collider = otherCollider;
      info.rigidbody = e.body[other].TryGet();
      info.gameObject = info.rigidbody ? info.rigidbody->gameObject() : otherCollider->gameObject();
      info.transform = info.gameObject->transform();
      if (e.enter)
        World::Guard(c, "OnContactBegin", [c, &info] { c->OnContactBegin(info); });
      else
        World::Guard(c, "OnContactEnd", [c, &info] { c->OnContactEnd(info); });
    }
  }
}

// ---- joints ----

namespace {

btTransform Pose(const vec3& p, const quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// The joint frame in the body object's frame: X along the axis, Y the secondary axis made perpendicular,
// Z their cross product. False when the two do not span a plane.
bool FrameOf(vec3 axis, vec3 secondary, quat& frame) {
  if (!Finite(axis) || !Finite(secondary)) return false;
  const float la = glm::length(axis);
  if (la < 1e-5f) return false;
  const vec3 x = axis / la;
  vec3 y = secondary - x * glm::dot(secondary, x);
  const float ly = glm::length(y);
  if (ly < 1e-5f) return false;
  y /= ly;
  const vec3 z = glm::cross(x, y);
  frame = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
  return true;
}

void SetAxisLimit(btGeneric6DofSpring2Constraint& c, int index, JointMotion motion, float lo, float hi) {
  switch (motion) {
    case JointMotion::Locked: c.setLimit(index, 0, 0); break;
    case JointMotion::Limited: c.setLimit(index, std::min(lo, hi), std::max(lo, hi)); break;
    case JointMotion::Free: c.setLimit(index, 1, -1); break;  // lower above upper: no limit
  }
}

float Radians(float degrees) { return std::isfinite(degrees) ? glm::radians(degrees) : 0.0f; }
float Clean(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

void PhysicsWorld::Register(ConfigurableJoint* j) {
  if (j->native) return;
  auto* n = new ConfigurableJoint::Native();
  n->owner = j;
  j->native = n;
  joints_.push_back(n);
}

void PhysicsWorld::Unregister(ConfigurableJoint* j) {
  ConfigurableJoint::Native* n = j->native;
  if (!n) return;
  j->native = nullptr;
  TearDown(*n);
  joints_.erase(std::find(joints_.begin(), joints_.end(), n));
  delete n;
}

void PhysicsWorld::TearDown(ConfigurableJoint::Native& j) {
  if (!j.constraint) return;
  world_->removeConstraint(j.constraint.get());
  for (Rigidbody::Native* b : {j.body, j.other})
    if (b) {
      --b->joints;
      b->body->activate(true);
    }
  j.constraint.reset();
  j.body = j.other = nullptr;
}

// Joins the simulation with the pose of this moment as the bind pose.
bool PhysicsWorld::BuildJoint(ConfigurableJoint::Native& j) {
  ConfigurableJoint& c = *j.owner;
  Rigidbody* rb = c.Find<Rigidbody>();
  if (!rb || !rb->enabled()) {
    if (!rb && !j.warned) {
      j.warned = true;
      Log::Warning("ConfigurableJoint on '" + c.GetName() + "': there is no Rigidbody on its object");
    }
    return false;
  }
  Rigidbody::Native* body = rb->native;
  Rigidbody::Native* other = nullptr;
  if (Rigidbody* o = c.otherBody.TryGet()) {
    if (o == rb) {
      if (!j.warned) {
        j.warned = true;
        Log::Warning("ConfigurableJoint on '" + c.GetName() + "': its other body is its own body");
      }
      return false;
    }
    other = o->native;
    if (!other || !other->inWorld) return false;  // waits for it
  }
  if (!body || !body->inWorld) return false;
  const vec3 p = body->tf->position();
  const quat q = body->tf->rotation();
  if (other) {
    const quat inv = glm::inverse(other->tf->rotation());
    j.bindRotation = glm::normalize(inv * q);
    j.bindPosition = inv * (p - other->tf->position());
  } else {
    j.bindRotation = q;
    j.bindPosition = p;
  }
  j.bindWorldRotation = q;
  j.body = body;
  j.other = other;
  btRigidBody& a = other ? *other->body : btTypedConstraint::getFixedBody();
  j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(a, *body->body, btTransform::getIdentity(),
                                                                  btTransform::getIdentity(), RO_XYZ);
  j.axis = vec3(std::nanf(""));  // the frames are set by ApplyJoint
  ApplyJoint(j);
  world_->addConstraint(j.constraint.get(), true);
  ++body->joints;
  if (other) ++other->joints;
  return true;
}

void PhysicsWorld::SetFrames(ConfigurableJoint::Native& j) {
  ConfigurableJoint& c = *j.owner;
  j.axis = c.axis;
  j.secondaryAxis = c.secondaryAxis;
  j.worldSpace = c.worldSpace;
  vec3 axis = c.axis, secondary = c.secondaryAxis;
  if (c.worldSpace) {
    const quat inv = glm::inverse(j.bindWorldRotation);
    axis = inv * axis;
    secondary = inv * secondary;
  }
  if (!FrameOf(axis, secondary, j.frame)) {
    j.frame = quat(1, 0, 0, 0);
    if (!j.warned) {
      j.warned = true;
      Log::Warning("ConfigurableJoint on '" + c.GetName() + "': its axis and secondary axis do not span a plane; "
                   "using the body's own axes");
    }
  }
  Rigidbody::Native& b = *j.body;
  j.bodyCom = b.com;
  j.bodyComRot = b.comRot;
  const quat invCom = glm::inverse(b.comRot);
  const btTransform inB = Pose(invCom * -b.com, glm::normalize(invCom * j.frame));
  const quat sideRot = glm::normalize(j.bindRotation * j.frame);
  btTransform inA = Pose(j.bindPosition, sideRot);
  if (j.other) {
    j.otherCom = j.other->com;
    j.otherComRot = j.other->comRot;
    const quat invOther = glm::inverse(j.other->comRot);
    inA = Pose(invOther * (j.bindPosition - j.other->com), glm::normalize(invOther * sideRot));
  }
  j.constraint->setFrames(inA, inB);
}

void PhysicsWorld::ApplyJoint(ConfigurableJoint::Native& j) {
  ConfigurableJoint& c = *j.owner;
  btGeneric6DofSpring2Constraint& k = *j.constraint;
  const bool frameChanged = !(c.axis == j.axis) || !(c.secondaryAxis == j.secondaryAxis) ||
                            c.worldSpace != j.worldSpace;
  const bool comChanged = !(j.body->com == j.bodyCom) || !(j.body->comRot == j.bodyComRot) ||
                          (j.other && (!(j.other->com == j.otherCom) || !(j.other->comRot == j.otherComRot)));
  if (frameChanged || comChanged) SetFrames(j);
  const float reach = Clean(c.linearLimit);
  const JointMotion linear[3] = {c.xMotion, c.yMotion, c.zMotion};
  for (int i = 0; i < 3; ++i) SetAxisLimit(k, i, linear[i], -reach, reach);
  SetAxisLimit(k, 3, c.angularXMotion, Radians(c.lowAngularXLimit.angle), Radians(c.highAngularXLimit.angle));
  const float y = std::fabs(Radians(c.angularYLimit.angle)), z = std::fabs(Radians(c.angularZLimit.angle));
  SetAxisLimit(k, 4, c.angularYMotion, -y, y);
  SetAxisLimit(k, 5, c.angularZMotion, -z, z);
  auto bounce = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  k.setBounce(3, std::max(bounce(c.lowAngularXLimit.bounciness), bounce(c.highAngularXLimit.bounciness)));
  k.setBounce(4, bounce(c.angularYLimit.bounciness));
  k.setBounce(5, bounce(c.angularZLimit.bounciness));
  vec3 angles(0);
  const bool targetOk = ConfigurableJoint::EquilibriumAngles(c.targetRotation, angles);
  if (!targetOk && !j.warned) {
    j.warned = true;
    Log::Warning("ConfigurableJoint on '" + c.GetName() + "': its target rotation is not a rotation; "
                 "keeping the last one");
  }
  bool driven = false;
  for (int i = 0; i < 3; ++i) {
    const JointSpring& s = i == 0 ? c.angularXDrive : c.angularYZDrive;
    const float stiffness = Clean(s.stiffness), damping = Clean(s.damping);
    const bool on = stiffness > 0 || damping > 0;
    driven = driven || stiffness > 0;
    k.enableSpring(3 + i, on);
    // Bullet caps a spring that the step is too long for: stiff springs then hold softly, never explode.
    k.setStiffness(3 + i, stiffness);
    k.setDamping(3 + i, damping);
    if (targetOk) k.setEquilibriumPoint(3 + i, angles[i]);
  }
  const float erp = c.projection == JointProjection::PositionAndRotation ? 0.8f : 0.2f;
  for (int i = 0; i < 6; ++i) k.setParam(BT_CONSTRAINT_STOP_ERP, erp, i);
  // Between two bodies that do not move by forces there is nothing to solve.
  const bool solved = !j.body->kinematic || (j.other && !j.other->kinematic);
  k.setEnabled(solved);
  j.driven = solved && driven;
}

void PhysicsWorld::SyncJoints() {
  if (joints_.empty()) return;
  for (ConfigurableJoint::Native* j : joints_) {
    if (!j->constraint) {
      if (!BuildJoint(*j)) continue;
    } else {
      // The other body named now is another one: join again with the pose of this moment.
      Rigidbody* named = j->owner->otherBody.TryGet();
      if ((named ? named->native : nullptr) != j->other) {
        TearDown(*j);
        if (!BuildJoint(*j)) continue;
      } else {
        ApplyJoint(*j);
      }
    }
  }
  for (Rigidbody::Native* b : bodies_) b->driven = false;
  for (ConfigurableJoint::Native* j : joints_)
    if (j->constraint && j->driven) {
      j->body->driven = true;
      if (j->other) j->other->driven = true;
    }
  for (Rigidbody::Native* b : bodies_) {
    if (b->kinematic) continue;
    if (b->driven && !b->heldAwake) {
      b->heldAwake = true;
      b->body->forceActivationState(DISABLE_DEACTIVATION);
    } else if (!b->driven && b->heldAwake) {
      b->heldAwake = false;
      b->body->forceActivationState(ACTIVE_TAG);
    }
  }
}

// ---- the step ----

void PhysicsWorld::Simulate(float step) {
  if (!(step > 0) || busy_ > 0) return;
  ++busy_;
  step_ = step;
  ProcessJoins();
  SyncColliders();
  SyncBodies(step);
  SyncJoints();
  if (filtersDirty_) ResetPairs();
  // Sub-steps of equal length, none longer than the setting; drag was converted per second, so the
  // decay over the whole step is the same.
  int steps = 1;
  if (Physics::subStepLength > 0 && std::isfinite(Physics::subStepLength) && step > Physics::subStepLength)
    steps = std::min(1000, static_cast<int>(std::ceil(step / Physics::subStepLength - 1e-4f)));
  for (int i = 0; i < steps; ++i) world_->stepSimulation(step / steps, 0);
  RebuildSettledTree();
  WriteBack();
  FindContacts();
  --busy_;
  Dispatch(events_);
  events_.clear();  // keeps its room for the next step
}

// Bullet's broadphase moves a proxy that stopped moving into a second tree, one insertion at a time, and
// only ever rotates a few of its nodes after that: a level's hundreds of colliders, settled there at load,
// make a tree that every ray and every moving body's pair search walks deep into. It is built again from
// the top once it holds half as many proxies again as at its last building (the level loaded, a crowd
// spawned), which costs a sort of its leaves that often and nothing in between. The static colliders' own
// tree, filled one at a time too, is built the same way.
void PhysicsWorld::RebuildSettledTree() {
  const std::pair<btDbvt*, int*> trees[] = {{&broadphase_.m_sets[1], &settledLeaves_}, {&still_, &stillLeaves_}};
  for (auto [tree, built] : trees) {
    if (tree->m_leaves < 8 || 2 * tree->m_leaves < 3 * *built) {
      *built = std::min(*built, tree->m_leaves);
      continue;
    }
    tree->optimizeTopDown();
    *built = tree->m_leaves;
  }
}

void PhysicsWorld::StillPlaced(Collider::Native& n) {
  if (!n.inWorld || !n.object->getBroadphaseHandle()) return;
  const btBroadphaseProxy* proxy = n.object->getBroadphaseHandle();
  btDbvtVolume box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  if (n.still)
    still_.update(n.still, box);
  else
    n.still = still_.insert(box, n.object.get());
}

void PhysicsWorld::StillGone(Collider::Native& n) {
  if (!n.still) return;
  still_.remove(n.still);
  n.still = nullptr;
}

void PhysicsWorld::CountMoving(const Collider::Native& n, int change) {
  const int layer = n.layer;
  movingPerLayer_[layer] += change;
  if (movingPerLayer_[layer] > 0)
    movingLayers_ |= 1u << layer;
  else
    movingLayers_ &= ~(1u << layer);
}

// ---- queries ----

namespace {

// Exact ray tests in a shape's own frame (Bullet's convex casts are off by millimetres). `o` and `d` are the
// ray's start and unit direction there; a ray starting inside does not hit. Returns the distance or -1.
float RayBox(const btVector3& o, const btVector3& d, const btVector3& h, btVector3& normal) {
  float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
  int axis = -1;
  float side = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return -1;
      continue;
    }
    float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
    float face = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      face = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = i;
      side = face;
    }
    leave = std::min(leave, t2);
    if (enter > leave) return -1;
  }
  if (axis < 0 || enter < 0) return -1;
  normal = btVector3(0, 0, 0);
  normal[axis] = side;
  return enter;
}

float RaySphere(const btVector3& o, const btVector3& d, float r, btVector3& normal) {
  const float b = o.dot(d), c = o.dot(o) - r * r;
  if (c <= 0) return -1;
  const float disc = b * b - c;
  if (disc < 0) return -1;
  const float t = -b - std::sqrt(disc);
  if (t < 0) return -1;
  normal = (o + d * t) / r;
  return t;
}

float RayCapsule(const btVector3& o, const btVector3& d, float r, float half, int axis, btVector3& normal) {
  btVector3 a(0, 0, 0);
  a[axis] = 1;
  const float along = std::clamp(o.dot(a), -half, half);
  if ((o - a * along).length2() <= r * r) return -1;
  float best = -1;
  btVector3 n;
  // The side: the ray without its axial part against a circle, within the straight length.
  const btVector3 op = o - a * o.dot(a), dp = d - a * d.dot(a);
  const float A = dp.dot(dp), B = op.dot(dp), C = op.dot(op) - r * r;
  if (A > 1e-12f && B * B - A * C >= 0) {
    const float t = (-B - std::sqrt(B * B - A * C)) / A;
    const btVector3 hit = o + d * t;
    if (t >= 0 && std::fabs(hit.dot(a)) <= half) {
      best = t;
      normal = (hit - a * hit.dot(a)) / r;
    }
  }
  for (float end : {-half, half}) {
    const float t = RaySphere(o - a * end, d, r, n);
    if (t >= 0 && (best < 0 || t < best)) {
      best = t;
      normal = n;
    }
  }
  return best;
}

// Collects the colliders whose boxes the ray crosses, testing each exactly.
struct RayCollector : btBroadphaseRayCallback {
  uint32_t mask = ~0u;
  bool hitTriggers = true;
  float length = 0;
  btVector3 from, direction;
  bool any = false;
  RayHit closest;
  std::vector<RayHit>* all = nullptr;

  RayCollector(const btVector3& origin, const btVector3& dir, float len) : length(len), from(origin), direction(dir) {
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = len;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (const Collider::Native* leaf = LeafOf(o)) {
      Test(leaf, o->getWorldTransform());
    } else if (o->getUserIndex() == kBodyTag) {
      auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      for (int i = 0; i < compound->getNumChildShapes(); ++i)
        Test(static_cast<const Collider::Native*>(compound->getChildShape(i)->getUserPointer()),
             o->getWorldTransform() * compound->getChildTransform(i));
    }
    return true;
  }

  void Test(const Collider::Native* n, const btTransform& pose) {
    if (!n || !((mask >> LayerOf(n->go)) & 1u) || (n->owner->isTrigger && !hitTriggers)) return;
    const btTransform inv = pose.inverse();
    const btVector3 o = inv(from), d = inv.getBasis() * direction;
    const ShapeKey& k = n->key;
    btVector3 normal(0, 0, 0);
    float t = -1;
    switch (k.kind) {
      case ShapeKind::Box: t = RayBox(o, d, ToBt(glm::max(k.dims * 0.5f, vec3(kMinExtent))), normal); break;
      case ShapeKind::Sphere: t = RaySphere(o, d, std::max(k.dims.x, kMinExtent), normal); break;
      case ShapeKind::Capsule: {
        const float r = std::max(k.dims.x, kMinExtent);
        t = RayCapsule(o, d, r, std::max(0.0f, k.dims.y * 0.5f - r), static_cast<int>(k.dims.z), normal);
        break;
      }
      default: break;
    }
    if (t < 0 || t > length) return;
    RayHit hit;
    hit.collider = n->owner;
    hit.distance = t;
    hit.point = FromBt(from + direction * t);
    hit.normal = math::Normalized(FromBt(pose.getBasis() * normal));
    if (all) {
      all->push_back(hit);
    } else if (!any || t < closest.distance) {
      closest = hit;
    }
    any = true;
  }
};

}  // namespace

bool PhysicsWorld::RayQuery(const vec3& origin, const vec3& direction, float maxDistance, int layerMask,
                            TriggerHits triggers, RayHit* closest, std::vector<RayHit>* all) {
  const float len = glm::length(direction);
  if (!Finite(origin) || !std::isfinite(len) || len < 1e-12f || !(maxDistance > 0)) return false;
  const vec3 dir = direction / len;
  // An endless ray ends just past the far corner of everything there is. (Nothing lies beyond that corner,
  // so a ray of some length, such as a runner's look for the ground, finds the same hits without it.)
  float length = maxDistance;
  if (!(maxDistance <= kLongRay)) {
    btVector3 lo, hi;
    broadphase_.getBroadphaseAabb(lo, hi);
    float reach = 0;
    for (int i = 0; i < 8; ++i) {
      vec3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
      reach = std::max(reach, glm::length(corner - origin));
    }
    length = std::min(maxDistance, reach + 1);
  }
  RayCollector ray(ToBt(origin), ToBt(dir), length);
  ray.mask = static_cast<uint32_t>(layerMask);
  ray.hitTriggers = triggers == TriggerHits::Include ||
                    (triggers == TriggerHits::Default && Physics::raysHitTriggers);
  ray.all = all;
  if ((ray.mask & movingLayers_) == 0) {
    // Nothing on a body answers this ray (each collider is tested against the mask anyway): the static
    // colliders' own tree is all it needs to walk. Layers are those of the last step, like the poses.
    struct Leaves : btDbvt::ICollide {
      RayCollector& ray;
      explicit Leaves(RayCollector& r) : ray(r) {}
      void Process(const btDbvtNode* leaf) override {
        auto* o = static_cast<const btCollisionObject*>(leaf->data);
        ray.process(o->getBroadphaseHandle());
      }
    } leaves(ray);
    const btVector3 none(0, 0, 0);
    if (still_.m_root)
      still_.rayTestInternal(still_.m_root, ToBt(origin), ToBt(origin + dir * length), ray.m_rayDirectionInverse,
                             ray.m_signs, ray.m_lambda_max, none, none, stillStack_, leaves);
  } else {
    broadphase_.rayTest(ToBt(origin), ToBt(origin + dir * length), ray);
  }
  if (all) {
    std::stable_sort(all->begin(), all->end(),
                     [](const RayHit& x, const RayHit& y) { return x.distance < y.distance; });
    return !all->empty();
  }
  if (!ray.any) return false;
  *closest = ray.closest;
  return true;
}

}  // namespace engine
