// Race frames of level 0 with every runner on the road and racing, from the five runners the scene brings
// to 1,001, and beside each count its two floors, measured in the same run:
//  - BM_RaceBulletFloor: a bare Bullet world holding the race's bodies (the level's colliders where they
//    stand and asleep, as the engine keeps them, each runner's capsule where it starts), the runners swept
//    forward at their own speeds in the race's fixed steps, and each step's touching pairs read back;
//  - BM_RaceCrowdFloor: a bare Detour crowd on the race's own mesh with the race's agents (the same
//    parameters, avoidance settings, starts and targets), updated once a frame.
// The race frame divided by the sum of its floors says what the engine adds on top of the two libraries;
// scripts/race_figures prints that ratio and the cost per added runner from a JSON run.
//
// One density at every count. Level 0's road before its first gap is 20 units long: a thousand runners
// would stand on it (or on it and the stretch after the gap) a capsule apart, and then what grows with
// the count is the crowding, not the runners. So the benchmark lays copies of the level's own first
// stretch of ground end to end behind the start line, under the level, as many as the count needs, and
// builds the race's navigation mesh again from the level with them (the game's level and its data stay
// as they are). The extra runners stand on one lattice 1.5 units apart across and along the road (the
// pitch that 17 runners had on the old road), two rows ahead of the scene's row at z 0 and the rest
// behind, nearest first. Both floors are built from the race's objects and mesh after it starts, so they
// hold the same bodies and the same mesh. (Detour's steering looks along an agent's whole corridor on a
// straight road, so a runner far back costs the crowd, and its floor, more than one near the finish.)
//
// Every measured frame is a racing one: no runner reaches the gap's edge within kWarmFrames + kRaceFrames,
// and the race (and each floor) starts over from the same places after that many frames, untimed. The
// "racing" counter says how many runners were still racing at the end of a measured stretch.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_view.h"

namespace {
constexpr double kFrame = 1.0 / 60.0;
constexpr float kPhysicsStep = 0.02f;  // the engine's default fixed step
// Frames run after the start before measuring (the bots find their paths), then frames measured.
constexpr int kWarmFrames = 30;
constexpr int kRaceFrames = 60;

// Level 0's road: x within +-4, ground from z -8 to 12, a gap to 16, ground again to the finish at 45.
// A bot runs at most 5.1 units a second, so in (kWarmFrames + kRaceFrames) / 60 s = 1.5 s at most 7.7
// units: the front row stands that far short of the gap.
constexpr float kPitch = 1.5f;
constexpr int kColumns = 5;  // x -3 to 3, as the scene's own row
constexpr float kFrontRow = 3.0f;

// Row i of the lattice: z kFrontRow, then kPitch further back each row, the scene's row at z 0 skipped.
float RowZ(int i) {
  const int ahead = static_cast<int>(kFrontRow / kPitch);  // rows in front of the scene's
  return i < ahead ? kPitch * static_cast<float>(ahead - i) : -kPitch * static_cast<float>(i - ahead + 1);
}

// Where `count` extra bots start: rows of kColumns, the nearest the start line first.
std::vector<engine::vec3> RoadPlaces(int count) {
  std::vector<engine::vec3> out;
  const int rows = (std::max(count, 0) + kColumns - 1) / kColumns;
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < kColumns; ++c)
      out.emplace_back(kPitch * static_cast<float>(c - kColumns / 2), 0, RowZ(i));
  std::stable_sort(out.begin(), out.end(),
                   [](const engine::vec3& a, const engine::vec3& b) { return std::fabs(a.z) < std::fabs(b.z); });
  out.resize(static_cast<size_t>(std::max(count, 0)));
  return out;
}

