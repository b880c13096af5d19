// The self-returning effects: each puts its own object away (back to its pool) once it has finished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/drawer.h"
#include "engine/render/particle_system.h"
#include "game/foundation/celebration_particle_system.h"
#include "game/foundation/object_pool.h"
#include "game/foundation/particle_effect.h"
#include "game/foundation/particle_effects.h"
#include "game/foundation/perfect_circle.h"
#include "tests/support/game_scene.h"

using engine::GameObject;
using engine::ParticleSystem;
using testing_support::Step;

namespace {

class EffectsTest : public testing_support::GameSceneTest {
 protected:
  // A particle system on an object of its own, under `parent` when given.
  ParticleSystem* System(const std::string& name, float duration, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    auto* ps = go->Add<ParticleSystem>();
    ps->duration = duration;
    return ps;
  }
};

TEST_F(EffectsTest, ParticleEffectPlaysInItsFirstFrameAndGoesAwayWhenItsSystemStops) {
  GameObject* go = GameObject::Create("Burst");
  go->Activate(false);
  auto* ps = go->Add<ParticleSystem>();
  ps->duration = 0.5f;
  go->Add<ParticleEffect>();

  go->Activate(true);
  Step(1);
  EXPECT_EQ(ps->PlayCount(), 1);
  Step(28);
  EXPECT_TRUE(go->IsActivated()) << "still playing";
  Step(3);
  EXPECT_FALSE(go->IsActivated());

  // Reused: it does not play the system again itself, so an unplayed system sends it back at once.
  go->Activate(true);
  Step(1);
  EXPECT_EQ(ps->PlayCount(), 1);
  EXPECT_FALSE(go->IsActivated());
}

TEST_F(EffectsTest, ParticleEffectsWaitsForItsLongestSystem) {
  struct Case {
    std::vector<float> durations;
    int activeFrames;  // frames it stays active after the one it was enabled in
  };
  for (const Case& c : {Case{{}, 0}, Case{{0.2f, 0.5f}, 30}, Case{{0.5f, 0.2f}, 30}}) {
    SCOPED_TRACE(std::to_string(c.durations.size()) + " systems");
    GameObject* go = GameObject::Create("Sparks");
    go->Activate(false);
    auto* effects = go->Add<ParticleEffects>();
    std::vector<ParticleSystem*> systems;
    for (size_t i = 0; i < c.durations.size(); ++i) {
      systems.push_back(System("Spark" + std::to_string(i), c.durations[i], go));
      effects->ps.emplace_back(systems.back());
    }
    go->Activate(true);
    for (ParticleSystem* ps : systems) EXPECT_EQ(ps->PlayCount(), 1) << "played when enabled";
    Step(1);
    EXPECT_EQ(go->IsActivated(), c.activeFrames > 0) << "an empty set goes away in its first frame";
    if (c.activeFrames == 0) continue;
    Step(c.activeFrames - 3);
    EXPECT_TRUE(go->IsActivated());
    Step(3);
    EXPECT_FALSE(go->IsActivated());
  }
}

TEST_F(EffectsTest, CelebrationShotsTakeAFreeSystemSkipWhenAllAreBusyAndStopAfterDisable) {
  engine::Random::InitState(11);
  GameObject* go = GameObject::Create("Celebration");
  go->Activate(false);
  auto* celebration = go->Add<CelebrationParticleSystem>();
  std::vector<ParticleSystem*> shots;
  for (int i = 0; i < 2; ++i) {
    shots.push_back(System("Shot" + std::to_string(i), 100, go));
    shots.back()->gameObject()->Activate(false);
    celebration->particleSystems.emplace_back(shots.back());
  }
  go->Activate(true);
  // Quarter-second frames: the count passes 1 after five of them and the shot comes in the sixth.
  const double dt = 0.25;
  auto played = [&] { return std::vector<int>{shots[0]->PlayCount(), shots[1]->PlayCount()}; };
  Step(5, dt);
  EXPECT_EQ(played(), (std::vector<int>{0, 0}));
  Step(1, dt);
  EXPECT_EQ(played(), (std::vector<int>{1, 0}));
  engine::vec3 at = shots[0]->transform()->localPosition();
  EXPECT_TRUE(at.x >= -1 && at.x <= 1 && at.y >= 0 && at.y <= 2 && at.z == 0) << at.x << ", " << at.y;
  Step(6, dt);
  EXPECT_EQ(played(), (std::vector<int>{1, 1}));

  // Frame 18: both busy, the shot is skipped and the count starts again from 0. The first system is
  // put away in frame 19, but the next shot only comes in frame 24.
  Step(6, dt);
  EXPECT_EQ(played(), (std::vector<int>{1, 1}));
  shots[0]->Stop();
  Step(1, dt);
  EXPECT_FALSE(shots[0]->gameObject()->IsActivated()) << "a finished shot object is put away";
  Step(4, dt);
  EXPECT_EQ(played(), (std::vector<int>{1, 1}));
  Step(1, dt);
  EXPECT_EQ(played(), (std::vector<int>{2, 1}));

  // Disabled: no more shots, and the object goes once every shot is over.
  celebration->Disable();
  Step(12, dt);
  EXPECT_EQ(played(), (std::vector<int>{2, 1}));
  EXPECT_TRUE(go->IsActivated());
  shots[0]->Stop();
  shots[1]->Stop();
  Step(1, dt);
  EXPECT_FALSE(go->IsActivated());
}

TEST_F(EffectsTest, PerfectCircleGrowsAndFadesOutThenGoesAway) {
  GameObject* go = GameObject::Create("Perfect");
  go->Activate(false);
  auto* circle = go->Add<PerfectCircle>();
  GameObject* ring = GameObject::Create("Ring");
  ring->transform()->SetParent(go->transform(), false);
  ring->transform()->SetLocalScale({4, 4, 4});
  auto* sprite = ring->Add<engine::SpriteDrawer>();
  sprite->color = {0.2f, 0.4f, 0.6f, 0.3f};
  circle->sprite = sprite;
  circle->ps = System("Glitter", 1, go);

  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE("use " + std::to_string(use));
    go->Activate(true);
    EXPECT_EQ(circle->ps->PlayCount(), use + 1);
    EXPECT_EQ(ring->transform()->localScale(), engine::vec3(1, 1, 1));
    EXPECT_EQ(sprite->color, engine::Color(0.2f, 0.4f, 0.6f, 1));
    float alpha = 1;
    for (int i = 1; i <= 27; ++i) {
      Step(1);
      EXPECT_NEAR(ring->transform()->localScale().x, 1 + 5.0f * i / 60, 1e-4f);
      EXPECT_LT(sprite->color.a, alpha);
      alpha = sprite->color.a;
    }
    EXPECT_TRUE(go->IsActivated());
    Step(4);
    EXPECT_FALSE(go->IsActivated());
    EXPECT_EQ(sprite->color.a, 0.0f);
    EXPECT_EQ(sprite->color.r, 0.2f);
  }
}

