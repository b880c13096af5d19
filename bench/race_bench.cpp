// A race frame of level 0: the player's runner and the bots running, with more bots to see how the
// cost grows with the number of runners.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"

namespace {
constexpr double kFrame = 1.0 / 60.0;

// Scene 0 on level 0 with `bots` bots in all (the scene brings four), past the countdown.
void StartRace(int bots) {
  using namespace engine;
  Launch();
  Log::SetMinimumLevel(LogLevel::Error);
  InstallScenes();
  World::Get().LoadSceneNow(0);
  GameObject* runner = Resources::Load("Prefabs/Runner");
  for (int i = 4; i < bots; ++i) {
    // Extra bots in rows behind the start line.
    vec3 at(-3.0f + 1.5f * static_cast<float>(i % 5), 0, -1.5f * static_cast<float>(1 + i / 5));
    Spawn(runner, at, quat(1, 0, 0, 0));
  }
  World::Get().Frame(kFrame);
  Controller::self->gameController->DoPlay();
  GlobalData::isInGamePlay = true;
  for (int i = 0; i < 30; ++i) World::Get().Frame(kFrame);
}

void BM_RaceFrame(benchmark::State& state) {
  StartRace(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::World::Get().Frame(kFrame);
    // Keep racing: a finished level would leave nothing to measure.
    if (!GlobalData::isInGamePlay) {
      state.PauseTiming();
      StartRace(static_cast<int>(state.range(0)));
      state.ResumeTiming();
    }
  }
  state.counters["runners"] = static_cast<double>(state.range(0) + 1);
  engine::World::Get().Reset();
}
BENCHMARK(BM_RaceFrame)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
}  // namespace
