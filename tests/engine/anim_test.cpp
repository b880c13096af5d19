// The animator: parameters, transitions, curves, clip events, the schedule, bones, broken controllers,
// and the shipped controllers on the real game scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/render/drawer.h"
#include "engine/anim/animator_graph.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/data/resources.h"
#include "engine/ui/graphics.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/ui/ui_controller.h"
#include "tests/support/game_scene.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Records the calls that clip events make on a Probe, in order, so that a test can compare the
// whole list and catch a missing, doubled or misplaced event. The probes of all rigs write to this
// one list, and the fixture empties it before and after a test. Tests that go through several
// clips clear it between them.
std::vector<std::string> g_calls;

// Receives clip events and carries animatable fields.
class Probe : public Component {
  VESKO_COMPONENT(Probe, Component)
 public:
  // The number and the bool are targets for the curves in kCurves: the number is blended between
  // keys, the bool switches at them.
  float level = 0;
  bool lit = false;
  // A text field, there for the controller that tries to animate it and must be refused.
  std::string note;
  void Ping() { g_calls.push_back("Ping"); }
  void Count(int v) { g_calls.push_back("Count=" + std::to_string(v)); }
  // Goes through a stream because std::to_string would give "2.500000" where the tests expect
  // "2.5".
  void Amount(float v) {
    std::ostringstream s;
    s << "Amount=" << v;
    g_calls.push_back(s.str());
  }
  void Say(std::string v) { g_calls.push_back("Say=" + v); }
  void Flag(bool v) { g_calls.push_back(std::string("Flag=") + (v ? "true" : "false")); }
  // Not called by the clips in this file; the shipped runner controller calls it from its attack.
  void Hit() { g_calls.push_back("Hit"); }
  // Records itself first and then turns its own object off, in the middle of the pass that is
  // firing events.
  void Hide() {
    g_calls.push_back("Hide");
    gameObject()->Activate(false);
  }
};

// The controllers reach a Probe by these texts alone: a curve names "AnimTestProbe" and a field,
// an event names a method. A field or method left out here cannot be found from the data, and
// renaming one means changing the JSON below as well.
VESKO_REGISTER(Probe, "AnimTestProbe", [](auto& t) {
  t.Field("level", &Probe::level).Field("lit", &Probe::lit).Field("note", &Probe::note);
  t.Method("Ping", &Probe::Ping)
      .Method("Count", &Probe::Count)
      .Method("Amount", &Probe::Amount)
      .Method("Say", &Probe::Say)
      .Method("Flag", &Probe::Flag)
      .Method("Hit", &Probe::Hit)
      .Method("Hide", &Probe::Hide);
})

const char* kStates = R"({
  "parameters": [ { "name": "Go", "kind": "bool" }, { "name": "Fire", "kind": "trigger" },
                  { "name": "Speed", "kind": "float", "default": 0.5 } ],
  "defaultState": "idle",
  "states": [ { "name": "go" }, { "name": "idle" }, { "name": "fire", "clip": "short" },
              { "name": "fast" }, { "name": "slow" } ],
  "transitions": [
    { "from": "idle", "to": "fire", "conditions": [ { "parameter": "Fire" } ] },
    { "from": "idle", "to": "go", "conditions": [ { "parameter": "Go", "is": true } ] },
    { "from": "go", "to": "idle", "conditions": [ { "parameter": "Go", "is": false } ] },
    { "from": "idle", "to": "fast", "conditions": [ { "parameter": "Speed", "greater": 1 } ] },
    { "from": "idle", "to": "slow", "conditions": [ { "parameter": "Speed", "less": 0.1 } ] },
    { "from": "fire", "to": "idle", "exitTime": 1 } ],
  "clips": { "short": { "length": 0.5 } } })";

// "move" loops over 2 seconds. At 0.5 it gives position (1, 2, 0), yaw 45, scale 1.5 and level
// 2.5. Its rotation has no key after 1, so the second half shows whether the last key is held.
// "hold" does not loop, and it turns Hips off at 0.5 while still moving the spine below it.
const char* kCurves = R"({
  "states": [ { "name": "move", "clip": "move", "loop": true }, { "name": "hold", "clip": "hold" } ],
  "clips": {
    "move": { "length": 2, "curves": [
      { "path": "Hips/Spine", "property": "localPosition",
        "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [2, 4, 0] }, { "time": 2, "value": [0, 0, 0] } ] },
      { "path": "Hips", "property": "localRotation",
        "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 90, 0] } ] },
      { "path": "Hips/Spine", "property": "localScale",
        "keys": [ { "time": 0, "value": [1, 1, 1] }, { "time": 2, "value": [3, 3, 3] } ] },
      { "path": "", "component": "AnimTestProbe", "field": "level",
        "keys": [ { "time": 0, "value": 0 }, { "time": 2, "value": 10 } ] },
      { "path": "", "component": "AnimTestProbe", "field": "lit",
        "keys": [ { "time": 0, "value": false }, { "time": 1, "value": true } ] } ] },
    "hold": { "length": 1, "curves": [
      { "path": "Hips", "property": "active", "keys": [ { "time": 0, "value": true }, { "time": 0.5, "value": false } ] },
      { "path": "Hips/Spine", "property": "localPosition",
        "keys": [ { "time": 0, "value": [1, 0, 0] }, { "time": 1, "value": [5, 0, 0] } ] } ] } } })";

// The odd cases are deliberate data: "loop" lists its events out of time order, two of them share
// a time and one names a method that the probe lacks; "once" has an event exactly at its end;
// "hide" has one after the event that turns the object off.
const char* kEvents = R"({
  "states": [ { "name": "loop", "clip": "loop", "loop": true }, { "name": "once", "clip": "once" },
              { "name": "hide", "clip": "hide" } ],
  "clips": {
    "loop": { "length": 1, "events": [ { "time": 0.5, "method": "Count", "arg": 7 }, { "time": 0, "method": "Ping" },
                                       { "time": 0.5, "method": "Nobody" } ] },
    "once": { "length": 1, "events": [ { "time": 0.2, "method": "Amount", "arg": 2.5 }, { "time": 0.4, "method": "Say", "arg": "GO!" },
                                       { "time": 0.6, "method": "Flag", "arg": true }, { "time": 1, "method": "Ping" } ] },
    "hide": { "length": 1, "events": [ { "time": 0.1, "method": "Ping" }, { "time": 0.2, "method": "Hide" },
                                       { "time": 0.3, "method": "Ping" } ] } } })";

