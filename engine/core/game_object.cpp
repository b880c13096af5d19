/*
 * Implements objects, their components and the transform tree, and tells the World when something
 * becomes active or inactive. Each object shares a small life record with its handles, which lets
 * them notice its destruction. World matrices, world rotations and activity are cached and checked
 * against counters when read, so code that changes a link, a scene id or an active flag must move
 * the matching counter before reading again. SetParent and Activate keep one order: read the old
 * activity, change the data, read the new activity, then call the World.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

// ---- Object and handles ----

namespace {
uint64_t g_nextId = 0;
}

// The life record is shared and can outlive the object. The destructor clears its pointer, which
// is how a handle learns that the object is gone. Ids start at 1.
Object::Object() : life_(std::make_shared<detail::Life>()), id_(++g_nextId) { life_->object = this; }

Object::~Object() { life_->object = nullptr; }

namespace detail {
// The demangler allocates its result with malloc, so it is freed here once copied. When demangling
// fails the raw type name is used. "engine::Transform" is shortened to "Transform".
std::string TypeNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  if (name.rfind("engine::", 0) == 0) name = name.substr(8);
  return name;
}

// No life record means the reference was never set; otherwise the name saved by the destructor
// tells which object is gone.
void ThrowMissing(const Life* life, const std::type_info& type) {
  if (!life) throw MissingReference("the " + TypeNameOf(type) + " reference is not set");
  throw MissingReference("the " + TypeNameOf(type) + " '" + life->lastName +
                         "' has been destroyed but is still being accessed");
}
}  // namespace detail

const char* ArgKindName(const MessageArg& arg) {
  // The cases follow the order of MessageArg's alternatives, so a change to that order must be
  // made here too.
  switch (arg.index()) {
    case 0: return "nothing";
    case 1: return "int";
    case 2: return "float";
    case 3: return "bool";
    case 4: return "text";
    case 5: return "object";
    default: return "callback";
  }
}

// ---- Component ----

Component::~Component() {
  // Saves the name for later error messages. ~GameObject destroys its components in its body,
  // while its own name can still be read.
  LifeToken()->lastName = gameObject_ ? gameObject_->name : std::string();
}

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::GetName() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }

const TypeInfo& Component::StaticType() {
  // Made once on first use and never deleted, so the reference stays good even while statics are
  // destroyed at exit.
  static TypeInfo* type = [] {
    auto* t = new TypeInfo();
    t->name = "Component";
    return t;
  }();
  return *type;
}
const TypeInfo& Component::Type() const { return StaticType(); }
int Component::ExecutionOrder() const { return Type().executionOrder; }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Before the component has awoken, or on an inactive object, just the flag changes and the World
  // is not told.
  if (!gameObject_ || !gameObject_->IsActive() || !awoken_) return;
  if (value)
    World::Get().EnableComponent(this);
  else
    World::Get().DisableComponent(this);
}

void Component::Report(LogLevel level, const std::string& problem) const {
  Log::Write(level, Type().name + " on '" + GetName() + "': " + problem);
}

// The key decides, not the text: a second problem under the same key is dropped even if its
// wording differs. The list is made with the first report, so other components carry just a null
// pointer.
void Component::ReportOnce(const std::string& key, LogLevel level, const std::string& problem) {
  if (!reportedKeys_) reportedKeys_ = std::make_unique<std::vector<std::string>>();
  if (std::find(reportedKeys_->begin(), reportedKeys_->end(), key) != reportedKeys_->end()) return;
  reportedKeys_->push_back(key);
  Report(level, problem);
}

RoutineHandle Component::StartRoutine(Routine routine) { return World::Get().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& routine) {
  // A handle to another component's routine is ignored.
  if (routine.State() && routine.State()->owner == this) World::Get().Stop(routine.State());
}
void Component::StopAllRoutines() { World::Get().StopAll(this); }

bool Component::Send(const std::string& method, const MessageArg& arg) const {
  return gameObject_->Send(method, arg);
}

// ---- Transform ----

const TypeInfo& Transform::StaticType() {
  static TypeInfo* type = [] {
    auto* t = new TypeInfo();
    t->name = "Transform";
    t->base = &Component::StaticType();
    return t;
  }();
  return *type;
}
const TypeInfo& Transform::Type() const { return StaticType(); }

// Counts on this transform and every ancestor; SetParent calls it on the old parent once the child
// is out of its list.
void Transform::CountDeparture() {
  for (Transform* t = this; t; t = t->parent_) ++t->departuresBelow_;
}

// Sums the counts from here to the root: 3 here, 2 in the parent and 5 in the root give 10. A rise
// in any of them changes the sum for everything below, so cached matrices go stale without a walk
// down the tree.
uint64_t Transform::Version() const {
  uint64_t v = 0;
  for (const Transform* t = this; t; t = t->parent_) v += t->version_;
  return v;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount())
    throw std::out_of_range("child index " + std::to_string(index) + " out of range on '" + name() + "'");
  return children_[index];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::find(s.begin(), s.end(), this));
  // Clamped after the removal, against the shorter list: in A, B, C, moving A to 2 gives B, C, A,
  // and so does any higher index. SetAsLastSibling counts on this, as it passes the count from
  // before the removal.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() : 0); }

// Follows names separated by '/' one level at a time. The first child of a matching name is taken
// without going back: if two children are called "a" and just the second holds "b", "a/b" gives
// nullptr.
Transform* Transform::Find(const std::string& path) const {
  const Transform* current = this;
  size_t start = 0;
  while (current) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (Transform* c : current->children_)
      if (c->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    if (slash == std::string::npos) return const_cast<Transform*>(next);
    current = next;
    start = slash + 1;
  }
  return nullptr;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

// A transform counts as a child of itself, so SetParent's check refuses both itself and its
// descendants and the tree cannot form a loop.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("cannot parent '" + name() + "' under its own descendant '" + newParent->name() + "'");
    return;
  }
  // Kept so that the sum can be pushed past it below: with 10 before and 4 under the new parent,
  // 10 - 4 + 1 = 7 is added and the sum becomes 11. A matrix cached under the old parent then
  // cannot match.
  const uint64_t versionBefore = Version();
  GameObject* go = gameObject();
  bool wasActive = go->IsActive();
  // The world pose must be read while the old parent is still linked.
  vec3 worldPos = position();
  quat worldRot = rotation();
  vec3 worldScale = lossyScale();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    parent_->CountDeparture();
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  // Activity depends on the parents, so answers cached under the old one must not be used.
  GameObject::ActivityChanged();
  if (worldPositionStays) {
    // These setters turn the world values into local ones against the new parent. Scale is divided
    // per axis: 2 under a parent scale of 4 gives 0.5, and a parent scale of 0 gives 0 instead of
    // a division by zero. Without worldPositionStays the local values stay and the object may
    // move.
    SetPosition(worldPos);
    SetRotation(worldRot);
    vec3 ps = parent_ ? parent_->lossyScale() : vec3(1);
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                   ps.z != 0 ? worldScale.z / ps.z : 0};
  }
  Touch();
  // Version() sums over the chain of parents, which just changed: make sure it still moves on.
  if (uint64_t now = Version(); now <= versionBefore) version_ += versionBefore - now + 1;
  // A child follows its parent's scene (keep-alive or the loaded one).
  if (parent_ && !go->IsTemplate() && parent_->gameObject()->sceneId_ != go->sceneId_) {
    int scene = parent_->gameObject()->sceneId_;
    // Each object stores its own scene id, so the whole subtree is walked.
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->gameObject()->sceneId_ = scene;
      for (Transform* c : t->children_) stack.push_back(c);
    }
    GameObject::ActivityChanged();
  }
  // Compared last, so the World sees the finished links, pose and scene.
  bool nowActive = go->IsActive();
  if (!wasActive && nowActive)
    World::Get().Activate(go);
  else if (wasActive && !nowActive)
    World::Get().Deactivate(go);
}

void Transform::AppendDetachedChild(Transform* child) {
  // Both sides must be templates, which are never active, so no activation is needed. The child
  // keeps its local values, as nothing is converted.
  if (!child || child->parent_ || child == this || !gameObject()->IsTemplate() || !child->gameObject()->IsTemplate()) {
    Log::Error("AppendDetachedChild takes a detached root under a detached object");
    return;
  }
  child->parent_ = this;
  children_.push_back(child);
  child->Touch();
  HierarchyChanged();
}

const mat4& Transform::WorldMatrix() const { return WorldMatrixAt(Version()); }

// `version` is Version(): the parent's is that less this transform's own count, so a chain of stale
// matrices is worked out without walking up again from each of them.
const mat4& Transform::WorldMatrixAt(uint64_t version) const {
  // Both must match: the version covers changes along the chain, the epoch covers the links made
  // without SetParent's version push.
  if (worldEpoch_ == hierarchyEpoch_ && worldVersion_ == version) return world_;
  // Translation * rotation * scale, written out: the two products with the mostly empty translation and
  // scale matrices only ever added zeros.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const mat4 local(vec4(r[0] * localScale_.x, 0), vec4(r[1] * localScale_.y, 0), vec4(r[2] * localScale_.z, 0),
                   vec4(localPosition_, 1));
  // With a sum of 10 and an own count of 3, the parent is asked for version 7.
  world_ = parent_ ? parent_->WorldMatrixAt(version - version_) * local : local;
  worldEpoch_ = hierarchyEpoch_;
  worldVersion_ = version;
  return world_;
}

const mat4& Transform::InverseWorldMatrix() const {
  // Comes before the check, because it brings worldEpoch_ and worldVersion_ up to date and the
  // inverse is compared with them.
  const mat4& world = WorldMatrix();
  if (inverseEpoch_ == worldEpoch_ && inverseVersion_ == worldVersion_) return inverse_;
  inverse_ = glm::inverse(world);
  inverseEpoch_ = worldEpoch_;
  inverseVersion_ = worldVersion_;
  return inverse_;
}

mat4 Transform::localToWorldMatrix() const { return WorldMatrix(); }

// The parent's matrix applied to the local position is enough, so this transform's own matrix is
// not worked out.
vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

quat Transform::rotation() const { return parent_ ? RotationAt(Version()) : localRotation_; }

// As WorldMatrixAt.
quat Transform::RotationAt(uint64_t version) const {
  if (!parent_) return localRotation_;
  if (rotationEpoch_ == hierarchyEpoch_ && rotationVersion_ == version) return worldRotation_;
  worldRotation_ = parent_->RotationAt(version - version_) * localRotation_;
  rotationEpoch_ = hierarchyEpoch_;
  rotationVersion_ = version;
  return worldRotation_;
}
// Multiplies scales per axis and leaves out rotation, so under rotated parents with uneven scale
// it is an approximation.
vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const vec3& v) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(v) : v;
  Touch();
}
void Transform::SetRotation(const quat& q) {
  // World rotation is parent * local, so the local one is inverse(parent) * world. Normalizing
  // keeps rounding errors from building up.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  Touch();
}
void Transform::SetPositionAndRotation(const vec3& p, const quat& q) {
  SetPosition(p);
  SetRotation(q);
}

// The w of 1 makes the translation count.
vec3 Transform::TransformPoint(const vec3& p) const { return vec3(WorldMatrix() * vec4(p, 1)); }
vec3 Transform::InverseTransformPoint(const vec3& p) const {
  return vec3(InverseWorldMatrix() * vec4(p, 1));
}

void Transform::Translate(const vec3& delta) { SetPosition(position() + delta); }
// Multiplied on the right, so it turns about the object's own axes, whereas Translate moves along
// the world's.
void Transform::Rotate(const vec3& eulerDegrees) { SetLocalRotation(localRotation_ * math::Euler(eulerDegrees)); }
void Transform::LookAt(const vec3& worldPoint, const vec3& up) {
  SetRotation(math::LookRotation(worldPoint - position(), up));
}

// ---- GameObject ----

GameObject::GameObject() {
  // Attached first, so the transform sits at the front of components_ and the destructor, which
  // pops from the back, reaches it last.
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  Attach(std::move(t));
}

GameObject::~GameObject() {
  LifeToken()->lastName = name;
  // Components go first, the transform last, so their destructors may still read the object.
  while (components_.size() > 1) components_.pop_back();
  components_.clear();
}

GameObject* GameObject::Create(const std::string& name) {
  World& w = World::Get();
  return w.NewObject(name, w.CurrentSceneId());
}

bool GameObject::IsTemplate() const { return sceneId_ == 0; }

// The walk up is done again only after something that may change the answer (see ActivityChanged).
bool GameObject::WorkOutActive() const {
  // Scene id 0 marks a template, which is inactive whatever its flags say. Otherwise one cleared
  // flag on the way to the root is enough.
  bool active = sceneId_ != 0;
  for (const GameObject* g = this; active && g;
       g = g->transform_->parent_ ? g->transform_->parent_->gameObject_ : nullptr)
    if (!g->activeSelf_) active = false;
  active_ = active;
  activeAt_ = Transform::activityEpoch_;
  return active;
}

void GameObject::Activate(bool value) {
  if (activeSelf_ == value) return;
  bool was = IsActive();
  activeSelf_ = value;
  // Without this the second IsActive could return the cached old answer. Under an inactive parent
  // both answers are false and the World is not called.
  ActivityChanged();
  bool now = IsActive();
  if (!was && now)
    World::Get().Activate(this);
  else if (was && !now)
    World::Get().Deactivate(this);
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
  // Set before anyone gets the pointer, as the component's name, tag and transform are read
  // through it. The list owns the component; the returned pointer is borrowed.
  component->gameObject_ = this;
  components_.push_back(std::move(component));
  return components_.back().get();
}

Component* GameObject::Add(const TypeInfo& type) {
  if (!type.create) {
    Log::Error("cannot add " + type.name + " to '" + name + "': the type cannot be created");
    return nullptr;
  }
  Component* c = Attach(type.create());
  // On a template the component is attached without telling the World.
  if (!IsTemplate()) World::Get().OnAttached(c);
  return c;
}

Component* GameObject::Find(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (c->Type().IsA(type)) return c.get();
  return nullptr;
}

bool GameObject::Send(const std::string& method, const MessageArg& arg) const {
  if (!IsActive()) return false;
  // Receivers may add, remove or destroy components (or this object), so walk handles to the ones there now.
  Ref<const GameObject> self(this);
  std::vector<Ref<Component>> receivers;
  for (const auto& c : components_)
    if (c.get() != transform_) receivers.emplace_back(c.get());
  bool received = false;
  for (const auto& ref : receivers) {
    Component* c = ref.TryGet();
    // Checked before each receiver, since the one before may have destroyed or deactivated this
    // object. The handle is tested first because IsActive reads members.
    if (!self || !IsActive()) break;
    if (!c || !c->enabled()) continue;
    const MethodInfo* m = c->Type().FindMethod(method);
    if (!m) continue;
    if (!m->Accepts(arg)) {
      detail::LogBadArgument(c, method, m->argName.c_str(), arg);
      continue;
    }
    // Set before the call, so true means that a method was found and took the argument, not that
    // it finished.
    received = true;
    World::Guard(c, method.c_str(), [&] { m->call(c, arg); });
  }
  return received;
}

GameObject* GameObject::Find(const std::string& name) { return World::Get().FindObject(name); }

// ---- object-level operations ----

Object* SpawnObject(Object* original, Transform* parent, const vec3* position, const quat* rotation) {
  if (!original) throw MissingReference("the object to instantiate is not set");
  World& w = World::Get();
  auto* asComponent = dynamic_cast<Component*>(original);
  GameObject* source = asComponent ? asComponent->gameObject() : static_cast<GameObject*>(original);
  // The component's place in the source list finds its counterpart in the copy: given the
  // component at index 2, the copy's component 2 is returned. This needs the clone to keep their
  // order.
  int componentIndex = -1;
  if (asComponent) {
    const auto& list = source->components();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].get() == asComponent) componentIndex = static_cast<int>(i);
  }
  GameObject* copy = w.CloneHierarchy(source);
  copy->name = source->name + "(Clone)";
  Transform* t = copy->transform();
  if (parent) {
    // Linked by hand because SetParent could convert the pose and activate the copy before it is
    // ready. The copy's local values are kept.
    t->parent_ = parent;
    parent->children_.push_back(t);
    Transform::HierarchyChanged();
  }
  // Position and rotation are world values, so they are set after linking, and before activation
  // so that the copy wakes in its place.
  if (position) t->SetPosition(*position);
  if (rotation) t->SetRotation(*rotation);
  // Comes before the activity check, as an object with scene id 0 counts as inactive.
  w.Adopt(copy, parent ? parent->gameObject()->SceneId() : w.CurrentSceneId());
  if (copy->IsActive()) w.Activate(copy);
  if (asComponent) return copy->components()[componentIndex].get();
  return copy;
}

void Destroy(Object* object, float delay) {
  if (object) World::Get().QueueDestroy(object, delay);
}

void DestroyNow(Object* object) {
  if (object) World::Get().DestroyNow(object);
}

void KeepAlive(GameObject* object) {
  if (!object) return;
  if (object->transform()->parent()) {
    Log::Warning("keep-alive works only for root objects; '" + object->name + "' has a parent");
    return;
  }
  if (object->IsTemplate()) return;
  std::vector<Transform*> stack{object->transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    // Children are moved along with the root, since each object holds its own scene id.
    const_cast<GameObject*>(t->gameObject())->sceneId_ = World::kKeepAliveScene;
    for (Transform* c : t->children()) stack.push_back(c);
  }
  GameObject::ActivityChanged();
}

void KeepAlive(Component* component) {
  if (component) KeepAlive(component->gameObject());
}

}  // namespace engine
