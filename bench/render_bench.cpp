// The CPU side of drawing one race frame: gathering the draw list of the five-runner race (scene 0,
// the player and four bots, racing) and sorting it for the main camera, without any GL.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/gl/draw_list.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"

namespace {
constexpr double kFrame = 1.0 / 60.0;

void StartRace() {
  using namespace engine;
  Launch();
  Log::SetMinimumLevel(LogLevel::Error);
  InstallScenes();
  World::Get().LoadSceneNow(0);
  World::Get().Frame(kFrame);
  Controller::self->gameController->DoPlay();
  GlobalData::isInGamePlay = true;
  for (int i = 0; i < 30; ++i) World::Get().Frame(kFrame);
}

void BM_RaceDrawList(benchmark::State& state) {
  StartRace();
  engine::gl::DrawList list;
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) {
    state.SkipWithError("scene 0 has no main camera");
    return;
  }
  list.Gather();  // the first gather builds the font and the sprite names
  for (auto _ : state) {
    list.Gather();
    list.SortFor(*camera);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["items"] = static_cast<double>(list.items.size());
  state.counters["uiVertices"] = static_cast<double>(list.vertices.size());
  state.counters["uiGraphics"] = static_cast<double>(list.screenGraphics + list.worldGraphics);
  engine::World::Get().Reset();
}
BENCHMARK(BM_RaceDrawList)->Unit(benchmark::kMicrosecond);
}  // namespace
