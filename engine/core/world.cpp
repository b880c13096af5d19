#include "engine/core/world.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/clock.h"
#include "engine/core/launch.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

namespace {
// Slack in seconds for comparing accumulated times, so rounding does not cost an extra frame. A
// wait until 12.0 is already due at 11.9999995.
constexpr double kTimeEpsilon = 1e-6;

// Pre-order list of the hierarchy under `root`, as handles (callbacks may destroy parts of it).
std::vector<Ref<GameObject>> Subtree(GameObject* root) {
  // Children are pushed in reverse so that the first child is popped first. A root R with children
  // A (itself holding a1) and B gives R, A, a1, B. The root is at the front, which
  // DestroyObjectTree relies on.
  std::vector<Ref<GameObject>> out;
  std::vector<Transform*> stack{root->transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    out.emplace_back(t->gameObject());
    const auto& kids = t->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Components of the objects, in object order, then stably by execution order.
std::vector<Ref<Component>> Batch(const std::vector<Ref<GameObject>>& objects) {
  // Transforms are left out because they take no part in the lifecycle callbacks. The sort can
  // dereference the handles unchecked since no callback runs between collecting and sorting;
  // afterwards callers must test each handle.
  std::vector<Ref<Component>> out;
  for (const auto& go : objects)
    if (GameObject* g = go.TryGet())
      for (const auto& c : g->components())
        if (c.get() != g->transform()) out.emplace_back(c.get());
  std::stable_sort(out.begin(), out.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
    return a.TryGet()->ExecutionOrder() < b.TryGet()->ExecutionOrder();
  });
  return out;
}
}  // namespace

Clock& FrameClock() { return World::Get().clock(); }

void World::FlushAfterCallback() {
  ++callbackDepth_;  // destroys asked for by the callbacks of these destroys join this flush
  FlushDestroys();
  --callbackDepth_;
}

void World::GuardFailed(const Component* c, const char* step, const char* what) {
  // A null component stands for an engine system, and a null `what` for a thrown object that is
  // not a std::exception.
  std::string who = c ? c->Type().name + " on '" + c->GetName() + "'" : std::string("engine");
  Log::Error(std::string(step) + " of " + who + ": " + (what ? what : "unknown exception"));
}

void World::SetSceneBuilder(SceneBuilder builder, int sceneCount) {
  builder_ = std::move(builder);
  sceneCount_ = sceneCount;
}

// ---- the frame's step table ----

// One frame, end to end
// ---------------------
// The app (or a test) calls World::Frame(seconds) once per drawn frame. The clock moves on first: the
// frame time is the real seconds times FrameClock().scale. Then the step table built below runs top to bottom.
// Components made since the last frame get OnFirstFrame. The physics pair (components' OnPhysicsStep,
// then the physics world, which reports contacts and overlaps) runs as many times as whole physics steps
// fit in the time this frame adds, at most FrameClock().maxPhysicsTime of it, so a slow frame runs more steps,
// a fast one may run none. Then the input snapshot is taken and the interface hit-tests the pointer and
// sends taps and drags; components made by all that get their first frame too; every OnFrame runs; tweens
// and the navigation agents move; timed routines waiting on a frame, seconds or a condition resume;
// animators advance and fire their clip events; OnAfterFrame runs (the camera follows what has moved).
// Only then do destroys take effect and a requested scene load happen, so no object vanishes under code
// that is running. Layout, drawing, the routines waiting for the frame's end and the preference flush
// close the frame. Module steps (the ones without a body here) are filled by engine/engine.cpp at launch.

World::World() : steps_(std::make_shared<const std::vector<FrameStep>>(BuildFrame())) {}

// The whole frame, in order. The steps named after a component callback run the components that have it;
// a routine waits in the step that resumes its kind of wait; the other named steps are where the engine's
// modules plug in (engine/engine.cpp fills them at launch).
std::vector<FrameStep> World::BuildFrame() {
  return {
      {"first frames", [this] { RunStarts(); }},
      {"OnPhysicsStep", [this] {
         ForEachListed(0, [](Component* c) { Guard(c, "OnPhysicsStep", [c] { c->OnPhysicsStep(); }); });
       }, true},
      {"physics", nullptr, true},  // the physics world steps, then contacts and triggers are reported
      {"input", nullptr},          // this frame's pointer, touches and keys
      {"interface", nullptr},      // layout groups placed, then the pointer hits and sends the taps
      {"late first frames", [this] { RunStarts(); }},  // components made since the first step
      {"OnFrame", [this] { ForEachListed(1, [](Component* c) { Guard(c, "OnFrame", [c] { c->OnFrame(); }); }); }},
      {"tweens", nullptr},
      {"navigation", nullptr},  // the agents move
      {"routines", [this] { RunRoutines(false); }},
      {"animation", nullptr},   // the animators advance and fire their clip events
      {"OnAfterFrame", [this] {
         ForEachListed(2, [](Component* c) { Guard(c, "OnAfterFrame", [c] { c->OnAfterFrame(); }); });
       }},
      {"destroys", [this] { FlushDestroys(); }},
      {"scene load", [this] { LoadPendingScene(); }},
      {"layout", nullptr},      // groups changed by this frame's code are drawn placed
      {"drawing", nullptr},
      {"end-of-frame routines", [this] { RunRoutines(true); }},
      {"preference flush", nullptr},
      {"tidy", [this] { Compact(); }},
  };
}

std::vector<std::string> World::StepNames() const {
  std::vector<std::string> names;
  for (const FrameStep& step : *steps_) names.push_back(step.name);
  return names;
}

void World::SetStep(std::string_view name, std::function<void()> run) {
  // The world's own steps are the ones it builds filled; the others are open to the modules.
  bool isModuleStep = false;
  for (const FrameStep& built : BuildFrame())
    if (built.name == name) isModuleStep = !built.run;
  if (isModuleStep)
    for (size_t i = 0; i < steps_->size(); ++i)
      if ((*steps_)[i].name == name) {
        auto table = std::make_shared<std::vector<FrameStep>>(*steps_);
        (*table)[i].run = std::move(run);
        steps_ = std::move(table);
        return;
      }
  throw std::invalid_argument("the frame has no module step '" + std::string(name) + "'");
}

void World::ClearSteps() { steps_ = std::make_shared<const std::vector<FrameStep>>(BuildFrame()); }

size_t World::NextLaunchSlot() {
  static size_t next = 0;
  return next++;
}

void World::Launch() {
  Reset();
  // Newest first: a record made later may hold on to one made before it.
  std::vector<Record> records = std::move(records_);
  std::vector<size_t> made = std::move(made_);
  records_.clear();
  made_.clear();
  for (auto it = made.rbegin(); it != made.rend(); ++it) records[*it].reset();
  LaunchReset::RunAll();
  ClearSteps();
}

// ---- objects ----

GameObject* World::NewDetached(const std::string& name) {
  // The raw pointer belongs to the caller until Adopt puts it into objects_. No list knows the
  // object yet, so it gets no callbacks.
  auto* go = new GameObject();
  go->name = name;
  return go;
}

void World::DeleteDetached(GameObject* root) {
  if (!root) return;
  // Walks a copy of the child list, so the loop does not depend on that list staying unchanged
  // while children are deleted.
  for (Transform* child : std::vector<Transform*>(root->transform()->children())) DeleteDetached(child->gameObject());
  delete root;
}

GameObject* World::NewObject(const std::string& name, int sceneId) {
  GameObject* go = NewDetached(name);
  Adopt(go, sceneId);
  return go;
}

void World::Adopt(GameObject* root, int sceneId) {
  for (const auto& ref : Subtree(root)) {
    GameObject* go = ref.TryGet();
    go->sceneId_ = sceneId;
    GameObject::ActivityChanged();
    go->worldIndex_ = static_cast<int>(objects_.size());
    objects_.emplace_back(go);
    for (const auto& c : go->components())
      if (c.get() != go->transform()) Enlist(c.get());
  }
}

GameObject* World::CloneHierarchy(GameObject* root) {
  std::unordered_map<Object*, Object*> map;
  std::vector<std::pair<Component*, Component*>> pairs;
  std::function<GameObject*(GameObject*, Transform*)> copy = [&](GameObject* src, Transform* parent) {
    GameObject* dst = NewDetached(src->name);
    dst->tag = src->tag;
    dst->layer = src->layer;
    dst->activeSelf_ = src->activeSelf_;
    GameObject::ActivityChanged();
    Transform* st = src->transform();
    Transform* dt = dst->transform();
    dt->localPosition_ = st->localPosition_;
    dt->localRotation_ = st->localRotation_;
    dt->localScale_ = st->localScale_;
    if (parent) {
      dt->parent_ = parent;
      parent->children_.push_back(dt);
      Transform::HierarchyChanged();
    }
    map[src] = dst;
    map[st] = dt;
    for (const auto& c : src->components()) {
      if (c.get() == st) continue;
      const TypeInfo& type = c->Type();
      if (!type.create) continue;
      Component* made = dst->Attach(type.create());
      made->enabled_ = c->enabled_;
      map[c.get()] = made;
      pairs.emplace_back(made, c.get());
    }
    for (Transform* child : st->children()) copy(child->gameObject(), dt);
    return dst;
  };
  GameObject* result = copy(root, nullptr);
  RemapFn remap = [&map](Object* o) -> Object* {
    auto it = map.find(o);
    return it == map.end() ? o : it->second;
  };
  for (auto& [dst, src] : pairs)
    for (const FieldInfo* f : src->Type().AllFields()) f->copy(dst, src, remap);
  return result;
}

GameObject* World::FindObject(const std::string& name) const {
  for (const auto& o : objects_)
    if (o->name == name && o->IsActive()) return o.get();
  return nullptr;
}

// ---- the schedule's component list ----

namespace {
// The per-frame callbacks of the component's own class; all of them for a class the registry does not
// describe exactly (a subclass without its own registration).
uint8_t FrameCallbacksOf(const Component* c) {
  const TypeInfo& type = c->Type();
  // The type description may belong to a base class, and its callback mask would then miss
  // overrides in the subclass. Listing the component everywhere costs some empty calls but loses
  // none.
  if (!type.cppType || *type.cppType != typeid(*c)) return kCallsAll;
  return type.frameCallbacks;
}

// Clears the slot instead of erasing it, so the indices of other components stay right and a loop
// over the bucket skips nobody. Compact closes the gaps later.
void Unslot(std::vector<Component*>& bucket, int& index, const Component* c) {
  if (index < 0) return;
  if (index < static_cast<int>(bucket.size()) && bucket[index] == c) bucket[index] = nullptr;
  index = -1;
}
}  // namespace

// Puts the component in the full list and in the frame lists its class needs, and stores its
// position in each. It may run during a loop over the same bucket, which is why those loops use
// indices and not iterators.
void World::Enlist(Component* c) {
  const int order = c->ExecutionOrder();
  auto& bucket = listed_[order];
  c->listIndex_ = static_cast<int>(bucket.size());
  bucket.push_back(c);
  const uint8_t callbacks = FrameCallbacksOf(c);
  for (int list = 0; list < kFrameLists; ++list) {
    // Bit n of the mask selects frame list n. A mask of 5 (binary 101) enters lists 0 and 2,
    // FixedUpdate and LateUpdate, and skips Update.
    if (!(callbacks & (1u << list))) continue;
    auto& frameBucket = frameListed_[list][order];
    c->frameIndex_[list] = static_cast<int>(frameBucket.size());
    frameBucket.push_back(c);
  }
}

void World::Delist(Component* c) {
  if (c->listIndex_ < 0) return;
  const int order = c->ExecutionOrder();
  auto holed = [this](int list, int order) {
    const std::pair<int, int> bucket{list, order};
    if (std::find(holed_.begin(), holed_.end(), bucket) == holed_.end()) holed_.push_back(bucket);
  };
  Unslot(listed_[order], c->listIndex_, c);
  holed(-1, order);
  for (int list = 0; list < kFrameLists; ++list)
    if (c->frameIndex_[list] >= 0) {
      Unslot(frameListed_[list][order], c->frameIndex_[list], c);
      holed(list, order);
    }
  listDirty_ = true;
}

void World::Compact() {
  if (listDirty_) {
    // Only the buckets that lost a component: a race destroys a few objects a frame among hundreds listed.
    for (auto [list, order] : holed_) {
      auto& lists = list < 0 ? listed_ : frameListed_[list];
      auto at = lists.find(order);
      if (at == lists.end()) continue;
      auto& bucket = at->second;
      bucket.erase(std::remove(bucket.begin(), bucket.end(), nullptr), bucket.end());
      for (size_t i = 0; i < bucket.size(); ++i)
        (list < 0 ? bucket[i]->listIndex_ : bucket[i]->frameIndex_[list]) = static_cast<int>(i);
    }
    holed_.clear();
    listDirty_ = false;
  }
  if (routinesEnded_ > 0) {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& s) { return s->done; }),
                    routines_.end());
    routinesEnded_ = 0;
  }
}

