#pragma once
// Taps on the real interface, the way a player's finger reaches it: find a control by its path of
// names, aim at the centre of its rectangle on screen, and press and release there through the input
// that the event system reads. A control that is hidden, has no area or lies under something else
// fails the tap with what is in the way, instead of tapping whatever is there.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"

namespace testing_support {

// The live object at `path`: names from a root of the scene down, "UI/Menu/Home/PlayButton", whether
// it is active or not; nullptr when there is none.
engine::GameObject* FindPath(const std::string& path);

// Where a tap on the object lands, in screen pixels from the bottom-left.
engine::vec3 ScreenCentre(const engine::GameObject* object);

// Whether a tap at the centre of the object would reach it: it exists, is active in the hierarchy, has
// an area on screen, and the top-most graphic there is the object or one of its children.
::testing::AssertionResult Tappable(const std::string& path);

// Checks Tappable, then presses on one frame and releases on the next, so the click lands in the second
// frame's input step. Steps exactly those two frames.
::testing::AssertionResult Tap(const std::string& path);

// ---- driving a race from the menu, for the tests of the screens around it ----

// Taps Play on the menu and steps through the countdown until the race runs.
::testing::AssertionResult TapPlayAndRace();
// Holds the bots back so that the player's own run decides the race.
void SlowBots(float speed);
// Steers the player off the line of heels and back, so it reaches the gap without any and drowns.
void SwerveOffTheHeels();
// Steps until the game-over step has run, at most `seconds` of game time.
bool RaceToResult(double seconds);

}  // namespace testing_support
