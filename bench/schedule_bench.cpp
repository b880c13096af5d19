// The engine's per-frame costs that grow with the number of objects, apart from any game code: a frame of
// objects whose components have nothing to do each frame, and the world position of a deep bone while
// the rig's root moves.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/render/drawer.h"

namespace {
using engine::GameObject;
using engine::Transform;

// `count` rigs of a root and a chain of `depth` bones, each bone with a renderer.
void BuildRigs(int count, int depth) {
  engine::World::Get().Reset();
  for (int i = 0; i < count; ++i) {
    Transform* parent = GameObject::Create("Rig")->transform();
    for (int d = 0; d < depth; ++d) {
      GameObject* bone = GameObject::Create("Bone");
      bone->Add<engine::MeshDrawer>();
      bone->transform()->SetParent(parent, false);
      bone->transform()->SetLocalPosition({0, 0.2f, 0});
      parent = bone->transform();
    }
  }
}

void BM_FrameOfIdleComponents(benchmark::State& state) {
  BuildRigs(static_cast<int>(state.range(0)), 9);
  engine::World::Get().Frame(1.0 / 60.0);  // the first frame starts everything
  for (auto _ : state) engine::World::Get().Frame(1.0 / 60.0);
  state.counters["objects"] = static_cast<double>(engine::World::Get().ObjectCount());
  engine::World::Get().Reset();
}
BENCHMARK(BM_FrameOfIdleComponents)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A script moves the root, then the leaf's placement is read a few times, as the physics sync does.
void BM_DeepBonePosition(benchmark::State& state) {
  BuildRigs(1, 9);
  Transform* root = engine::World::Get().Objects().front()->transform();
  Transform* leaf = root;
  while (leaf->childCount() > 0) leaf = leaf->GetChild(0);
  float x = 0;
  for (auto _ : state) {
    root->SetPosition({x += 0.01f, 0, 0});
    for (int i = 0; i < 4; ++i) {
      benchmark::DoNotOptimize(leaf->position());
      benchmark::DoNotOptimize(leaf->rotation());
    }
  }
  engine::World::Get().Reset();
}
BENCHMARK(BM_DeepBonePosition);
}  // namespace