template <class F>
void World::ForEachListed(int list, F&& fn) {
  for (auto& [order, bucket] : frameListed_[list]) {
    for (size_t i = 0; i < bucket.size(); ++i) {
      // A crowd's components and objects are asked for ahead: a frame's worth of them is far more than
      // stays in cache.
      if (i + 4 < bucket.size()) __builtin_prefetch(bucket[i + 4]);
      if (i + 2 < bucket.size())
        if (const Component* next = bucket[i + 2]) __builtin_prefetch(next->gameObject_);
      Component* c = bucket[i];
      if (c && c->started_ && c->IsEnabledAndActive()) fn(c);
    }
  }
}

// ---- lifecycle ----

void World::OnAttached(Component* c) {
  Enlist(c);
  GameObject* go = c->gameObject();
  if (!go->IsActive()) return;
  Ref<Component> ref(c);
  c->awoken_ = true;
  Guard(c, "OnWake", [c] { c->OnWake(); });
  if (ref && c->enabled_ && !c->onEnabled_ && go->IsActive()) EnableComponent(c);
}

void World::Activate(GameObject* root) { Activate(std::vector<GameObject*>{root}); }

void World::Activate(const std::vector<GameObject*>& roots) {
  std::vector<Ref<GameObject>> objects;
  for (GameObject* r : roots)
    for (auto& o : Subtree(r)) objects.push_back(std::move(o));
  for (const auto& ref : Batch(objects)) {
    Component* c = ref.TryGet();
    if (!c || !c->gameObject()->IsActive()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      Guard(c, "OnWake", [c] { c->OnWake(); });
    }
    if (ref && c->enabled_ && !c->onEnabled_ && c->gameObject()->IsActive()) EnableComponent(c);
  }
}

