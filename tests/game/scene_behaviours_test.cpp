// Small scene behaviours: the rotators (the camera rig's end orbit on the real scene), swipes, slow motion
// and its return in real time, the keep-alive object, the frame cap, the per-frame direction, the mesh merge
// and the sprite button.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/drawer.h"
#if VESKO_HAS_RENDER
#include "engine/render/gl/draw_list.h"
#endif
#include "game/foundation/button_sprite.h"
#include "game/foundation/dont_destroy.h"
#include "game/foundation/fps_handler.h"
#include "game/foundation/kinematic_velocity.h"
#include "game/foundation/mesh_combine.h"
#include "game/foundation/simple_rotation.h"
#include "game/foundation/swipe_gesture.h"
#include "game/foundation/time_manager.h"
#include "game/foundation/x_rotation.h"
#include "game/foundation/y_rotation.h"
#include "game/foundation/z_rotation.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "tests/support/game_scene.h"

namespace {

using engine::GameObject;
using engine::quat;
using engine::FrameClock;
using engine::vec2;
using engine::vec3;
using engine::World;
namespace math = engine::math;

// Sixty of these make one second, so the frame counts below read as time: 30 frames are half a
// second, 24 are 0.4 s.
constexpr double kFrame = 1.0 / 60.0;

// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product. The result is 0 for equal rotations and grows as 1 - cos(angle / 2), so a limit of 1e-6
// lets through a difference of about 0.16 degrees.
float RotationMiss(const quat& a, const quat& b) { return 1 - std::fabs(glm::dot(a, b)); }

// Signed turn about world y from `from` to `to`, in (-180, 180].
float YawBetween(const quat& from, const quat& to) {
  // fmod keeps the sign of its first argument, so d lies strictly between -360 and 360 and a
  // single correction is enough. From 350 to 10 degrees gives -340, which becomes 20.
  float d = std::fmod(math::EulerAngles(to).y - math::EulerAngles(from).y, 360.0f);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// World, clock, input, swipe listeners and application settings are shared by the whole process,
// so every test starts from Clean() and hands them back in TearDown(). The log capture is a
// member: it is new for each test, but not for each round of a table inside one test.
class BehavioursTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  // Listeners and scene builders are lambdas made in the test bodies, and the swipe listeners hold
  // references to locals that are gone by now. They must be dropped here, or a later test could
  // call into them.
  void TearDown() override {
    World::Get().Reset();
    World::Get().ClearSteps();
    World::Get().SetSceneBuilder(nullptr, 0);
    engine::Input::Reset();
    SwipeGesture::OnSwipe.Clear();
    engine::Application::Reset();
  }
  // Table tests call this again for each case and rely on it to undo what the last case left
  // behind, such as the clock scale of 0.5 at the end of each rotator case. Swipe listeners are
  // cleared separately.
  static void Clean() {
    engine::Launch();
  }
  // dt is real time. The clock's scale is applied on top of it, so with a scale of 0.5 sixty
  // default frames bring half a second of game time.
  static void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) World::Get().Frame(dt);
  }
  engine::LogCapture log;
};

// ---- rotators ----

class EndOrbitTest : public testing_support::GameSceneTest {};

// Yaw is measured from `start` throughout, so the turns add up: one second at full speed, then one
// at half speed, makes 1.5 times rotationSpeed. YawBetween wraps at 180 degrees, so the last check
// holds for speeds up to 120 degrees per second.
TEST_F(EndOrbitTest, TheCameraRigsEndOrbitTurnsItOnceTheRaceEndsIt) {
  LoadGame();
  Cam::CameraController& rig = *Controller::self->cameraController;
  ASSERT_TRUE(rig.yRotation) << "the scene wires the orbit";
  YRotation& orbit = *rig.yRotation;
  EXPECT_EQ(orbit.gameObject(), rig.gameObject());
  EXPECT_FALSE(orbit.enabled());
  const quat start = rig.transform()->rotation();
  testing_support::Step(30);
  EXPECT_NEAR(YawBetween(start, rig.transform()->rotation()), 0, 1e-3) << "off until the race ends";

  orbit.SetEnabled(true);  // what the runner's finish does
  ASSERT_TRUE(orbit.enabled());
  testing_support::Step(60);
  EXPECT_NEAR(YawBetween(start, rig.transform()->rotation()), orbit.rotationSpeed, 1e-2) << "one second of turning";
  FrameClock().scale = 0.5f;
  testing_support::Step(60);
  EXPECT_NEAR(YawBetween(start, rig.transform()->rotation()), orbit.rotationSpeed * 1.5f, 1e-2) << "on game time";
}