// Lays copies of the level's first stretch of ground (its first child named Ground) behind it, as many as the last row of `runners`
// needs with a runner's length to spare, and builds the race's mesh on the longer road. (A fresh launch
// keeps no mesh, so each start builds it again: a road no longer than the count needs keeps that short.)
void LayLongRoad(int runners) {
  using namespace engine;
  GameObject* level = Controller::self->levelController->currentLevel.TryGet();
  if (!level) throw std::runtime_error("no level loaded");
  GameObject* ground = nullptr;
  for (Transform* child : level->transform()->children())
    if (child->gameObject()->name == "Ground") {
      ground = child->gameObject();
      break;
    }
  if (!ground) throw std::runtime_error("the level has no ground");
  const int rows = (std::max(runners - 5, 0) + kColumns - 1) / kColumns;
  const float lastRow = rows > 0 ? RowZ(rows - 1) : 0;
  // A unit box scaled to the stretch (20 units along z), laid again and again one length further back.
  const vec3 first = ground->transform()->position();
  const float length = ground->transform()->lossyScale().z;
  int laid = 0;
  for (float back = first.z - length / 2; back > lastRow - 1; back -= length)
    Spawn(ground, first - vec3(0, 0, length * static_cast<float>(++laid)), quat(1, 0, 0, 0), level->transform());
  if (laid > 0) level->Find<NavMeshBaker>()->BuildNavMesh();
}

// Scene 0 on level 0, on the long road, with `runners` runners in all (the scene brings the player's and
// four bots), racing.
void StartRace(int runners) {
  using namespace engine;
  Launch();
  Log::SetMinimumLevel(LogLevel::Error);
  InstallScenes();
  World::Get().LoadSceneNow(0);
  World::Get().Frame(kFrame);  // the level is spawned and its mesh built
  LayLongRoad(runners);
  GameObject* runner = Resources::Load("Prefabs/Runner");
  for (const vec3& at : RoadPlaces(runners - 5)) Spawn(runner, at, quat(1, 0, 0, 0));
  World::Get().Frame(kFrame);
  Controller::self->gameController->DoPlay();
  GlobalData::isInGamePlay = true;
  for (int i = 0; i < kWarmFrames; ++i) World::Get().Frame(kFrame);
}

int RunnerCount() {
  int n = 0;
  for (const auto& go : engine::World::Get().Objects())
    if (go->Find<PlayerView>()) ++n;
  return n;
}

// Runners still racing: not out, on the ground or in the air above the road.
int RunnersRacing() {
  int n = 0;
  for (const auto& go : engine::World::Get().Objects())
    if (PlayerView* view = go->Find<PlayerView>(); view && !view->dead && !view->drown &&
                                                   go->transform()->position().y > -1)
      ++n;
  return n;
}

// Apart, so that a profile can collect the measured frames alone.
[[gnu::noinline]] void MeasuredFrame() { engine::World::Get().Frame(kFrame); }

