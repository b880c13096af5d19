#pragma once
// Starts the real game scene headless, as a fresh launch of the game would, and steps its frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace testing_support {

// A fresh launch of the game (engine::Launch: objects, time, every engine module's state, preferences in
// memory, the game's static state, the frame's module steps), with the fixed seed, the scenes, and the
// local clock on game frames starting at `clockStart`.
void FreshLaunch(engine::DateTime clockStart = engine::DateTime(2026, 3, 1, 12, 0, 0));
// The part of a launch that forgets the previous one (World::Launch), with the fixed seed: the frame's
// module steps stay empty and there are no scenes (for fixtures built in code).
void ResetGameState();
void Shutdown();

// An inactive object: its components' own steps never run, for fixtures that only read their fields.
engine::GameObject* Parked(const std::string& name);

// Frames of `dt` seconds.
void Step(int frames = 1, double dt = 1.0 / 60.0);
// Steps until `done` holds or `maxFrames` ran; returns whether it held.
bool StepUntil(const std::function<bool()>& done, int maxFrames = 600, double dt = 1.0 / 60.0);

class GameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads scene 0 and runs its first frame (every start-up step).
  void LoadGame();
  engine::LogCapture log;
};

// Scene 0 on the local platform stand-ins, with preferences and the stand-ins' files in a data folder of
// the test's own, as a desktop run keeps them.
class LocalPlatformSceneTest : public GameSceneTest {
 protected:
  explicit LocalPlatformSceneTest(std::string folderName) : folderName_(std::move(folderName)) {}
  void SetUp() override;
  void TearDown() override;
  // A new launch of the game on the same data folder.
  void Relaunch();
  // Scene 0 once its opening fade no longer covers the buttons and the store is connected.
  void LaunchScene();
  std::filesystem::path data;

 private:
  void UseDataFolder();
  std::string folderName_;
};

}  // namespace testing_support
