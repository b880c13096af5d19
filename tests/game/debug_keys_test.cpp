// The debug keys of the player's runner: they work only in builds with the debug aids, and a build without
// them (Release) ignores the keys.
#include <gtest/gtest.h>

#include "engine/input/scripted_input.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

namespace {

// Scripted key taps go to a loaded game scene and are judged by the player's currentHeight,
// counted in heelHeight units. VESKO_DEBUG_AIDS picks at compile time which of the two tests
// exists, so one build covers one side only. Frames are stepped after the taps before a height is
// read.
class DebugKeysTest : public testing_support::GameSceneTest {};

#ifdef VESKO_DEBUG_AIDS
TEST_F(DebugKeysTest, TAddsOneHeelAndYRemovesFourOnlyForThePlayer) {
  LoadGame();
  PlayerView& player = *Controller::self->playerController->selfPlayer;
  PlayerView* bot = nullptr;
  for (const auto& v : Controller::self->playerController->playerViews)
    if (v && !v->self) bot = v.Get();
  ASSERT_NE(bot, nullptr);
  const float heel = Controller::self->playerController->heelHeight;

  engine::ScriptedInput input;
  for (int i = 0; i < 5; ++i) input.TapKey(engine::Key::T);
  testing_support::Step(12);
  EXPECT_FLOAT_EQ(player.currentHeight, 5 * heel);
  EXPECT_FLOAT_EQ(bot->currentHeight, 0) << "bots ignore the keys";

  input.TapKey(engine::Key::Y);
  testing_support::Step(3);
  EXPECT_FLOAT_EQ(player.currentHeight, 1 * heel);
  // One heel is left here, so taking four more would give 1 - 4 = -3 without the clamp at zero.
  input.TapKey(engine::Key::Y);
  testing_support::Step(3);
  EXPECT_FLOAT_EQ(player.currentHeight, 0) << "the stack never goes below zero";
}
#else
TEST_F(DebugKeysTest, WithoutTheDebugAidsTheKeysChangeNothing) {
  LoadGame();
  PlayerView& player = *Controller::self->playerController->selfPlayer;
  engine::ScriptedInput input;
  for (int i = 0; i < 3; ++i) input.TapKey(engine::Key::T);
  testing_support::Step(12);
  EXPECT_FLOAT_EQ(player.currentHeight, 0) << "no free heels";
  // Two heels are given directly, because at height 0 an ignored Y and a clamped removal would
  // look the same.
  player.UpdateHeels(2, false);
  input.TapKey(engine::Key::Y);
  testing_support::Step(3);
  EXPECT_FLOAT_EQ(player.currentHeight, 2 * Controller::self->playerController->heelHeight) << "none taken away";
}
#endif

}  // namespace