void World::EnableComponent(Component* c) {
  if (c->onEnabled_) return;
  c->onEnabled_ = true;
  Ref<Component> ref(c);
  Guard(c, "OnEnabled", [c] { c->OnEnabled(); });
  if (ref && !c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    pendingStart_.emplace_back(c);
  }
}

void World::DisableComponent(Component* c) {
  if (!c->onEnabled_) return;
  c->onEnabled_ = false;
  Guard(c, "OnDisabled", [c] { c->OnDisabled(); });
}

void World::Deactivate(GameObject* root) {
  auto objects = Subtree(root);
  for (const auto& go : objects)
    if (GameObject* g = go.TryGet())
      for (const auto& c : g->components()) StopAll(c.get());
  for (const auto& ref : Batch(objects))
    if (Component* c = ref.TryGet(); c && c->onEnabled_ && !c->gameObject()->IsActive()) DisableComponent(c);
}

void World::RunStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStart_);
    std::stable_sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
      Component* x = a.TryGet();
      Component* y = b.TryGet();
      return (x ? x->ExecutionOrder() : 0) < (y ? y->ExecutionOrder() : 0);
    });
    for (const auto& ref : batch) {
      Component* c = ref.TryGet();
      if (!c) continue;
      c->startQueued_ = false;
      if (c->started_ || !c->IsEnabledAndActive()) continue;
      c->started_ = true;
      Guard(c, "OnFirstFrame", [c] { c->OnFirstFrame(); });
    }
  }
}

