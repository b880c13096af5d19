#pragma once
// Scene objects, their transforms and their components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/message.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

// A behaviour attached to a GameObject. Override the callbacks it needs.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& GetName() const override;
  const std::string& name() const { return GetName(); }
  const std::string& tag() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool IsEnabledAndActive() const;

  virtual const TypeInfo& Type() const;
  static const TypeInfo& StaticType();
  int ExecutionOrder() const;

  template <class T>
  T* Find() const;
  template <class T>
  T* FindInChildren(bool includeInactive = false) const;
  template <class T>
  T* FindInParents() const;

  // Starts a routine on this component; its first step runs before this returns. A routine on an
  // inactive object is refused with a log line.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  bool Send(const std::string& method, const MessageArg& arg = {}) const;

  // Logs "<type> on '<object>': <problem>", the one form a component's trouble is told in.
  void Report(LogLevel level, const std::string& problem) const;
  // The same once per component and key: later reports under a key already used are dropped.
  void ReportOnce(const std::string& key, LogLevel level, const std::string& problem);

  // Lifecycle callbacks.
  virtual void OnWake() {}
  virtual void OnEnabled() {}
  virtual void OnFirstFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnPaused(bool paused) {}
  virtual void OnOverlapBegin(Collider* other) {}
  virtual void OnOverlapEnd(Collider* other) {}
  virtual void OnContactBegin(const Collision& collision) {}
  virtual void OnContactEnd(const Collision& collision) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool onEnabled_ = false;  // OnEnabled ran and OnDisabled has not
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  int listIndex_ = -1;  // slot in the schedule's list, -1 when not listed
  int frameIndex_[3] = {-1, -1, -1};  // slots in the per-frame lists (OnPhysicsStep, OnFrame, OnAfterFrame)
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::unique_ptr<std::vector<std::string>> reportedKeys_;  // made by the first ReportOnce
};

Object* SpawnObject(Object*, Transform*, const vec3*, const quat*);
void KeepAlive(GameObject* object);

class Transform : public Component {
 public:
  using Component::Find;  // component lookup stays reachable beside the child lookup below
  const TypeInfo& Type() const override;
  static const TypeInfo& StaticType();

  Transform* parent() const { return parent_; }
  // Keeps the world placement unless worldPositionStays is false.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  // For builders of detached hierarchies (the loader): `child`, a root, becomes this transform's last
  // child at once, keeping its local placement. Skips what makes SetParent cost the depth of the chain
  // (the cycle check, world placement, activation); the caller has ruled out cycles, and neither object
  // belongs to a scene.
  void AppendDetachedChild(Transform* child);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // Direct child by name, or a path of names separated by '/'.
  Transform* Find(const std::string& name) const;
  Transform* root() const;
  bool IsChildOf(const Transform* other) const;

  const vec3& localPosition() const { return localPosition_; }
  const quat& localRotation() const { return localRotation_; }
  const vec3& localScale() const { return localScale_; }
  vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  // Inline: animators set these on every bone every frame.
  void SetLocalPosition(const vec3& v) {
    localPosition_ = v;
    Touch();
  }
  void SetLocalRotation(const quat& q) {
    localRotation_ = glm::normalize(q);
    Touch();
  }
  void SetLocalScale(const vec3& v) {
    localScale_ = v;
    Touch();
  }
  void SetLocalEulerAngles(const vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }

  vec3 position() const;
  quat rotation() const;
  vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  vec3 lossyScale() const;
  void SetPosition(const vec3& v);
  void SetRotation(const quat& q);
  void SetEulerAngles(const vec3& degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(const vec3& p, const quat& q);

  vec3 forward() const { return rotation() * vec3(0, 0, 1); }
  vec3 right() const { return rotation() * vec3(1, 0, 0); }
  vec3 up() const { return rotation() * vec3(0, 1, 0); }

  mat4 localToWorldMatrix() const;
  mat4 worldToLocalMatrix() const { return InverseWorldMatrix(); }
  vec3 TransformPoint(const vec3& p) const;
  vec3 InverseTransformPoint(const vec3& p) const;
  vec3 TransformDirection(const vec3& d) const { return rotation() * d; }
  vec3 InverseTransformDirection(const vec3& d) const { return glm::inverse(rotation()) * d; }

  void Translate(const vec3& delta);  // in world space
  void Rotate(const vec3& eulerDegrees);  // about the local axes
  void LookAt(const vec3& worldPoint, const vec3& up = {0, 1, 0});

  // Bumped by every change of this transform or an ancestor's placement; bodies compare it.
  uint64_t Version() const;
  // Bumped each time a transform leaves the hierarchy below this one (moved elsewhere, or destroyed):
  // while it stands, pointers to transforms found below stay good.
  uint64_t DeparturesBelow() const { return departuresBelow_; }

 private:
  friend class GameObject;
  friend class World;
  friend Object* SpawnObject(Object*, Transform*, const vec3*, const quat*);
  void Touch() { ++version_; }
  // This transform and its ancestors lost a descendant.
  void CountDeparture();
  // A parent link changed without SetParent (copies being placed, objects being freed): Version() may not
  // move on for those, so every memoised world placement is dropped.
  static void HierarchyChanged() {
    ++hierarchyEpoch_;
    ++activityEpoch_;
  }
  // Bumped by everything that may change which objects are active in the hierarchy (an activation, a
  // parent link, a scene): GameObject::IsActive keeps its answer until it moves on.
  static inline uint64_t activityEpoch_ = 1;
  const mat4& WorldMatrix() const;
  const mat4& WorldMatrixAt(uint64_t version) const;
  quat RotationAt(uint64_t version) const;
  const mat4& InverseWorldMatrix() const;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  vec3 localPosition_{0};
  quat localRotation_{1, 0, 0, 0};
  vec3 localScale_{1};
  uint64_t version_ = 0;
  uint64_t departuresBelow_ = 0;
  // The world matrix and rotation as last computed, for the Version() and epoch they were computed at
  // (epoch 0: never). Deep rigs ask for these many times a frame while nothing above them moved.
  static inline uint64_t hierarchyEpoch_ = 1;
  mutable uint64_t worldEpoch_ = 0, worldVersion_ = 0;
  mutable uint64_t rotationEpoch_ = 0, rotationVersion_ = 0;
  mutable uint64_t inverseEpoch_ = 0, inverseVersion_ = 0;  // the same for inverse_
  mutable mat4 world_{1};
  mutable mat4 inverse_{1};  // glm::inverse(world_), for placing children by world position
  mutable quat worldRotation_{1, 0, 0, 0};
};

class GameObject : public Object {
 public:
  // A new active object at the root of the active scene.
  static GameObject* Create(const std::string& name = "GameObject");
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  const std::string& GetName() const override { return name; }
  Transform* transform() const { return transform_; }
  bool IsActivated() const { return activeSelf_; }
  // Inline while the answer kept is good: the schedule asks for every component it runs.
  bool IsActive() const { return activeAt_ == Transform::activityEpoch_ ? active_ : WorkOutActive(); }
  void Activate(bool value);
  bool HasTag(const std::string& t) const { return tag == t; }
  bool IsTemplate() const;
  int SceneId() const { return sceneId_; }

