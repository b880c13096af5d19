// The floating joystick on its real template, under a main camera, driven by scripted pointer input
// through the event system, and a runner that it turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/player_movement.h"
#include "game/gameplay/virtual_joystick.h"
#include "tests/support/game_scene.h"

namespace {

using engine::vec2;
using engine::vec3;
using engine::World;
using testing_support::Step;

// Pixels per interface unit in the default 540 x 960 window.
constexpr float kPixelsPerUnit = 0.5f;
// The template's ring: 360 units across, resting 560 units below the middle of the screen.
constexpr float kRing = 360;
const vec3 kRest(270, 480 - 560 * kPixelsPerUnit, 0);

// A main camera somewhere above and behind, pitched down, holding the joystick; with `runner`, an object
// facing +z that turns with it at the runner template's rotation speed.
std::string Scene(bool runner) {
  std::string objects = R"(
    { "id": "camera", "name": "Main Camera", "tag": "MainCamera", "position": [3, 8, -10], "rotation": [30, 10, 0],
      "components": [ { "type": "Camera", "fields": { "fieldOfView": 60 } } ] },
    { "id": "joystick", "template": "Prefabs/UI/Joystick", "parent": "camera" })";
  if (runner)
    objects += R"(,
    { "id": "runner", "name": "Runner",
      "components": [ { "type": "PlayerView", "enabled": false, "fields": { "rotationSpeed": 8 } },
                      { "type": "PlayerMovement", "fields": { "pv": "runner" } } ] })";
  return "{ \"objects\": [" + objects + " ] }";
}

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshLaunch(); }
  void TearDown() override { testing_support::Shutdown(); }

  void Load(bool runner) {
    std::string scene = Scene(runner);
    World::Get().SetSceneBuilder([scene](int) { return engine::LoadObjectsFromText(scene, "joystick.json"); }, 1);
    World::Get().LoadSceneNow(0);
    script = std::make_unique<engine::ScriptedInput>();  // after the launch, which forgets the devices
    Step(1);
    stick = VirtualJoystick::Instance.TryGet();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(stick->enabled()) << "the template is complete";
    if (runner) {
      movement = World::Get().FindObject("Runner")->Find<PlayerMovement>();
      ASSERT_TRUE(movement->enabled());
    }
  }
  vec2 Knob() const { return stick->jsImg->Find<engine::RectTransform>()->anchoredPosition; }
  vec2 RingCentre() const { return engine::ScreenRectOf(stick->bgImg->gameObject()).center(); }
  float Yaw() const {
    vec3 f = movement->transform()->forward();
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
  }

  engine::LogCapture log;
  std::unique_ptr<engine::ScriptedInput> script;
  VirtualJoystick* stick = nullptr;
  PlayerMovement* movement = nullptr;
};

TEST_F(JoystickTest, ThePressOnlyMovesTheRingUnderTheFinger) {
  Load(false);
  EXPECT_NEAR(RingCentre().x, kRest.x, 0.01f);
  EXPECT_NEAR(RingCentre().y, kRest.y, 0.01f);
  EXPECT_FALSE(engine::Input::multiTouch);

  const vec3 press = kRest + vec3(60, -40, 0);  // inside the ring, off its centre
  script->PressAt(press);
  Step(1);
  EXPECT_TRUE(stick->down);
  EXPECT_NEAR(RingCentre().x, press.x, 0.01f) << "the camera's depth-1 point is under the finger";
  EXPECT_NEAR(RingCentre().y, press.y, 0.01f);
  EXPECT_EQ(stick->InputDirection, vec3(0));
  EXPECT_EQ(Knob(), vec2(0));
  EXPECT_EQ(stick->distance, 0);

  // A press beside the ring is not the joystick's.
  script->Release();
  script->PressAt(press + vec3(0, 300, 0));
  Step(2);
  EXPECT_FALSE(stick->down);
  EXPECT_NEAR(RingCentre().y, press.y, 0.01f);
}