// The angle in degrees of the turn from one rotation to the other. The sign of the dot product is
// dropped because q and -q are the same rotation, and it is capped at 1 because rounding can push
// it just over, where acos gives NaN. For no turn and a yaw of 90 the dot is 0.7071, acos gives 45
// degrees, and twice that is 90.
float AngleBetween(const quat& a, const quat& b) {
  float d = std::min(1.0f, std::fabs(glm::dot(a, b)));
  return 2 * std::acos(d) * kRad2Deg;
}

// Gives a test an empty world whose one step is the animators' advance, and a private asset folder
// with the three controllers above. A test drives an animator by hand with Advance or through
// World's Frame; both lead to the same poses, but just the frame takes account of speed, the
// clock's scale and pausing.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::Get().Reset();
    World::Get().ClearSteps();
    World::Get().SetStep("animation", Animator::AdvanceAll);
    World::Get().SetStep("animation", Animator::AdvanceAll);  // filled twice: still one advance per frame
    g_calls.clear();
    root_ = fs::temp_directory_path() / ("vesko-anim-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Resources" / "Animators");
    // From here on "Animators/States" means the file in the temporary folder. Tests of the shipped
    // controllers set the root back themselves.
    Resources::SetAssetRoot(root_);
    Write("States", kStates);
    Write("Curves", kCurves);
    Write("Events", kEvents);
  }
  void TearDown() override {
    World::Get().Reset();
    World::Get().ClearSteps();
    Resources::SetAssetRoot(VESKO_ASSETS_DIR);
    // With an error code the removal reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
    g_calls.clear();
  }
  // "States" becomes Resources/Animators/States.json and is loaded as "Animators/States". The
  // stream closes at the end of the statement, so the file can be loaded right after; writing a
  // name again replaces its text.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "Resources" / "Animators" / (name + ".json")) << text;
  }
  // An active object with a probe and an animator on `controller`, and a small rig below it.
  Animator* Make(const std::string& controller, const std::string& name = "Rig") {
    GameObject* go = GameObject::Create(name);
    // The member points to the probe of the rig made last, so a test with several rigs cannot
    // reach the earlier ones through it.
    probe = go->Add<Probe>();
    // The names Hips and Spine have to match the paths in the curves, which start below the
    // animator's own object.
    GameObject* hips = GameObject::Create("Hips");
    hips->transform()->SetParent(go->transform(), false);
    GameObject* spine = GameObject::Create("Spine");
    spine->transform()->SetParent(hips->transform(), false);
    auto* a = go->Add<Animator>();
    a->controller = controller;
    return a;
  }
  // The path leaves out the animator's own object. This function does not hide the enum of the
  // same name: before "::" C++ looks for types and namespaces only, so Bone::Hips still means the
  // enum's value.
  static Transform* Bone(Animator* a, const std::string& path) { return a->transform()->Find(path); }

  fs::path root_;
  Probe* probe = nullptr;
  // Gathers messages for the whole test, so a count of 1 means once since the test began, not
  // since the last check.
  LogCapture log;
};

TEST_F(AnimTest, ParametersBySetAndGetThroughNameAndIdWithTheGameIds) {
  Animator* a = Make("Animators/States");
  // The default state is there before any advance, and it is the one named by "defaultState", not
  // the first in the list, which is "go".
  EXPECT_EQ(a->CurrentStateName(), "idle");
  // The game passes ids made by its own hash to the animator, so the two functions have to agree
  // on a name.
  EXPECT_EQ(Animator::StringToHash("Go"), AnimationHash::StringToHash("Go"));
  EXPECT_EQ(Animator::StringToHash("RunSpeed"), AnimationHash::RunSpeed);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f) << "the controller's default";

  const int go = Animator::StringToHash("Go"), speed = Animator::StringToHash("Speed");
  // Setting by name and reading by id, then the reverse, shows that both ways reach the same
  // value.
  a->SetBool("Go", true);
  EXPECT_TRUE(a->GetBool(go));
  a->SetBool(go, false);
  EXPECT_FALSE(a->GetBool("Go"));
  a->SetFloat(speed, 0.75f);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.75f);
  EXPECT_TRUE(a->HasParameter(go));
  EXPECT_TRUE(a->HasParameter("Fire"));
  EXPECT_FALSE(a->HasParameter(Animator::StringToHash("Ghost")));

  // Unknown names, unknown ids and the wrong kind: one warning each however often, and no effect.
  for (int i = 0; i < 3; ++i) {
    a->SetBool("Ghost", true);
    a->SetFloat(12345, 1);
    a->SetFloat("Go", 9);
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "parameter \"Ghost\" does not exist"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "parameter id 12345 does not exist"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "parameter \"Go\" is a bool, not a float"), 1);
  EXPECT_FALSE(a->GetBool("Ghost"));
  // Go was last set to false by id, so the attempt to store 9 in it as a float has not turned it
  // on.
  EXPECT_FALSE(a->GetBool("Go"));
}

