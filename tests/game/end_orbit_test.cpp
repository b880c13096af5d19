// The camera's end orbit after a win on the stairs keeps the player's runner in sight: through the whole
// turn, the line from the camera to the runner passes through no step and no ground, on every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "game/foundation/global_data.h"
#include "game/foundation/y_rotation.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/obstacle_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

using engine::vec3;

namespace {

constexpr int kLevels = 10;
constexpr int kGround = 9, kStair = 10;

class EndOrbitTest : public testing_support::GameSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndOrbitTest, AfterAStairWinTheCameraSeesTheRunnerThroughTheWholeOrbit) {
  const int level = GetParam();
  // Heels for a climb that ends on the first steps, half way up, and near the top.
  for (int heels : {1, 4, 7}) {
    SCOPED_TRACE(std::to_string(heels) + " heels at the finish line");
    testing_support::FreshLaunch();
    engine::Preferences::SetInt("Level", level);
    LoadGame();
    ASSERT_TRUE(Controller::self);
    Controller::self->gameController->DoPlay();
    testing_support::Step(1);
    PlayerView& player = *Controller::self->playerController->selfPlayer;
    Cam::CameraController& rig = *Controller::self->cameraController;
    const float finish = Controller::self->levelController->currentLevelView->finishLine->position().z;
    // First over the line (the bots are still at the start) with a few heels: it climbs until they run out.
    // From a little before the line, past any wall there (the last run of some levels ends on one).
    float from = finish - 3;
    for (ObstacleView* wall : Controller::self->levelController->currentLevel->FindAllInChildren<ObstacleView>()) {
      const float z = wall->transform()->position().z;
      if (z > from - 1 && z < finish) from = std::max(from, z + 0.8f);
    }
    player.UpdateHeels(heels, false);
    player.transform()->SetPosition({0, 0, from});
    ASSERT_TRUE(testing_support::StepUntil([] { return Controller::self->gameController->GameOverDone(); }, 60 * 20));
    ASSERT_TRUE(Controller::self->levelController->win);
    ASSERT_TRUE(player.isInStair) << "the climb ended on the stairs";
    ASSERT_TRUE(rig.yRotation && rig.yRotation->enabled()) << "the end orbit turns the rig";

    const float speed = std::fabs(rig.yRotation->rotationSpeed);
    ASSERT_GT(speed, 0);
    const int frames = static_cast<int>(std::ceil(360 / speed * 60)) + 1;
    int blocked = 0;
    std::string first;
    for (int i = 0; i < frames; ++i) {
      testing_support::Step(1);
      const vec3 eye = rig.mainCamera->transform()->position();
      // The runner's body: its rig (raised by what heels are left) at chest height.
      const vec3 body = player.rig->position() + vec3(0, 1, 0);
      const vec3 d = body - eye;
      const float length = glm::length(d);
      for (const engine::RayHit& hit : engine::Physics::RaycastAll(eye, d / length, length)) {
        const int layer = hit.collider->gameObject()->layer;
        if (layer != kGround && layer != kStair) continue;
        if (blocked++ == 0)
          first = "frame " + std::to_string(i) + ": " + hit.collider->gameObject()->name + " at " +
                  std::to_string(hit.distance) + " of " + std::to_string(length) + ", camera y " +
                  std::to_string(eye.y) + ", runner y " + std::to_string(body.y);
        break;
      }
    }
    EXPECT_EQ(blocked, 0) << "frames with the runner hidden; first " << first;
  }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, EndOrbitTest, ::testing::Range(0, kLevels),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
