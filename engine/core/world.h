#pragma once
// The running game: every live object, the scenes, the lifecycle, the frame's step table and the launch
// state that a fresh launch rebuilds.
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"

namespace engine {

// One named step of the frame. The world's own steps run the components and routines; the others are
// places that an engine module fills (World::SetStep) and that do nothing while empty.
struct FrameStep {
  std::string name;
  std::function<void()> run;
  // Runs once per physics step, with the neighbouring steps that do, rather than once per frame.
  bool eachPhysicsStep = false;
};

class World {
 public:
  static constexpr int kKeepAliveScene = 1;

  // Inline: the engine asks for the world many times a frame.
  static World& Get() {
    static World* world = new World();  // never destroyed: statics may hold handles into it at exit
    return *world;
  }
  // Frame timing (FrameClock() is the short way to it).
  Clock& clock() { return clock_; }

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

  // A fresh launch: Reset, then every module's launch-state record is dropped, every LaunchReset runs and
  // the frame's step table is built anew, its module steps empty (engine::Launch fills them).
  void Launch();

  // The module's launch-state record: made on first use, dropped by Launch.
  template <class T>
  T& LaunchState() {
    const size_t slot = LaunchSlot<T>();
    if (slot >= records_.size()) records_.resize(slot + 1);
    Record& record = records_[slot];
    if (!record) {
      record = std::make_shared<T>();
      made_.push_back(slot);
    }
    return *static_cast<T*>(record.get());
  }

  // Sends OnPaused to every active component.
  void SetPaused(bool paused);

  // The frame, in order (see BuildFrame in world.cpp).
  const std::vector<FrameStep>& Steps() const { return *steps_; }
  std::vector<std::string> StepNames() const;
  // Fills the module step `name` (an empty function empties it); throws for a name that is not one.
  void SetStep(std::string_view name, std::function<void()> run);
  // Empties every module step.
  void ClearSteps();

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
  World();
  std::vector<FrameStep> BuildFrame();
  using Record = std::shared_ptr<void>;
  static size_t NextLaunchSlot();
  template <class T>
  static size_t LaunchSlot() {
    static const size_t slot = NextLaunchSlot();
    return slot;
  }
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
  void RunPhysicsSteps(const std::vector<FrameStep>& steps, size_t first, size_t end);
  void LoadPendingScene();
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
  // Inline up to the rare case: every component callback passes here.
  void LeaveCallback() {
    if (--callbackDepth_ > 0 || inFrame_ || destroys_.empty()) return;
    FlushAfterCallback();
  }
  void FlushAfterCallback();
  Clock clock_;
  int callbackDepth_ = 0;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::map<int, std::vector<Component*>> listed_;  // by execution order
  // The same order, holding only the components whose class overrides that list's callback: most
  // components (renderers, colliders, bodies) have nothing to do each frame.
  std::map<int, std::vector<Component*>> frameListed_[kFrameLists];
  bool listDirty_ = false;
  std::vector<std::pair<int, int>> holed_;  // (list, order) of buckets with holes; list -1 is listed_
  std::vector<Ref<Component>> pendingStart_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  int routinesEnded_ = 0;  // routines that ended since the last tidy (they leave routines_ there)
  struct PendingDestroy {
    Ref<Object> object;
    double at;
  };
  std::vector<PendingDestroy> destroys_;
  // Replaced whole when a step changes, so a frame keeps running the table it started with.
  using StepTable = std::shared_ptr<const std::vector<FrameStep>>;
  StepTable steps_;
  std::vector<Record> records_;  // by slot
  std::vector<size_t> made_;     // slots in the order their records were made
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
