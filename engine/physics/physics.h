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

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

// Bits of Rigidbody::constraints.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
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
  int constraints = kFreezeNone;

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& v);
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // Moves a kinematic body to a pose for the next step (sweeping contacts on the way).
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);
  bool IsSleeping() const;
  void WakeUp();

  ~Rigidbody() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // ---- the physics world's book-keeping ----
  struct Native;
  Native* native = nullptr;
};

class Collider : public Component {
  VESKO_COMPONENT(Collider, Component)
 public:
  bool isTrigger = false;

  // The body this collider belongs to: on its object or the nearest ancestor; nullptr for static.
  Rigidbody* attachedRigidbody() const;

  ~Collider() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Native;
  Native* native = nullptr;
};

class BoxCollider : public Collider {
  VESKO_COMPONENT(BoxCollider, Collider)
 public:
  Vector3 center{0};
  Vector3 size{1};
};

class SphereCollider : public Collider {
  VESKO_COMPONENT(SphereCollider, Collider)
 public:
  Vector3 center{0};
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
  VESKO_COMPONENT(CapsuleCollider, Collider)
 public:
  Vector3 center{0};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
};

struct ContactPoint {
  Vector3 point{0};
  Vector3 normal{0};
};

// What a collision callback is told about the other side.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Vector3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point{0};
  Vector3 normal{0};
  float distance = 0;
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
 public:
  static constexpr int kAllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static inline Vector3 gravity{0, -9.81f, 0};
  static inline bool queriesHitTriggers = true;

  // Closest hit along the ray within maxDistance on the layers of layerMask.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, int layerMask = kAllLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                      int layerMask = kAllLayers);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity, int layerMask = kAllLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

  // Hooks the simulation into the world's fixed step (idempotent); Shutdown frees it.
  static void Install();
  static void Shutdown();
  // Runs the physics part of one fixed step now (the schedule does this; tests may too).
  static void Simulate(float step);
};

}  // namespace engine