// ---- the pool ----

TEST_F(EffectsTest, PoolHandsOutTheLowestFreeInstanceByNameAndGrowsWhenAllAreBusy) {
  // Two templates share the name "Spark", so they share instances; each still preloads its own.
  GameObject* spark = GameObject::Create("Spark");
  GameObject* sparkToo = GameObject::Create("Spark");
  GameObject* smoke = GameObject::Create("Smoke");
  GameObject* go = GameObject::Create("Pool");
  go->Activate(false);
  auto* pool = go->Add<ObjectPool>();
  pool->noOfPreloadObjects = 2;
  pool->prefabs = {spark, sparkToo, smoke};
  go->Activate(true);  // wakes: preloads

  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : pool->list) out.push_back(e->name);
    return out;
  };
  ASSERT_EQ(names(), (std::vector<std::string>{"Spark", "Spark", "Spark", "Spark", "Smoke", "Smoke"}));
  EXPECT_EQ(pool->count, 6);
  for (const auto& e : pool->list) {
    EXPECT_FALSE(e->IsActivated());
    EXPECT_EQ(e->transform()->parent(), go->transform());
  }
  pool->PreloadObjects();
  EXPECT_EQ(pool->count, 6) << "a second preload keeps what it has";

  // Each call takes the lowest free one of that name; the caller activates it.
  struct Take {
    int prefab;
    int expected;  // index in the list
  };
  for (Take t : {Take{0, 0}, Take{1, 1}, Take{2, 4}, Take{0, 2}, Take{1, 3}}) {
    GameObject* got = pool->Pool(t.prefab);
    ASSERT_EQ(got, pool->list[t.expected].Get()) << "template " << t.prefab;
    got->Activate(true);
  }
  GameObject* grown = pool->Pool(spark);
  EXPECT_EQ(pool->count, 7) << "every Spark busy: one more";
  EXPECT_EQ(grown, pool->list[6].Get());
  EXPECT_EQ(grown->name, "Spark");
  EXPECT_FALSE(grown->IsActivated());
  EXPECT_EQ(grown->transform()->parent(), go->transform());
  grown->Activate(true);

  pool->list[3]->Activate(false);
  pool->list[1]->Activate(false);
  EXPECT_EQ(pool->Pool(sparkToo), pool->list[1].Get()) << "the lowest free index wins";

  GameObject* flash = GameObject::Create("Flash");
  GameObject* unlisted = pool->Pool(flash);
  EXPECT_EQ(pool->count, 8);
  EXPECT_EQ(unlisted->name, "Flash");
  EXPECT_EQ(pool->Pool(flash), unlisted) << "a template not listed is pooled by its name too";

  pool->DestroyObjects();
  EXPECT_EQ(pool->count, 0);
  GameObject* fresh = pool->PoolFirstPrefab();
  EXPECT_EQ(pool->count, 1);
  EXPECT_EQ(fresh->name, "Spark");
}

}  // namespace
