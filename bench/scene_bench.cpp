// A frame of the game scene standing at its menu (the level loaded, five runners standing), a reload
// of that scene, and the load of large data files (one long chain of parents, many objects), whose
// time grows with the file's size.
#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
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

// N objects, each the child of the one before (a chain) or all roots, each with a few keys.
std::string ManyObjects(int n, bool chain) {
  std::string list;
  for (int i = 0; i < n; ++i) {
    list += (i ? ", " : "") + std::string(R"({"id": "o)") + std::to_string(i) + "\"";
    if (chain && i > 0) list += R"(, "parent": "o)" + std::to_string(i - 1) + "\"";
    list += R"(, "layer": 1, "tag": "t"})";
  }
  return R"({"objects": [)" + list + "]}";
}

void BM_LoadObjects(benchmark::State& state) {
  const std::string text = ManyObjects(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state)
    for (engine::GameObject* root : engine::LoadObjectsFromText(text, "bench.json")) engine::World::DeleteDetached(root);
  state.SetComplexityN(state.range(0));
}
// Chains of 4,000 and 16,000 objects; 40,000 and 160,000 roots.
BENCHMARK(BM_LoadObjects)->Args({4000, 1})->Args({16000, 1})->Args({40000, 0})->Args({160000, 0})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