void BM_RaceFrame(benchmark::State& state) {
  const int runners = static_cast<int>(state.range(0));
  StartRace(runners);
  int frames = 0;
  double racing = 0;
  int windows = 0;
  for (auto _ : state) {
    MeasuredFrame();
    if (++frames == kRaceFrames || !GlobalData::isInGamePlay) {
      state.PauseTiming();
      racing += RunnersRacing();
      ++windows;
      StartRace(runners);
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.counters["runners"] = static_cast<double>(RunnerCount());
  // Of all runners, how many were still racing at the end of a measured stretch (averaged).
  if (windows > 0) state.counters["racing"] = racing / windows;
  engine::World::Get().Reset();
}

// ---- the bare Bullet floor ----

struct BulletFloor {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  struct Mover {
    std::unique_ptr<btRigidBody> body;
    btTransform start;
    float speed = 0;
  };
  std::vector<Mover> movers;
  double accumulated = 0;
  int touching = 0;

  static btCollisionShape* ShapeOf(const engine::Collider::Native& n) {
    const engine::ShapeKey& k = n.key;
    switch (k.kind) {
      case engine::ShapeKind::Box: return new btBoxShape(btVector3(k.dims.x, k.dims.y, k.dims.z) * 0.5f);
      case engine::ShapeKind::Sphere: return new btSphereShape(k.dims.x);
      case engine::ShapeKind::Capsule: {
        const float cylinder = std::max(0.0f, k.dims.y - 2 * k.dims.x);
        const int axis = static_cast<int>(k.dims.z);
        if (axis == 0) return new btCapsuleShapeX(k.dims.x, cylinder);
        if (axis == 2) return new btCapsuleShapeZ(k.dims.x, cylinder);
        return new btCapsuleShape(k.dims.x, cylinder);
      }
      default: return nullptr;
    }
  }

  // The race's colliders as the engine placed them: those of a body become kinematic bodies (a racing
  // runner's moving forward at its agent's speed), the others static objects.
  explicit BulletFloor() {
    world.setGravity(btVector3(0, 0, 0));
    world.setForceUpdateAllAabbs(false);
    for (const auto& go : engine::World::Get().Objects()) {
      for (engine::Collider* c : go->FindAll<engine::Collider>()) {
        const engine::Collider::Native* n = c->native;
        if (!n || !n->placed) continue;
        btCollisionShape* shape = ShapeOf(*n);
        if (!shape) continue;
        shapes.emplace_back(shape);
        const engine::quat q = c->transform()->rotation();
        const engine::vec3 p = c->transform()->position() + q * n->key.offset;
        const btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
        const int response = n->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
        if (!n->body) {
          auto o = std::make_unique<btCollisionObject>();
          o->setCollisionShape(shape);
          o->setWorldTransform(pose);
          o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | response);
          // Asleep, a static object is never refreshed by a step and stays in the broadphase's tree of
          // still proxies, as unfattened as it was placed (awake, each step would move it back among the
          // moving ones, and its fattened box would pair with every runner standing on it).
          o->setActivationState(ISLAND_SLEEPING);
          world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
          statics.push_back(std::move(o));
          continue;
        }
        Mover m;
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        m.body = std::make_unique<btRigidBody>(info);
        m.body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | response);
        m.body->setWorldTransform(pose);
        m.body->setInterpolationWorldTransform(pose);
        m.body->setActivationState(DISABLE_DEACTIVATION);
        m.start = pose;
        engine::GameObject* owner = n->body->owner->gameObject();
        if (auto* agent = owner->Find<engine::NavWalker>(); agent && agent->IsEnabledAndActive())
          m.speed = agent->speed;
        // Kinematic bodies report touching the level and each other, as the race needs.
        world.addRigidBody(m.body.get(), btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter,
                           btBroadphaseProxy::AllFilter);
        movers.push_back(std::move(m));
      }
    }
  }

  ~BulletFloor() {
    for (Mover& m : movers) world.removeRigidBody(m.body.get());
    for (auto& o : statics) world.removeCollisionObject(o.get());
  }

  void Restart() {
    for (Mover& m : movers) {
      m.body->setWorldTransform(m.start);
      m.body->setInterpolationWorldTransform(m.start);
    }
    accumulated = 0;
  }

  // One frame: the fixed steps it calls for, each moving the runners, stepping, reading the touches.
  // (Kept apart, like MeasuredFrame, so that a profile can collect it alone.)
  [[gnu::noinline]] void Frame(double dt) {
    accumulated += dt;
    while (accumulated >= kPhysicsStep - 1e-9) {
      accumulated -= kPhysicsStep;
      for (Mover& m : movers) {
        if (m.speed == 0) continue;
        btTransform x = m.body->getWorldTransform();
        x.setOrigin(x.getOrigin() + btVector3(0, 0, m.speed * kPhysicsStep));
        m.body->setWorldTransform(x);
      }
      world.stepSimulation(kPhysicsStep, 0);
      touching = 0;
      for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < mf->getNumContacts(); ++j)
          if (mf->getContactPoint(j).getDistance() < 0.02f) {
            ++touching;
            break;
          }
      }
    }
  }
};

