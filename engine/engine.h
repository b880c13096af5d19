#pragma once
// A fresh launch of the engine: the game and the tests start the same way.
namespace engine {

// World::Launch (objects, time, every module's launch state and the game's registered resets go back to
// launch values), then fills the frame's module steps with the engine's own work: input, interface,
// physics, tweens, navigation, animation, layout and the preference flush. Preferences still open are
// flushed and closed first. The drawing step stays empty until a renderer fills it.
void Launch();

}  // namespace engine