void World::SetPaused(bool paused) {
  for (auto& [order, bucket] : listed_)
    for (size_t i = 0; i < bucket.size(); ++i)
      if (Component* c = bucket[i]; c && c->awoken_ && c->IsEnabledAndActive())
        Guard(c, "OnPaused", [c, paused] { c->OnPaused(paused); });
}

// ---- destroying ----

void World::QueueDestroy(Object* object, float delay) {
  if (delay <= 0 && !inFrame_ && callbackDepth_ == 0) {
    // Outside a frame (set-up code, tests) there is no end of frame to wait for.
    DestroyNow(object);
    return;
  }
  double at = delay > 0 ? FrameClock().elapsed + delay : -std::numeric_limits<double>::infinity();
  destroys_.push_back({Ref<Object>(object), at});
}

void World::FlushDestroys() {
  bool any = true;
  while (any) {
    any = false;
    std::vector<PendingDestroy> due;
    for (auto it = destroys_.begin(); it != destroys_.end();) {
      if (!it->object) {
        it = destroys_.erase(it);
      } else if (it->at <= FrameClock().elapsed + kTimeEpsilon) {
        due.push_back(*it);
        it = destroys_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& d : due)
      if (Object* o = d.object.TryGet()) {
        DestroyNow(o);
        any = true;
      }
  }
}

// Sorts out what kind of object this is and refuses templates and transforms. A null pointer
// matches neither cast and does nothing.
void World::DestroyNow(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    if (go->IsTemplate()) {
      Log::Error("cannot destroy the template '" + go->name + "'");
      return;
    }
    DestroyObjectTree(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c == c->gameObject()->transform()) {
      Log::Error("cannot destroy the transform of '" + c->GetName() + "'; destroy the object instead");
      return;
    }
    if (c->gameObject()->IsTemplate()) {
      Log::Error("cannot destroy a component of the template '" + c->GetName() + "'");
      return;
    }
    DestroyComponent(c);
  }
}