void BM_RaceBulletFloor(benchmark::State& state) {
  StartRace(static_cast<int>(state.range(0)));
  auto floor = std::make_unique<BulletFloor>();
  int frames = 0;
  for (auto _ : state) {
    floor->Frame(kFrame);
    if (++frames == kRaceFrames) {
      state.PauseTiming();
      floor->Restart();
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.counters["runners"] = static_cast<double>(RunnerCount());
  state.counters["bodies"] = static_cast<double>(floor->movers.size());
  state.counters["touching"] = static_cast<double>(floor->touching);
  floor.reset();
  engine::World::Get().Reset();
}

// ---- the bare Detour crowd floor ----

struct CrowdFloor {
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  struct Agent {
    dtCrowdAgentParams params;
    float start[3];
    dtPolyRef target;
    float targetPos[3];
    std::vector<dtPolyRef> path;  // the corridor the race planned for it
  };
  std::vector<Agent> agents;
  int capacity = 0;
  float maxRadius = 0;

  // The race's agents as its crowd holds them now, on the same mesh.
  CrowdFloor() {
    auto& race = engine::nav_detail::Crowd::Get();
    capacity = race.capacity;
    maxRadius = engine::nav_detail::Crowd::kCrowdMaxRadius;
    for (int i = 0; i < race.crowd->getAgentCount(); ++i) {
      const dtCrowdAgent* ag = race.crowd->getAgent(i);
      if (!ag->active || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getPathCount() == 0) continue;
      Agent a;
      a.params = ag->params;
      a.params.userData = nullptr;
      dtVcopy(a.start, ag->npos);
      a.target = ag->targetRef;
      dtVcopy(a.targetPos, ag->targetPos);
      a.path.assign(ag->corridor.getPath(), ag->corridor.getPath() + ag->corridor.getPathCount());
      agents.push_back(a);
    }
    query = dtAllocNavMeshQuery();
    query->init(race.mesh, engine::nav_detail::Crowd::kMaxSearchNodes);
    crowd = dtAllocCrowd();
    crowd->init(capacity, maxRadius, race.mesh);
    crowd->setObstacleAvoidanceParams(0, race.crowd->getObstacleAvoidanceParams(0));
    Restart();
  }

  ~CrowdFloor() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
  }

  void Restart() {
    for (int i = 0; i < crowd->getAgentCount(); ++i)
      if (crowd->getAgent(i)->active) crowd->removeAgent(i);
    // Each agent gets its planned corridor at once, as the race hands it over, rather than queueing for a
    // path (a thousand requests would keep most of the crowd waiting, and cheap, for many frames).
    for (Agent& a : agents) {
      const int slot = crowd->addAgent(a.start, &a.params);
      if (slot < 0) continue;
      dtCrowdAgent* ag = crowd->getEditableAgent(slot);
      ag->corridor.reset(a.path.front(), a.start);
      ag->corridor.setCorridor(a.targetPos, a.path.data(), static_cast<int>(a.path.size()));
      ag->boundary.reset();
      ag->targetState = DT_CROWDAGENT_TARGET_VALID;
      ag->targetRef = a.target;
      dtVcopy(ag->targetPos, a.targetPos);
      ag->targetPathqRef = DT_PATHQ_INVALID;
      ag->targetReplan = false;
    }
  }

  [[gnu::noinline]] void Frame(float dt) { crowd->update(dt, nullptr); }
};

void BM_RaceCrowdFloor(benchmark::State& state) {
  StartRace(static_cast<int>(state.range(0)));
  auto floor = std::make_unique<CrowdFloor>();
  int frames = 0;
  for (auto _ : state) {
    floor->Frame(static_cast<float>(kFrame));
    if (++frames == kRaceFrames) {
      state.PauseTiming();
      floor->Restart();
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.counters["runners"] = static_cast<double>(RunnerCount());
  state.counters["agents"] = static_cast<double>(floor->agents.size());
  floor.reset();
  engine::World::Get().Reset();
}

// Each count's race and floors registered one after the other, so they run close together in time.
const bool kRegistered = [] {
  for (int runners : {5, 17, 65, 257, 1001})
    for (auto [name, run] : {std::pair{"BM_RaceFrame", &BM_RaceFrame}, std::pair{"BM_RaceBulletFloor", &BM_RaceBulletFloor},
                             std::pair{"BM_RaceCrowdFloor", &BM_RaceCrowdFloor}})
      benchmark::RegisterBenchmark(name, run)->Arg(runners)->Unit(benchmark::kMicrosecond);
  return true;
}();
}  // namespace
