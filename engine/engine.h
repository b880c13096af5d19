#pragma once
// Hooks every engine system into the world's frame: platform answers, input, physics, tweens, navigation
// agents, animators and the preference flush. The game and the tests start the same way.
namespace engine {

// Replaces whatever systems the world had with the engine's own.
void InstallSystems();

}  // namespace engine