void World::DestroyComponent(Component* c) {
  if (c->destroyQueued_) return;
  c->destroyQueued_ = true;
  Ref<Component> ref(c);
  StopAll(c);
  DisableComponent(c);
  if (ref && c->awoken_) Guard(c, "OnDestroyed", [c] { c->OnDestroyed(); });
  if (!ref) return;
  StopAll(c);
  Delist(c);
  GameObject* go = c->gameObject();
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      list.erase(it);
      break;
    }
}

void World::DestroyObjectTree(GameObject* root) {
  if (root->destroyQueued_) return;
  auto objects = Subtree(root);
  for (const auto& o : objects)
    if (GameObject* g = o.TryGet()) g->destroyQueued_ = true;
  for (const auto& o : objects)
    if (GameObject* g = o.TryGet())
      for (const auto& c : g->components()) StopAll(c.get());
  auto batch = Batch(objects);
  for (const auto& ref : batch)
    if (Component* c = ref.TryGet()) DisableComponent(c);
  for (const auto& ref : batch)
    if (Component* c = ref.TryGet(); c && c->awoken_) Guard(c, "OnDestroyed", [c] { c->OnDestroyed(); });
  GameObject* live = objects.front().TryGet();
  if (!live) return;
  if (Transform* parent = live->transform()->parent_) {
    auto& s = parent->children_;
    s.erase(std::find(s.begin(), s.end(), live->transform()));
    live->transform()->parent_ = nullptr;
    parent->CountDeparture();
    Transform::HierarchyChanged();
  }
  // Free children before parents; callbacks above may have re-parented things, so walk afresh.
  auto now = Subtree(live);
  for (auto it = now.rbegin(); it != now.rend(); ++it)
    if (GameObject* g = it->TryGet()) ReleaseObject(g);
}

void World::ReleaseObject(GameObject* go) {
  for (const auto& c : go->components()) {
    StopAll(c.get());
    Delist(c.get());
  }
  for (Transform* child : go->transform()->children_) child->parent_ = nullptr;
  if (!go->transform()->children_.empty()) Transform::HierarchyChanged();
  go->transform()->children_.clear();
  if (Transform* parent = go->transform()->parent_) {
    auto& s = parent->children_;
    s.erase(std::remove(s.begin(), s.end(), go->transform()), s.end());
    go->transform()->parent_ = nullptr;
    parent->CountDeparture();
    Transform::HierarchyChanged();
  }
  int index = go->worldIndex_;
  if (index >= 0 && index < static_cast<int>(objects_.size()) && objects_[index].get() == go) {
    std::unique_ptr<GameObject> owned = std::move(objects_[index]);
    if (index != static_cast<int>(objects_.size()) - 1) {
      objects_[index] = std::move(objects_.back());
      objects_[index]->worldIndex_ = index;
    }
    objects_.pop_back();
    owned.reset();
  } else {
    delete go;
  }
}

// ---- scenes ----

void World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount_) {
    Log::Error("scene " + std::to_string(buildIndex) + " is not in the build (" + std::to_string(sceneCount_) +
               " scenes)");
    return;
  }
  // Inside a frame the load waits until after LateUpdate and the destroys, so the scene is not
  // replaced under running callbacks.
  if (!inFrame_) {
    LoadSceneNow(buildIndex);
    return;
  }
  pendingLoad_ = buildIndex;
}