TEST_F(AnimTest, TriggerStaysArmedUntilATransitionTestingItIsTaken) {
  Animator* a = Make("Animators/States");
  a->SetBool("Go", true);
  a->Advance(0.1f);
  ASSERT_EQ(a->CurrentStateName(), "go");
  // The one way out of "go" tests Go, so nothing there can use up the trigger.
  a->SetTrigger("Fire");
  a->Advance(0.1f);
  a->Advance(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "go") << "nothing leaves go on the trigger";
  EXPECT_TRUE(a->GetTrigger(Animator::StringToHash("Fire"))) << "still armed";
  a->SetBool("Go", false);
  // One advance takes one transition: the rig stops in idle although the armed trigger could
  // already lead on to fire. That happens at the next advance.
  a->Advance(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "idle");
  EXPECT_TRUE(a->GetTrigger("Fire")) << "the transition to idle did not test it";
  a->Advance(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "fire");
  EXPECT_FALSE(a->GetTrigger("Fire")) << "consumed by the transition that tested it";

  // A reset trigger fires nothing.
  a->Play("idle");
  a->SetTrigger("Fire");
  a->ResetTrigger("Fire");
  a->Advance(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "idle");
}

TEST_F(AnimTest, TransitionsTakeEffectAtTheNextAdvance) {
  struct Case {
    const char* name;
    // May be null; a row uses it when it has to start in a state other than idle.
    std::function<void(Animator&)> setup;  // run, then one advance
    std::function<void(Animator&)> act;
    const char* expected;
  };
  // Conditions are tested in the order the file lists the transitions. With both Go and Fire set,
  // idle could go either way, and fire wins because its transition comes first. "greater" is
  // strict: a Speed of 1.0 against 1 stays in idle.
  const Case cases[] = {
      {"bool true", nullptr, [](Animator& a) { a.SetBool("Go", true); }, "go"},
      {"bool false", [](Animator& a) { a.SetBool("Go", true); }, [](Animator& a) { a.SetBool("Go", false); }, "idle"},
      {"trigger", nullptr, [](Animator& a) { a.SetTrigger("Fire"); }, "fire"},
      {"trigger before bool in file order", nullptr,
       [](Animator& a) {
         a.SetBool("Go", true);
         a.SetTrigger("Fire");
       },
       "fire"},
      {"float greater", nullptr, [](Animator& a) { a.SetFloat("Speed", 1.5f); }, "fast"},
      {"float at the threshold is not greater", nullptr, [](Animator& a) { a.SetFloat("Speed", 1.0f); }, "idle"},
      {"float less", nullptr, [](Animator& a) { a.SetFloat("Speed", 0.05f); }, "slow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator* a = Make("Animators/States");
    if (c.setup) {
      c.setup(*a);
      a->Advance(0.1f);
    }
    std::string before = a->CurrentStateName();
    c.act(*a);
    // Setting a parameter does not switch states by itself, so code that sets and reads in one
    // frame still sees the old state.
    EXPECT_EQ(a->CurrentStateName(), before) << "nothing changes before the advance";
    a->Advance(0.1f);
    EXPECT_EQ(a->CurrentStateName(), c.expected);
    DestroyNow(a->gameObject());
  }

  // Exit time: the state plays through its clip; the way out is taken at the advance after.
  Animator* a = Make("Animators/States");
  a->SetTrigger("Fire");
  // The advance that takes a transition also plays the new state by its step. Fire therefore
  // stands at 0.1 here, at 0.4 after the next step and at 0.5, the clip's full length, after the
  // one following.
  a->Advance(0.1f);
  ASSERT_EQ(a->CurrentStateName(), "fire");
  a->Advance(0.3f);
  EXPECT_EQ(a->CurrentStateName(), "fire");
  a->Advance(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "fire");
  EXPECT_NEAR(a->CurrentNormalizedTime(), 1.0f, 1e-5f) << "played through";
  a->Advance(0.01f);
  EXPECT_EQ(a->CurrentStateName(), "idle");
  EXPECT_NEAR(a->CurrentStateTime(), 0.01f, 1e-6f) << "the new state starts from 0";
}

TEST_F(AnimTest, CurvesPoseTheRigAtAndBetweenKeys) {
  Animator* a = Make("Animators/Curves");
  Transform* hips = Bone(a, "Hips");
  Transform* spine = Bone(a, "Hips/Spine");
  struct Case {
    // Added to the play time; the other fields are what is expected at the sum.
    float step;
    vec3 position;
    float yaw;
    float scale;
    float level;
    bool lit;
  };
  const Case cases[] = {
      {0.5f, {1, 2, 0}, 45, 1.5f, 2.5f, false},  // between keys
      {0.5f, {2, 4, 0}, 90, 2.0f, 5.0f, true},   // at a key
      {0.5f, {1, 2, 0}, 90, 2.5f, 7.5f, true},   // past the last rotation key: held
      {1.0f, {1, 2, 0}, 45, 1.5f, 2.5f, false},  // looped round to 0.5
  };
  float t = 0;
  for (const Case& c : cases) {
    t += c.step;
    SCOPED_TRACE("play time " + std::to_string(t));
    a->Advance(c.step);
    EXPECT_NEAR(spine->localPosition().x, c.position.x, 1e-4f);
    EXPECT_NEAR(spine->localPosition().y, c.position.y, 1e-4f);
    EXPECT_NEAR(spine->localScale().z, c.scale, 1e-4f);
    // Compared as an angle, since two quaternions with opposite signs can be the same rotation.
    EXPECT_NEAR(AngleBetween(hips->localRotation(), math::Euler({0, c.yaw, 0})), 0, 0.05f);
    EXPECT_NEAR(probe->level, c.level, 1e-4f);
    // The bool is not blended: it keeps the value of the last key passed, and goes back to false
    // when the clip starts again.
    EXPECT_EQ(probe->lit, c.lit);
  }

  a->Play("hold");
  a->Advance(0.25f);
  EXPECT_TRUE(hips->gameObject()->IsActivated());
  // At 0.75 the key at 0.5 has turned Hips off. The animator sits on the object above, so it goes
  // on, and the spine is posed even below an inactive parent.
  a->Advance(0.5f);
  EXPECT_FALSE(hips->gameObject()->IsActivated());
  a->Advance(2.0f);
  EXPECT_NEAR(spine->localPosition().x, 5, 1e-4f) << "a clip that does not loop holds its end";
}

// Animators on one controller share the sampling of a clip at one time; each still poses its own rig at
// its own time, whichever order they are advanced in and however their times meet and part.
TEST_F(AnimTest, AnimatorsOnOneControllerPoseTheirRigsAtTheirOwnTimes) {
  Animator* slow = Make("Animators/Curves", "Slow");
  Animator* twin = Make("Animators/Curves", "Twin");  // in step with slow
  Animator* fast = Make("Animators/Curves", "Fast");
  // Speed counts in the frame's step and not in a direct Advance. A frame of 0.25 moves this one
  // by 0.75, while the Advance(0.25f) further down takes it from 0.25 to 0.5 and not to 1.0.
  fast->speed = 3;
  struct Case {
    float slowTime, fastTime;
    vec3 slowSpine, fastSpine;  // the position curve: (0,0,0) at 0, (2,4,0) at 1, back at 2, looping
  };
  // In the second row the times 0.5 and 1.5 lie on either side of the peak and give the same
  // position, but the yaws differ, 45 against 90, so a sample shared by mistake would show in the
  // rotation checks.
  const Case cases[] = {
      {0.25f, 0.75f, {0.5f, 1, 0}, {1.5f, 3, 0}},
      {0.5f, 1.5f, {1, 2, 0}, {1, 2, 0}},      // different times, the same pose
      {0.75f, 0.25f, {1.5f, 3, 0}, {0.5f, 1, 0}},  // fast looped round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("slow at " + std::to_string(c.slowTime));
    World::Get().Frame(0.25);
    for (auto [a, spine] : {std::pair{slow, c.slowSpine}, std::pair{twin, c.slowSpine}, std::pair{fast, c.fastSpine}}) {
      SCOPED_TRACE(a->gameObject()->name);
      EXPECT_NEAR(Bone(a, "Hips/Spine")->localPosition().x, spine.x, 1e-4f);
      EXPECT_NEAR(Bone(a, "Hips/Spine")->localPosition().y, spine.y, 1e-4f);
    }
    // The yaw rises by 90 degrees over the first second and is then held, hence the limit at 1.
    EXPECT_NEAR(AngleBetween(Bone(slow, "Hips")->localRotation(), math::Euler({0, std::min(c.slowTime, 1.0f) * 90, 0})),
                0, 0.05f);
    EXPECT_NEAR(AngleBetween(Bone(fast, "Hips")->localRotation(), math::Euler({0, std::min(c.fastTime, 1.0f) * 90, 0})),
                0, 0.05f);
    // Exactly equal and not just near: the two have played the same steps on the same clip.
    EXPECT_EQ(Bone(twin, "Hips")->localRotation(), Bone(slow, "Hips")->localRotation());
  }
  // Advanced by hand, out of step and back: each pose is the one of its own time.
  fast->Advance(0.25f);  // fast at 0.5
  slow->Advance(0.25f);  // slow at 1.0
  EXPECT_NEAR(Bone(fast, "Hips/Spine")->localPosition().x, 1, 1e-4f);
  EXPECT_NEAR(Bone(slow, "Hips/Spine")->localPosition().x, 2, 1e-4f);
  // The probe of a shared sample: slow has moved on to 1.0, and that must not reach a rig which
  // was not advanced.
  EXPECT_NEAR(Bone(twin, "Hips/Spine")->localPosition().x, 1.5f, 1e-4f) << "not advanced: left as it was";
}

// Rotation keys are blended exactly as glm::slerp blends them, whatever the arc between two keys: over
// half a turn (taken the short way), tiny (blended linearly) or anything between.
TEST_F(AnimTest, RotationCurvesBlendKeysAsSlerpDoes) {
  Write("Turns", R"({
    "states": [ { "name": "turn", "clip": "turn" } ],
    "clips": { "turn": { "length": 5, "curves": [ { "path": "Hips", "property": "localRotation", "keys": [
      { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [10, 170, -5] }, { "time": 2, "value": [10, -80, 30] },
      { "time": 3, "value": [10, -79.99999, 30] }, { "time": 4, "value": [-45, 100, 0] } ] } ] } } })");
  // The same angles as in the JSON above; the two lists have to be changed together.
  const vec3 keys[] = {{0, 0, 0}, {10, 170, -5}, {10, -80, 30}, {10, -79.99999f, 30}, {-45, 100, 0}};
  Animator* a = Make("Animators/Turns");
  Transform* hips = Bone(a, "Hips");
  float t = 0;
  // The sums are 0.3, 0.75, 1.25, 1.86, 2.23, 3.0, 3.5, 4.4 and 5.4. They fall in all four spans
  // between keys, then past the last key at 4, and at the end past the clip's length of 5 as well.
  for (float step : {0.3f, 0.45f, 0.5f, 0.61f, 0.37f, 0.77f, 0.5f, 0.9f, 1.0f}) {
    t += step;
    SCOPED_TRACE("play time " + std::to_string(t));
    a->Advance(step);
    // Past the last key the clip holds it.
    const size_t i = std::min(static_cast<size_t>(t), size_t{4});
    // At 1.86 the pair is keys 1 and 2 with a blend of 0.86. At 5.4 both indexes stop at 4 and the
    // blend is 0, which is the last key itself.
    const size_t j = std::min(i + 1, size_t{4});
    const float blend = i == j ? 0.0f : t - static_cast<float>(i);
    const quat expected = glm::normalize(glm::slerp(math::Euler(keys[i]), math::Euler(keys[j]), blend));
    const quat got = hips->localRotation();
    // Compared part by part, so the sign of the quaternion has to match too, which AngleBetween
    // would let pass.
    EXPECT_FLOAT_EQ(got.w, expected.w);
    EXPECT_FLOAT_EQ(got.x, expected.x);
    EXPECT_FLOAT_EQ(got.y, expected.y);
    EXPECT_FLOAT_EQ(got.z, expected.z);
  }
}

