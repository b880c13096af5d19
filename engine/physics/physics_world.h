#pragma once
// The world behind physics.h: Bullet objects for the registered bodies and colliders, the sync with the
// transforms around each step, and the contact book-keeping that turns touching pairs into callbacks.
// Engine-internal; the game talks to physics.h only.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/joint.h"
#include "engine/physics/physics.h"

namespace engine {

enum class ShapeKind : uint8_t { None, Box, Sphere, Capsule };

// What a collider's shape was built from, in world units (the transform's scale applied).
struct ShapeKey {
  ShapeKind kind = ShapeKind::None;
  vec3 dims{0};    // box: size; sphere: radius, 0, 0; capsule: radius, height, axis
  vec3 offset{0};  // the centre in the collider's own frame
  bool operator==(const ShapeKey&) const = default;
};

struct Collider::Native {
  Collider* owner = nullptr;
  // The owner's object and transform, which never change: each step reads them for every collider.
  GameObject* go = nullptr;
  Transform* tf = nullptr;
  uint32_t id = 0;  // never reused: contact keys stay unique after a collider goes
  ShapeKind kind = ShapeKind::None;
  bool placed = false;  // built into the world (as a child of a body's compound or as an own object)
  Rigidbody::Native* body = nullptr;  // the body it belongs to while placed; nullptr for static
  bool trigger = false;               // as placed
  bool solid = false;                 // in its body's `solids`
  int layer = 0;
  uint64_t seen = ~0ull;  // the transform version synced last
  vec3 scale{1};
  ShapeKey key;
  // The owner's shape fields, bit for bit, as `key` was last worked out from them: while they and the
  // transform stay as they were, the key would come out the same.
  std::array<uint32_t, 8> shapeFields{};
  vec3 relPos{0};  // compound children: the pose in the body object's frame
  quat relRot{1, 0, 0, 0};
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers have their own
  bool inWorld = false;
  btDbvtNode* still = nullptr;  // a static collider's leaf in the world's tree of still colliders
  bool warned = false;
  int index = -1;                     // in the world's colliders_
  std::vector<uint64_t> contactKeys;  // the pairs in the world's contacts_ it is a side of
};

struct Rigidbody::Native {
  Rigidbody* owner = nullptr;
  Transform* tf = nullptr;  // the owner's, which never changes
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider::Native*> solids;  // the non-trigger colliders in the compound
  // Bullet's frame for the body in the object's frame: the centre of mass, and the single collider's
  // rotation when the body's shape is that collider's.
  vec3 com{0};
  quat comRot{1, 0, 0, 0};
  bool inWorld = false;
  bool shapeDirty = true;
  bool poseDirty = true;
  float reach = 0;  // the shape's bounding radius, as last built: a move within it is a sweep
  uint64_t seen = ~0ull;
  int depth = 0;
  // Settings as applied to Bullet.
  bool applied = false;
  bool kinematic = false;
  float mass = 0;
  float drag = -1, angularDrag = -1, dampingStep = -1;
  int constraints = -1;
  vec3 gravity{0};
  bool hasMovePosition = false, hasMoveRotation = false;
  vec3 movePosition{0};
  quat moveRotation{1, 0, 0, 0};
  vec3 stepVelocity{0};  // before the step (dynamic) or of the step (kinematic): impact speeds
  bool warned = false;
  int joints = 0;          // built joints on either side
  bool driven = false;     // by a joint, this step
  bool heldAwake = false;  // kept from sleeping by a driven joint
  int index = -1;                          // in the world's bodies_
  std::vector<Collider::Native*> attached;  // placed colliders that belong to it, solid or trigger
};

struct ConfigurableJoint::Native {
  ConfigurableJoint* owner = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  Rigidbody::Native* body = nullptr;   // while built
  Rigidbody::Native* other = nullptr;  // while built; nullptr: the world
  // The bind pose: the body object's pose in the other object's frame (in the world without one).
  vec3 bindPosition{0};
  quat bindRotation{1, 0, 0, 0};
  quat bindWorldRotation{1, 0, 0, 0};
  // The joint frame's turn in the body object's frame, and what it and the centres of mass were when the
  // Bullet frames were last set.
  quat frame{1, 0, 0, 0};
  vec3 axis{0}, secondaryAxis{0};
  bool worldSpace = false;
  vec3 bodyCom{0}, otherCom{0};
  quat bodyComRot{1, 0, 0, 0}, otherComRot{1, 0, 0, 0};
  bool driven = false;  // a spring pulls and the solver runs
  bool warned = false;
};

// A begin or end of touching, with handles so nothing reaches a destroyed side.
struct PhysicsEvent {
  bool trigger = false;
  bool enter = false;
  int onlySide = -1;  // a side going away is not told
  uint64_t key = 0;
  uint32_t serial = 0;
  Ref<Collider> collider[2];
  Ref<Rigidbody> body[2];
  vec3 velocity[2]{vec3(0), vec3(0)};
  std::vector<ContactPoint> contacts;  // as side 0 sees them
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void Register(Rigidbody* rb);
  // `quiet`: no callbacks (the component is being freed).
  void Unregister(Rigidbody* rb, bool quiet);
  void Register(Collider* c);
  void Unregister(Collider* c, bool quiet);
  void Register(ConfigurableJoint* j);
  void Unregister(ConfigurableJoint* j);

