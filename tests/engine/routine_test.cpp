// Routines: when each kind of wait resumes, waiting for other routines, and how routines stop.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to Component; the tests only need something that can start routines. Its registered
// name turns up in the log text checked for the throwing routine.
class Host : public Component {
  VESKO_COMPONENT(Host, Component)
};
VESKO_REGISTER(Host, "CoreTestRoutineHost", [](auto&) {})

// "what@frame"
std::string At(const char* what) { return std::string(what) + "@" + std::to_string(FrameClock().frame); }

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Table tests call SetUp again for each case, so it cleans before it builds. That puts the
    // frame counter back to 0, which the "@0" entries rely on, and host then points to a new
    // object.
    Clean();
    host = GameObject::Create("Host")->Add<Host>();
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    World::Get().Reset();
    // Steps can hold lambdas that capture a case's locals by reference, so they are dropped before
    // another case runs a frame.
    World::Get().ClearSteps();
  }
  // At the default 0.1 s a frame, ten frames make one second of unscaled time.
  static void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) World::Get().Frame(dt);
  }

  Host* host = nullptr;
};

// Takes the log as a pointer because the routine outlives the call that creates it. The Lines must
// live for as long as the routine may still be resumed.
Routine Steps(Lines* log) {
  log->push_back(At("first"));
  co_yield nullptr;
  log->push_back(At("second"));
  co_yield nullptr;
  log->push_back(At("third"));
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndEachYieldWaitsAFrame) {
  Lines log;
  RoutineHandle running = host->StartRoutine(Steps(&log));
  EXPECT_EQ(log, Lines{"first@0"});
  EXPECT_TRUE(running.Running());
  // The routine ends in frame 2; the third frame shows that nothing runs after that.
  Frames(3);
  EXPECT_EQ(log, (Lines{"first@0", "second@1", "third@2"}));
  EXPECT_FALSE(running.Running());
}

enum class Wait { NextFrame, Seconds, Realtime, EndOfFrame, Until };

// Yields once, then writes down the frame it came back in. If the wait doesn't end, *resumedIn
// keeps the caller's -1.
Routine WaitOnce(Wait kind, float seconds, const bool* flag, int64_t* resumedIn) {
  switch (kind) {
    case Wait::NextFrame: co_yield nullptr; break;
    case Wait::Seconds: co_yield WaitSeconds{seconds}; break;
    case Wait::Realtime: co_yield WaitRealSeconds{seconds}; break;
    case Wait::EndOfFrame: co_yield WaitFrameEnd{}; break;
    case Wait::Until: co_yield WaitFor{[flag] { return *flag; }}; break;
  }
  *resumedIn = FrameClock().frame;
}