TEST_F(BehavioursTest, RotatorsTurnAtTheirSpeedAboutTheirAxisInTheirSpace) {
  // After this tilt the object's own y axis points along world z, so a turn in the wrong space
  // gives a different result. In the table a world turn is multiplied on the left of the tilt and
  // an own turn on the right.
  const quat tilt = math::Euler({90, 0, 0});  // own and world axes differ
  struct Case {
    const char* what;
    std::function<void(GameObject*)> add;
    quat afterOneSecond;  // at 30 degrees per second of game time
  };
  const Case cases[] = {
      {"YRotation, world axis", [](GameObject* g) { g->Add<YRotation>()->rotationSpeed = 30; },
       math::Euler({0, 30, 0}) * tilt},
      {"YRotation, own axis",
       [](GameObject* g) {
         auto* r = g->Add<YRotation>();
         r->rotationSpeed = 30;
         r->isSelf = true;
       },
       tilt * math::Euler({0, 30, 0})},
      {"ZRotation, world axis", [](GameObject* g) { g->Add<ZRotation>()->rotationSpeed = 30; },
       math::Euler({0, 0, 30}) * tilt},
      {"ZRotation, own axis",
       [](GameObject* g) {
         auto* r = g->Add<ZRotation>();
         r->rotationSpeed = 30;
         r->isSelf = true;
       },
       tilt * math::Euler({0, 0, 30})},
      {"XRotation, own axis", [](GameObject* g) { g->Add<XRotation>()->rotationSpeed = 30; },
       tilt * math::Euler({30, 0, 0})},
      {"SimpleRotation, own axes",
       [](GameObject* g) {
         // The length of `direction` counts: 15 degrees per second times 2 gives the 30 that the
         // other cases set directly. Normalising the direction would halve the turn.
         auto* r = g->Add<SimpleRotation>();
         r->rotationSpeed = 15;
         r->direction = {0, 2, 0};
       },
       tilt * math::Euler({0, 30, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    GameObject* g = GameObject::Create("Spinner");
    g->transform()->SetRotation(tilt);
    c.add(g);
    // Half a second at full speed gives 15 degrees, and the 60 frames at half scale give the other
    // 15. A rotator running on real time would end at 45 instead of 30.
    Frames(30);
    FrameClock().scale = 0.5f;
    Frames(60);  // half a second more of game time
    EXPECT_LT(RotationMiss(g->transform()->rotation(), c.afterOneSecond), 1e-6f);
  }
}

// ---- swipes ----

TEST_F(BehavioursTest, SwipesAreToldByAngleDistanceAndSpeed) {
  struct Raised {
    std::string direction;
    vec3 rotation, playerRotation;
  };
  struct Case {
    const char* what;
    vec2 from, to;
    // Speed follows from this: the time from press to release is two frames, so 125 pixels at
    // 0.125 s per frame are 500 pixels per second.
    double frame;  // press, one move, release: twice this between press and release
    std::string direction;  // "" when nothing is raised
    vec3 rotation{0}, playerRotation{0};
  };
  // Each limit is tried alone, and landing exactly on it raises nothing. 20 pixels in 1/32 s are
  // 640 per second, fast enough, so distance alone stops that swipe; 125 pixels in 0.25 s are 500
  // per second, so speed alone stops it, while 126 pixels make 504 and pass. The frame times 1/64
  // and 0.125 are exact in binary, so rounding cannot push a case over its limit. The 45 degree
  // case is long and fast enough and fails by its angle.
  const Case cases[] = {
      {"right", {200, 400}, {400, 400}, kFrame, "right", {0, 0, -90}, {0, 0, -90}},
      {"left", {400, 400}, {200, 400}, kFrame, "left", {0, 0, 90}, {0, 0, 90}},
      {"up", {200, 400}, {200, 600}, kFrame, "up", {90, 0, 0}, {0, 0, 0}},
      {"down", {200, 600}, {200, 400}, kFrame, "down", {-90, 0, 0}, {0, 0, 180}},
      {"mostly right", {200, 400}, {400, 480}, kFrame, "right", {0, 0, -90}, {0, 0, -90}},
      {"exactly 45 degrees to both axes", {200, 400}, {300, 500}, kFrame, ""},
      {"exactly the least distance", {200, 400}, {220, 400}, 1.0 / 64, ""},
      {"just past the least distance", {200, 400}, {221, 400}, 1.0 / 64, "right", {0, 0, -90}, {0, 0, -90}},
      {"exactly the least speed", {200, 400}, {325, 400}, 0.125, ""},
      {"just past the least speed", {200, 400}, {326, 400}, 0.125, "right", {0, 0, -90}, {0, 0, -90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    // The listener of the previous round refers to that round's `raised`, which no longer exists,
    // so it has to go before any input is played.
    SwipeGesture::OnSwipe.Clear();
    GameObject::Create("Swipes")->Add<SwipeGesture>();
    std::vector<Raised> raised;
    SwipeGesture::OnSwipe.Add([&](const std::string& d, const vec3& r, const vec3& p) {
      raised.push_back({d, r, p});
    });
    engine::ScriptedInput input;
    input.PressAt({c.from, 0});
    input.DragTo({c.to, 0}, 1);
    input.Release();
    // Press, move and release take three frames; the fourth would show a swipe that is raised a
    // second time.
    Frames(4, c.frame);
    if (c.direction.empty()) {
      EXPECT_TRUE(raised.empty());
      continue;
    }
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].direction, c.direction);
    EXPECT_EQ(raised[0].rotation, c.rotation);
    EXPECT_EQ(raised[0].playerRotation, c.playerRotation);
  }
}

TEST_F(BehavioursTest, SwipeWatchesOnlyWhileHeardAndASameFrameTapIsOnlyAPress) {
  // The same component serves both halves. It has already run four frames unheard when the
  // listener is added, so it has to look for listeners as it goes and not just once at its start.
  auto* swipe = GameObject::Create("Swipes")->Add<SwipeGesture>();
  engine::ScriptedInput input;
  input.PressAt({300, 300, 0});
  input.DragTo({500, 300, 0});
  input.Release();
  Frames(4);
  EXPECT_EQ(swipe->startPos, vec2(0)) << "nobody listens: not even the press is noted";
  EXPECT_EQ(swipe->endPos, vec2(0));

  int raised = 0;
  SwipeGesture::OnSwipe.Add([&](const std::string&, const vec3&, const vec3&) { ++raised; });
  input.Tap({100, 500, 0});
  Frames(2);
  // The tap's press is noted as a start position, but its release falls in the same frame and is
  // not taken as the end of a swipe.
  EXPECT_EQ(swipe->startPos, vec2(100, 500));
  EXPECT_EQ(raised, 0);
}

// ---- slow motion ----

TEST_F(BehavioursTest, SlowMotionReturnsToNormalSpeedOverRealTime) {
  auto* manager = GameObject::Create("Time")->Add<TimeManager>();
  GameObject::Create("Second")->Add<TimeManager>();
  ASSERT_EQ(TimeManager::Instance.TryGet(), manager) << "the first manager keeps the slot";

  manager->DoSlowmotion(true);
  EXPECT_FLOAT_EQ(FrameClock().scale, 0.05f);
  // The physics step shrinks with the scale, to 0.001 s of game time, so physics still steps once
  // per 0.02 s of real time and slowed motion stays smooth.
  EXPECT_FLOAT_EQ(FrameClock().physicsStep, 0.05f * 0.02f);
  const double start = FrameClock().unscaledElapsed;
  // -1 means not seen yet. If normal speed is never reached, the loop ends after 120 frames (2 s)
  // and the -1 fails the range check below.
  double firstFaster = -1, normal = -1;
  float last = FrameClock().scale;
  for (int i = 0; i < 120 && normal < 0; ++i) {
    Frames(1);
    double elapsed = FrameClock().unscaledElapsed - start;
    EXPECT_GE(FrameClock().scale, last) << "it only speeds up";
    // The physics step is back at its full 0.02 s in the first frame that speeds up, and does not
    // grow along with the scale.
    if (FrameClock().scale > 0.05f && firstFaster < 0) {
      firstFaster = elapsed;
      EXPECT_FLOAT_EQ(FrameClock().physicsStep, 0.02f);
    }
    // An exact comparison: the return has to end on 1 itself, not close to it.
    if (FrameClock().scale == 1.0f) normal = elapsed;
    last = FrameClock().scale;
  }
  // 0.2 s of real time held, then 0.4 s of real time to normal speed (24 frames at 60 per second).
  EXPECT_NEAR(firstFaster, 0.2, 1.5 * kFrame);
  // The margin of one and a half frames is there because changes can land only on frame
  // boundaries. Were the 0.2 s hold counted in game time, at a scale of 0.05 it would last 4 s of
  // real time, longer than the whole loop.
  EXPECT_NEAR(normal, 0.6, 1.5 * kFrame);
}

TEST_F(BehavioursTest, SlowMotionWithoutAutoOffWaitsForStopAndANewCallStopsAReturn) {
  auto* manager = GameObject::Create("Time")->Add<TimeManager>();
  manager->DoSlowmotion(false);
  Frames(300);
  EXPECT_FLOAT_EQ(FrameClock().scale, 0.05f) << "slowed until told otherwise";

  manager->StopSlowmotion();
  // 0.4 s after the stop the scale has left 0.05 but not reached 1, so the next call interrupts a
  // return that is truly under way.
  Frames(24);  // into the return
  EXPECT_GT(FrameClock().scale, 0.05f);
  EXPECT_LT(FrameClock().scale, 1.0f);
  manager->DoSlowmotion(false);
  // Two seconds are far more than a return needs, so one that had survived the second call would
  // have brought the scale up to 1 by now.
  Frames(120);
  EXPECT_FLOAT_EQ(FrameClock().scale, 0.05f) << "the return was stopped";

  manager->StopSlowmotion();
  Frames(40);
  EXPECT_EQ(FrameClock().scale, 1.0f);
  EXPECT_FLOAT_EQ(FrameClock().physicsStep, 0.02f);
}

// ---- the keep-alive object ----

TEST_F(BehavioursTest, TheFirstKeepAliveObjectSurvivesAndLaterCopiesRemoveThemselves) {
  // Both scenes bring the same keep-alive object, as a shared start-up object would be placed.
  const std::string scene = R"({ "objects": [
      { "id": "keeper", "name": "Keeper", "components": [ { "type": "DontDestroy" } ] },
      { "id": "held", "name": "Held", "parent": "keeper" },
      { "id": "plain", "name": "Plain" } ] })";
  // The text is captured by value, so the builder the world keeps does not depend on this local.
  // Both scene indices build the same objects under different source names.
  World::Get().SetSceneBuilder([scene](int i) { return engine::LoadObjectsFromText(scene, std::to_string(i) + ".json"); },
                               2);
  auto count = [](const std::string& name) {
    int n = 0;
    for (const auto& o : World::Get().Objects()) n += o->name == name;
    return n;
  };
  World::Get().LoadSceneNow(0);
  Frames(1);
  GameObject* first = World::Get().FindObject("Keeper");
  ASSERT_TRUE(first);
  // The raw pointer cannot tell whether its object still exists; the Ref can, and the loop tests
  // it after each scene change.
  engine::Ref<GameObject> keeper(first);
  EXPECT_EQ(DontDestroy::Instance.TryGet(), first->Find<DontDestroy>());

  // Away to the other scene and back again, so the last load also brings a fresh copy from the
  // very scene the surviving object came from.
  for (int index : {1, 0}) {
    SCOPED_TRACE(index);
    engine::Scenes::LoadScene(index);
    // One frame has to be enough both for the scene change and for the newly loaded copy to remove
    // itself.
    Frames(1);
    EXPECT_EQ(engine::Scenes::ActiveSceneIndex(), index);
    EXPECT_TRUE(keeper) << "the first one lives on";
    EXPECT_EQ(count("Keeper"), 1);
    EXPECT_EQ(count("Held"), 1) << "with its children";
    // One is right in two ways: 2 would mean the old scene's object stayed, 0 that the new scene's
    // never came.
    EXPECT_EQ(count("Plain"), 1) << "the rest of the old scene went";
    EXPECT_EQ(DontDestroy::Instance.TryGet(), first->Find<DontDestroy>());
  }
}

