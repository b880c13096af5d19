// Pointer, touch and key frames from scripted and pushed events, and the camera's screen conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

// Compares the distance between the two vectors with the tolerance, not each component. Each
// argument is evaluated once, into a local, and the do/while makes the macro a single statement
// that is safe after an unbraced if or for.
#define EXPECT_VEC_NEAR(a, b, tol)                                                             \
  do {                                                                                         \
    vec3 a_ = (a), b_ = (b);                                                                \
    EXPECT_LT(glm::length(a_ - b_), (tol)) << "(" << a_.x << ", " << a_.y << ", " << a_.z << ") vs (" \
                                           << b_.x << ", " << b_.y << ", " << b_.z << ")";     \
  } while (0)

// What game code sees of the primary pointer in its OnFrame: "D" down, "H" held, "U" up, "-" nothing.
std::string PointerFlags() {
  // The flags combine: a press that lasts gives "DH" on its first frame, while a press and release
  // inside one frame give "DU", with no held state.
  std::string s;
  if (Input::PointerPressed(0)) s += "D";
  if (Input::PointerHeld(0)) s += "H";
  if (Input::PointerReleased(0)) s += "U";
  return s.empty() ? "-" : s;
}

// Reads the input in OnFrame, as the game's components do.
class InputProbe : public Component {
  VESKO_COMPONENT(InputProbe, Component)
 public:
  // Both lists grow by one entry per frame, so once cleared, index i is the i-th frame stepped
  // since.
  std::vector<std::string> frames;
  std::vector<vec3> positions;
  void OnFrame() override {
    frames.push_back(PointerFlags());
    positions.push_back(Input::PointerPosition());
  }
};
VESKO_REGISTER(InputProbe, "InputProbe", [](auto&) {})

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launch();
    probe = GameObject::Create("Probe")->Add<InputProbe>();
  }
  void TearDown() override {
    World::Get().Reset();
    // The input state is static and not part of the world, so resetting the world alone would
    // carry a held button into the next test.
    Input::Reset();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) World::Get().Frame(1.0 / 60);
  }

  InputProbe* probe = nullptr;
  // Built with the fixture, before SetUp runs, so it also covers messages logged during the
  // launch.
  LogCapture log;
};