  void Simulate(float step);
  void FiltersChanged() { filtersDirty_ = true; }
  // Brings a body's Bullet settings up to its fields now (forces and velocities set between steps).
  void ApplySettings(Rigidbody::Native& b);

  bool RayQuery(const vec3& origin, const vec3& direction, float maxDistance, int layerMask,
                TriggerHits triggers, RayHit* closest, std::vector<RayHit>* all);

  bool Busy() const { return busy_ > 0; }

 private:
  struct Contact {
    Collider::Native* a = nullptr;
    Collider::Native* b = nullptr;
    bool trigger = false;
    uint32_t stamp = 0;
    uint32_t serial = 0;
  };

  void ProcessJoins();
  void Place(Collider::Native& n);
  void Detach(Collider::Native& n);
  void ReleaseSolid(Collider::Native& n);
  void SyncColliders();
  void SyncBodies(float step);
  void SyncJoints();
  bool BuildJoint(ConfigurableJoint::Native& j);
  void TearDown(ConfigurableJoint::Native& j);
  void SetFrames(ConfigurableJoint::Native& j);
  void ApplyJoint(ConfigurableJoint::Native& j);
  void Rebuild(Rigidbody::Native& b);
  void UpdateMass(Rigidbody::Native& b);
  void AddBody(Rigidbody::Native& b);
  void SyncPose(Rigidbody::Native& b);
  void WriteBack();
  void FindContacts();
  void RebuildSettledTree();
  // The tree of still colliders follows a static collider's box as the broadphase holds it.
  void StillPlaced(Collider::Native& n);
  void StillGone(Collider::Native& n);
  void CountMoving(const Collider::Native& n, int change);
  void Touch(Collider::Native* a, Collider::Native* b, const btPersistentManifold* m, bool close);
  PhysicsEvent& Queue(std::vector<PhysicsEvent>& out, const Contact& c, uint64_t key, bool enter);
  void ResetPairs();
  // Drops the slots that removals left empty.
  void Compact();
  void Forget(uint64_t key, const Contact& c);
  void WakeTouching(const Collider::Native* n);
  void EndContacts(const Collider::Native* c, const Rigidbody::Native* b, bool quiet);
  void Dispatch(std::vector<PhysicsEvent>& events);
  void Deliver(const PhysicsEvent& e, int side);
  Rigidbody::Native* ResolveBody(const Collider* c) const;
  ShapeKey KeyOf(Collider::Native& n);
  // The owner's shape fields as KeyOf reads them, bit for bit.
  static std::array<uint32_t, 8> ShapeFieldsOf(const Collider::Native& n);
  void BuildShape(Collider::Native& n);
  void ComputeRel(Collider::Native& n);
  btTransform OwnPose(const Collider::Native& n) const;

  // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, every one of them
  // touched when the world is made; a race needs far fewer, and past the pools Bullet takes from the heap.
  static btDefaultCollisionConstructionInfo PoolSizes();
  btDefaultCollisionConfiguration config_{PoolSizes()};
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<Rigidbody::Native*> bodies_;  // parents before children once sorted
  std::vector<Collider::Native*> colliders_;
  std::vector<ConfigurableJoint::Native*> joints_;
  std::unordered_map<uint64_t, Contact> contacts_;
  std::vector<PhysicsEvent> events_;
  uint32_t nextId_ = 0;
  uint32_t stamp_ = 0;
  uint32_t serial_ = 0;
  int settledLeaves_ = 0;  // proxies in the broadphase's settled tree when it was last built
  // Static colliders (no body) in a tree of their own, and how many colliders on bodies each layer holds:
  // a ray whose layers hold none of the latter (a runner looking for the ground below it) walks this tree
  // alone and never the crowd of moving bodies around it.
  btDbvt still_;
  btAlignedObjectArray<const btDbvtNode*> stillStack_;
  int stillLeaves_ = 0;  // leaves in still_ when it was last built from the top
  int movingPerLayer_[32] = {};
  uint32_t movingLayers_ = 0;
  bool pendingColliders_ = false;
  bool attachDirty_ = false;
  bool orderDirty_ = false;
  bool filtersDirty_ = false;
  bool holes_ = false;  // a removal left nullptr in bodies_ or colliders_, dropped before the next step
  int busy_ = 0;
  float step_ = 0;  // of the last step: drag is converted for it
};

// The world while installed, else nullptr.
PhysicsWorld* ActivePhysicsWorld();
// Whether two layers collide, and whether a pair of colliders was told to ignore each other.
bool LayersCollide(int a, int b);
bool CollisionIgnored(const Collider* a, const Collider* b);

}  // namespace engine
