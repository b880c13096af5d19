// Cameras beside the game's rig: the timed field of view of the rig, the plain follow camera, the
// see-through fade of what stands in front of a camera, and the game scene's own camera and frame-rate cap.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/drawer.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/camera_follow.h"
#include "game/gameplay/clear_sight.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/obstacle_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/foundation/global_data.h"
#include "tests/support/game_scene.h"

using engine::Color;
using engine::GameObject;
using engine::LogLevel;
using engine::vec3;
using testing_support::Step;

namespace {

constexpr double kDt = 1.0 / 60.0;

// ---- the rig's timed field of view ----

class CameraRigFovTest : public testing_support::GameSceneTest {};

TEST_F(CameraRigFovTest, TimedViewWaitsInRealTimeThenEasesOnGameTimeAndTheRigPullsItBack) {
  struct Case {
    float scale;
  };
  for (Case c : {Case{1.0f}, Case{0.25f}}) {
    SCOPED_TRACE("time scale " + std::to_string(c.scale));
    testing_support::FreshLaunch();
    LoadGame();
    Cam::CameraController& rig = *Controller::self->cameraController;
    engine::Camera& cam = *rig.mainCamera;
    cam.fieldOfView = rig.normalFov;  // the rig's own easing has nothing to do
    const float start = cam.fieldOfView, fv = start + 20;
    engine::FrameClock().scale = c.scale;
    const float wait = 0.5f;
    rig.UpdateFieldView(fv, wait);

    std::vector<float> fov;
    const int waitFrames = static_cast<int>(std::lround(wait / kDt));
    const int easeFrames = static_cast<int>(std::lround(1.0 / (kDt * c.scale)));
    for (int i = 0; i < waitFrames + easeFrames + 60; ++i) {
      Step(1, kDt);
      fov.push_back(cam.fieldOfView);
    }
    int firstChange = -1, peak = 0;
    for (int i = 0; i < static_cast<int>(fov.size()); ++i) {
      if (firstChange < 0 && fov[i] != start) firstChange = i;
      if (fov[i] > fov[peak]) peak = i;
    }
    // The wait counts real frames whatever the time scale; the easing then takes a second of game time.
    EXPECT_NEAR(firstChange, waitFrames, 1);
    EXPECT_NEAR(peak, waitFrames + easeFrames, 2);
    EXPECT_GE(fov[peak], fv - (fv - rig.normalFov) * 0.08f - 1e-3f) << "the last step lands on the target";
    EXPECT_LE(fov[peak], fv + 1e-3f);
    EXPECT_LT(fov.back(), start + 0.5f) << "the rig's own easing brings the view back to normal";
    EXPECT_GE(fov.back(), start);
  }
}

// ---- follow camera ----

class CameraFollowTest : public testing_support::GameSceneTest {};

TEST_F(CameraFollowTest, EasesAShareOfTheWayEachFrameTowardTargetAndRotation) {
  struct Case {
    float smoothSpeed, share;  // share: what one frame covers (speeds outside 0..1 are clamped)
  };
  for (Case c : {Case{0.125f, 0.125f}, Case{0.5f, 0.5f}, Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
    SCOPED_TRACE("smoothSpeed " + std::to_string(c.smoothSpeed));
    engine::World::Get().Reset();
    GameObject* target = GameObject::Create("Target");
    target->transform()->SetPosition({10, 2, -4});
    GameObject* camera = GameObject::Create("FollowCamera");
    camera->transform()->SetPosition({0, 0, 0});
    auto* follow = camera->Add<CameraFollow>();
    follow->target = target->transform();
    follow->offset = {0, 6, -8};
    follow->rotation = {30, 90, 0};
    follow->smoothSpeed = c.smoothSpeed;
    const vec3 goal = target->transform()->position() + follow->offset;
    const engine::quat goalRotation = engine::math::Euler(follow->rotation);

    for (int frame = 1; frame <= 3; ++frame) {
      Step(1, kDt);
      // Per frame, whatever the frame time: after n frames (1 - share)^n of the way is left.
      float left = std::pow(1.0f - c.share, static_cast<float>(frame));
      vec3 expected = goal * (1.0f - left);
      EXPECT_NEAR(engine::math::Distance(camera->transform()->position(), expected), 0, 1e-4f) << "frame " << frame;
      float angleLeft = glm::degrees(glm::angle(glm::inverse(goalRotation) * camera->transform()->rotation()));
      float fullAngle = glm::degrees(glm::angle(goalRotation));
      EXPECT_NEAR(angleLeft, fullAngle * left, 0.05f) << "frame " << frame;
    }
  }
}

TEST_F(CameraFollowTest, WithoutATargetItLogsOnceAndStays) {
  GameObject* camera = GameObject::Create("FollowCamera");
  camera->transform()->SetPosition({1, 2, 3});
  camera->Add<CameraFollow>();
  Step(3);
  EXPECT_EQ(log.Count(LogLevel::Error, "no target"), 1);
  EXPECT_EQ(camera->transform()->position(), vec3(1, 2, 3));

  // A target that goes away later stops it the same way.
  GameObject* target = GameObject::Create("Target");
  auto* follow = GameObject::Create("Other")->Add<CameraFollow>();
  follow->target = target->transform();
  Step(1);
  engine::Destroy(target);
  Step(3);
  EXPECT_EQ(log.Count(LogLevel::Warning, "target is gone"), 1);
  EXPECT_FALSE(follow->enabled());
}

// ---- see-through obstacles ----

class ClearSightTest : public testing_support::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    shared = std::make_shared<engine::Material>();
    shared->shader = "Standard";
    shared->SetMainColor(kLook);
    // In front of the camera within reach, sharing one material with a box off the ray.
    wall = Box("Wall", {0, 0, 3}, true);
    aside = Box("Aside", {10, 0, 3}, true);
    beyond = Box("Beyond", {0, 0, 9}, true);
    bare = Box("Bare", {0, 0, 1.5f}, false);  // a collider without a renderer
    GameObject* go = GameObject::Create("SightCamera");
    go->transform()->SetEulerAngles({0, 180, 0});  // looking away while the boxes join the physics
    camera = go->transform();
    sight = go->Add<ClearSight>();
    sight->DistanceToPlayer = 5;
    sight->transparentShader = "Transparent";
    Step(3);
  }