TEST_F(InputTest, PrimaryPointerFrames) {
  const vec3 at{100, 200, 0};
  struct Case {
    const char* what;
    // Fills the script before the first frame. Cases that ignore it push device events straight
    // into the queue instead.
    std::function<void(ScriptedInput&)> script;
    std::vector<std::string> expected;  // one per frame
  };
  const std::vector<Case> cases{
      {"press, hold, release",
       [&](ScriptedInput& s) {
         // The press lands on frame 0, the wait leaves frames 1 and 2 held, and the release lands
         // on frame 3: "DH", "H", "H", "U", then "-".
         s.PressAt(at);
         s.Wait(2);
         s.Release();
       },
       {"DH", "H", "H", "U", "-"}},
      {"press two frames from now", [&](ScriptedInput& s) { s.PressAt(2, at); }, {"-", "-", "DH", "H", "H"}},
      {"press and release within one frame", [&](ScriptedInput& s) { s.Tap(at); }, {"DU", "-", "-"}},
      {"the device pushes down and up before one frame",
       [&](ScriptedInput&) {
         // Both events are queued before the step, so one frame takes them together.
         Input::Push(InputEvent::PointerDown(at));
         Input::Push(InputEvent::PointerUp(at));
       },
       {"DU", "-"}},
      {"the first touch is the primary pointer",
       [&](ScriptedInput& s) {
         // The finger id is 3 on purpose: being the first touch makes it primary, not having id 0.
         s.TouchDown(3, at);
         s.Wait(1);
         s.TouchUp(3);
       },
       {"DH", "H", "U", "-"}},
      {"the right button is not the primary pointer",
       [&](ScriptedInput&) { Input::Push(InputEvent::PointerDown(at, 1)); }, {"-", "-"}},
      {"a release without a press", [&](ScriptedInput& s) { s.Release(); }, {"-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe->frames.clear();
    probe->positions.clear();
    // Some cases end with the button still down, such as the press two frames ahead, and that must
    // not leak into the next case.
    Input::Reset();
    ScriptedInput script;
    c.script(script);
    // The length of the expected list decides how many frames the case runs.
    Step(static_cast<int>(c.expected.size()));
    EXPECT_EQ(probe->frames, c.expected);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // The position is compared only on frames with a press, since other frames may come before
      // any pointer event.
      if (c.expected[i].find('D') != std::string::npos) {
        EXPECT_EQ(probe->positions[i], at);
      }
    }
  }
  // Button numbers just outside the range, below and above, answer false.
  EXPECT_FALSE(Input::PointerPressed(-1));
  EXPECT_FALSE(Input::PointerHeld(Input::kMouseButtons));
}

TEST_F(InputTest, DragMovesOverItsFrames) {
  ScriptedInput script;
  const vec3 from{50, 60, 0}, to{250, 460, 0};
  const int frames = 4;
  // The press takes frame 0, the drag frames 1 to 4, the release frame 5, and frame 6 is idle,
  // hence frames + 3 steps.
  script.PressAt(from);
  script.DragTo(to, frames);
  script.Release();
  Step(frames + 3);
  ASSERT_EQ(probe->frames.size(), static_cast<size_t>(frames + 3));
  EXPECT_EQ(probe->frames[0], "DH");
  EXPECT_EQ(probe->positions[0], from);
  for (int k = 1; k <= frames; ++k) {
    EXPECT_EQ(probe->frames[k], "H") << k;
    // Frame k is k/4 of the way: k = 1 gives (100, 160), and k = 4 is the target itself.
    EXPECT_VEC_NEAR(probe->positions[k], from + (to - from) * (static_cast<float>(k) / frames), 1e-3f);
  }
  EXPECT_EQ(probe->frames[frames + 1], "U");
  EXPECT_EQ(probe->positions[frames + 1], to);
  EXPECT_EQ(probe->frames[frames + 2], "-");
  // Every scripted action has been used up, so no event is left waiting for a later frame.
  EXPECT_TRUE(script.Done());
}

TEST_F(InputTest, KeyTapIsDownOnce) {
  struct Case {
    Key key;
    bool back;
  };
  // Escape and Back both count as the back button; the other keys must not.
  for (const Case& c : std::vector<Case>{{Key::Space, false},
                                         {Key::Escape, true},
                                         {Key::Back, true},
                                         {Key::T, false},
                                         {Key::Digit9, false}}) {
    SCOPED_TRACE(static_cast<int>(c.key));
    ScriptedInput script;
    // A key tap spans two frames, down on the first and up on the second, whereas a pointer tap
    // has both in one.
    script.TapKey(c.key);
    Step();
    EXPECT_TRUE(Input::KeyPressed(c.key));
    EXPECT_TRUE(Input::KeyHeld(c.key));
    EXPECT_FALSE(Input::KeyReleased(c.key));
    EXPECT_TRUE(Input::AnythingPressed());
    EXPECT_EQ(Input::BackPressed(), c.back);
    // Some other key must stay up; the choice avoids comparing the key with itself.
    EXPECT_FALSE(Input::KeyPressed(c.key == Key::A ? Key::B : Key::A));
    Step();
    EXPECT_FALSE(Input::KeyPressed(c.key));
    EXPECT_FALSE(Input::KeyHeld(c.key));
    EXPECT_TRUE(Input::KeyReleased(c.key));
    EXPECT_FALSE(Input::AnythingPressed());
    EXPECT_FALSE(Input::BackPressed());
    Step();
    // The release shows for one frame only, like the press.
    EXPECT_FALSE(Input::KeyReleased(c.key));
  }
  // Neither the "no key" value nor a number past the key table may report a state.
  EXPECT_FALSE(Input::KeyHeld(Key::None));
  EXPECT_FALSE(Input::KeyPressed(static_cast<Key>(kKeyCount + 5)));
}

TEST_F(InputTest, MultiTouchFlag) {
  const vec3 a{10, 10, 0}, b{300, 500, 0}, c{320, 540, 0};
  struct Case {
    bool multiTouch;
    std::vector<int> counts;  // per frame
  };
  // A lifted finger still counts in the frame it lifts: with multi-touch, finger 0 goes up in
  // frame 3 (count 2) and is gone in frame 4 (count 1). With single touch the second finger is
  // ignored throughout, and isn't promoted when the first one lifts, so frame 4 counts 0.
  for (const Case& tc : std::vector<Case>{{true, {1, 2, 2, 2, 1, 0}}, {false, {1, 1, 1, 1, 0, 0}}}) {
    SCOPED_TRACE(tc.multiTouch ? "multi-touch" : "single touch");
    Input::Reset();
    Input::multiTouch = tc.multiTouch;
    ScriptedInput script;
    // Each call takes one frame, so the five actions fill frames 0 to 4 and frame 5 is idle.
    script.TouchDown(0, a);
    script.TouchDown(1, b);
    script.TouchMove(1, c);
    script.TouchUp(0);
    script.TouchUp(1);
    for (size_t f = 0; f < tc.counts.size(); ++f) {
      SCOPED_TRACE(f);
      Step();
      EXPECT_EQ(Input::TouchCount(), tc.counts[f]);
      // The second finger never drives the pointer.
      EXPECT_EQ(Input::PointerPosition(), a);
      // Only finger 0 lifting, in frame 3, releases the pointer; finger 1 lifting in frame 4 does
      // not.
      EXPECT_EQ(Input::PointerReleased(0), f == 3);
      if (f == 2 && tc.multiTouch) {
        // The argument is an index into the current touches, not a finger id; here the two happen
        // to agree.
        Touch second = Input::TouchAt(1);
        EXPECT_EQ(second.fingerId, 1);
        EXPECT_EQ(second.phase, TouchStage::Moving);
        EXPECT_EQ(second.position, c);
        EXPECT_EQ(Input::TouchAt(0).phase, TouchStage::Holding);
      }
    }
  }
  // An index with no touch gives a touch with finger id -1 and logs a warning.
  EXPECT_EQ(Input::TouchAt(7).fingerId, -1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Input.TouchAt(7)"), 1);
}

TEST_F(InputTest, OneInputStepPerFrame) {
  World::Get().SetStep("input", Input::BeginFrame);  // filled again: still one input step per frame
  ScriptedInput script;
  script.PressAt({5, 5, 0});
  script.Release();
  Step(2);
  // The script hands out one action per frame, so "DH" then "U" shows that the second SetStep
  // replaced the step instead of adding another.
  EXPECT_EQ(probe->frames, (std::vector<std::string>{"DH", "U"}));

  // Without the step nothing arrives; filling it again brings it back.
  World::Get().ClearSteps();
  script.PressAt({6, 6, 0});
  Step();
  // The script does not advance while the step is missing, so the press is delayed, not lost: it
  // arrives in the frame after the refill.
  EXPECT_FALSE(Input::PointerHeld(0));
  World::Get().SetStep("input", Input::BeginFrame);
  Step();
  EXPECT_EQ(probe->frames.back(), "DH");
  EXPECT_EQ(probe->positions.back(), vec3(6, 6, 0));

  // A pushed event waits for the next frame.
  probe->frames.clear();
  Input::Push(InputEvent::PointerUp({7, 7, 0}));
  // Still held from the press at (6, 6): pushing only queues the release, and the state changes
  // when the input step runs.
  EXPECT_TRUE(Input::PointerHeld(0));
  Step();
  EXPECT_EQ(probe->frames.back(), "U");
}

// ---- camera conversions ----

class CameraTest : public InputTest {};

TEST_F(CameraTest, ScreenAndWorldConversions) {
  struct Case {
    const char* what;
    vec3 position, euler;
    float fov;
    int width, height;
    bool parented;
  };
  const std::vector<Case> cases{
      {"at the origin, default screen", {0, 0, 0}, {0, 0, 0}, 60, 540, 960, false},
      {"moved and tilted, landscape", {3, 5, -7}, {20, 45, 0}, 40, 960, 540, false},
      {"rolled, wide view", {-2, 1, 4}, {0, -90, 10}, 90, 1080, 1920, false},
      {"under a turned rig", {1, 8, -12}, {35, 0, 0}, 55, 540, 960, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected pixel positions below depend on this size, so it is set before any conversion.
    Screen::width = c.width;
    Screen::height = c.height;
    GameObject* go = GameObject::Create("Camera");
    if (c.parented) {
      GameObject* rig = GameObject::Create("Rig");
      rig->transform()->SetPosition({0, 2, 3});
      rig->transform()->SetEulerAngles({0, 120, 0});
      // The scale moves the eye, as one local unit becomes three, but must not stretch depths or
      // the view: the checks below measure in world units from the eye.
      rig->transform()->SetLocalScale({3, 3, 3});
      go->transform()->SetParent(rig->transform(), false);
    }
    go->transform()->SetLocalPosition(c.position);
    go->transform()->SetLocalEulerAngles(c.euler);
    auto* cam = go->Add<Camera>();
    cam->fieldOfView = c.fov;
    Transform* t = go->transform();
    const vec3 eye = t->position(), fwd = t->forward(), up = t->up(), right = t->right();
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height), d = 7.5f;
    // The field of view is vertical. At 90 degrees this is 1, so at depth 7.5 the top edge lies
    // 7.5 above the centre; on a 1080 by 1920 screen the side edge lies 7.5 * 1080 / 1920, about
    // 4.22, from it.
    const float tanHalf = std::tan(c.fov * 0.5f * kDeg2Rad);

    // Straight ahead is the centre; the frustum's edges are the screen's edges.
    EXPECT_VEC_NEAR(cam->WorldToScreen(eye + fwd * d), vec3(w / 2, h / 2, d), 1e-2f);
    // The top edge maps to h, not 0: screen y grows upwards.
    EXPECT_VEC_NEAR(cam->WorldToScreen(eye + fwd * d + up * (d * tanHalf)), vec3(w / 2, h, d), 1e-2f);
    EXPECT_VEC_NEAR(cam->WorldToScreen(eye + fwd * d - right * (d * tanHalf * w / h)), vec3(0, h / 2, d),
                    1e-2f);
    // A negative z is how a caller can tell that a point is behind the camera.
    EXPECT_LT(cam->WorldToScreen(eye - fwd * d).z, 0);

    // The two directions invert each other, on and off centre.
    for (vec3 s : {vec3(w / 2, h / 2, d), vec3(10, h - 20, 3), vec3(w * 0.8f, h * 0.1f, 40)}) {
      vec3 world = cam->ScreenToWorld(s);
      // Screen z is the depth along the forward direction, not the distance from the eye, which is
      // longer off centre.
      EXPECT_NEAR(glm::dot(world - eye, fwd), s.z, 1e-3);
      EXPECT_VEC_NEAR(cam->WorldToScreen(world), s, 1e-2f);
      // The ray through a screen point passes through the world points at every depth there.
      Ray ray = cam->RayFromScreen(s);
      EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5);
      vec3 along = world - ray.origin;
      // GetPoint takes a length along the ray, so the true distance from its origin is used here
      // rather than the depth s.z.
      EXPECT_VEC_NEAR(ray.GetPoint(glm::length(along)), world, 1e-3f);
      // The renderer's matrices agree with the conversions.
      vec4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix() * vec4(world, 1);
      // After the division by w, the visible range is -1 to 1; this maps it to 0 to w, so 0 lands
      // on w / 2.
      EXPECT_NEAR((clip.x / clip.w + 1) / 2 * w, s.x, 1e-2);
      EXPECT_NEAR((clip.y / clip.w + 1) / 2 * h, s.y, 1e-2);
    }
    Ray centre = cam->RayFromScreen({w / 2, h / 2, 0});
    EXPECT_VEC_NEAR(centre.direction, fwd, 1e-5f);
    // Rays start on the near plane, not at the eye.
    EXPECT_VEC_NEAR(centre.origin, eye + fwd * cam->nearClipPlane, 1e-4f);
    // Depth 0 is the camera itself.
    EXPECT_VEC_NEAR(cam->ScreenToWorld({123, 45, 0}), eye, 1e-4f);
    // Clears this case's camera and rig before the next one builds its own; the pointers above
    // aren't used after this.
    World::Get().Reset();
  }
}

TEST_F(CameraTest, NonsenseSettingsStayFinite) {
  auto* cam = GameObject::Create("Camera")->Add<Camera>();
  Screen::width = 0;
  Screen::height = -5;
  // With a zero height and a zero angle, both the aspect ratio and the scale from the tangent
  // would divide by zero if used as they are.
  cam->fieldOfView = 0;
  // The point (1, 1, 0) is at depth 0 for a camera at the origin, a third possible division by
  // zero. Only finite results are required, not particular values.
  for (vec3 p : {cam->WorldToScreen({0, 0, 5}), cam->WorldToScreen({1, 1, 0}),
                    cam->ScreenToWorld({3, 4, 5}), cam->RayFromScreen({3, 4, 0}).direction})
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

}  // namespace
}  // namespace engine
