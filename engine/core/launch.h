#pragma once
// The launch state: what a fresh launch of the game starts from.
//
// The engine's modules keep their state in records that the world owns (World::LaunchState<T>): made on
// first use, dropped by World::Launch, so the next use starts from a new one. Values that stay where they
// are declared (the game's flags, counters, instance slots and events; settings such as the physics'
// gravity or the screen's size) say beside their declaration how they go back to their launch values,
// with a LaunchReset; World::Launch runs every one of them. The clock goes back with the world's Reset.
#include <functional>

namespace engine {

class LaunchReset {
 public:
  // Registers `reset` for every later launch (made by a static initialiser, next to the values it resets).
  explicit LaunchReset(std::function<void()> reset);
  LaunchReset(const LaunchReset&) = delete;
  LaunchReset& operator=(const LaunchReset&) = delete;

  // Runs every registered reset, in the order they were registered.
  static void RunAll();
  static size_t Count();
};

}  // namespace engine
