// A frame of the game scene standing at its menu (the level loaded, five runners standing), and a
// reload of that scene.
#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/nav/nav_mesh.h"
#include "engine/prefs/preferences.h"

namespace {
void StartScene0() {
  engine::Launch();
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  engine::InstallScenes();
  engine::World::Get().LoadSceneNow(0);
  for (int i = 0; i < 10; ++i) engine::World::Get().Frame(1.0 / 60.0);
}

void BM_IdleFrameScene0(benchmark::State& state) {
  StartScene0();
  for (auto _ : state) engine::World::Get().Frame(1.0 / 60.0);
  state.counters["objects"] = static_cast<double>(engine::World::Get().ObjectCount());
  engine::World::Get().Reset();
}
BENCHMARK(BM_IdleFrameScene0);

void BM_ReloadScene0(benchmark::State& state) {
  StartScene0();
  for (auto _ : state) {
    engine::World::Get().LoadSceneNow(0);
    engine::World::Get().Frame(1.0 / 60.0);  // the first frame runs every start-up step
  }
  engine::World::Get().Reset();
}
BENCHMARK(BM_ReloadScene0)->Unit(benchmark::kMicrosecond);

// The same reload with the level's navigation mesh built anew each time, as before meshes were kept.
void BM_ReloadScene0BuildingTheNavMesh(benchmark::State& state) {
  StartScene0();
  for (auto _ : state) {
    engine::NavMesh::ClearCache();
    engine::World::Get().LoadSceneNow(0);
    engine::World::Get().Frame(1.0 / 60.0);
  }
  engine::World::Get().Reset();
}
BENCHMARK(BM_ReloadScene0BuildingTheNavMesh)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
