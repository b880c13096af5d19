// Whole races on each level as a fresh launch plays them: the scene's five runners (the player's left to
// run on its own, the four bots on the navigation mesh) from Play until two seconds after the result,
// once for each of three random seeds. Besides the time, each seed's race leaves a fingerprint of every
// runner's placement in every frame (counters fp1 to fp3): a change meant to leave the game's behaviour
// as it was, such as a cheaper crowd or physics set-up, must leave them unchanged in a JSON run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/platform/scripted_platform.h"
#include "engine/prefs/preferences.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_view.h"

namespace {
constexpr double kFrame = 1.0 / 60.0;
constexpr int kMostFrames = 60 * 60;    // a race that has not ended by then is reported as such
constexpr int kFramesAfterResult = 120;  // the finish's own moves (celebration, ragdolls) count too
constexpr uint32_t kSeeds[] = {1, 2, 3};

uint64_t Mix(uint64_t h, const void* bytes, size_t n) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

struct Race {
  uint64_t fingerprint = 1469598103934665603ull;
  int frames = 0;
  bool ended = false;
};

// Level `level` from Play on, with `seed`; false (and why in `error`) when the level does not exist.
bool RunRace(int level, uint32_t seed, Race& race, std::string& error) {
  using namespace engine;
  Launch();
  Log::SetMinimumLevel(LogLevel::Error);
  Random::InitState(seed);
  ScriptedPlatform::Use();
  InstallScenes();
  Preferences::SetInt("Level", level);
  World::Get().LoadSceneNow(0);
  World::Get().Frame(kFrame);
  if (!Controller::self || level >= Controller::self->levelController->maxLevel) {
    error = "there is no level " + std::to_string(level);
    return false;
  }
  Controller::self->gameController->DoPlay();
  int result = -1;
  for (; race.frames < kMostFrames && (result < 0 || race.frames < result + kFramesAfterResult); ++race.frames) {
    World::Get().Frame(kFrame);
    for (const auto& go : World::Get().Objects())
      if (go->Find<PlayerView>()) {
        const vec3 p = go->transform()->position();
        const quat q = go->transform()->rotation();
        race.fingerprint = Mix(Mix(race.fingerprint, &p, sizeof p), &q, sizeof q);
      }
    if (result < 0 && Controller::self && Controller::self->gameController->GameOverDone()) result = race.frames;
  }
  race.ended = result >= 0;
  return true;
}

void BM_LevelRace(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Race races[std::size(kSeeds)];
  for (auto _ : state) {
    for (size_t i = 0; i < std::size(kSeeds); ++i) {
      races[i] = Race{};
      std::string error;
      if (!RunRace(level, kSeeds[i], races[i], error)) {
        state.SkipWithError(error.c_str());
        engine::World::Get().Reset();
        return;
      }
    }
  }
  double frames = 0, ended = 0;
  for (size_t i = 0; i < std::size(kSeeds); ++i) {
    frames += races[i].frames;
    ended += races[i].ended ? 1 : 0;
    // Folded to 32 bits, which a counter (a double) holds exactly.
    const uint64_t h = races[i].fingerprint;
    state.counters["fp" + std::to_string(i + 1)] = static_cast<double>((h ^ (h >> 32)) & 0xffffffffu);
  }
  state.counters["frames"] = frames;
  state.counters["ended"] = ended;
  engine::World::Get().Reset();
}
BENCHMARK(BM_LevelRace)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