TEST_F(JoystickTest, DirectionIsTheFingerInTheRingClampedAtTheRimWithTheKnobAtAThird) {
  struct Case {
    vec2 offset;  // pixels from the press
    vec3 direction;
  };
  const float h = std::sqrt(0.5f);
  // The ring is 180 pixels across: 45 pixels is a quarter of it, half-way to the rim.
  for (const Case& c : {Case{{45, 0}, {0.5f, 0, 0}}, Case{{0, -45}, {0, 0, -0.5f}}, Case{{200, 0}, {1, 0, 0}},
                        Case{{-300, 300}, {-h, 0, h}}, Case{{90, 90}, {h, 0, h}}}) {
    SCOPED_TRACE(std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y));
    testing_support::FreshLaunch();
    Load(false);
    script->PressAt(kRest);
    script->DragTo(kRest + vec3(c.offset, 0));
    Step(2);
    EXPECT_NEAR(stick->InputDirection.x, c.direction.x, 1e-4f);
    EXPECT_EQ(stick->InputDirection.y, 0);
    EXPECT_NEAR(stick->InputDirection.z, c.direction.z, 1e-4f);
    EXPECT_LE(glm::length(stick->InputDirection), 1 + 1e-6f);
    EXPECT_NEAR(Knob().x, c.direction.x * kRing / 3, 1e-2f);
    EXPECT_NEAR(Knob().y, c.direction.z * kRing / 3, 1e-2f);
  }
}

TEST_F(JoystickTest, DistanceTrailsTheKnobByOneEventAndOutlivesTheRelease) {
  Load(false);
  script->PressAt(kRest);
  script->DragTo(kRest + vec3(45, 0, 0));  // knob to 60 units
  script->DragTo(kRest + vec3(200, 0, 0));  // knob to 120
  Step(2);
  EXPECT_EQ(stick->distance, 0) << "measured before the first move of the knob";
  Step(1);
  EXPECT_NEAR(stick->distance, 60.0f / 33, 1e-4f);
  EXPECT_NEAR(Knob().x, 120, 1e-2f);

  // A ring with no area cannot map the finger: the distance still follows, direction and knob stay.
  auto* ring = stick->bgImg->Find<engine::RectTransform>();
  ring->sizeDelta = {0, 0};
  script->DragTo(kRest + vec3(-200, 0, 0));
  Step(1);
  EXPECT_NEAR(stick->distance, 120.0f / 33, 1e-4f);
  EXPECT_NEAR(stick->InputDirection.x, 1, 1e-5f);
  EXPECT_NEAR(Knob().x, 120, 1e-2f);
  ring->sizeDelta = {kRing, kRing};

  script->Release();
  Step(1);
  EXPECT_FALSE(stick->down);
  EXPECT_EQ(stick->InputDirection, vec3(0));
  EXPECT_EQ(Knob(), vec2(0));
  EXPECT_NEAR(stick->distance, 120.0f / 33, 1e-4f) << "only a turning runner clears it";
  EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
}