void World::LoadSceneNow(int buildIndex) {
  if (!builder_ || buildIndex < 0 || buildIndex >= sceneCount_)
    throw std::out_of_range("scene " + std::to_string(buildIndex) + " is not in the build");
  std::vector<GameObject*> roots = builder_(buildIndex);  // throws on bad data, before anything changes
  std::vector<GameObject*> old;
  for (const auto& o : objects_)
    if (o->sceneId_ == sceneId_ && !o->transform()->parent()) old.push_back(o.get());
  std::vector<Ref<GameObject>> oldRefs(old.begin(), old.end());
  for (const auto& r : oldRefs)
    if (GameObject* g = r.TryGet()) DestroyObjectTree(g);
  sceneId_ = ++nextSceneId_;
  activeScene_ = buildIndex;
  for (GameObject* r : roots) Adopt(r, sceneId_);
  std::vector<GameObject*> active;
  for (GameObject* r : roots)
    if (r->IsActive()) active.push_back(r);
  Activate(active);
  sceneLoaded.Raise(buildIndex);
}

void World::Reset() {
  pendingLoad_ = -1;
  std::vector<Ref<GameObject>> roots;
  for (const auto& o : objects_)
    if (!o->transform()->parent()) roots.emplace_back(o.get());
  bool wasInFrame = inFrame_;
  inFrame_ = false;
  for (const auto& r : roots)
    if (GameObject* g = r.TryGet()) DestroyObjectTree(g);
  while (!objects_.empty()) ReleaseObject(objects_.back().get());
  inFrame_ = wasInFrame;
  listed_.clear();
  for (auto& lists : frameListed_) lists.clear();
  holed_.clear();
  listDirty_ = false;
  pendingStart_.clear();
  for (auto& r : routines_) r->done = true;
  routines_.clear();
  destroys_.clear();
  activeScene_ = -1;
  sceneId_ = nextSceneId_ = 2;
  fixedAccumulator_ = 0;
  sceneLoaded.Clear();
  clock_ = Clock{};
}

// ---- routines ----

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  if (!owner->gameObject()->IsActive() || owner->destroyQueued_) {
    handle.destroy();
    Log::Warning("a routine cannot start because the object '" + owner->GetName() + "' is inactive");
    return {};
  }
  auto state = std::make_shared<RoutineState>();
  state->owner = owner;
  state->handle = handle;
  owner->routines_.push_back(state);
  routines_.push_back(state);
  Step(state);
  return RoutineHandle(state);
}

void World::Step(const std::shared_ptr<RoutineState>& state) {
  CallbackScope scope(*this);
  while (!state->done) {
    state->running = true;
    state->handle.resume();
    state->running = false;
    auto& p = state->handle.promise();
    if (p.error) {
      std::exception_ptr error = std::exchange(p.error, nullptr);
      Guard(state->owner, "routine", [&] { std::rethrow_exception(error); });
      state->stopRequested = true;
    }
    if (state->stopRequested || state->handle.done()) {
      Finish(state);
      return;
    }
    state->kind = p.kind;
    state->yieldedFrame = FrameClock().frame;
    switch (p.kind) {
      case WaitKind::Seconds: state->until = FrameClock().elapsed + p.seconds; return;
      case WaitKind::Realtime: state->until = FrameClock().unscaledElapsed + p.seconds; return;
      case WaitKind::Until: state->predicate = std::move(p.predicate); return;
      case WaitKind::Child: {
        std::shared_ptr<RoutineState> child = std::exchange(p.waitFor, nullptr);
        if (p.child) {
          child = std::make_shared<RoutineState>();
          child->owner = state->owner;
          child->nested = true;
          child->handle = std::exchange(p.child, {});
          state->owner->routines_.push_back(child);
          routines_.push_back(child);
          Step(child);
        }
        if (!child || child->done) continue;  // ended at once: go on in this same frame
        state->waitingOn = child;
        child->waiters.push_back(state);
        return;
      }
      default: return;
    }
  }
}