// A curve finds its target by path once and keeps it; these are the ways a target can go or move, and
// what the curve animates afterwards ("Hips/Spine" is the target under test).
TEST_F(AnimTest, CurveTargetsFollowTheirObjectsThroughDestroysAndMoves) {
  enum class Change { Replaced, MovedOut, MovedOutThenDestroyed, OtherChildDestroyed };
  struct Case {
    const char* name;
    Change change;
    // This and the next field are never both true: one object at a time follows the curve, the one
    // first found for as long as it lives, wherever it has been moved.
    bool oldPosed;  // the spine the curve first found still follows the clip
    bool newPosed;  // the one now at the path does
  };
  const Case cases[] = {
      {"destroyed, another at its path", Change::Replaced, false, true},
      {"moved out from below: still the curve's", Change::MovedOut, true, false},
      {"moved out, then destroyed", Change::MovedOutThenDestroyed, false, true},
      {"another child below destroyed", Change::OtherChildDestroyed, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the rigs and loose objects of the row before.
    World::Get().Reset();
    Animator* a = Make("Animators/Curves");
    Transform* hips = Bone(a, "Hips");
    Transform* spine = Bone(a, "Hips/Spine");
    // The first advance looks the path up and poses the spine at 0.5, where x is 1. Changes made
    // before it would test the first lookup and not the kept target.
    a->Advance(0.5f);  // binds the curves
    ASSERT_NEAR(spine->localPosition().x, 1, 1e-4f);
    GameObject* elsewhere = GameObject::Create("Elsewhere");
    GameObject* other = GameObject::Create("Other");
    other->transform()->SetParent(hips, false);
    // Made before the old one goes, so the two never share an address.
    GameObject* replacement = GameObject::Create("Spine");
    // Reads as empty once its object is destroyed. The plain pointer gives no such sign, so after
    // the switch the old spine is used through this alone.
    Ref<Transform> old(spine);
    switch (c.change) {
      case Change::Replaced:
        // For a moment two children are called Spine. The curve stays with the first until it is
        // destroyed, and the next advance then has another to find at the path.
        replacement->transform()->SetParent(hips, false);
        DestroyNow(spine->gameObject());
        break;
      case Change::MovedOut:
        spine->SetParent(elsewhere->transform(), false);
        replacement->transform()->SetParent(hips, false);
        break;
      case Change::MovedOutThenDestroyed:
        spine->SetParent(elsewhere->transform(), false);
        // Poses the spine in its new place, so the curve is known to hold on to it after the move
        // and before it is destroyed.
        a->Advance(0.25f);
        replacement->transform()->SetParent(hips, false);
        DestroyNow(spine->gameObject());
        break;
      case Change::OtherChildDestroyed:
        DestroyNow(other);
        // The replacement is kept away from the path; if it moved, the curve would have picked it
        // by something other than its place.
        replacement->transform()->SetParent(elsewhere->transform(), false);
        break;
    }
    Transform* fresh = replacement->transform();
    const vec3 freshBefore = fresh->localPosition();
    const vec3 oldBefore = old ? old->localPosition() : vec3(0);
    // Takes the clip from 0.5 to 0.75, where x goes from 1 to 1.5; in the row with the extra
    // advance it goes from 0.75 to 1.0 and x becomes 2. A target that follows the clip therefore
    // changes visibly.
    a->Advance(0.25f);
    if (c.oldPosed) {
      ASSERT_TRUE(old);
      EXPECT_NE(old->localPosition().x, oldBefore.x) << "the first spine follows the clip";
    } else if (old) {
      EXPECT_EQ(old->localPosition().x, oldBefore.x);
    }
    if (c.newPosed)
      EXPECT_GT(fresh->localPosition().x, 0.1f) << "the spine now at the path follows the clip";
    else
      EXPECT_EQ(fresh->localPosition().x, freshBefore.x);
    // In all four rows a target exists, kept or found again, so no curve may report a missing one,
    // not even in passing.
    EXPECT_EQ(log.Count(LogLevel::Warning, "which is not there"), 0);
  }
}

TEST_F(AnimTest, EventsFireOncePerPassWithTheirArguments) {
  Animator* a = Make("Animators/Events");
  using V = std::vector<std::string>;
  a->Advance(0.25f);
  EXPECT_EQ(g_calls, V{"Ping"}) << "an event at 0 fires as the state starts";
  // A step includes the time it ends on: 0.25 to 0.5 fires the event at 0.5, and the next step
  // does not fire it again.
  a->Advance(0.25f);
  EXPECT_EQ(g_calls, (V{"Ping", "Count=7"}));
  a->Advance(0.25f);
  a->Advance(0.25f);
  // The step that ends at 1.0 reaches the loop point, which is time 0 of the next pass, so Ping is
  // called then and not a step later.
  EXPECT_EQ(g_calls, (V{"Ping", "Count=7", "Ping"})) << "the loop's next pass starts";
  g_calls.clear();
  // From 1.0 to 3.0: Count at 1.5, Ping at 2.0, Count at 2.5, Ping at 3.0. The Ping at 1.0 belongs
  // to the step before.
  a->Advance(2.0f);
  EXPECT_EQ(g_calls, (V{"Count=7", "Ping", "Count=7", "Ping"})) << "one long step passes each twice, in order";
  // The event has been passed three times by now, at 0.5, 1.5 and 2.5, and is still reported once.
  EXPECT_EQ(log.Count(LogLevel::Warning, "calls Nobody, which nothing here has"), 1);

  g_calls.clear();
  a->Play("once");
  a->Advance(0.3f);
  EXPECT_EQ(g_calls, V{"Amount=2.5"});
  // Goes from 0.3 to beyond the end at 1, so it takes in the three remaining events, the one
  // exactly at the end among them.
  a->Advance(0.8f);
  a->Advance(1.0f);
  EXPECT_EQ(g_calls, (V{"Amount=2.5", "Say=GO!", "Flag=true", "Ping"})) << "the end fires once, then nothing";

  // An event that turns the object off ends the pass.
  g_calls.clear();
  a->Play("hide");
  // This one step covers all three events; the Ping at 0.3 is dropped because the object is off by
  // the time its turn comes.
  a->Advance(0.5f);
  EXPECT_EQ(g_calls, (V{"Ping", "Hide"}));
}

// An animator that may pause does so only while nothing below it is drawn; one that always animates keeps
// going with every renderer hidden (a skeleton something else follows).
TEST_F(AnimTest, OnlyAnAnimatorThatMayPauseStopsWhileNothingBelowItIsDrawn) {
  for (bool always : {true, false}) {
    SCOPED_TRACE(always ? "always animates" : "may pause");
    Animator* a = Make("Animators/Curves", "A");
    a->alwaysAnimate = always;
    // The one drawer on the rig, so switching it off leaves nothing below the animator to be
    // drawn.
    auto* look = Bone(a, "Hips/Spine")->gameObject()->Add<MeshDrawer>();
    World::Get().Frame(0.25);
    EXPECT_NEAR(a->CurrentStateTime(), 0.25f, 1e-6f);
    look->SetEnabled(false);
    World::Get().Frame(0.25);
    EXPECT_NEAR(a->CurrentStateTime(), always ? 0.5f : 0.25f, 1e-6f);
    look->SetEnabled(true);
    World::Get().Frame(0.25);
    // A paused animator does not catch up: it goes on from 0.25 to 0.5, while the other has played
    // all three frames and stands at 0.75.
    EXPECT_NEAR(a->CurrentStateTime(), always ? 0.75f : 0.5f, 1e-6f);
    DestroyNow(a->gameObject());
  }
}

TEST_F(AnimTest, TheScheduleAdvancesLiveAnimatorsOnlyAndTimeScaleZeroFreezes) {
  Animator* a = Make("Animators/Curves", "A");
  Animator* b = Make("Animators/Curves", "B");
  Animator* gone = Make("Animators/Curves", "Gone");
  Transform* spine = Bone(a, "Hips/Spine");
  const double dt = 0.25;
  World::Get().Frame(dt);
  // The fixture has filled the step twice; if both counted, the time would be 0.5.
  EXPECT_NEAR(a->CurrentStateTime(), 0.25f, 1e-6f) << "one advance per frame";
  EXPECT_NEAR(spine->localPosition().x, 0.5f, 1e-4f);

  // The frames that follow must do without this animator, so destroying one has to take it out of
  // the schedule.
  DestroyNow(gone->gameObject());
  b->speed = 2;
  // The clock belongs to the whole process; it is set back to 1 below, before the checks that need
  // time to pass.
  FrameClock().scale = 0;
  World::Get().Frame(dt);
  World::Get().Frame(dt);
  EXPECT_NEAR(a->CurrentStateTime(), 0.25f, 1e-6f);
  EXPECT_NEAR(spine->localPosition().x, 0.5f, 1e-4f) << "nothing moves under time scale 0";
  FrameClock().scale = 1;
  World::Get().Frame(dt);
  EXPECT_NEAR(a->CurrentStateTime(), 0.5f, 1e-6f);
  EXPECT_NEAR(b->CurrentStateTime(), 0.75f, 1e-6f) << "speed 2 after 0.25 at speed 1";

  // An inactive object stands still; on its return it starts the default state from 0.
  a->gameObject()->Activate(false);
  World::Get().Frame(dt);
  EXPECT_NEAR(a->CurrentStateTime(), 0.5f, 1e-6f);
  // Played while the object is off, and lost: coming back starts the default state and not the one
  // asked for in between.
  a->Play("hold");
  a->gameObject()->Activate(true);
  EXPECT_EQ(a->CurrentStateName(), "move");
  EXPECT_EQ(a->CurrentStateTime(), 0.0f);
  World::Get().Frame(dt);
  EXPECT_NEAR(a->CurrentStateTime(), 0.25f, 1e-6f);

  // After the steps are emptied, filling the step brings the advance back, once.
  World::Get().ClearSteps();
  World::Get().SetStep("animation", Animator::AdvanceAll);
  World::Get().SetStep("animation", Animator::AdvanceAll);
  World::Get().Frame(dt);
  EXPECT_NEAR(a->CurrentStateTime(), 0.5f, 1e-6f);
}

TEST_F(AnimTest, BoneMapFromTheDataResolvesPathsBelowTheAnimator) {
  // The map has two bones whose paths exist and one, Head, whose path leads to nothing, since no
  // Neck object is declared. RightFoot is left out altogether.
  const char* scene = R"({ "objects": [
    { "id": "rig", "name": "Rig", "components": [ { "type": "Animator", "fields": { "bones": [
        { "bone": "Hips", "path": "Hips" }, { "bone": "LeftFoot", "path": "Hips/LeftLeg/LeftFoot" },
        { "bone": "Head", "path": "Hips/Neck/Head" } ] } } ] },
    { "id": "hips", "name": "Hips", "parent": "rig" },
    { "id": "leg", "name": "LeftLeg", "parent": "hips" },
    { "id": "foot", "name": "LeftFoot", "parent": "leg" } ] })";
  std::vector<GameObject*> roots = LoadObjectsFromText(scene, "bones.json");
  ASSERT_EQ(roots.size(), 1u);
  // The loaded objects are detached, and the rig under test is a live one spawned from them. The
  // bones are checked against the rig's own children, so a map still tied to the loaded originals
  // would fail. The originals are deleted by hand on the next line, before the map is used.
  GameObject* rig = Spawn(roots[0]);
  World::DeleteDetached(roots[0]);
  auto* a = rig->Find<Animator>();
  ASSERT_NE(a, nullptr);
  World::Get().Frame(1.0 / 60);
  EXPECT_TRUE(a->isHuman());
  EXPECT_EQ(a->BoneTransform(Bone::Hips), rig->transform()->Find("Hips"));
  EXPECT_EQ(a->BoneTransform(Bone::LeftFoot), rig->transform()->Find("Hips/LeftLeg/LeftFoot"));
  EXPECT_EQ(a->BoneTransform(Bone::RightFoot), nullptr) << "not mapped";
  EXPECT_EQ(a->BoneTransform(Bone::Head), nullptr) << "mapped to nothing";
  // The end marker of the enum is not a bone; asking for it must give null and not read beyond the
  // map.
  EXPECT_EQ(a->BoneTransform(Bone::Count), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning, "bone Head: nothing at \"Hips/Neck/Head\""), 1);
  EXPECT_FALSE(Make("")->isHuman());

  // The failure line is reached when loading throws nothing. An exception of another type passes
  // the handler by and fails the test as well.
  try {
    LoadObjectsFromText(R"({ "objects": [ { "id": "r", "components": [ { "type": "Animator",
        "fields": { "bones": [ { "bone": "Tail", "path": "Hips" } ] } } ] } ] })",
                        "tail.json");
    ADD_FAILURE() << "a bone name that is not a bone loads";
  } catch (const DataError& e) {
    // The message has to lead to the spot in the data: the file, then the field, then the value
    // that is wrong.
    EXPECT_NE(std::string(e.what()).find("tail.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"bones\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"Tail\" is not a bone name"), std::string::npos) << e.what();
  }
}