// The runner turns toward the joystick's direction by at most rotationSpeed x distance x step per
// physics step, ending exactly on it.
TEST_F(JoystickTest, TheRunnerTurnsTowardTheDirectionByABoundedStepAndStopsOnIt) {
  struct Case {
    vec2 first, second;  // two drag positions, pixels from the press: the second sets the distance
    float targetYaw;
  };
  for (const Case& c : {Case{{200, 0}, {250, 0}, 90}, Case{{20, 0}, {25, 0}, 90},
                        Case{{-200, -200}, {-250, -250}, -135}, Case{{0, 200}, {0, 250}, 0}}) {
    SCOPED_TRACE(c.targetYaw);
    testing_support::FreshLaunch();
    Load(true);
    script->PressAt(kRest);
    script->DragTo(kRest + vec3(c.first, 0));
    script->DragTo(kRest + vec3(c.second, 0));
    Step(2);
    EXPECT_TRUE(movement->isDown);
    EXPECT_NEAR(Yaw(), 0, 1e-3f) << "no travel yet";
    Step(1);
    ASSERT_GT(stick->distance, 0);
    const float bound = 8 * stick->distance * engine::FrameClock().physicsStep * engine::kRad2Deg;
    const vec3 d = stick->InputDirection;
    const float target = std::atan2(d.x, d.z) * engine::kRad2Deg;
    EXPECT_NEAR(target, c.targetYaw, 0.01f) << "screen right is +x, screen up +z";

    float previous = Yaw();
    int steps = 0;
    for (int frame = 0; frame < 400 && std::fabs(Yaw() - target) > 1e-3f; ++frame) {
      double before = engine::FrameClock().physicsElapsed;
      Step(1);
      int ran = static_cast<int>(std::lround((engine::FrameClock().physicsElapsed - before) / engine::FrameClock().physicsStep));
      float turned = std::fabs(Yaw() - previous);
      float left = std::fabs(target - previous);
      EXPECT_NEAR(turned, std::min(bound * ran, left), 1e-2f) << "frame " << frame;
      previous = Yaw();
      steps += ran;
    }
    EXPECT_NEAR(Yaw(), target, 1e-3f);
    EXPECT_GT(movement->transform()->up().y, 0.9999f) << "upright";
    Step(30);
    EXPECT_NEAR(Yaw(), target, 1e-3f) << "no overshoot while held";
    if (c.targetYaw != 0) EXPECT_GT(steps, 0);
  }
}

TEST_F(JoystickTest, WithoutInputTheRunnerKeepsItsHeading) {
  Load(true);
  // Held on the joystick without a drag: no direction, no travel.
  script->PressAt(kRest);
  Step(30);
  EXPECT_TRUE(movement->isDown);
  EXPECT_NEAR(Yaw(), 0, 1e-3f);

  // Turn part of the way, then let go: the heading stays and the next gesture starts from no travel.
  script->DragTo(kRest + vec3(200, 0, 0));
  script->DragTo(kRest + vec3(250, 0, 0));
  Step(3);  // a physics step or two at 33 degrees each
  script->Release();
  Step(1);
  const float kept = Yaw();
  ASSERT_GT(kept, 1);
  ASSERT_LT(kept, 90);
  EXPECT_FALSE(movement->isDown);
  EXPECT_EQ(stick->distance, 0);
  Step(60);
  EXPECT_NEAR(Yaw(), kept, 1e-3f);

  // Held anywhere with travel left on the joystick but no direction: still nothing turns.
  script->PressAt(kRest + vec3(0, 500, 0));
  Step(1);
  ASSERT_TRUE(movement->isDown);
  ASSERT_FALSE(stick->down) << "not a press on the joystick";
  stick->distance = 3;
  Step(60);
  EXPECT_EQ(stick->InputDirection, vec3(0));
  EXPECT_NEAR(Yaw(), kept, 1e-3f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
}

TEST_F(JoystickTest, WithoutAMainCameraOrAJoystickEachSaysSoAndStaysOff) {
  const std::string scene = R"({ "objects": [
      { "id": "joystick", "template": "Prefabs/UI/Joystick" },
      { "id": "runner", "name": "Runner", "components": [ { "type": "PlayerMovement" } ] } ] })";
  World::Get().SetSceneBuilder([scene](int) { return engine::LoadObjectsFromText(scene, "bare.json"); }, 1);
  World::Get().LoadSceneNow(0);
  script = std::make_unique<engine::ScriptedInput>();
  script->PressAt(kRest);
  script->DragTo(kRest + vec3(200, 0, 0));
  Step(4);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no main camera"), 1);
  EXPECT_FALSE(VirtualJoystick::Instance->enabled());
  EXPECT_FALSE(VirtualJoystick::Instance->down);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "PlayerMovement on 'Runner': no pv"), 1);
}

}  // namespace
