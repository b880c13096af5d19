#include "engine/core/launch.h"

#include <vector>

namespace engine {

namespace {
// Made on first use: resets register from static initialisers in any order.
std::vector<std::function<void()>>& Resets() {
  static auto* resets = new std::vector<std::function<void()>>();  // never destroyed, like the world
  return *resets;
}
}  // namespace

LaunchReset::LaunchReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void LaunchReset::RunAll() {
  for (const auto& reset : Resets()) reset();
}

size_t LaunchReset::Count() { return Resets().size(); }

}  // namespace engine