TEST_F(AnimTest, BrokenControllersNameTheFileAndTheProblem) {
  struct Case {
    const char* doc;
    const char* problem;
  };
  // The rows go from the file as a whole through states, transitions and their conditions,
  // parameters and curves to clips and events. Apart from the first, they are valid JSON, so it is
  // the controller's own rules that refuse them.
  const Case cases[] = {
      {"{ \"states\": [ ", ""},
      {R"({ "stats": [] })", "unknown key \"stats\""},
      {R"({ "states": [] })", "at least one state"},
      {R"({ "states": [ { "name": "a", "clip": "nope" } ] })", "state \"a\": no clip \"nope\""},
      {R"({ "states": [ { "name": "a" }, { "name": "a" } ] })", "declared twice"},
      {R"({ "states": [ { "name": "a" } ], "transitions": [ { "from": "a", "to": "b", "exitTime": 1 } ] })",
       "transitions[0]: no state \"b\""},
      {R"({ "states": [ { "name": "a" } ], "transitions": [ { "from": "any", "to": "a" } ] })",
       "needs conditions, an exit time or both"},
      {R"({ "states": [ { "name": "a" } ], "transitions": [ { "from": "any", "to": "a",
            "conditions": [ { "parameter": "Ghost", "is": true } ] } ] })",
       "no parameter \"Ghost\""},
      {R"({ "parameters": [ { "name": "B", "kind": "bool" } ], "states": [ { "name": "a" } ],
            "transitions": [ { "from": "any", "to": "a", "conditions": [ { "parameter": "B", "greater": 1 } ] } ] })",
       "bool \"B\" is tested with \"is\""},
      {R"({ "parameters": [ { "name": "X", "kind": "number" } ], "states": [ { "name": "a" } ] })",
       "unknown kind \"number\""},
      {R"({ "states": [ { "name": "a" } ], "clips": { "c": { "length": 1, "curves": [ { "property": "colour",
            "keys": [ { "time": 0, "value": [0, 0, 0] } ] } ] } } })",
       "unknown property \"colour\""},
      {R"({ "states": [ { "name": "a" } ], "clips": { "c": { "length": 1, "curves": [ { "property": "localPosition",
            "keys": [ { "time": 0.5, "value": [0, 0, 0] }, { "time": 0.5, "value": [1, 0, 0] } ] } ] } } })",
       "key times must go up"},
      {R"({ "states": [ { "name": "a" } ], "clips": { "c": { "length": 1, "curves": [ { "property": "localScale",
            "keys": [ { "time": 2, "value": [0, 0, 0] } ] } ] } } })",
       "outside the clip"},
      {R"({ "states": [ { "name": "a" } ], "clips": { "c": { "length": 1, "curves": [ { "component": "AnimTestProbe",
            "field": "note", "keys": [ { "time": 0, "value": 1 } ] } ] } } })",
       "only number and bool fields"},
      {R"({ "states": [ { "name": "a" } ], "clips": { "c": { "length": 0 } } })", "more than 0 seconds"},
      {R"({ "states": [ { "name": "a" } ], "clips": { "c": { "length": 1, "events": [ { "time": 0, "method": "Ping",
            "arg": { "x": 1 } } ] } } })",
       "expected a number, text or bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    // The rows share one file name, so a row passes only if Load reads the text as it now stands
    // and keeps nothing from the row before.
    Write("Bad", c.doc);
    try {
      AnimatorGraph::Load("Animators/Bad");
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("Resources/Animators/Bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << what;
    }
  }
  // A file that is not there and a path that climbs out of Resources are refused with the same
  // exception as bad content, so a caller needs one handler.
  EXPECT_THROW(AnimatorGraph::Load("Animators/Missing"), DataError);
  EXPECT_THROW(AnimatorGraph::Load("../Animators/States"), DataError);

  // An animator on a broken controller reports it once and does nothing.
  Animator* a = Make("Animators/Bad");
  // Bad.json still holds the text of the last row. Setting a parameter on an animator without a
  // graph must be quiet, or the one real error would be buried in warnings about missing
  // parameters.
  a->SetBool("Go", true);
  World::Get().Frame(0.1);
  World::Get().Frame(0.1);
  // Two frames and a call before them, yet one error: the failed load is remembered and not tried
  // and reported again in each frame.
  EXPECT_EQ(log.Count(LogLevel::Error, "Resources/Animators/Bad.json"), 1);
  EXPECT_EQ(a->CurrentStateName(), "");
  EXPECT_EQ(log.Count(LogLevel::Warning, "does not exist"), 0) << "no parameter warnings on top";
}