// ---- the frame cap ----

TEST_F(BehavioursTest, TheFrameCapIsSetWhenItsObjectWakes) {
  engine::Application::Reset();
  EXPECT_EQ(engine::Application::TargetFrameInterval(0.25), 0.25) << "no target: the loop's own pace";

  GameObject* holder = GameObject::Create("Holder");
  // Switched off before the component is added, so that adding it does not set the cap yet and the
  // moment of waking can be seen on its own.
  holder->Activate(false);
  holder->Add<FPSHandler>();
  EXPECT_EQ(engine::Application::frameRateCap, -1) << "asleep: nothing set yet";
  EXPECT_EQ(engine::Application::vsyncInterval, 1);

  holder->Activate(true);
  // Checked with no frame in between: the settings are made during Activate itself. With a cap of
  // 60 the interval is 1/60 s, and the loop's own 0.25 passed in no longer counts.
  EXPECT_EQ(engine::Application::frameRateCap, 60);
  EXPECT_EQ(engine::Application::vsyncInterval, 0);
  EXPECT_DOUBLE_EQ(engine::Application::TargetFrameInterval(0.25), 1.0 / 60);
}

// ---- motion direction ----

TEST_F(BehavioursTest, KinematicVelocityIsTheUnitDirectionOfTheLastFrameAndStaysFiniteWhenPaused) {
  struct Case {
    const char* what;
    float scale;
    vec3 step;
    vec3 expected;
  };
  const Case cases[] = {
      {"moving", 1, {3, 0, 4}, {0.6f, 0, 0.8f}},
      {"standing", 1, {0, 0, 0}, {0, 0, 0}},
      {"paused and standing", 0, {0, 0, 0}, {0, 0, 0}},
      {"paused and placed by a script", 0, {0, -2, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    auto* tracker = GameObject::Create("Tracker")->Add<KinematicVelocity>();
    // One frame at rest comes first, so the first step in the loop is the first movement the
    // tracker sees.
    Frames(1);
    // At scale 0 a frame has no game time, so dividing the distance moved by it would give
    // infinity or NaN. The direction must come out finite all the same.
    FrameClock().scale = c.scale;
    for (int i = 0; i < 3; ++i) {
      tracker->transform()->SetPosition(tracker->transform()->position() + c.step);
      Frames(1);
      // This form of the check also catches NaN, since any comparison with NaN is false. For the
      // moving case, (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
      EXPECT_LT(glm::length(tracker->velocity - c.expected), 1e-6f);
    }
  }
}

// ---- the mesh merge ----

struct MergeRig {
  // Carries the MeshCombine and, when asked for, a cube of its own.
  GameObject* root = nullptr;
  GameObject* arm = nullptr;    // sphere, straight below the root
  GameObject* hidden = nullptr; // inactive: not merged
  GameObject* joint = nullptr;  // no mesh of its own
  GameObject* hand = nullptr;   // capsule below the joint
  GameObject* skin = nullptr;   // bends with bones: not merged

  // Builds a small tree with one child for each case the merge has to tell apart. The root is both
  // moved and turned, so world and own coordinates differ. MeshCombine is added last, when all the
  // pieces are in place; the merge is checked after the caller has run a frame.
  static MergeRig Make(bool ownMesh) {
    MergeRig r;
    auto child = [](GameObject* parent, const char* name, vec3 position, const char* mesh) {
      GameObject* g = GameObject::Create(name);
      g->transform()->SetParent(parent->transform(), false);
      g->transform()->SetLocalPosition(position);
      if (mesh) g->Add<engine::MeshDrawer>()->mesh = mesh;
      return g;
    };
    r.root = GameObject::Create("Merged");
    r.root->transform()->SetPosition({10, 0, 0});
    r.root->transform()->SetEulerAngles({0, 90, 0});
    if (ownMesh) {
      auto* own = r.root->Add<engine::MeshDrawer>();
      own->mesh = "cube";
      // A new material for each rig, so a test can colour it without touching another object, and
      // can recognise it later by its pointer.
      own->sharedMaterial = std::make_shared<engine::Material>();
    }
    r.arm = child(r.root, "Arm", {0, 1, 0}, "sphere");
    r.hidden = child(r.root, "Hidden", {0, 0, 5}, "cube");
    r.hidden->Activate(false);
    r.joint = child(r.root, "Joint", {1, 0, 0}, nullptr);
    r.joint->transform()->SetLocalEulerAngles({0, 0, 90});
    // Two units up from a joint turned by 90 degrees is (-2, 0, 0); with the joint's own (1, 0, 0)
    // the hand sits at (-1, 0, 0) in the root's space.
    r.hand = child(r.joint, "Hand", {0, 2, 0}, "capsule");
    r.skin = child(r.root, "Skin", {0, 0, 0}, nullptr);
    r.skin->Add<engine::SkinnedMeshDrawer>();
    r.root->Add<MeshCombine>();
    return r;
  }
};

TEST_F(BehavioursTest, MeshCombineMergesItsActivePiecesRelativeToItself) {
  MergeRig r = MergeRig::Make(true);
  Frames(1);
  EXPECT_EQ(log.Count("Total mesh found 3"), 1);
  const auto& parts = r.root->Find<MeshCombine>()->parts();
  // This has to stop the test on a mismatch, because the loop below uses the index of a part to
  // read `expected`, which has three entries. The order counts too: the root's own mesh first,
  // then the arm, then the hand.
  ASSERT_EQ(parts.size(), 3u);
  struct Expected {
    const char* mesh;
    vec3 origin;  // where the piece's origin sits in the merged object's own space
  };
  // The hand: the joint's turn of 90 degrees about z takes its offset (0, 2) to (-2, 0).
  const Expected expected[] = {{"cube", {0, 0, 0}}, {"sphere", {0, 1, 0}}, {"capsule", {-1, 0, 0}}};
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(expected[i].mesh);
    EXPECT_EQ(parts[i].mesh, expected[i].mesh);
    // Transforming the point (0, 0, 0, 1) picks out the translation of the matrix. In world space
    // the arm would show up at (10, 1, 0) instead of (0, 1, 0).
    vec3 origin = vec3(parts[i].matrix * engine::vec4(0, 0, 0, 1));
    EXPECT_LT(glm::length(origin - expected[i].origin), 1e-5f) << "not world space: the merge moves with its object";
  }
  EXPECT_EQ(parts[0].material, r.root->Find<engine::MeshDrawer>()->sharedMaterial);
  EXPECT_TRUE(r.root->Find<engine::MeshDrawer>()->mesh.empty()) << "its own mesh now stands for all";
  EXPECT_TRUE(r.root->IsActivated());
  EXPECT_FALSE(r.arm->IsActivated());
  EXPECT_FALSE(r.hand->IsActivated());
  // The hand is switched off itself and not through its parent, so anything else under the joint
  // would stay active.
  EXPECT_TRUE(r.joint->IsActivated()) << "no mesh, left alone";
  EXPECT_TRUE(r.skin->IsActivated());
  EXPECT_FALSE(r.hidden->IsActivated());
}

TEST_F(BehavioursTest, MeshCombineWithoutAMeshOfItsOwnTouchesNothing) {
  MergeRig r = MergeRig::Make(false);
  Frames(1);
  // The missing mesh has to be noticed before any piece is switched off; otherwise the pieces
  // would vanish with nothing drawn in their place.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "MeshCombine on 'Merged' has no mesh renderer"), 1);
  EXPECT_TRUE(r.root->Find<MeshCombine>()->parts().empty());
  EXPECT_TRUE(r.arm->IsActivated());
  EXPECT_TRUE(r.hand->IsActivated());
  EXPECT_EQ(r.arm->Find<engine::MeshDrawer>()->mesh, "sphere");
}

#if VESKO_HAS_RENDER
// The merged mesh is what the renderer draws for the object: each piece where it was, with its look,
// and all of them moving with the object.
TEST_F(BehavioursTest, MeshCombinesMergedMeshIsDrawnInPlaceOfItsPieces) {
  MergeRig r = MergeRig::Make(true);
  r.root->Find<engine::MeshDrawer>()->sharedMaterial->SetMainColor({0.2f, 0.4f, 0.6f, 1});
  // Both colours are set before the frame in which the merge happens. The hand gets none, which is
  // why white is expected for it below.
  r.arm->Find<engine::MeshDrawer>()->material().SetMainColor({1, 0, 0, 1});
  Frames(1);
  // Gathers a fresh list on each call, so it shows the scene as it stands at that moment.
  auto drawn = [] {
    engine::gl::DrawList list;
    list.Gather();
    return list.items;
  };
  std::vector<engine::gl::DrawItem> items = drawn();
  // The three pieces once each, then the skin, which is not merged and draws itself.
  ASSERT_EQ(items.size(), 4u);
  // Root at (10, 0, 0) turned 90 degrees about y: its own origin, the arm one up, the hand one along +z.
  const vec3 at[] = {{10, 0, 0}, {10, 1, 0}, {10, 0, 1}};
  const engine::Color looks[] = {{0.2f, 0.4f, 0.6f, 1}, {1, 0, 0, 1}, engine::Color::White()};
  // Three only: the fourth item is the skin, which is no part of the merge.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(glm::length(items[i].centre - at[i]), 1e-4f);
    EXPECT_EQ(items[i].color, looks[i]);
  }
  EXPECT_NE(items[0].mesh, items[1].mesh) << "each piece keeps its own mesh";

  // No frame runs between the move and the new list, so the centres must be worked out from the
  // root's current transform when the list is gathered, not stored at the merge.
  r.root->transform()->SetPosition({10, 0, 20});
  items = drawn();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_LT(glm::length(items[1].centre - vec3(10, 1, 20)), 1e-4f) << "the merge moves with its object";
  // The root's drawer now has an empty mesh name, and that must not lead to a warning about a
  // mesh.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "asks for mesh"), 0);
}
#endif