  template <class T>
  T* Add();
  Component* Add(const TypeInfo& type);
  template <class T>
  T* Find() const;
  Component* Find(const TypeInfo& type) const;
  template <class T>
  std::vector<T*> FindAll() const;
  template <class T>
  T* FindInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
  template <class T>
  T* FindInParents() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls `method` on every enabled component of this object that registered it; needs no receiver.
  // Returns whether any component received it.
  bool Send(const std::string& method, const MessageArg& arg = {}) const;

  // First active object with that name, or nullptr.
  static GameObject* Find(const std::string& name);

 private:
  friend class World;
  friend class Component;
  friend class Transform;
  friend void KeepAlive(GameObject* object);
  GameObject();
  Component* Attach(std::unique_ptr<Component> component);

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool destroyQueued_ = false;
  int sceneId_ = 0;     // 0 for templates, World::kKeepAliveScene for keep-alive objects
  int worldIndex_ = -1; // slot in the world's object list
  // IsActive's last answer, good while Transform::activityEpoch_ is still activeAt_ (0: never asked).
  mutable uint64_t activeAt_ = 0;
  mutable bool active_ = false;
  static void ActivityChanged() { ++Transform::activityEpoch_; }
  bool WorkOutActive() const;
};

// Object-level operations.
Object* SpawnObject(Object* original, Transform* parent, const vec3* position,
                          const quat* rotation);
// Copies a template or live object (or the object of a component) with references inside the copy
// pointing into the copy; an active copy wakes before this returns.
template <class T>
T* Spawn(T* original, Transform* parent = nullptr) {
  return static_cast<T*>(SpawnObject(original, parent, nullptr, nullptr));
}
template <class T>
T* Spawn(const Ref<T>& original, Transform* parent = nullptr) {
  return Spawn(original.Get(), parent);
}
template <class T>
T* Spawn(T* original, const vec3& position, const quat& rotation, Transform* parent = nullptr);
// Destroyed at the end of the frame (or once `delay` seconds of scaled time have passed).
void Destroy(Object* object, float delay = 0);
template <class T>
void Destroy(const Ref<T>& ref, float delay = 0) {
  if (ref) Destroy(static_cast<Object*>(ref.Get()), delay);
}
void DestroyNow(Object* object);
// Keeps a root object alive across scene loads.
void KeepAlive(Component* component);

// ---- templates ----

template <class T>
T* GameObject::Add() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(Add(T::StaticType()));
}

template <class T>
T* GameObject::Find() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindAll() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::FindInChildren(bool includeInactive) const {
  if (!includeInactive && !IsActive()) return nullptr;
  if (auto* t = Find<T>()) return t;
  for (Transform* child : transform_->children())
    if (auto* t = child->gameObject()->FindInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindAllInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !IsActive()) return out;
  for (T* t : FindAll<T>()) out.push_back(t);
  for (Transform* child : transform_->children())
    for (T* t : child->gameObject()->FindAllInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::FindInParents() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->Find<T>()) return c;
  return nullptr;
}

inline bool Component::IsEnabledAndActive() const { return enabled_ && onEnabled_ && gameObject_->IsActive(); }

template <class T>
T* Component::Find() const {
  return gameObject_->Find<T>();
}
template <class T>
T* Component::FindInChildren(bool includeInactive) const {
  return gameObject_->FindInChildren<T>(includeInactive);
}
template <class T>
T* Component::FindInParents() const {
  return gameObject_->FindInParents<T>();
}

template <class T>
T* Spawn(T* original, const vec3& position, const quat& rotation, Transform* parent) {
  return static_cast<T*>(SpawnObject(original, parent, &position, &rotation));
}

}  // namespace engine