// The shipped runner controller on a rig with the runner's bone paths.
TEST_F(AnimTest, RunnerControllerDrivesTheRigFromTheGameParameters) {
  Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  GameObject* rig = GameObject::Create("Rig");
  probe = rig->Add<Probe>();
  // Parents come before their children, because the loop finds a bone's parent by path among those
  // already made.
  for (const char* path : {"Hips", "Hips/Spine", "Hips/Spine/Head", "Hips/LeftUpperLeg", "Hips/LeftUpperLeg/LeftLowerLeg",
                           "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot", "Hips/RightUpperLeg",
                           "Hips/RightUpperLeg/RightLowerLeg", "Hips/RightUpperLeg/RightLowerLeg/RightFoot",
                           "Hips/Spine/LeftUpperArm", "Hips/Spine/RightUpperArm"}) {
    // "Hips/LeftUpperLeg/LeftLowerLeg" gives a bone LeftLowerLeg below "Hips/LeftUpperLeg". "Hips"
    // has no slash, so it keeps its whole text as the name and hangs from the rig itself.
    std::string p = path;
    auto slash = p.rfind('/');
    GameObject* bone = GameObject::Create(p.substr(slash == std::string::npos ? 0 : slash + 1));
    bone->transform()->SetParent(slash == std::string::npos ? rig->transform() : rig->transform()->Find(p.substr(0, slash)), false);
  }
  auto* a = rig->Add<Animator>();
  a->controller = "Animators/Runner";
  // The game sets these by id, and an id the controller lacks would just give a warning and do
  // nothing, so a parameter renamed in the data shows up here.
  for (int id : {AnimationHash::RunSpeed, AnimationHash::Run, AnimationHash::Win, AnimationHash::Lost,
                 AnimationHash::IsInGround, AnimationHash::Rail, AnimationHash::Jump, AnimationHash::Dead,
                 AnimationHash::Attack, AnimationHash::Walk})
    EXPECT_TRUE(a->HasParameter(id)) << id;
  EXPECT_EQ(a->CurrentStateName(), "idle");

  a->SetFloat(AnimationHash::RunSpeed, 3);
  a->SetBool(AnimationHash::Run, true);
  a->Advance(0.05f);
  ASSERT_EQ(a->CurrentStateName(), "run");
  Transform* leg = rig->transform()->Find("Hips/LeftUpperLeg");
  quat first = leg->localRotation();
  a->Advance(0.25f);
  EXPECT_GT(AngleBetween(first, leg->localRotation()), 30.0f) << "the legs swing";

  a->SetTrigger(AnimationHash::Attack);
  a->Advance(0.01f);
  ASSERT_EQ(a->CurrentStateName(), "attack");
  // At most 60 steps, one second of play, so an attack that never ends fails the next check
  // instead of hanging the test.
  for (int i = 0; i < 60 && a->CurrentStateName() == "attack"; ++i) a->Advance(1.0f / 60);
  EXPECT_EQ(a->CurrentStateName(), "run") << "back to running at the attack's end";
  // The whole list is compared, so a second hit or any other call from the idle, run or attack
  // clips would fail too.
  EXPECT_EQ(g_calls, std::vector<std::string>{"Hit"}) << "the swing hits once";

  a->SetBool(AnimationHash::Jump, true);
  a->Advance(0.01f);
  EXPECT_EQ(a->CurrentStateName(), "jump");
  // Jump is cleared and Rail set before one advance, which has to lead straight from the jump to
  // the rail.
  a->SetBool(AnimationHash::Jump, false);
  a->SetBool(AnimationHash::Rail, true);
  a->Advance(0.01f);
  EXPECT_EQ(a->CurrentStateName(), "rail");
  a->SetBool(AnimationHash::Win, true);
  a->SetBool(AnimationHash::Lost, true);
  a->Advance(0.01f);
  // The second advance gives Lost its chance: if a transition led from win to lost, it would be
  // taken here.
  a->Advance(0.01f);
  EXPECT_EQ(a->CurrentStateName(), "win") << "a winner told it lost keeps celebrating";
}

