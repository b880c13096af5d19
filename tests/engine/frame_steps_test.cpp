// The frame's step table: which steps a launch builds, in which order the world runs them, which of them
// a module may fill; and the launch-state records the world keeps for the modules.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/engine.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// Components, routines and step functions all append to this one list, so the order of its entries
// is the order in which they ran.
Lines g_log;
// Global, so it outlives a test; the test that reads it sets it back to false first.
bool g_madeLate = false;

// Each callback logs the object's name and its own, for example "early:OnFrame", so two recorders
// in one world can be told apart.
class StepRecorder : public Component {
  VESKO_COMPONENT(StepRecorder, Component)
 public:
  void OnFirstFrame() override { Note("OnFirstFrame"); }
  void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  void OnFrame() override { Note("OnFrame"); }
  void OnAfterFrame() override { Note("OnAfterFrame"); }

 private:
  void Note(const char* step) { g_log.push_back(GetName() + ":" + step); }
};
VESKO_REGISTER(StepRecorder, "FrameStepsTestRecorder", [](auto&) {})

Routine NoteNextFrameAndFrameEnd() {
  // Started outside a frame, the routine resumes in the "routines" step of the next one. The
  // second wait ends in that same frame, after drawing and before the preference flush.
  co_yield nullptr;
  g_log.push_back("routine:next frame");
  co_yield WaitFrameEnd{};
  g_log.push_back("routine:frame end");
}

// The nine steps SetStep accepts, in table order. The other ten of the nineteen belong to the
// world.
const Lines kModuleSteps = {"physics", "input",  "interface", "tweens",          "navigation",
                            "animation", "layout", "drawing", "preference flush"};

class FrameStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launch();
    // Cleared after the launch, so that a test sees just its own entries.
    g_log.clear();
  }
  void TearDown() override {
    // Puts back the world's own table, so step functions set by a test don't run in the next one.
    World::Get().Launch();
    g_log.clear();
  }
};

TEST_F(FrameStepsTest, ALaunchBuildsTheFrameInThisOrderWithEveryEngineStepFilled) {
  const Lines expected = {"first frames", "OnPhysicsStep", "physics", "input", "interface", "late first frames",
                          "OnFrame", "tweens", "navigation", "routines", "animation", "OnAfterFrame", "destroys",
                          "scene load", "layout", "drawing", "end-of-frame routines", "preference flush", "tidy"};
  EXPECT_EQ(World::Get().StepNames(), expected);
  Lines empty, eachPhysicsStep;
  for (const FrameStep& step : World::Get().Steps()) {
    if (!step.run) empty.push_back(step.name);
    // Marks the steps that repeat for every physics step of a frame; the others run once.
    if (step.eachPhysicsStep) eachPhysicsStep.push_back(step.name);
  }
  EXPECT_EQ(empty, Lines{"drawing"}) << "only a renderer fills the drawing step";
  EXPECT_EQ(eachPhysicsStep, (Lines{"OnPhysicsStep", "physics"}));

  // The world's own table, before any module fills it, has the same steps in the same order.
  World::Get().Launch();
  EXPECT_EQ(World::Get().StepNames(), expected);
}

TEST_F(FrameStepsTest, OneFrameRunsTheStepsInTableOrderAndThePhysicsStepsOncePerStep) {
  World& world = World::Get();
  // This replaces the engine's functions, physics included, so nothing is simulated here. The name
  // is captured by copy because the function is called after the loop variable is gone.
  for (const std::string& name : kModuleSteps) world.SetStep(name, [name] { g_log.push_back(name); });
  // Made during the input step: its first frame comes in the late first-frame step, before OnFrame.
  world.SetStep("input", [] {
    g_log.push_back("input");
    // std::exchange returns the old value and stores true, so the object is made on the first call
    // only.
    if (!std::exchange(g_madeLate, true)) GameObject::Create("late")->Add<StepRecorder>();
  });
  g_madeLate = false;
  // Made before the frame, so its OnFirstFrame comes in the opening "first frames" step, unlike
  // that of "late".
  GameObject::Create("early")->Add<StepRecorder>()->StartRoutine(NoteNextFrameAndFrameEnd());
  FrameClock().physicsStep = 0.02f;
  world.Frame(0.04);  // two physics steps
  // 0.04 s at 0.02 s a step gives two rounds of OnPhysicsStep and physics, alternating rather than
  // grouped. "late" has no physics entry because those rounds are over when the input step makes
  // it. Destroys, scene load and tidy log nothing, so they don't appear.
  const Lines expected = {
      "early:OnFirstFrame",
      "early:OnPhysicsStep", "physics", "early:OnPhysicsStep", "physics",
      "input", "interface",
      "late:OnFirstFrame",
      "early:OnFrame", "late:OnFrame",
      "tweens", "navigation",
      "routine:next frame",
      "animation",
      "early:OnAfterFrame", "late:OnAfterFrame",
      "layout", "drawing",
      "routine:frame end",
      "preference flush",
  };
  EXPECT_EQ(g_log, expected);
}

