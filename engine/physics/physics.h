#pragma once
// Rigid bodies, colliders, queries and contacts, simulated by Bullet in the fixed physics step.
// Scripts move bodies by writing transforms (kinematic bodies follow them, sweeping what they meet along,
// or teleporting for a jump longer than themselves; a dynamic body whose transform a script wrote is
// teleported there); dynamic bodies write their poses back after each step. What is added, enabled or
// changed joins at the next step.
#include <limits>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

// How AddForce reads its vector: a force or an acceleration over the step, or an impulse or a change of
// velocity at once (the last two ignore the step; Force and Impulse divide by the mass).
enum class PushKind { Force, Acceleration, Impulse, Velocity };

// Bits of Rigidbody::constraints.
enum BodyLocks : int {
  kLockNone = 0,
  kLockMoveX = 1,
  kLockMoveY = 2,
  kLockMoveZ = 4,
  kLockTurnX = 8,
  kLockTurnY = 16,
  kLockTurnZ = 32,
  kLockMove = 7,
  kLockTurn = 56,
  kLockAll = 63,
};

class Collider;

class Rigidbody : public Component {
  VESKO_COMPONENT(Rigidbody, Component)
 public:
  // Settings; changes take effect at the next physics step.
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  int constraints = kLockNone;

  vec3 velocity() const;
  void SetVelocity(const vec3& v);
  vec3 angularVelocity() const;
  void SetAngularVelocity(const vec3& v);
  void AddForce(const vec3& force, PushKind mode = PushKind::Force);
  void AddTorque(const vec3& torque, PushKind mode = PushKind::Force);
  // Moves a kinematic body to a pose for the next step (sweeping contacts on the way).
  void MovePosition(const vec3& position);
  void MoveRotation(const quat& rotation);
  bool IsSleeping() const;
  void WakeUp();

  ~Rigidbody() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  // ---- the physics world's book-keeping ----
  struct Native;
  Native* native = nullptr;
};

class Collider : public Component {
  VESKO_COMPONENT(Collider, Component)
 public:
  bool isTrigger = false;

  // The body this collider belongs to: on its object or the nearest ancestor; nullptr for static.
  Rigidbody* AttachedBody() const;

  ~Collider() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  struct Native;
  Native* native = nullptr;
};

class BoxCollider : public Collider {
  VESKO_COMPONENT(BoxCollider, Collider)
 public:
  vec3 center{0};
  vec3 size{1};
};

class SphereCollider : public Collider {
  VESKO_COMPONENT(SphereCollider, Collider)
 public:
  vec3 center{0};
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
  VESKO_COMPONENT(CapsuleCollider, Collider)
 public:
  vec3 center{0};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
};

struct ContactPoint {
  vec3 point{0};
  vec3 normal{0};
};

// What a collision callback is told about the other side.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

struct RayHit {
  Collider* collider = nullptr;
  vec3 point{0};
  vec3 normal{0};
  float distance = 0;
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
  Rigidbody* rigidbody() const { return collider ? collider->AttachedBody() : nullptr; }
};

// Whether a ray query sees triggers: as Physics::raysHitTriggers says, never, or always.
enum class TriggerHits { Default, Skip, Include };

class Physics {
 public:
  static constexpr int kAllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static inline vec3 gravity{0, -9.81f, 0};
  static inline bool raysHitTriggers = true;
  // Longest simulated step inside one physics step (0: the whole step at once); see PhysicsSubSteps.
  static inline float subStepLength = 0;

  // Closest hit along the ray within maxDistance on the layers of layerMask.
  static bool Raycast(const vec3& origin, const vec3& direction, RayHit& hit,
                      float maxDistance = kInfinity, int layerMask = kAllLayers,
                      TriggerHits triggers = TriggerHits::Default);
  static bool Raycast(const vec3& origin, const vec3& direction, float maxDistance = kInfinity,
                      int layerMask = kAllLayers);
  // Every hit along the ray, nearest first.
  static std::vector<RayHit> RaycastAll(const vec3& origin, const vec3& direction,
                                            float maxDistance = kInfinity, int layerMask = kAllLayers,
                                            TriggerHits triggers = TriggerHits::Default);

  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

  // Makes the simulated world (once), which what is already enabled joins; Shutdown frees it and puts the
  // layer matrix and settings back. engine::Launch starts it and fills the frame's "physics" step.
  static void Start();
  static void Shutdown();
  // Runs the physics part of one fixed step now (the schedule does this; tests may too).
  static void Simulate(float step);
};

}  // namespace engine