// ---- the sprite button ----

class ButtonSpriteTestReceiver : public engine::Component {
  VESKO_COMPONENT(ButtonSpriteTestReceiver, engine::Component)
 public:
  int clicks = 0;
  void Clicked() { ++clicks; }
};
// The scene text below refers to the component and its method by these names; onClick finds its
// target through them.
VESKO_REGISTER(ButtonSpriteTestReceiver, "ButtonSpriteTestReceiver",
               [](auto& t) { t.Method("Clicked", &ButtonSpriteTestReceiver::Clicked); })

TEST_F(BehavioursTest, ButtonSpriteClicksOnAnyReleaseOverItAndSlidingOffCancels) {
  // The camera is given no position and the button lies 5 units ahead along z, in the middle of
  // the view. A fadeDuration of 0 makes the colour change at once, so it can be compared exactly
  // after a single frame.
  const std::string scene = R"({ "objects": [
      { "id": "cam", "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera" } ] },
      { "id": "button", "name": "Button", "position": [0, 0, 5], "components": [
          { "type": "SpriteDrawer" },
          { "type": "BoxCollider", "fields": { "size": [1, 1, 0.1] } },
          { "type": "ButtonSprite", "fields": {
              "targetGraphic": "button", "boxCollider": "button", "normalColor": [1, 1, 1, 1],
              "hoverColor": [0.5, 0.5, 0.5, 1], "fadeDuration": 0,
              "onClick": [ { "target": "receiver", "method": "Clicked" } ] } } ] },
      { "id": "receiver", "name": "Receiver", "components": [ { "type": "ButtonSpriteTestReceiver" } ] } ] })";
  const vec3 over{engine::Screen::width / 2.0f, engine::Screen::height / 2.0f, 0};
  const vec3 off{20, 20, 0};
  const engine::Color normal{1, 1, 1, 1}, held{0.5f, 0.5f, 0.5f, 1};
  struct Case {
    const char* what;
    vec3 press, release;
    int clicks;
  };
  const Case cases[] = {
      {"pressed and released over it", over, over, 1},
      {"pressed elsewhere, released over it", off, over, 1},
      {"pressed over it, slid off and released elsewhere", over, off, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    World::Get().SetSceneBuilder([scene](int) { return engine::LoadObjectsFromText(scene, "button.json"); }, 1);
    World::Get().LoadSceneNow(0);
    // The press is tested against the button's collider, so input must wait until physics knows
    // about it.
    Frames(3);  // the colliders have joined the physics world
    auto* button = World::Get().FindObject("Button")->Find<ButtonSprite>();
    auto* receiver = World::Get().FindObject("Receiver")->Find<ButtonSpriteTestReceiver>();
    ASSERT_TRUE(button->IsEnabledAndActive());
    engine::ScriptedInput input;
    input.PressAt(c.press);
    Frames(1);
    // The colour changes only if the press itself landed on the button; a press elsewhere leaves
    // it normal, although releasing over the button will still click.
    EXPECT_EQ(button->targetGraphic->color, c.press == over ? held : normal);
    input.DragTo(c.release, 3);
    input.Release();
    // Three frames of dragging and one for the release, with one to spare. Afterwards the button
    // is back to normal in every case, even where the pointer was let go right over it.
    Frames(5);
    EXPECT_EQ(receiver->clicks, c.clicks);
    EXPECT_FALSE(button->isHovered);
    EXPECT_EQ(button->targetGraphic->color, normal);
  }
}

}  // namespace
