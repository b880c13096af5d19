// Lifecycle, frame order, destroying, scene loading, references and copies of the engine core.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// Shared by everything that notes a step: recorders, hooks, frame steps, scene builders and
// routines all append to this one log, so the order between them can be checked as a single
// sequence.
Lines g_events;

// "a:OnFirstFrame b:OnFrame" -> {"a:OnFirstFrame", "b:OnFrame"}
Lines Seq(const std::string& text) {
  // Splits on whitespace, so a trailing space or a doubled one changes nothing, and empty text
  // gives an empty list, which stands for "nothing was called".
  std::istringstream in(text);
  Lines out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Hands over the log and leaves it empty, so each expectation covers only what happened since the
// previous Take. Calling it for its effect alone drops set-up events.
Lines Take() { return std::exchange(g_events, {}); }

// Records "<label>:<step>" for each callback, then runs the hook set for that step.
class Recorder : public Component {
  VESKO_COMPONENT(Recorder, Component)
 public:
  // Taken by the next recorder made, so that components waking inside Add are labelled already.
  static inline std::string nextLabel;
  // The exchange empties nextLabel, so a label reaches one recorder only. Copies made by Spawn
  // come out unlabelled and are noted under their object's name, as in "Original(Clone):OnWake".
  std::string label = std::exchange(nextLabel, {});
  // Keyed by the step text passed to Note, so the pause hooks would be "Pause" and "Resume", not
  // "OnPaused".
  std::map<std::string, std::function<void(Recorder&)>> hooks;

  void OnWake() override { Note("OnWake"); }
  void OnEnabled() override { Note("OnEnabled"); }
  void OnFirstFrame() override { Note("OnFirstFrame"); }
  void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  void OnFrame() override { Note("OnFrame"); }
  void OnAfterFrame() override { Note("OnAfterFrame"); }
  void OnDisabled() override { Note("OnDisabled"); }
  void OnDestroyed() override { Note("OnDestroyed"); }
  void OnPaused(bool paused) override { Note(paused ? "Pause" : "Resume"); }

 private:
  // The event is logged before the hook runs. A hook that throws therefore still leaves its event
  // behind, which lets the exception test expect the same sequence whichever step throws.
  void Note(const std::string& step) {
    g_events.push_back((label.empty() ? name() : label) + ":" + step);
    auto it = hooks.find(step);
    if (it == hooks.end()) return;
    auto hook = it->second;  // a hook may remove itself
    hook(*this);
  }
};

// The three subclasses differ from Recorder only in the execution order they are registered with
// below. A search for Recorder finds them as well, since it matches derived types.
class EarlyRecorder : public Recorder {
  VESKO_COMPONENT(EarlyRecorder, Recorder)
};
class LateRecorder : public Recorder {
  VESKO_COMPONENT(LateRecorder, Recorder)
};
class LastRecorder : public Recorder {
  VESKO_COMPONENT(LastRecorder, Recorder)
};

// Notes only its own destruction.
class Tomb : public Component {
  VESKO_COMPONENT(Tomb, Component)
 public:
  // Leaves a single event for a victim, with no wake or disable notes to clutter a long expected
  // sequence.
  void OnDestroyed() override { g_events.push_back(name() + ":OnDestroyed"); }
};

// Counts physics steps and what the clock said during them.
class Stepper : public Component {
  VESKO_COMPONENT(Stepper, Component)
 public:
  int fixedSteps = 0;
  // Starts true and is only ever set to false, so one wrong physics step in any frame still shows
  // at the end of the test.
  bool fixedClockRight = true;
  // Negative until the first OnFrame, a value none of the tested frame lengths can give, so a
  // skipped call is noticed.
  float updateDelta = -1;
  void OnPhysicsStep() override {
    ++fixedSteps;
    if (!FrameClock().inPhysicsStep || FrameClock().frameTime != FrameClock().physicsStep) fixedClockRight = false;
  }
  void OnFrame() override { updateDelta = FrameClock().frameTime; }
};

// Keeps the first copy alive across loads; later copies destroy themselves when they wake.
class Singleton : public Component {
  VESKO_COMPONENT(Singleton, Component)
 public:
  // Static, so it outlives a test; Clean resets it. It tests as empty once the component it points
  // to is destroyed.
  static inline Ref<Singleton> instance;
  void OnWake() override {
    // A live instance other than this one means this is a later copy. Destroying the own object
    // from inside OnWake does not cut the call short: the line after the branches still runs and
    // reads name(), and OnDestroyed follows later.
    if (instance && instance.TryGet() != this) {
      Destroy(gameObject());
    } else {
      instance = this;
      // Without this the first copy would go with its scene at the next load, and the next copy
      // would become the instance instead of removing itself.
      KeepAlive(gameObject());
    }
    g_events.push_back(name() + ":OnWake");
  }
  void OnFirstFrame() override { g_events.push_back(name() + ":OnFirstFrame"); }
  void OnDestroyed() override { g_events.push_back(name() + ":OnDestroyed"); }
};

// References of every kind a copy has to remap.
class Linker : public Component {
  VESKO_COMPONENT(Linker, Component)
 public:
  Ref<GameObject> target;
  Ref<Linker> peer;
  Ref<Transform> anchor;
  std::vector<Ref<GameObject>> many;
  int value = 0;
  // Notes the target's name as seen while waking. For a copy this tells whether its references had
  // already been redirected by then: "Child:OnWake>Root(Clone)" and not ">Root".
  void OnWake() override { g_events.push_back(name() + ":OnWake>" + (target ? target->name : "none")); }
};

// Lower orders run first: -100, then the types registered without an order, then 100 and 111.
// Expected sequences throughout the tests rest on these numbers.
VESKO_REGISTER(Recorder, "CoreTestRecorder", [](auto&) {})
VESKO_REGISTER(EarlyRecorder, "CoreTestEarlyRecorder", [](auto& t) { t.Order(-100); })
VESKO_REGISTER(LateRecorder, "CoreTestLateRecorder", [](auto& t) { t.Order(100); })
VESKO_REGISTER(LastRecorder, "CoreTestLastRecorder", [](auto& t) { t.Order(111); })
VESKO_REGISTER(Tomb, "CoreTestTomb", [](auto&) {})
VESKO_REGISTER(Stepper, "CoreTestStepper", [](auto&) {})
VESKO_REGISTER(Singleton, "CoreTestSingleton", [](auto&) {})
VESKO_REGISTER(Linker, "CoreTestLinker", [](auto& t) {
  // The copy tests check these registered fields on the clone. Recorder registers none, and its
  // label does not turn up on a clone.
  t.Field("target", &Linker::target)
      .Field("peer", &Linker::peer)
      .Field("anchor", &Linker::anchor)
      .Field("many", &Linker::many)
      .Field("value", &Linker::value);
})

class WorldTest : public ::testing::Test {
 protected:
  // Cleaning happens on both sides because the world, the log and the singleton reference are
  // shared by all tests in the process.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  // Tests that loop over a table also call this at the start of each case, since SetUp runs only
  // once for the whole loop.
  static void Clean() {
    World& w = World::Get();
    w.Reset();
    w.ClearSteps();
    w.SetSceneBuilder(nullptr, 0);
    Singleton::instance.Reset();
    // Comes after Reset, so whatever recorders note while the world is emptied is dropped as well.
    g_events.clear();
  }
  // An inactive object, so hooks can be set before its components wake.
  static GameObject* Dormant(const std::string& name) {
    // Create gives an active object, on which a component would wake inside Add. It is switched
    // off before anything is added, so the first events come from a later Activate(true).
    GameObject* go = GameObject::Create(name);
    go->Activate(false);
    return go;
  }
  // The child's own switch stays on, but under a dormant parent it counts as inactive, so
  // components added to it stay silent until the parent is activated.
  static GameObject* ChildOf(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go;
  }
  template <class T = Recorder>
  static T* Add(GameObject* go, const std::string& label = "") {
    // Set on every call, even to an empty label, so no older label can leak into this recorder.
    // The type added must be a Recorder, as nothing else takes the label.
    Recorder::nextLabel = label;
    return go->Add<T>();
  }
  // The default length matches one physics step, so each frame run with it gives exactly one
  // OnPhysicsStep per component.
  static void Frames(int n, double dt = 0.02) {
    for (int i = 0; i < n; ++i) World::Get().Frame(dt);
  }
  // Returns the first match if several objects share the name, and null if there is none, which
  // the tests use to see that an object is gone.
  static GameObject* Named(const std::string& name) {
    for (const auto& o : World::Get().Objects())
      if (o->name == name) return o.get();
    return nullptr;
  }
};

class LifecycleTest : public WorldTest {};
class CoreFrameTest : public WorldTest {};
class SceneTest : public WorldTest {};
class RefTest : public WorldTest {};
class CoreInstantiateTest : public WorldTest {};

// ---- waking, enabling, first frames ----

TEST_F(LifecycleTest, SceneLoadWakesActiveObjectsInExecutionOrder) {
  World& w = World::Get();
  w.SetSceneBuilder(
      [](int) {
        // Components are added against their execution order, a100 before a0 and c-100 after b111.
        // The expected sequence can therefore come only from sorting across the whole scene, not
        // from the order of adding.
        GameObject* a = World::NewDetached("A");
        Add<LateRecorder>(a, "a100");
        Add<Recorder>(a, "a0");
        GameObject* b = World::NewDetached("B");
        Add<LastRecorder>(b, "b111");
        GameObject* c = World::NewDetached("C");
        Add<EarlyRecorder>(c, "c-100");
        GameObject* off = World::NewDetached("Off");
        Add<Recorder>(off, "off");
        off->Activate(false);
        return std::vector<GameObject*>{a, b, c, off};
      },
      1);
  w.sceneLoaded.Add([](int index) { g_events.push_back("sceneLoaded:" + std::to_string(index)); });

  w.LoadSceneNow(0);
  // Each component gets OnWake and OnEnabled as a pair before the next one starts, and sceneLoaded
  // comes after the last pair. Nothing appears for "off", which was inactive when the scene was
  // handed over.
  EXPECT_EQ(Take(), Seq("c-100:OnWake c-100:OnEnabled a0:OnWake a0:OnEnabled a100:OnWake a100:OnEnabled "
                        "b111:OnWake b111:OnEnabled sceneLoaded:0"));
  EXPECT_EQ(w.ActiveSceneIndex(), 0);

  Frames(2);
  Lines expected;
  // Seven steps for two frames: four for the first, then three, because OnFirstFrame is not
  // repeated. The component loop is the inner one, since a step reaches all components before the
  // next step begins.
  for (const char* step : {"OnFirstFrame", "OnPhysicsStep", "OnFrame", "OnAfterFrame", "OnPhysicsStep", "OnFrame", "OnAfterFrame"})
    for (const char* who : {"c-100", "a0", "a100", "b111"}) expected.push_back(std::string(who) + ":" + step);
  EXPECT_EQ(Take(), expected);

  // Never active: no wake, and no disable or destroy either.
  GameObject* off = Named("Off");
  ASSERT_NE(off, nullptr);
  // Outside a frame Destroy acts at once, so the lookup right after it must already fail.
  Destroy(off);
  EXPECT_EQ(Named("Off"), nullptr);
  EXPECT_EQ(Take(), Lines{});
}

TEST_F(LifecycleTest, ActivationAndEnablingCallTheRightSteps) {
  enum class Act { Activate, Deactivate, Enable, Disable, Destroy };
  struct Case {
    const char* name;
    std::vector<Act> acts;
    const char* expected;
  };
  // Trace of "destroy deactivated": Activate gives OnWake and OnEnabled, Deactivate gives
  // OnDisabled, and Destroy then adds only OnDestroyed because the component is already disabled.
  // Across the table OnWake comes at most once, OnDestroyed only after a wake, and repeated calls
  // that change nothing are silent.
  const Case cases[] = {
      {"never active", {Act::Destroy}, ""},
      {"activate", {Act::Activate}, "x:OnWake x:OnEnabled"},
      {"reactivate", {Act::Activate, Act::Deactivate, Act::Activate}, "x:OnWake x:OnEnabled x:OnDisabled x:OnEnabled"},
      {"destroy active", {Act::Activate, Act::Destroy}, "x:OnWake x:OnEnabled x:OnDisabled x:OnDestroyed"},
      {"destroy deactivated", {Act::Activate, Act::Deactivate, Act::Destroy},
       "x:OnWake x:OnEnabled x:OnDisabled x:OnDestroyed"},
      {"disabled component wakes only", {Act::Disable, Act::Activate}, "x:OnWake"},
      {"enabled after waking", {Act::Disable, Act::Activate, Act::Enable}, "x:OnWake x:OnEnabled"},
      {"enabled while inactive", {Act::Disable, Act::Enable, Act::Activate}, "x:OnWake x:OnEnabled"},
      {"disable and enable", {Act::Activate, Act::Disable, Act::Enable}, "x:OnWake x:OnEnabled x:OnDisabled x:OnEnabled"},
      {"destroy disabled", {Act::Activate, Act::Disable, Act::Destroy}, "x:OnWake x:OnEnabled x:OnDisabled x:OnDestroyed"},
      {"repeated calls", {Act::Activate, Act::Activate, Act::Enable, Act::Deactivate, Act::Deactivate},
       "x:OnWake x:OnEnabled x:OnDisabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    GameObject* go = Dormant("X");
    Recorder* r = Add(go, "x");
    for (Act act : c.acts) {
      switch (act) {
        case Act::Activate: go->Activate(true); break;
        case Act::Deactivate: go->Activate(false); break;
        case Act::Enable: r->SetEnabled(true); break;
        case Act::Disable: r->SetEnabled(false); break;
        case Act::Destroy: Destroy(go); break;
      }
    }
    EXPECT_EQ(Take(), Seq(c.expected));
  }
}

TEST_F(LifecycleTest, ActivationReachesTheHierarchyAsOneBatch) {
  GameObject* parent = Dormant("P");
  Add<LateRecorder>(parent, "p100");
  GameObject* child = ChildOf(parent, "C");
  Add<EarlyRecorder>(child, "c-100");
  GameObject* hidden = ChildOf(child, "H");
  // Switched off by itself, so activating the parents does not reach it until its own switch is
  // turned on too.
  hidden->Activate(false);
  Add(hidden, "h");
  EXPECT_EQ(Take(), Lines{});

  parent->Activate(true);
  // The order holds across the hierarchy: the child's early recorder wakes before the parent's
  // late one, although the parent is what was activated.
  EXPECT_EQ(Take(), Seq("c-100:OnWake c-100:OnEnabled p100:OnWake p100:OnEnabled"));
  Add(child, "c0");  // on an active object it wakes inside the call
  EXPECT_EQ(Take(), Seq("c0:OnWake c0:OnEnabled"));

  parent->Activate(false);
  EXPECT_EQ(Take(), Seq("c-100:OnDisabled c0:OnDisabled p100:OnDisabled"));
  hidden->Activate(true);  // still under an inactive parent
  EXPECT_EQ(Take(), Lines{});
  parent->Activate(true);
  // Only h wakes, since this is the first time it is active in the hierarchy; the others woke
  // earlier and are just enabled. It takes its place by order, between c0 and p100.
  EXPECT_EQ(Take(), Seq("c-100:OnEnabled c0:OnEnabled h:OnWake h:OnEnabled p100:OnEnabled"));

  // Moving under an inactive parent deactivates; moving out again activates.
  GameObject* shelf = Dormant("Shelf");
  hidden->transform()->SetParent(shelf->transform());
  EXPECT_EQ(Take(), Seq("h:OnDisabled"));
  // A null parent makes it a root again. Its own switch was never turned off, so leaving the
  // inactive shelf is enough to enable it.
  hidden->transform()->SetParent(nullptr);
  EXPECT_EQ(Take(), Seq("h:OnEnabled"));
}

TEST_F(LifecycleTest, FirstFrameComesBeforeTheFirstPhysicsStepAndUpdate) {
  // S makes a new object N from inside one of its steps; N must get its first frame before any step of its own.
  struct Case {
    const char* spawnIn;
    const char* frame1;
    const char* frame2;
  };
  const char* steady = "S:OnPhysicsStep N:OnPhysicsStep S:OnFrame N:OnFrame S:OnAfterFrame N:OnAfterFrame";
  // Used when N is made too late to run in its own frame. The table below keeps a pointer into
  // this string, so it has to live as long as the table.
  const std::string late = std::string("N:OnFirstFrame ") + steady;
  // N made in OnFirstFrame joins the same frame in full. Made in OnPhysicsStep, it misses that
  // physics step but gets its first frame before OnFrame. Made in OnFrame or OnAfterFrame, it only
  // wakes, and its first frame opens the next frame.
  const Case cases[] = {
      {"OnFirstFrame", "S:OnFirstFrame N:OnWake N:OnEnabled N:OnFirstFrame S:OnPhysicsStep N:OnPhysicsStep S:OnFrame N:OnFrame S:OnAfterFrame N:OnAfterFrame",
       steady},
      {"OnPhysicsStep", "S:OnFirstFrame S:OnPhysicsStep N:OnWake N:OnEnabled N:OnFirstFrame S:OnFrame N:OnFrame S:OnAfterFrame N:OnAfterFrame",
       steady},
      {"OnFrame", "S:OnFirstFrame S:OnPhysicsStep S:OnFrame N:OnWake N:OnEnabled S:OnAfterFrame", late.c_str()},
      {"OnAfterFrame", "S:OnFirstFrame S:OnPhysicsStep S:OnFrame S:OnAfterFrame N:OnWake N:OnEnabled", late.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spawnIn);
    Clean();
    GameObject* s = Dormant("S");
    Recorder* r = Add(s);
    std::string step = c.spawnIn;
    r->hooks[step] = [step](Recorder& self) {
      // Erasing keeps S from making another N in the second frame. Note runs a copy of the hook,
      // so the captured step stays valid after the stored hook is gone.
      self.hooks.erase(step);
      Add(GameObject::Create("N"));
    };
    s->Activate(true);
    Take();
    Frames(1);
    EXPECT_EQ(Take(), Seq(c.frame1));
    Frames(1);
    EXPECT_EQ(Take(), Seq(c.frame2));
  }
}

TEST_F(LifecycleTest, FirstFrameRunsOnceAndOnlyWhileActiveAndEnabled) {
  GameObject* go = Dormant("X");
  Recorder* r = Add(go, "x");
  r->SetEnabled(false);
  go->Activate(true);
  Frames(2);
  // Activating the object wakes a disabled component but does not enable it, and two whole frames
  // pass without a first frame.
  EXPECT_EQ(Take(), Seq("x:OnWake"));

  r->SetEnabled(true);
  go->Activate(false);
  Frames(1);
  // Being enabled for a moment between frames does not use up the first frame; it is still owed
  // and comes in the next block.
  EXPECT_EQ(Take(), Seq("x:OnEnabled x:OnDisabled"));

  go->Activate(true);
  Frames(1);
  EXPECT_EQ(Take(), Seq("x:OnEnabled x:OnFirstFrame x:OnPhysicsStep x:OnFrame x:OnAfterFrame"));

  r->SetEnabled(false);
  r->SetEnabled(true);
  go->Activate(false);
  go->Activate(true);
  Frames(1);
  // Both ways of switching off and on again, by component and by object, give OnDisabled and
  // OnEnabled but no second OnFirstFrame.
  EXPECT_EQ(Take(), Seq("x:OnDisabled x:OnEnabled x:OnDisabled x:OnEnabled x:OnPhysicsStep x:OnFrame x:OnAfterFrame"));
}

TEST_F(LifecycleTest, ApplicationPauseReachesEveryActiveEnabledComponent) {
  GameObject* on = GameObject::Create("On");
  Add<LateRecorder>(on, "on100");
  Add(on, "on");
  Add<EarlyRecorder>(GameObject::Create("Early"), "early");
  // The component is switched off after waking, one of four ways to be left out. The others are an
  // object never activated, one deactivated later, and an active child under an inactive parent.
  Add(GameObject::Create("Disabled"), "disabled")->SetEnabled(false);
  Add(Dormant("Never"), "never");
  GameObject* sleeping = GameObject::Create("Sleeping");
  Add(sleeping, "sleeping");
  sleeping->Activate(false);
  GameObject* parent = Dormant("Parent");
  Add(ChildOf(parent, "Child"), "child");
  Take();

  World::Get().SetPaused(true);
  // Only three of the seven recorders are told, by execution order and not by creation: "early"
  // was made after the "On" object yet comes first.
  EXPECT_EQ(Take(), Seq("early:Pause on:Pause on100:Pause"));
  World::Get().SetPaused(false);
  EXPECT_EQ(Take(), Seq("early:Resume on:Resume on100:Resume"));
}

// ---- the frame ----

Routine NoteAfterNextFrame() {
  co_yield nullptr;
  g_events.push_back("routine:nextFrame");
}
Routine NoteAfterSeconds() {
  // As long as the single frame the test runs, so the wait ends within that frame, right after the
  // routine that waited for the next frame.
  co_yield WaitSeconds{0.02f};
  g_events.push_back("routine:seconds");
}
Routine NoteAtEndOfFrame() {
  co_yield WaitFrameEnd{};
  g_events.push_back("routine:endOfFrame");
}

TEST_F(CoreFrameTest, OneFrameRunsItsStepsInOrder) {
  World& w = World::Get();
  w.SetSceneBuilder(
      [](int) {
        g_events.push_back("build");
        GameObject* fresh = World::NewDetached("Fresh");
        Add(fresh, "fresh");
        return std::vector<GameObject*>{fresh};
      },
      1);
  w.sceneLoaded.Add([](int) { g_events.push_back("sceneLoaded"); });
  bool spawned = false;
  w.SetStep("physics", [] { g_events.push_back("physics"); });
  w.SetStep("input", [&spawned] {
    g_events.push_back("input");
    // The exchange lets only the first input step make this object. Input runs after physics, so
    // it gets its first frame and OnFrame in the same frame but no physics step.
    if (!std::exchange(spawned, true)) Add(GameObject::Create("Late"), "late");
  });
  w.SetStep("tweens", [] { g_events.push_back("tweens"); });
  w.SetStep("animation", [] { g_events.push_back("animators"); });
  w.SetStep("drawing", [] { g_events.push_back("render"); });
  w.SetStep("preference flush", [] { g_events.push_back("endOfFrame"); });

  GameObject* keeper = Dormant("Keeper");
  // The keeper must outlive the scene load that its own hook asks for; "late" is not kept and goes
  // with the load.
  KeepAlive(keeper);
  Recorder* r = Add(keeper, "r");
  GameObject* victim = GameObject::Create("victim");
  victim->Add<Tomb>();
  // Both requests are made while OnAfterFrame calls are still running. They take effect after the
  // last of them, the destruction before the load, and both before drawing.
  r->hooks["OnAfterFrame"] = [victim](Recorder& self) {
    self.hooks.erase("OnAfterFrame");
    Destroy(victim);
    World::Get().LoadScene(0);
  };
  keeper->Activate(true);
  r->StartRoutine(NoteAfterNextFrame());
  r->StartRoutine(NoteAfterSeconds());
  r->StartRoutine(NoteAtEndOfFrame());
  Take();

  w.Frame(0.02);
  // The new scene is built before the old objects are taken down, then wakes and is drawn in this
  // same frame. Its first frame is left to the next one, so no fresh:OnFirstFrame appears.
  EXPECT_EQ(Take(), Seq("r:OnFirstFrame r:OnPhysicsStep physics input late:OnWake late:OnEnabled late:OnFirstFrame r:OnFrame late:OnFrame "
                        "tweens routine:nextFrame routine:seconds animators r:OnAfterFrame late:OnAfterFrame "
                        "victim:OnDestroyed build late:OnDisabled late:OnDestroyed fresh:OnWake fresh:OnEnabled sceneLoaded "
                        "render routine:endOfFrame endOfFrame"));
}

TEST_F(CoreFrameTest, PhysicsStepsFollowTheAccumulatedScaledTime) {
  struct Case {
    float scale;
    std::vector<double> deltas;
    std::vector<int> steps;
  };
  // Time left over carries to the next frame. With steps of 0.02, a frame of 0.05 gives 2 steps
  // and keeps 0.01, so the next has 0.06 and gives 3. At half scale 0.1 counts as 0.05, with the
  // same result. A frame of 1.0 is cut to about 0.333, enough for 16 steps.
  const Case cases[] = {
      {1, {0.02, 0.02}, {1, 1}},
      {1, {0.1}, {5}},
      {1, {0.05, 0.05}, {2, 3}},
      {0.5f, {0.1, 0.1}, {2, 3}},
      {0, {0.1, 0.1}, {0, 0}},
      {1, {0.01, 0.01, 0.01}, {0, 1, 0}},
      {1, {1.0}, {16}},  // a long frame feeds at most a third of a second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", first delta " << c.deltas[0]);
    Clean();
    FrameClock().scale = c.scale;
    auto* s = GameObject::Create("S")->Add<Stepper>();
    for (size_t i = 0; i < c.deltas.size(); ++i) {
      s->fixedSteps = 0;
      World::Get().Frame(c.deltas[i]);
      EXPECT_EQ(s->fixedSteps, c.steps[i]) << "frame " << i + 1;
      // The cap on long frames applies to physics only: OnFrame still sees the whole scaled
      // length, 1.0 in the last case.
      EXPECT_FLOAT_EQ(s->updateDelta, static_cast<float>(c.deltas[i] * c.scale));
    }
    EXPECT_TRUE(s->fixedClockRight);
  }
}

TEST_F(CoreFrameTest, ExceptionsInCallbacksAreLoggedAndTheFrameGoesOn) {
  // One sequence serves all eight cases, because a throwing callback must change nothing: the
  // other component still gets that step, and the thrower itself gets all its later ones. On
  // Destroy, all disables come before the first OnDestroyed.
  const char* all = "t:OnWake t:OnEnabled after:OnWake after:OnEnabled t:OnFirstFrame after:OnFirstFrame t:OnPhysicsStep after:OnPhysicsStep "
                    "t:OnFrame after:OnFrame t:OnAfterFrame after:OnAfterFrame t:OnDisabled after:OnDisabled t:OnDestroyed "
                    "after:OnDestroyed";
  for (const char* step : {"OnWake", "OnEnabled", "OnFirstFrame", "OnPhysicsStep", "OnFrame", "OnAfterFrame", "OnDisabled", "OnDestroyed"}) {
    SCOPED_TRACE(step);
    Clean();
    // Made anew for each case, so the count below sees only the lines of that case.
    LogCapture log;
    GameObject* go = Dormant("Root");
    Recorder* thrower = Add(go, "t");
    Add<LateRecorder>(go, "after");
    // The hook stays set, yet each step is reached once in the single frame, which is why exactly
    // one log line is expected.
    thrower->hooks[step] = [](Recorder&) { throw std::runtime_error("boom"); };
    go->Activate(true);
    Frames(1);
    Destroy(go);
    EXPECT_EQ(Take(), Seq(all));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, std::string(step) + " of CoreTestRecorder on 'Root': boom");
  }
}

// ---- destroying ----

TEST_F(LifecycleTest, DestroyInAFrameTakesEffectAtItsEnd) {
  GameObject* a = Dormant("A");
  Recorder* ra = Add<EarlyRecorder>(a, "a");
  GameObject* b = Dormant("B");
  Add(b, "b");
  GameObject* child = ChildOf(b, "BC");
  Add(child, "bc");
  Ref<GameObject> bRef(b), childRef(child);
  Ref<Transform> childTransform(child->transform());
  a->Activate(true);
  b->Activate(true);
  Frames(1);
  Take();

  ra->hooks["OnFrame"] = [b](Recorder& self) {
    // The captured b is a raw pointer to an object that is gone by the next frame, so the hook
    // must not run again.
    self.hooks.erase("OnFrame");
    Destroy(b);
  };
  World::Get().SetStep("animation", [&] { g_events.push_back(bRef ? "b:alive" : "b:gone"); });
  // Drawing comes after the destruction, so both references must be empty by then; the animation
  // step above still finds b alive.
  World::Get().SetStep("drawing", [&] { g_events.push_back(bRef || childRef ? "b:alive" : "b:gone"); });
  Frames(1);
  // The request comes from a's OnFrame, before b's turn, yet b and its child still get OnFrame and
  // OnAfterFrame. Only then are both disabled, and after that both destroyed.
  EXPECT_EQ(Take(), Seq("a:OnPhysicsStep b:OnPhysicsStep bc:OnPhysicsStep a:OnFrame b:OnFrame bc:OnFrame b:alive a:OnAfterFrame "
                        "b:OnAfterFrame bc:OnAfterFrame b:OnDisabled bc:OnDisabled b:OnDestroyed bc:OnDestroyed b:gone"));
  EXPECT_TRUE(childTransform == nullptr);
  EXPECT_EQ(World::Get().ObjectCount(), 1u);
  Frames(1);
  // "b:gone" is noted twice in this frame, once by the animation step and once by the drawing
  // step.
  EXPECT_EQ(Take(), Seq("a:OnPhysicsStep a:OnFrame b:gone a:OnAfterFrame b:gone"));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
  struct Case {
    float scale;
    float delay;
    int goneAfterFrame;  // -1: never
  };
  // Frames are 0.25 long, so a delay of 1 takes 4 frames at normal speed, 8 at half speed and 2 at
  // double speed. At scale 0 it never runs out. A delay of 0 destroys inside the call, before any
  // frame, and counts as frame 0.
  const Case cases[] = {{1, 1, 4}, {0.5f, 1, 8}, {0, 1, -1}, {1, 0, 0}, {2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", delay " << c.delay);
    Clean();
    FrameClock().scale = c.scale;
    GameObject* go = GameObject::Create("Doomed");
    Add(go, "d");
    Ref<GameObject> ref(go);
    Destroy(go, c.delay);
    int gone = ref ? -1 : 0;
    // Twenty frames are well past the longest finite case, so reaching the end with the object
    // alive counts as never.
    for (int frame = 1; frame <= 20 && gone < 0; ++frame) {
      World::Get().Frame(0.25);
      if (!ref) gone = frame;
    }
    EXPECT_EQ(gone, c.goneAfterFrame);
    Lines events = Take();
    if (c.goneAfterFrame >= 0) {
      // Stops the test before the two-from-the-end range below could reach past the start of a
      // shorter list. Only the tail is compared, as the number of frame events before it differs
      // by case.
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(Lines(events.end() - 2, events.end()), Seq("d:OnDisabled d:OnDestroyed"));
    }
  }
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
  GameObject* go = GameObject::Create("Go");
  Recorder* first = Add(go, "first");
  Add<LateRecorder>(go, "second");
  Ref<Recorder> firstRef(first);
  Frames(1);
  Take();

  Destroy(first);
  EXPECT_EQ(Take(), Seq("first:OnDisabled first:OnDestroyed"));
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(go->Find<LateRecorder>()->label, "second");
  // Both recorders would have matched, so a count of one means that only the late recorder is
  // left.
  EXPECT_EQ(go->FindAll<Recorder>().size(), 1u);
  Frames(1);
  EXPECT_EQ(Take(), Seq("second:OnPhysicsStep second:OnFrame second:OnAfterFrame"));

  LogCapture log;
  // The transform cannot be removed on its own: the call logs an error and the object keeps it.
  Destroy(go->transform());
  EXPECT_EQ(log.Count(LogLevel::Error, "cannot destroy the transform"), 1);
  EXPECT_NE(go->transform(), nullptr);
}

// Each list is tidied where it lost a component; the slots of the others stay good for later removals.
TEST_F(LifecycleTest, ComponentsGoneFromSomeOrdersLeaveEveryListRunningInOrder) {
  GameObject* go = GameObject::Create("Go");
  Add<EarlyRecorder>(go, "e1");
  Add<EarlyRecorder>(go, "e2");
  Recorder* r1 = Add(go, "r1");
  Add(go, "r2");
  Add<LateRecorder>(go, "l1");
  Add<LateRecorder>(go, "l2");
  Frames(1);
  // Find returns the first match, so this removes e1 and leaves e2. Together with r1 below, the
  // early and middle orders each lose a component while the late one stays complete.
  Destroy(go->Find<EarlyRecorder>());
  Destroy(r1);
  Take();
  Frames(1);
  EXPECT_EQ(Take(), Seq("e2:OnPhysicsStep r2:OnPhysicsStep l1:OnPhysicsStep l2:OnPhysicsStep e2:OnFrame r2:OnFrame "
                        "l1:OnFrame l2:OnFrame e2:OnAfterFrame r2:OnAfterFrame l1:OnAfterFrame l2:OnAfterFrame"));

  // Removals from a tidied list and from one left as it was, and a newcomer.
  Destroy(go->Find<EarlyRecorder>());
  // Takes l1 from the order that had lost nothing so far. With e2 gone as well, r2 and l2 are
  // left, and r3 runs between them: after r2 in the same order and before the late one.
  Destroy(go->Find<LateRecorder>());
  Add(go, "r3");
  Take();
  Frames(2);
  const std::string frame = "r2:OnPhysicsStep r3:OnPhysicsStep l2:OnPhysicsStep r2:OnFrame r3:OnFrame l2:OnFrame "
                            "r2:OnAfterFrame r3:OnAfterFrame l2:OnAfterFrame ";
  // The newcomer's first frame comes once, ahead of the first of two identical frames. The one
  // older components had is not repeated.
  EXPECT_EQ(Take(), Seq("r3:OnFirstFrame " + frame + frame));
}

// ---- references ----

std::string MissingText(const std::function<void()>& reach) {
  // Catches only a missing reference; other exceptions fail the calling test. If nothing is
  // thrown, the returned text contains none of the phrases searched for, so the check fails and
  // prints nothing misleading.
  try {
    reach();
  } catch (const MissingReference& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST_F(RefTest, DestroyedObjectsTestAsAbsentAndThrowWhenReached) {
  GameObject* go = GameObject::Create("Target");
  Recorder* r = Add(go, "t");
  Ref<GameObject> object(go);
  Ref<Recorder> component(r);
  Ref<Component> base(r);
  Ref<Transform> transform(go->transform());
  EXPECT_TRUE(object && component && base && transform);
  EXPECT_FALSE(object == nullptr);
  EXPECT_TRUE(base == component);
  EXPECT_TRUE(component == r);
  EXPECT_TRUE(base.As<Recorder>() == r);
  // The component is a plain Recorder, so asking for a more derived type gives an empty reference
  // and does not throw.
  EXPECT_FALSE(base.As<LateRecorder>());
  EXPECT_EQ(object->name, "Target");

  Destroy(go);
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_FALSE(base);
  EXPECT_FALSE(transform);
  EXPECT_TRUE(object == nullptr);
  EXPECT_TRUE(nullptr == component);
  EXPECT_EQ(transform.TryGet(), nullptr);
  EXPECT_FALSE(base.As<Recorder>());
  // The message still names the object after it is gone. References to its component and transform
  // report that object's name too, not the recorder's label.
  EXPECT_NE(MissingText([&] { (void)object->name; }).find("'Target' has been destroyed"), std::string::npos);
  EXPECT_NE(MissingText([&] { (void)component->label; }).find("'Target'"), std::string::npos);
  EXPECT_NE(MissingText([&] { (void)*transform; }).find("'Target'"), std::string::npos);

  Ref<GameObject> unset;
  EXPECT_TRUE(unset == nullptr);
  // A reference that never pointed anywhere is told apart from one whose object was destroyed:
  // "not set" instead of a name.
  EXPECT_NE(MissingText([&] { (void)unset->name; }).find("not set"), std::string::npos);
  EXPECT_THROW(Spawn(unset), MissingReference);
}

TEST_F(RefTest, ReachingThroughADeadReferenceInACallbackIsLogged) {
  GameObject* gone = GameObject::Create("Gone");
  Ref<GameObject> goneRef(gone);
  Destroy(gone);
  GameObject* go = Dormant("Reacher");
  Recorder* r = Add(go, "r");
  Add<LateRecorder>(go, "after");
  // Reading the name throws before push_back is called, so the log of events shows no trace of it.
  // The error line names both the component that ran and the object it could not reach.
  r->hooks["OnFrame"] = [goneRef](Recorder&) { g_events.push_back(goneRef->name); };
  go->Activate(true);
  LogCapture log;
  Frames(1);
  EXPECT_EQ(Take(), Seq("r:OnWake r:OnEnabled after:OnWake after:OnEnabled r:OnFirstFrame after:OnFirstFrame r:OnPhysicsStep "
                        "after:OnPhysicsStep r:OnFrame after:OnFrame r:OnAfterFrame after:OnAfterFrame"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("OnFrame of CoreTestRecorder on 'Reacher'"), std::string::npos);
  EXPECT_NE(log.Lines()[0].text.find("'Gone'"), std::string::npos);
}

// ---- scenes ----

TEST_F(SceneTest, LoadingDestroysTheOldSceneBeforeTheNewOneWakes) {
  World& w = World::Get();
  w.SetSceneBuilder(
      [](int index) {
        GameObject* go = World::NewDetached(index == 0 ? "Old" : "New");
        Add(go, index == 0 ? "old" : "new");
        GameObject* kid = World::NewDetached("Kid");
        kid->transform()->SetParent(go->transform());
        Add<EarlyRecorder>(kid, index == 0 ? "oldKid" : "newKid");
        // Only the root is returned; the kid comes along through its parent, as its wake events
        // show.
        return std::vector<GameObject*>{go};
      },
      2);
  w.sceneLoaded.Add([](int index) {
    // Notes the active index next to the one passed in: "1,1" shows that the world has already
    // switched when this is called.
    g_events.push_back("sceneLoaded:" + std::to_string(index) + "," + std::to_string(World::Get().ActiveSceneIndex()));
  });
  GameObject* keeper = GameObject::Create("Keeper");
  Add(keeper, "keeper");
  KeepAlive(keeper);
  // Attached after the parent was marked to stay, and not marked itself; it must survive because
  // its parent does.
  GameObject* held = ChildOf(keeper, "Held");
  Add(held, "held");
  Ref<GameObject> keeperRef(keeper), heldRef(held);

  w.LoadSceneNow(0);
  GameObject* spawned = GameObject::Create("Spawned");  // belongs to the scene that is loaded now
  Add(spawned, "spawned");
  Ref<GameObject> oldRef(Named("Old")), spawnedRef(spawned);
  Frames(1);
  Take();

  w.LoadSceneNow(1);
  // The old root's hierarchy is disabled and then destroyed as a whole before the spawned object
  // gets its turn. Nothing of the new scene wakes until both are gone.
  EXPECT_EQ(Take(), Seq("oldKid:OnDisabled old:OnDisabled oldKid:OnDestroyed old:OnDestroyed spawned:OnDisabled "
                        "spawned:OnDestroyed newKid:OnWake newKid:OnEnabled new:OnWake new:OnEnabled sceneLoaded:1,1"));
  EXPECT_FALSE(oldRef);
  EXPECT_FALSE(spawnedRef);
  EXPECT_TRUE(keeperRef && heldRef);
  EXPECT_EQ(w.ActiveSceneIndex(), 1);
  // Keeper, Held, New and Kid.
  EXPECT_EQ(w.ObjectCount(), 4u);
}

TEST_F(SceneTest, LoadInsideAFrameHappensAtItsEndAndTheLastRequestWins) {
  World& w = World::Get();
  w.SetSceneBuilder(
      [](int index) {
        g_events.push_back("build:" + std::to_string(index));
        const char* names[] = {"zero", "one", "two"};
        GameObject* go = World::NewDetached(names[index]);
        Add(go);
        return std::vector<GameObject*>{go};
      },
      3);
  w.sceneLoaded.Add([](int index) { g_events.push_back("sceneLoaded:" + std::to_string(index)); });
  w.LoadSceneNow(0);
  Frames(1);
  Recorder* zero = Named("zero")->Find<Recorder>();
  zero->hooks["OnFrame"] = [](Recorder&) {
    // The second request replaces the first, so "build:1" must not appear. The active index stays
    // 0 until the load happens at the end of the frame.
    World::Get().LoadScene(1);
    World::Get().LoadScene(2);
    g_events.push_back("requested:" + std::to_string(World::Get().ActiveSceneIndex()));
  };
  w.SetStep("drawing", [] { g_events.push_back("render:" + std::to_string(World::Get().ActiveSceneIndex())); });
  Take();

  Frames(1);
  // Scene 2 is built while the old object still exists, and drawing in the same frame already sees
  // index 2.
  EXPECT_EQ(Take(), Seq("zero:OnPhysicsStep zero:OnFrame requested:0 zero:OnAfterFrame build:2 zero:OnDisabled zero:OnDestroyed "
                        "two:OnWake two:OnEnabled sceneLoaded:2 render:2"));
  Frames(1);
  EXPECT_EQ(Take(), Seq("two:OnFirstFrame two:OnPhysicsStep two:OnFrame two:OnAfterFrame render:2"));
}

TEST_F(SceneTest, KeepAliveCopyThatDestroysItselfOnWakeLeavesExactlyOne) {
  struct Case {
    const char* name;
    bool insideFrame;
  };
  for (const Case& c : {Case{"loaded between frames", false}, Case{"loaded inside a frame", true}}) {
    SCOPED_TRACE(c.name);
    Clean();
    int builds = 0;
    World& w = World::Get();
    w.SetSceneBuilder(
        [&builds](int) {
          // Counting the builds tells the copies apart: the first load makes Manager#1, the second
          // Manager#2.
          GameObject* go = World::NewDetached("Manager#" + std::to_string(++builds));
          go->Add<Singleton>();
          GameObject* other = World::NewDetached("Level");
          Add(other, "level");
          return std::vector<GameObject*>{go, other};
        },
        1);
    w.LoadSceneNow(0);
    Frames(1);
    EXPECT_EQ(Take(), Seq("Manager#1:OnWake level:OnWake level:OnEnabled Manager#1:OnFirstFrame level:OnFirstFrame level:OnPhysicsStep "
                          "level:OnFrame level:OnAfterFrame"));

    bool once = false;
    if (c.insideFrame) {
      w.SetStep("input", [&once] {
        // The exchange keeps the step from asking for another load in the extra frame run at the
        // end.
        if (!std::exchange(once, true)) World::Get().LoadScene(0);
      });
      Frames(1);
    } else {
      w.LoadSceneNow(0);
    }
    int managers = 0;
    // The comparison adds 1 for each object that has the component, so any surplus copy still in
    // the world would raise the sum.
    for (const auto& o : w.Objects()) managers += o->Find<Singleton>() != nullptr;
    EXPECT_EQ(managers, 1);
    ASSERT_TRUE(Singleton::instance);
    EXPECT_EQ(Singleton::instance->name(), "Manager#1");
    Frames(1);
    Lines events;
    for (const std::string& e : Take())
      if (e.rfind("Manager", 0) == 0) events.push_back(e);
    EXPECT_EQ(events, Seq("Manager#2:OnWake Manager#2:OnDestroyed"));
  }
}

TEST_F(SceneTest, BadLoadsLeaveTheSceneAsItWas) {
  World& w = World::Get();
  w.SetSceneBuilder(
      [](int index) -> std::vector<GameObject*> {
        if (index == 1) throw std::runtime_error("broken scene");
        GameObject* go = World::NewDetached("Home");
        Add(go, "home");
        return {go};
      },
      2);
  w.LoadSceneNow(0);
  Frames(1);
  Take();
  LogCapture log;

  // An index outside the build is refused when asked for, with a log line and no exception, while
  // LoadSceneNow throws to its caller.
  w.LoadScene(-1);
  w.LoadScene(2);
  EXPECT_EQ(log.Count(LogLevel::Error, "scene -1 is not in the build"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "scene 2 is not in the build"), 1);
  EXPECT_THROW(w.LoadSceneNow(7), std::out_of_range);
  // The builder's own exception reaches the caller. The old scene is still whole, because building
  // comes before anything is taken down, so no events are noted.
  EXPECT_THROW(w.LoadSceneNow(1), std::runtime_error);
  EXPECT_EQ(Take(), Lines{});

  // Inside a frame nobody can catch the builder's exception, so the failed load is logged when it
  // is carried out at the end, and the home scene goes on running.
  w.SetStep("input", [] { World::Get().LoadScene(1); });
  Frames(1);
  EXPECT_EQ(log.Count(LogLevel::Error, "scene 1 failed to load: broken scene"), 1);
  EXPECT_EQ(Take(), Seq("home:OnPhysicsStep home:OnFrame home:OnAfterFrame"));
  EXPECT_EQ(w.ActiveSceneIndex(), 0);
  EXPECT_NE(Named("Home"), nullptr);
}

// ---- copies ----

TEST_F(CoreInstantiateTest, ReferencesInsideTheCopyPointIntoItAndOthersStay) {
  GameObject* outside = GameObject::Create("Outside");
  // Dormant, so the links between the two components can be set before either wakes and notes its
  // target.
  GameObject* root = Dormant("Root");
  GameObject* child = ChildOf(root, "Child");
  auto* rootLinker = root->Add<Linker>();
  auto* childLinker = child->Add<Linker>();
  rootLinker->target = child;
  rootLinker->peer = childLinker;
  rootLinker->anchor = outside->transform();
  // Mixes objects inside and outside the copied hierarchy, so each entry of the list has to be
  // decided by itself.
  rootLinker->many = {root, outside, child};
  rootLinker->value = 7;
  childLinker->target = root;
  childLinker->peer = rootLinker;
  childLinker->anchor = child->transform();
  root->Activate(true);
  EXPECT_EQ(Take(), Seq("Root:OnWake>Child Child:OnWake>Root"));

  GameObject* copy = Spawn(root);
  // Only the root of the copy gets "(Clone)" added to its name. The child already sees the new
  // root, so references are redirected before the first OnWake.
  EXPECT_EQ(Take(), Seq("Root(Clone):OnWake>Child Child:OnWake>Root(Clone)"));  // woke inside the call
  ASSERT_EQ(copy->transform()->childCount(), 1);
  GameObject* copyChild = copy->transform()->GetChild(0)->gameObject();
  auto* copyLinker = copy->Find<Linker>();
  auto* copyChildLinker = copyChild->Find<Linker>();
  ASSERT_TRUE(copyLinker && copyChildLinker);
  EXPECT_NE(copyChild, child);
  EXPECT_TRUE(copyLinker->target == copyChild);
  EXPECT_TRUE(copyLinker->peer == copyChildLinker);
  EXPECT_TRUE(copyLinker->anchor == outside->transform());
  ASSERT_EQ(copyLinker->many.size(), 3u);
  EXPECT_TRUE(copyLinker->many[0] == copy);
  EXPECT_TRUE(copyLinker->many[1] == outside);
  EXPECT_TRUE(copyLinker->many[2] == copyChild);
  EXPECT_EQ(copyLinker->value, 7);
  EXPECT_TRUE(copyChildLinker->target == copy);
  EXPECT_TRUE(copyChildLinker->peer == copyLinker);
  EXPECT_TRUE(copyChildLinker->anchor == copyChild->transform());
  // The original is untouched.
  EXPECT_TRUE(rootLinker->target == child);
  EXPECT_TRUE(childLinker->peer == rootLinker);

  // A copy of a component is the same component of the copied object.
  Linker* third = Spawn(childLinker);
  EXPECT_EQ(third->name(), "Child(Clone)");
  EXPECT_TRUE(third->target == root);  // outside the copied hierarchy
  EXPECT_TRUE(third->anchor == third->transform());
  EXPECT_EQ(Take(), Seq("Child(Clone):OnWake>Root"));
}

TEST_F(CoreInstantiateTest, ACopyWakesOnlyWhenActive) {
  GameObject* original = Dormant("Original");
  Add(original, "o");
  GameObject* parent = Dormant("Parent");
  GameObject* asleep = Spawn(original);
  // Active in itself but placed under an inactive parent, so neither the copy nor the recorder
  // added to it wakes until the parent is activated.
  GameObject* underInactive = Spawn(GameObject::Create("Loose"), parent->transform());
  Add(underInactive, "under");
  EXPECT_FALSE(asleep->IsActivated());
  EXPECT_EQ(Take(), Lines{});

  asleep->Activate(true);
  EXPECT_EQ(Take(), Seq("Original(Clone):OnWake Original(Clone):OnEnabled"));
  // The original was activated above, so its copy is active as well and wakes inside the call. The
  // suffix is added again to a name that already has one.
  Spawn(asleep);
  EXPECT_EQ(Take(), Seq("Original(Clone)(Clone):OnWake Original(Clone)(Clone):OnEnabled"));
  parent->Activate(true);
  EXPECT_EQ(Take(), Seq("under:OnWake under:OnEnabled"));
}

}  // namespace
}  // namespace engine
