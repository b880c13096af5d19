#pragma once
// The running game: every live object, the scenes, the lifecycle and the per-frame schedule.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"

namespace engine {

// Engine systems hook into the frame at these points.
enum class Phase {
  FixedStep,    // once per physics step, after the components' OnPhysicsStep (the physics world steps here)
  Input,        // before OnFrame
  Tweens,       // after OnFrame
  Animation,    // after the routines resume
  Render,       // after the deferred destroys and a pending scene load
  EndOfFrame,   // after the routines waiting for the end of the frame (preferences flush here)
};

class World {
 public:
  static constexpr int kKeepAliveScene = 1;

  static World& Get();

  // Builds the objects of scene `buildIndex` (inactive roots, in their file order); throws on bad data.
  using SceneBuilder = std::function<std::vector<GameObject*>(int buildIndex)>;
  void SetSceneBuilder(SceneBuilder builder, int sceneCount);
  int SceneCount() const { return sceneCount_; }

  // Runs one frame of `unscaledDelta` seconds.
  void Frame(double unscaledDelta);

  // Loads a scene now: destroys the old scene's objects (not the keep-alive ones), builds and wakes the new
  // one, then raises sceneLoaded. Throws on bad data, leaving no half-built scene.
  void LoadSceneNow(int buildIndex);
  // Loads a scene at the end of this frame; a second request in the same frame replaces the first.
  void LoadScene(int buildIndex);
  int ActiveSceneIndex() const { return activeScene_; }
  Event<int> sceneLoaded;

  // Destroys everything, forgets the scenes and resets time (tests and shutdown).
  void Reset();

  // Sends OnPaused to every active component.
  void SetPaused(bool paused);

  void AddSystem(Phase phase, std::function<void()> system);
  void ClearSystems();

  size_t ObjectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
  GameObject* FindObject(const std::string& name) const;
  template <class T>
  T* FindFirst() const {
    for (const auto& o : objects_)
      if (o->IsActive())
        if (T* t = o->Find<T>(); t && t->IsEnabledAndActive()) return t;
    return nullptr;
  }

  // Runs `fn`, logging any exception with the component and object named. Returns false if it threw.
  template <class F>
  static bool Guard(const Component* c, const char* step, F&& fn) {
    CallbackScope scope(Get());
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      GuardFailed(c, step, e.what());
    } catch (...) {
      GuardFailed(c, step, nullptr);
    }
    return false;
  }

  // ---- internals used by GameObject, Component and the data layer ----
  GameObject* NewObject(const std::string& name, int sceneId);
  // An object (with its transform) that belongs to no scene: template storage, never active. The caller
  // owns it until it is adopted; DeleteDetached frees a detached hierarchy.
  static GameObject* NewDetached(const std::string& name);
  static void DeleteDetached(GameObject* root);
  // A detached copy of `root`'s hierarchy; references inside the copy point into the copy.
  GameObject* CloneHierarchy(GameObject* root);
  // Takes ownership of objects built outside the world (templates are never adopted).
  void Adopt(GameObject* object, int sceneId);
  int CurrentSceneId() const { return sceneId_; }
  void OnAttached(Component* c);
  // Wakes and enables what just became active under `root`; one batch, by execution order.
  void Activate(GameObject* root);
  void Activate(const std::vector<GameObject*>& roots);
  void Deactivate(GameObject* root);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void QueueDestroy(Object* object, float delay);
  void DestroyNow(Object* object);
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void Stop(const std::shared_ptr<RoutineState>& state);
  void StopAll(Component* owner);
  bool InFrame() const { return inFrame_; }

 private:
  World() = default;
  static void GuardFailed(const Component* c, const char* step, const char* what);
  void Enlist(Component* c);
  void Delist(Component* c);
  void RunStarts();
  void RunRoutines(bool endOfFrame);
  void Step(const std::shared_ptr<RoutineState>& state);
  void Finish(const std::shared_ptr<RoutineState>& state);
  void FlushDestroys();
  void DestroyObjectTree(GameObject* go);
  void DestroyComponent(Component* c);
  void ReleaseObject(GameObject* go);
  void Compact();
  void RunSystems(Phase phase);
  // The per-frame lists: OnPhysicsStep, OnFrame, OnAfterFrame.
  static constexpr int kFrameLists = 3;
  template <class F>
  void ForEachListed(int list, F&& fn);
  // Callbacks and routine steps in progress; a destroy asked for inside one outside a frame waits until
  // the outermost returns, so no object is freed while its own code runs.
  struct CallbackScope {
    explicit CallbackScope(World& w) : world(w) { ++world.callbackDepth_; }
    ~CallbackScope() { world.LeaveCallback(); }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    World& world;
  };
  void LeaveCallback();
  int callbackDepth_ = 0;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::map<int, std::vector<Component*>> listed_;  // by execution order
  // The same order, holding only the components whose class overrides that list's callback: most
  // components (renderers, colliders, bodies) have nothing to do each frame.
  std::map<int, std::vector<Component*>> frameListed_[kFrameLists];
  bool listDirty_ = false;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  struct PendingDestroy {
    Ref<Object> object;
    double at;
  };
  std::vector<PendingDestroy> destroys_;
  std::map<Phase, std::vector<std::function<void()>>> systems_;
  SceneBuilder builder_;
  int sceneCount_ = 0;
  int activeScene_ = -1;
  int sceneId_ = 2;
  int nextSceneId_ = 2;
  int pendingLoad_ = -1;
  bool inFrame_ = false;
  double fixedAccumulator_ = 0;
};

// Scene loading by build index, as the game calls it.
struct Scenes {
  static void LoadScene(int buildIndex) { World::Get().LoadScene(buildIndex); }
  static int ActiveSceneIndex() { return World::Get().ActiveSceneIndex(); }
  static int SceneCount() { return World::Get().SceneCount(); }
  static Event<int>& SceneLoaded() { return World::Get().sceneLoaded; }
};

}  // namespace engine
