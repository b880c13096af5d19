#pragma once
// Scene objects, their transforms and their components.
#include <memory>
#include <string>
#include <vector>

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
  bool isActiveAndEnabled() const;

  virtual const TypeInfo& Type() const;
  static const TypeInfo& StaticType();
  int ExecutionOrder() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Starts a routine on this component; its first step runs before this returns. A routine on an
  // inactive object is refused with a log line.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& routine);
  void StopAllCoroutines();

  bool SendMessage(const std::string& method, const MessageArg& arg = {}) const;

  // Lifecycle callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool onEnabled_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  int listIndex_ = -1;  // slot in the schedule's list, -1 when not listed
  int frameIndex_[3] = {-1, -1, -1};  // slots in the per-frame lists (FixedUpdate, Update, LateUpdate)
  std::vector<std::shared_ptr<RoutineState>> routines_;
};

Object* InstantiateObject(Object*, Transform*, const Vector3*, const Quaternion*);
void DontDestroyOnLoad(GameObject* object);

class Transform : public Component {
 public:
  const TypeInfo& Type() const override;
  static const TypeInfo& StaticType();

  Transform* parent() const { return parent_; }
  // Keeps the world placement unless worldPositionStays is false.
  void SetParent(Transform* parent, bool worldPositionStays = true);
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

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalPosition(const Vector3& v);
  void SetLocalRotation(const Quaternion& q);
  void SetLocalScale(const Vector3& v);
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return math::EulerAngles(rotation()); }
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& v);
  void SetRotation(const Quaternion& q);
  void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
  Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
  Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }

  void Translate(const Vector3& delta);  // in world space
  void Rotate(const Vector3& eulerDegrees);  // about the local axes
  void LookAt(const Vector3& worldPoint, const Vector3& up = {0, 1, 0});

  // Bumped by every change of this transform or an ancestor's placement; bodies compare it.
  uint64_t Version() const;

 private:
  friend class GameObject;
  friend class World;
  friend Object* InstantiateObject(Object*, Transform*, const Vector3*, const Quaternion*);
  void Touch();
  // A parent link changed without SetParent (copies being placed, objects being freed): Version() may not
  // move on for those, so every memoised world placement is dropped.
  static void HierarchyChanged() { ++hierarchyEpoch_; }
  const Matrix4& WorldMatrix() const;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1};
  uint64_t version_ = 0;
  // The world matrix and rotation as last computed, for the Version() and epoch they were computed at
  // (epoch 0: never). Deep rigs ask for these many times a frame while nothing above them moved.
  static inline uint64_t hierarchyEpoch_ = 1;
  mutable uint64_t worldEpoch_ = 0, worldVersion_ = 0;
  mutable uint64_t rotationEpoch_ = 0, rotationVersion_ = 0;
  mutable Matrix4 world_{1};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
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
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);
  bool CompareTag(const std::string& t) const { return tag == t; }
  bool IsTemplate() const;
  int SceneId() const { return sceneId_; }

  template <class T>
  T* AddComponent();
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* GetComponent() const;
  Component* GetComponent(const TypeInfo& type) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls `method` on every enabled component of this object that registered it; needs no receiver.
  // Returns whether any component received it.
  bool SendMessage(const std::string& method, const MessageArg& arg = {}) const;

  // First active object with that name, or nullptr.
  static GameObject* Find(const std::string& name);

 private:
  friend class World;
  friend class Component;
  friend class Transform;
  friend void DontDestroyOnLoad(GameObject* object);
  GameObject();
  Component* Attach(std::unique_ptr<Component> component);

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool destroyQueued_ = false;
  int sceneId_ = 0;     // 0 for templates, World::kKeepAliveScene for keep-alive objects
  int worldIndex_ = -1; // slot in the world's object list
};

// Object-level operations.
Object* InstantiateObject(Object* original, Transform* parent, const Vector3* position,
                          const Quaternion* rotation);
// Copies a template or live object (or the object of a component) with references inside the copy
// pointing into the copy; an active copy wakes before this returns.
template <class T>
T* Instantiate(T* original, Transform* parent = nullptr) {
  return static_cast<T*>(InstantiateObject(original, parent, nullptr, nullptr));
}
template <class T>
T* Instantiate(const Ref<T>& original, Transform* parent = nullptr) {
  return Instantiate(original.Get(), parent);
}
template <class T>
T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);
// Destroyed at the end of the frame (or once `delay` seconds of scaled time have passed).
void Destroy(Object* object, float delay = 0);
template <class T>
void Destroy(const Ref<T>& ref, float delay = 0) {
  if (ref) Destroy(static_cast<Object*>(ref.Get()), delay);
}
void DestroyImmediate(Object* object);
// Keeps a root object alive across scene loads.
void DontDestroyOnLoad(Component* component);

// ---- templates ----

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(AddComponent(T::StaticType()));
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_->children())
    for (T* t : child->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

template <class T>
T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  return static_cast<T*>(InstantiateObject(original, parent, &position, &rotation));
}

}  // namespace engine