TEST_F(RoutineTest, EachWaitResumesInTheRightFrame) {
  struct Case {
    const char* name;
    Wait kind;
    float seconds;
    float scale;
    int64_t resumedIn;  // -1: not within 100 frames
  };
  // With 0.1 s frames, one second at half speed gains 0.05 s a frame and takes 20 frames, and at
  // double speed 0.2 s a frame and takes 5. Real time ignores the scale and takes 10. A wait of 0
  // s still gives up the current frame and resumes in frame 1.
  const Case cases[] = {
      {"next frame", Wait::NextFrame, 0, 1, 1},
      {"next frame with time stopped", Wait::NextFrame, 0, 0, 1},
      {"1 s", Wait::Seconds, 1, 1, 10},
      {"1 s at half speed", Wait::Seconds, 1, 0.5f, 20},
      {"1 s at double speed", Wait::Seconds, 1, 2, 5},
      {"1 s with time stopped", Wait::Seconds, 1, 0, -1},
      {"0 s", Wait::Seconds, 0, 1, 1},
      {"1 s real time", Wait::Realtime, 1, 1, 10},
      {"1 s real time at half speed", Wait::Realtime, 1, 0.5f, 10},
      {"1 s real time with time stopped", Wait::Realtime, 1, 0, 10},
      {"end of frame", Wait::EndOfFrame, 0, 1, 1},
      {"until a flag set in frame 3", Wait::Until, 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    FrameClock().scale = c.scale;
    bool flag = false;
    // The flag turns true in frame 3 and the wait must end in that same frame, so this step has to
    // run before waiting routines are checked.
    World::Get().SetStep("input", [&flag] { flag = FrameClock().frame >= 3; });
    int64_t resumedIn = -1;
    host->StartRoutine(WaitOnce(c.kind, c.seconds, &flag, &resumedIn));
    // The cap lets the stopped-time case finish: after 100 frames resumedIn is still -1, which is
    // what that case expects.
    for (int i = 0; i < 100 && resumedIn < 0; ++i) Frames(1);
    EXPECT_EQ(resumedIn, c.resumedIn);
  }
}

// Yields before it logs, so nothing is written in frame 0 and the two entries fall in frames 1 and
// 2.
Routine NoteEachStep(const char* name, Wait kind, Lines* log) {
  for (int i = 0; i < 2; ++i) {
    if (kind == Wait::EndOfFrame)
      co_yield WaitFrameEnd{};
    else
      co_yield nullptr;
    log->push_back(At(name));
  }
}

TEST_F(RoutineTest, RoutinesResumeAfterUpdateAndAtTheEndOfTheFrame) {
  Lines log;
  World& w = World::Get();
  w.SetStep("tweens", [&log] { log.push_back(At("tweens")); });
  w.SetStep("animation", [&log] { log.push_back(At("animators")); });
  w.SetStep("drawing", [&log] { log.push_back(At("render")); });
  w.SetStep("preference flush", [&log] { log.push_back(At("flush")); });
  // The end-of-frame routine is started first, yet must log last of the two: the kind of wait
  // decides the place in the frame, not the order of starting.
  host->StartRoutine(NoteEachStep("endOfFrame", Wait::EndOfFrame, &log));
  host->StartRoutine(NoteEachStep("nextFrame", Wait::NextFrame, &log));
  Frames(2);
  EXPECT_EQ(log, (Lines{"tweens@1", "nextFrame@1", "animators@1", "render@1", "endOfFrame@1", "flush@1", "tweens@2",
                        "nextFrame@2", "animators@2", "render@2", "endOfFrame@2", "flush@2"}));
}

Routine Inner(int frames, Lines* log) {
  for (int i = 0; i < frames; ++i) co_yield nullptr;
  log->push_back(At("inner:ends"));
}
// Yields the routine itself, so Inner has not begun when "outer:waits" is logged. Even with 0
// frames the inner entry comes second.
Routine OuterNested(int frames, Lines* log) {
  log->push_back(At("outer:waits"));
  co_yield Inner(frames, log);
  log->push_back(At("outer:resumes"));
}
// StartRoutine runs Inner's first step before it returns. With 0 frames Inner has ended by then,
// so its entry comes first, and waiting on the finished handle lets the outer routine go on within
// frame 0.
Routine OuterOnHandle(Host* host, int frames, Lines* log) {
  RoutineHandle inner = host->StartRoutine(Inner(frames, log));
  log->push_back(At("outer:waits"));
  co_yield inner;
  log->push_back(At("outer:resumes"));
}

TEST_F(RoutineTest, AWaiterResumesInTheFrameTheRoutineItWaitsForEnds) {
  struct Case {
    bool onHandle;
    int frames;
    Lines expected;
  };
  const Case cases[] = {
      {false, 0, {"outer:waits@0", "inner:ends@0", "outer:resumes@0"}},
      {false, 1, {"outer:waits@0", "inner:ends@1", "outer:resumes@1"}},
      {false, 3, {"outer:waits@0", "inner:ends@3", "outer:resumes@3"}},
      {true, 0, {"inner:ends@0", "outer:waits@0", "outer:resumes@0"}},
      {true, 1, {"outer:waits@0", "inner:ends@1", "outer:resumes@1"}},
      {true, 3, {"outer:waits@0", "inner:ends@3", "outer:resumes@3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.onHandle ? "handle, " : "nested, ") << c.frames << " frames");
    SetUp();
    Lines log;
    RoutineHandle outer = c.onHandle ? host->StartRoutine(OuterOnHandle(host, c.frames, &log))
                                 : host->StartRoutine(OuterNested(c.frames, &log));
    Frames(5);
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(outer.Running());
  }
}

// Ticks once when started and once in each frame after that, so n frames give n + 1 ticks. It has
// no end of its own and runs until something stops it.
Routine Ticker(int* ticks) {
  for (;;) {
    ++*ticks;
    co_yield nullptr;
  }
}
// Ticker doesn't end, so the second increment would only happen if stopping the inner routine
// counted as finishing it. That is why outerSteps must stay 1.
Routine WaitsOnTicker(int* outerSteps, int* innerTicks) {
  ++*outerSteps;
  co_yield Ticker(innerTicks);
  ++*outerSteps;
}

TEST_F(RoutineTest, RoutinesStopForGood) {
  enum class Act { DestroyComponent, DestroyObject, DeactivateAndReactivate, StopAll, StopOuter, StopOuterInAFrame };
  struct Case {
    const char* name;
    Act act;
  };
  const Case cases[] = {
      {"component destroyed", Act::DestroyComponent},
      {"object destroyed", Act::DestroyObject},
      {"object deactivated, then activated again", Act::DeactivateAndReactivate},
      {"all stopped", Act::StopAll},
      {"the outer routine stopped", Act::StopOuter},
      {"the outer routine stopped inside a frame", Act::StopOuterInAFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    int outerSteps = 0, innerTicks = 0, otherTicks = 0;
    RoutineHandle outer = host->StartRoutine(WaitsOnTicker(&outerSteps, &innerTicks));
    Host* bystander = GameObject::Create("Bystander")->Add<Host>();
    bystander->StartRoutine(Ticker(&otherTicks));
    Frames(2);
    // One tick from the start and two from the frames. The check proves that the routine was
    // running before the act is meant to stop it.
    ASSERT_EQ(innerTicks, 3);
    switch (c.act) {
      // After either Destroy the host pointer must not be used again; below the switch only the
      // deactivation case touches it.
      case Act::DestroyComponent: Destroy(host); break;
      case Act::DestroyObject: Destroy(host->gameObject()); break;
      case Act::DeactivateAndReactivate: host->gameObject()->Activate(false); break;
      case Act::StopAll: host->StopAllRoutines(); break;
      case Act::StopOuter: host->StopRoutine(outer); break;
      case Act::StopOuterInAFrame: {
        // The step runs later, inside Frames, so it holds copies of the pointer and the handle. It
        // also runs in all four remaining frames, so StopRoutine gets a handle that has already
        // stopped.
        Host* h = host;
        World::Get().SetStep("input", [h, outer] { h->StopRoutine(outer); });
        break;
      }
    }
    Frames(2);
    if (c.act == Act::DeactivateAndReactivate) host->gameObject()->Activate(true);
    Frames(2);
    EXPECT_FALSE(outer.Running());
    EXPECT_EQ(outerSteps, 1);
    EXPECT_EQ(innerTicks, 3);
    // The bystander runs through all 2 + 2 + 2 frames, plus its first tick: 7. Stopping one host's
    // routines must leave another's alone.
    EXPECT_EQ(otherTicks, 7);
  }
}

Routine SleepThenNote(Lines* log) {
  co_yield WaitSeconds{0.5f};
  log->push_back(At("woke"));
}

// The wait needs five frames and is cut off after two. The five inactive frames pass the moment it
// was due, and the ten active ones would be enough for a wait that had merely paused.
TEST_F(RoutineTest, ARoutineDeactivatedDuringItsWaitNeverComesBack) {
  Lines log;
  host->StartRoutine(SleepThenNote(&log));
  Frames(2);
  host->gameObject()->Activate(false);
  Frames(5);
  host->gameObject()->Activate(true);
  Frames(10);
  EXPECT_EQ(log, Lines{});
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  for (bool everActive : {true, false}) {
    SCOPED_TRACE(everActive ? "deactivated" : "never active");
    SetUp();
    GameObject* go = GameObject::Create("Sleeper");
    // Deactivating before Add gives a component that has not been active at all; deactivating
    // after it gives one that has. Both must refuse.
    if (!everActive) go->Activate(false);
    Host* h = go->Add<Host>();
    if (everActive) go->Activate(false);
    LogCapture capture;
    Lines log;
    RoutineHandle refused = h->StartRoutine(Steps(&log));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.Running());
    EXPECT_EQ(capture.Count(LogLevel::Warning, "'Sleeper' is inactive"), 1);
    // Activating the object later must not start the refused routine. The empty log also shows
    // that not even its first step ran.
    go->Activate(true);
    Frames(3);
    EXPECT_EQ(log, Lines{});
  }
}

// The yield moves the throw out of StartRoutine and into frame 1, where other routines are being
// resumed too.
Routine ThrowsOnSecondStep() {
  co_yield nullptr;
  throw std::runtime_error("kaboom");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
  LogCapture log;
  RoutineHandle bad = host->StartRoutine(ThrowsOnSecondStep());
  int ticks = 0;
  // Started after the throwing routine, it must still tick in each of the three frames: 1 + 3 = 4.
  RoutineHandle good = host->StartRoutine(Ticker(&ticks));
  Frames(3);
  EXPECT_FALSE(bad.Running());
  EXPECT_TRUE(good.Running());
  EXPECT_EQ(ticks, 4);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "routine of CoreTestRoutineHost on 'Host': kaboom");
}

Routine DestroysItsOwner(Host* host, Lines* log) {
  // The Ref reads as empty once the component is gone, so it can tell during the step whether
  // Destroy has already taken effect.
  Ref<Host> self(host);
  Destroy(host->gameObject());
  log->push_back(self ? "alive for the rest of the step" : "gone in the middle of the step");
  co_yield nullptr;
  log->push_back("resumed");
}

TEST_F(RoutineTest, DestroyingItsOwnObjectTakesEffectAfterTheStep) {
  Ref<Host> ref(host);
  Lines log;
  // No frame runs before the checks below: the destruction is carried out by the time StartRoutine
  // returns, and host must not be used from here on.
  RoutineHandle routine = host->StartRoutine(DestroysItsOwner(host, &log));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(routine.Running());
  Frames(2);
  EXPECT_EQ(log, Lines{"alive for the rest of the step"});
}

}  // namespace
}  // namespace engine