TEST_F(AnimTest, EveryShippedControllerLoads) {
  Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  const fs::path dir = Resources::AssetRoot() / "Resources" / "Animators";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    // Runner.json becomes "Animators/Runner", the form in which a controller is named in the data.
    std::string path = "Animators/" + entry.path().stem().string();
    EXPECT_NO_THROW(AnimatorGraph::Load(path)) << path;
  }
  // Without a lower bound the test would pass on an empty folder, having loaded nothing.
  EXPECT_GE(count, 2);
}

// The countdown on the real game scene, from the play button's call.
class CountDownTest : public testing_support::GameSceneTest {};

TEST_F(CountDownTest, CountsDownWhileTheGamePlayScreenHasAlreadyStartedTheRace) {
  LoadGame();
  // Set by loading the game scene; the lines below go through it, so the test stops here when it
  // is missing.
  ASSERT_TRUE(Controller::self);
  GameObject* countDown = Controller::self->uiController->countDownView.Get();
  auto* text = countDown->Find<Text>();
  ASSERT_NE(text, nullptr);
  ASSERT_NE(countDown->Find<Animator>(), nullptr);
  text->text = "";  // so the first number is the clip's too
  Controller::self->gameController->DoPlay();

  std::vector<std::string> shown;
  // -1 stands for "not seen yet"; the first frame that shows the change stores its time.
  double started = -1, hintGone = -1;
  const double dt = 1.0 / 60;
  // Stops when the hint is gone, and after 300 frames, which is 5 seconds, in any case.
  for (int frame = 1; frame <= 300 && hintGone < 0; ++frame) {
    testing_support::Step(1, dt);
    // Stores a text when it differs from the last one, so a number that stays up for many frames
    // is one entry and the list shows the order of the changes.
    if (shown.empty() || shown.back() != text->text) shown.push_back(text->text);
    if (started < 0 && GlobalData::isInGamePlay) started = frame * dt;
    if (!Controller::self->uiController->tutorial->IsActivated()) hintGone = frame * dt;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO!"}));
  // Half a frame either way leaves room for frame 1 alone, so the race runs while the countdown is
  // still at its first number.
  EXPECT_NEAR(started, dt, dt / 2) << "the game-play screen's first frame starts the race";
  // 3.5 seconds is frame 210; two frames either way absorb the rounding of the summed steps.
  EXPECT_NEAR(hintGone, 3.5, 2 * dt) << "the clip's end hides the hint";
  EXPECT_TRUE(GlobalData::isInGamePlay);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

}  // namespace
}  // namespace engine