  GameObject* Box(const std::string& name, const vec3& at, bool drawn) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->Add<engine::BoxCollider>();
    if (drawn) go->Add<engine::MeshDrawer>()->sharedMaterial = shared;
    return go;
  }
  static const engine::Material& Drawn(GameObject* go) {
    return *go->Find<engine::Drawer>()->DrawnMaterial();
  }
  void Look(bool atWall) { camera->SetEulerAngles({0, atWall ? 0.0f : 180.0f, 0}); }

  static constexpr Color kLook{0.2f, 0.4f, 0.6f, 1};
  engine::MaterialRef shared;
  GameObject *wall = nullptr, *aside = nullptr, *beyond = nullptr, *bare = nullptr;
  engine::Transform* camera = nullptr;
  ClearSight* sight = nullptr;
};

TEST_F(ClearSightTest, WhatTheRayHitsStaysFadedThenComesBackWithinHalfASecond) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("fade " + std::to_string(round + 1));
    Look(true);
    for (int i = 0; i < 20; ++i) {
      Step(1, kDt);
      const engine::Material& m = Drawn(wall);
      ASSERT_EQ(m.shader, "Transparent") << "frame " << i;
      // A fade added (or woken) by this frame's ray takes its first step in the next frame.
      if (i == 0) continue;
      EXPECT_FLOAT_EQ(m.color().a, 0.3f) << "held at 0.3 while hit, frame " << i;
      EXPECT_EQ(m.color().r, kLook.r);
      EXPECT_EQ(m.color().g, kLook.g);
      EXPECT_EQ(m.color().b, kLook.b);
    }
    Look(false);
    const float rate = (1.0f - 0.3f) / 0.5f;
    int restoredAt = -1;
    for (int i = 1; i <= 40 && restoredAt < 0; ++i) {
      Step(1, kDt);
      const engine::Material& m = Drawn(wall);
      if (m.shader != "Transparent") {
        restoredAt = i;
        break;
      }
      // Which of the two components runs first in a frame is open, so one frame either way.
      EXPECT_NEAR(m.color().a, 0.3f + rate * static_cast<float>(i * kDt), rate * kDt + 1e-4f) << "frame " << i;
    }
    EXPECT_GE(restoredAt, 28) << "not before about half a second";
    EXPECT_LE(restoredAt, 33) << "back within about half a second";
    const engine::Material& m = Drawn(wall);
    EXPECT_EQ(m.shader, "Standard");
    EXPECT_EQ(m.color(), kLook) << "the look before the first fade, not a faded one";
    EXPECT_FALSE(wall->Find<AutoTransparent>()->enabled());
  }

  // The wall faded its own material; the shared one, and the box using it, kept their look.
  EXPECT_TRUE(wall->Find<engine::Drawer>()->HasOwnMaterial());
  EXPECT_EQ(shared->shader, "Standard");
  EXPECT_EQ(shared->color(), kLook);
  EXPECT_EQ(&Drawn(aside), shared.get());
  EXPECT_EQ(aside->Find<AutoTransparent>(), nullptr);
  EXPECT_EQ(beyond->Find<AutoTransparent>(), nullptr) << "past DistanceToPlayer";
  EXPECT_EQ(bare->Find<AutoTransparent>(), nullptr) << "nothing drawn, nothing to fade";
}