TEST_F(FrameStepsTest, OnlyTheModuleStepsCanBeFilled) {
  // The world's own ten steps, then three names that are not in the table: "Input" differs from
  // "input" by case alone.
  const Lines refused = {"first frames", "OnPhysicsStep", "late first frames", "OnFrame", "routines", "OnAfterFrame",
                         "destroys", "scene load", "end-of-frame routines", "tidy", "Input", "render", ""};
  const Lines before = World::Get().StepNames();
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_THROW(World::Get().SetStep(name, [] { g_log.push_back("ran"); }), std::invalid_argument);
  }
  // A refused name must neither add a step nor move one.
  EXPECT_EQ(World::Get().StepNames(), before);
  World::Get().Frame(0.02);
  EXPECT_TRUE(g_log.empty()) << "a refused step never runs";

  for (const std::string& name : kModuleSteps) {
    SCOPED_TRACE(name);
    // A null function is accepted too, which lets a module step be emptied.
    EXPECT_NO_THROW(World::Get().SetStep(name, nullptr));
  }
}

TEST_F(FrameStepsTest, AStepFilledDuringAFrameRunsFromTheNextOneAndAThrowingStepIsLoggedByName) {
  World& world = World::Get();
  world.SetStep("input", [] {
    g_log.push_back("old input");
    // The step replaces itself while it is running. The first frame still logs "old input" alone,
    // and the second logs "new input".
    World::Get().SetStep("input", [] { g_log.push_back("new input"); });
  });
  // Throws in both frames. The "flush" entries show that later steps still run, and the error is
  // logged each time.
  world.SetStep("tweens", [] { throw std::runtime_error("boom"); });
  world.SetStep("preference flush", [] { g_log.push_back("flush"); });
  LogCapture log;
  world.Frame(0.02);
  world.Frame(0.02);
  EXPECT_EQ(g_log, (Lines{"old input", "flush", "new input", "flush"}));
  EXPECT_EQ(log.Count(LogLevel::Error, "tweens of engine: boom"), 2);
}

// ---- launch-state records ----

struct Counted {
  // While this is null, destructors record nothing. It points at a test's local list, so it must
  // be null again before that list goes away.
  static inline Lines* dropped = nullptr;
  std::string name;
  int value = 0;
  ~Counted() {
    if (dropped) dropped->push_back(name);
  }
};
struct First : Counted {
  First() { name = "first"; }
};
struct Second : Counted {
  Second() { name = "second"; }
};

TEST_F(FrameStepsTest, ARecordLivesUntilTheNextLaunchWhichDropsTheNewestFirst) {
  Lines dropped;
  Counted::dropped = &dropped;
  World& world = World::Get();
  // Second is made before First, so the expected drop order, "first" then "second", can come only
  // from reversing the order of creation.
  world.LaunchState<Second>().value = 2;
  world.LaunchState<First>().value = 1;
  // Both calls must give the same object, not equal copies.
  EXPECT_EQ(&world.LaunchState<Second>(), &world.LaunchState<Second>());
  world.Reset();
  EXPECT_EQ(world.LaunchState<First>().value, 1) << "a world reset keeps the records";
  EXPECT_TRUE(dropped.empty());

  world.Launch();
  EXPECT_EQ(dropped, (Lines{"first", "second"})) << "made later, dropped first";
  EXPECT_EQ(world.LaunchState<First>().value, 0) << "the next use makes a new one";
  EXPECT_EQ(world.LaunchState<Second>().value, 0);
  // The two checks above made new records. This launch drops them while the local list still
  // exists.
  world.Launch();
  Counted::dropped = nullptr;
}

}  // namespace
}  // namespace engine