void World::Finish(const std::shared_ptr<RoutineState>& state) {
  if (state->done) return;
  bool natural = !state->stopRequested;
  state->done = true;
  ++routinesEnded_;
  if (!state->running && state->handle) {
    state->handle.destroy();
    state->handle = {};
  }
  if (Component* owner = state->owner) {
    auto& list = owner->routines_;
    list.erase(std::remove(list.begin(), list.end(), state), list.end());
  }
  if (!natural) return;
  auto waiters = std::move(state->waiters);
  for (auto& weak : waiters)
    if (auto w = weak.lock(); w && !w->done && w->waitingOn == state) {
      w->waitingOn = nullptr;
      Step(w);
    }
}

void World::Stop(const std::shared_ptr<RoutineState>& state) {
  if (!state || state->done) return;
  // If A yields B and B yields C, stopping A finishes C, then B, then A.
  state->stopRequested = true;
  // A routine started by co_yield is part of the one waiting for it.
  if (auto inner = state->waitingOn; inner && inner->nested) Stop(inner);
  if (!state->running) Finish(state);
}

void World::StopAll(Component* owner) {
  // A copy, because Finish removes entries from the owner's own list.
  auto list = owner->routines_;
  for (auto& s : list) Stop(s);
  owner->routines_.clear();
}

void World::RunRoutines(bool endOfFrame) {
  auto snapshot = routines_;
  for (const auto& s : snapshot) {
    if (s->done || s->running) continue;
    bool due = false;
    if (endOfFrame) {
      due = s->kind == WaitKind::EndOfFrame;
    } else if (s->yieldedFrame < FrameClock().frame) {
      switch (s->kind) {
        case WaitKind::NextFrame: due = true; break;
        case WaitKind::Seconds: due = FrameClock().elapsed + kTimeEpsilon >= s->until; break;
        case WaitKind::Realtime: due = FrameClock().unscaledElapsed + kTimeEpsilon >= s->until; break;
        case WaitKind::Until: {
          bool ok = false;
          Guard(s->owner, "routine condition", [&] { ok = s->predicate && s->predicate(); });
          due = ok;
          break;
        }
        default: break;
      }
    }
    if (due) Step(s);
  }
}

// ---- the frame ----

void World::Frame(double unscaledDelta) {
  inFrame_ = true;
  FrameClock().frame += 1;
  FrameClock().unscaledFrameTime = static_cast<float>(unscaledDelta);
  FrameClock().frameTime = static_cast<float>(unscaledDelta * FrameClock().scale);
  FrameClock().elapsed += FrameClock().frameTime;
  FrameClock().unscaledElapsed += unscaledDelta;
  FrameClock().realElapsed += unscaledDelta;

  const StepTable table = steps_;
  const std::vector<FrameStep>& steps = *table;
  for (size_t i = 0; i < steps.size();) {
    if (steps[i].eachPhysicsStep) {
      size_t end = i;
      while (end < steps.size() && steps[end].eachPhysicsStep) ++end;
      RunPhysicsSteps(steps, i, end);
      i = end;
      continue;
    }
    if (steps[i].run) Guard(nullptr, steps[i].name.c_str(), steps[i].run);
    ++i;
  }
  inFrame_ = false;
}

// The fixed physics steps that the accumulated scaled time calls for, each running steps [first, end).
void World::RunPhysicsSteps(const std::vector<FrameStep>& steps, size_t first, size_t end) {
  fixedAccumulator_ += std::min<double>(FrameClock().frameTime, FrameClock().maxPhysicsTime);
  const float frameDelta = FrameClock().frameTime;
  while (FrameClock().physicsStep > 0 && fixedAccumulator_ + kTimeEpsilon >= FrameClock().physicsStep) {
    fixedAccumulator_ -= FrameClock().physicsStep;
    FrameClock().inPhysicsStep = true;
    FrameClock().frameTime = FrameClock().physicsStep;
    FrameClock().physicsElapsed += FrameClock().physicsStep;
    for (size_t i = first; i < end; ++i)
      if (steps[i].run) Guard(nullptr, steps[i].name.c_str(), steps[i].run);
    FrameClock().inPhysicsStep = false;
    FrameClock().frameTime = frameDelta;
  }
}

void World::LoadPendingScene() {
  if (pendingLoad_ < 0) return;
  int index = std::exchange(pendingLoad_, -1);
  try {
    LoadSceneNow(index);
  } catch (const std::exception& e) {
    Log::Error("scene " + std::to_string(index) + " failed to load: " + e.what());
  }
  FlushDestroys();  // asked for while the new scene woke (a second keep-alive copy removing itself)
}

}  // namespace engine