TEST_F(ClearSightTest, MisplacedPiecesLogAndChangeNothing) {
  // A fade placed on an object that never was faded must not "restore" a default black look.
  auto* idle = aside->Add<AutoTransparent>();
  // No renderer to fade.
  auto* nothing = bare->Add<AutoTransparent>();
  nothing->BeTransparent("Transparent");
  // No shader to fade with.
  auto* blind = GameObject::Create("BlindCamera")->Add<ClearSight>();
  Look(true);
  sight->SetEnabled(false);
  blind->DistanceToPlayer = 5;
  Step(40, kDt);

  EXPECT_EQ(Drawn(aside).color(), kLook);
  EXPECT_FALSE(idle->enabled());
  EXPECT_FALSE(nothing->enabled());
  EXPECT_EQ(log.Count(LogLevel::Warning, "no renderer"), 1);
  EXPECT_FALSE(blind->enabled());
  EXPECT_EQ(log.Count(LogLevel::Error, "no transparentShader"), 1);
  EXPECT_EQ(Drawn(wall).shader, "Standard");
}

// ---- see-through and the frame-rate cap on the game scene ----

class GameSceneCameraTest : public testing_support::GameSceneTest {};

// On the real game scene, mid-race: a wall of the level standing between the camera and the player's
// runner fades; one as far beyond the runner does not, and nothing of the runner itself does.
TEST_F(GameSceneCameraTest, AWallBetweenTheCameraAndTheRunnerTurnsSeeThroughInPlay) {
  engine::Preferences::SetInt("Level", 1);  // the first level with a wall
  LoadGame();
  Controller::self->gameController->DoPlay();
  Step(2, kDt);
  ASSERT_TRUE(GlobalData::isInGamePlay);
  PlayerView& player = *Controller::self->playerController->selfPlayer;
  player.moveSpeed = 0;  // the view holds still while the walls are placed
  Step(30, kDt);
  std::vector<ObstacleView*> walls =
      Controller::self->levelController->currentLevel->FindAllInChildren<ObstacleView>();
  ASSERT_GE(walls.size(), 1u);
  GameObject* wall = walls[0]->gameObject();
  // A second copy of it, for the far side.
  GameObject* far = engine::Spawn(wall);
  engine::Transform* eye = Controller::self->cameraController->mainCamera->transform();
  const vec3 body = player.rig->position() + vec3(0, 1.5f, 0);
  const float toRunner = engine::math::Distance(eye->position(), body);
  ASSERT_GT(toRunner, 8.0f);
  wall->transform()->SetPosition(eye->position() + eye->forward() * (toRunner / 2));
  far->transform()->SetPosition(eye->position() + eye->forward() * (toRunner + 3));
  Step(3, kDt);

  const engine::Material& faded = *wall->Find<engine::Drawer>()->DrawnMaterial();
  EXPECT_EQ(faded.shader, "Transparent");
  EXPECT_FLOAT_EQ(faded.color().a, 0.3f);
  EXPECT_EQ(far->Find<AutoTransparent>(), nullptr) << "the ray ends before the runner";
  EXPECT_TRUE(player.gameObject()->FindAllInChildren<AutoTransparent>().empty()) << "the runner never fades";
}

// Scene 0 caps the frame rate as it wakes, and the window's loop paces itself by the cap: no vertical
// sync, a frame at most every 1/60 s; a lower cap slows the loop down.
TEST_F(GameSceneCameraTest, TheGameScenesFrameRateCapReachesTheWindowLoop) {
  const app::FramePacing before = app::WindowFramePacing();
  EXPECT_EQ(before.swapInterval, 1) << "a launch waits for the display";
  LoadGame();
  const app::FramePacing pacing = app::WindowFramePacing();
  EXPECT_EQ(pacing.swapInterval, 0) << "vertical sync off";
  EXPECT_DOUBLE_EQ(pacing.minFrameSeconds, 1.0 / 60);
  engine::Application::frameRateCap = 30;
  EXPECT_DOUBLE_EQ(app::WindowFramePacing().minFrameSeconds, 1.0 / 30);
}

}  // namespace
