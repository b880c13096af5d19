// Navigation: building the mesh from level boxes, queries on it, and agents walking it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_walker.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {

// Two pads joined by a walkable-only bridge over a gap, plus boxes that must not count: one on an
// excluded layer (9), a trigger and a disabled collider. The finish pad is scaled and turned, so it
// only covers x in [-2, 2], z in [15, 25] when both are applied.
const char* kLevel = R"({ "objects": [
  { "id": "level", "name": "Level",
    "components": [ { "type": "NavMeshBaker", "fields": { "layerMask": -513 } } ] },
  { "id": "start", "parent": "level", "position": [0, -0.5, 0],
    "components": [ { "type": "BoxCollider", "fields": { "size": [10, 1, 10] } } ] },
  { "id": "finish", "parent": "level", "position": [0, -0.5, 20], "rotation": [0, 90, 0], "scale": [2, 1, 1],
    "components": [ { "type": "BoxCollider", "fields": { "size": [5, 1, 4] } } ] },
  { "id": "bridge", "parent": "level", "position": [0, -0.05, 10],
    "components": [ { "type": "NavMeshWalkable", "fields": { "size": [2.5, 0.1, 10.6] } } ] },
  { "id": "excluded", "parent": "level", "layer": 9, "position": [20, -0.5, 0],
    "components": [ { "type": "BoxCollider", "fields": { "size": [10, 1, 10] } } ] },
  { "id": "trigger", "parent": "level", "position": [-20, -0.5, 0],
    "components": [ { "type": "BoxCollider", "fields": { "size": [10, 1, 10], "isTrigger": true } } ] },
  { "id": "disabled", "parent": "level", "position": [0, -0.5, -20],
    "components": [ { "type": "BoxCollider", "enabled": false, "fields": { "size": [10, 1, 10] } } ] }
] })";

// Gives no position, so a test must place the runner itself after spawning it.
const char* kRunner = R"({ "objects": [
  { "id": "runner", "name": "DataRunner",
    "components": [ { "type": "NavWalker", "fields": { "speed": 6, "acceleration": 40, "stoppingDistance": 0.5,
      "radius": 0.3, "autoBraking": false, "updateRotation": false } } ] }
] })";

constexpr double kDt = 1.0 / 60.0;
// Start and goal lie off the bridge's centre line on purpose. The straight line between them is at
// x = 2 where the gap begins (z = 5), outside the bridge's half width of 1.25, so a correct path
// has to bend.
const vec3 kStart{3, 0, 0};
const vec3 kGoal{-1, 0, 20};

// Loading yields detached objects that serve as templates. The first root is copied into the
// world, then all loaded roots are deleted, so the returned copy is the one to keep. at(0) throws
// if the text held no objects.
GameObject* Spawn(const char* text, const char* file) {
  std::vector<GameObject*> roots = LoadObjectsFromText(text, file);
  GameObject* copy = Spawn(roots.at(0));
  for (GameObject* r : roots) World::DeleteDetached(r);
  return copy;
}

// Ignores height, so a small vertical offset between an agent and the mesh does not count as a
// missed goal.
float Flat(const vec3& a, const vec3& b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

// Sums the segments between neighbouring corners; an empty path or a single corner gives 0.
float Length(const std::vector<vec3>& corners) {
  float total = 0;
  for (size_t i = 1; i < corners.size(); ++i) total += glm::length(corners[i] - corners[i - 1]);
  return total;
}

class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mesh is kept apart from the world, so both are cleared before and after each test.
    // MoveAgents is then set as the navigation step, which is what makes Frame move the agents.
    World::Get().Reset();
    NavMesh::Clear();
    World::Get().SetStep("navigation", NavMesh::MoveAgents);
    // The level's layer mask -513 has all bits set except bit 9 (value 512), which is how the box
    // on layer 9 is left out. No mesh is built yet; tests call Build when they want one.
    level = Spawn(kLevel, "nav_level.json");
    surface = level->Find<NavMeshBaker>();
  }
  void TearDown() override {
    World::Get().Reset();
    NavMesh::Clear();
  }
  // The capture keeps the build's log lines apart from those a test counts. The helper returns
  // void because ASSERT macros need that.
  void Build() {
    LogCapture quiet;
    surface->BuildNavMesh();
    ASSERT_TRUE(NavMesh::HasMesh());
  }
  static NavWalker* Agent(const std::string& name, const vec3& at) {
    GameObject* go = GameObject::Create(name);
    // The position is set before the walker is added, because the walker takes its place on the
    // mesh when it starts; tests expect isOnNavMesh without running a frame.
    go->transform()->SetPosition(at);
    return go->Add<NavWalker>();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Frame(kDt);
  }
  // Frames until `done` holds (checked before each frame); -1 when it never does.
  template <class F>
  static int FramesUntil(F done, int limit) {
    // The returned index is the number of frames run before the condition held, so 0 means it held
    // at once. The condition is also checked after the last permitted frame.
    for (int i = 0; i <= limit; ++i) {
      if (done()) return i;
      World::Get().Frame(kDt);
    }
    return -1;
  }

  GameObject* level = nullptr;
  // Belongs to the level object and dies with it, so it must be looked up again whenever the level
  // is replaced.
  NavMeshBaker* surface = nullptr;
};

// ---- building and queries ----

TEST_F(NavTest, BuildsFromTheChosenBoxesAndSamples) {
  LogCapture log;
  surface->BuildNavMesh();
  ASSERT_TRUE(NavMesh::HasMesh());
  ASSERT_GT(NavMesh::PolygonCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Info, std::to_string(NavMesh::PolygonCount()) + " polygons"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, ""), 0);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);

  struct Case {
    const char* what;
    vec3 p;
    bool onMesh;
  };
  // The finish box is 5 by 4. Scaled it is 10 by 4, and turned by 90 degrees it covers 4 in x and
  // 10 in z. The point at z = 24 is covered only with both applied, and x = 3.5 would be covered
  // if the turn were missing. The bridge spans z 4.7 to 15.3, overlapping each pad by 0.3.
  const Case cases[] = {
      {"start pad", {0, 0, 0}, true},
      {"on the bridge over the gap", {0, 0, 10}, true},
      {"in the gap beside the bridge", {3.5f, 0, 10}, false},
      {"finish pad far end (needs its scale and turn)", {0, 0, 24}, true},
      {"beside the turned finish pad", {3.5f, 0, 20}, false},
      {"box on an excluded layer", {20, 0, 0}, false},
      {"trigger box", {-20, 0, 0}, false},
      {"disabled collider", {0, 0, -20}, false},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.p, hit, 0.5f), c.onMesh) << c.what;
    // The flag in the result must agree with the return value, for misses as well.
    EXPECT_EQ(hit.hit, c.onMesh) << c.what;
    if (c.onMesh) {
      EXPECT_LT(glm::length(hit.position - c.p), 0.25f) << c.what;
      EXPECT_NEAR(hit.distance, glm::length(hit.position - c.p), 1e-4f) << c.what;
    }
  }
  // Sampling finds the nearest point, also from off the mesh, and honours the distance.
  NavMeshHit hit;
  // The pads' top is at y = 0, so a point 2 above it is found within 3 but not within 1. A
  // negative distance finds nothing, even for a point on the mesh.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 2, 0}, hit, 3));
  EXPECT_LT(glm::length(hit.position - vec3(0, 0, 0)), 0.25f);
  EXPECT_FALSE(NavMesh::SamplePosition({0, 2, 0}, hit, 1));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, -1));
}

TEST_F(NavTest, PathCrossesTheGapOnlyOverTheBridge) {
  Build();
  std::vector<vec3> corners;
  ASSERT_TRUE(NavMesh::CalculatePath(kStart, kGoal, corners));
  ASSERT_GE(corners.size(), 2u);
  EXPECT_LT(glm::length(corners.front() - kStart), 0.25f);
  EXPECT_LT(glm::length(corners.back() - kGoal), 0.25f);
  // The straight line would leave the bridge; every point of the path over the gap is on it.
  for (size_t i = 1; i < corners.size(); ++i)
    for (float t = 0; t <= 1.0f; t += 0.02f) {
      vec3 p = corners[i - 1] + (corners[i] - corners[i - 1]) * t;
      // Checks stay 0.1 inside the gap's edges at z = 5 and z = 15, so points where the path is
      // still on a pad are not held to the bridge's width.
      if (p.z > 5.1f && p.z < 14.9f) {
        ASSERT_LE(std::fabs(p.x), 1.25f) << "at z " << p.z;
      }
    }
  // The path has to be longer than the straight line, which proves that it bends.
  EXPECT_GT(Length(corners), glm::length(kGoal - kStart));

  EXPECT_FALSE(NavMesh::CalculatePath(kStart, {20, 0, 0}, corners)) << "to the excluded box";
  // A failed query empties the list, so the corners of the earlier path are not left behind.
  EXPECT_TRUE(corners.empty());

  // Without the bridge the finish pad is an island.
  LogCapture quiet;
  // Switching the bridge off changes nothing in a mesh already built, so the surface is built
  // again before the queries.
  level->transform()->Find("bridge")->gameObject()->Activate(false);
  surface->BuildNavMesh();
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 10}, hit, 0.5f));
  // Both ends are still on the mesh but no longer connected. The result is a failure and not a
  // partial path to the nearest point.
  EXPECT_FALSE(NavMesh::CalculatePath(kStart, kGoal, corners));
  EXPECT_TRUE(corners.empty());
}

TEST_F(NavTest, OneMeshAtATime) {
  Build();
  GameObject* other = GameObject::Create("Other");
  // This surface is a separate root with its own pad, so its build must not pick up the first
  // level's boxes.
  auto* otherSurface = other->Add<NavMeshBaker>();
  GameObject* pad = GameObject::Create("Pad");
  pad->transform()->SetParent(other->transform());
  pad->transform()->SetPosition({100, -0.5f, 0});
  pad->Add<BoxCollider>()->size = {6, 1, 6};

  LogCapture log;
  otherSurface->BuildNavMesh();
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({100, 0, 0}, hit, 0.5f));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f)) << "the first mesh was replaced";
  // Building replaces the shared mesh and its owner: the later surface becomes active and the
  // first one stops being so, though it still exists.
  EXPECT_TRUE(otherSurface->HasActiveMesh());
  EXPECT_FALSE(surface->HasActiveMesh());

  // Destroying a surface that is not the active one's leaves the mesh; destroying the owner clears it.
  Destroy(level);
  // A frame runs after Destroy so that the removal is complete before the mesh is checked.
  Frames(1);
  EXPECT_TRUE(NavMesh::HasMesh());
  Destroy(other);
  Frames(1);
  EXPECT_FALSE(NavMesh::HasMesh());
  EXPECT_FALSE(NavMesh::SamplePosition({100, 0, 0}, hit, 0.5f));
  std::vector<vec3> corners;
  EXPECT_FALSE(NavMesh::CalculatePath({100, 0, 0}, {101, 0, 0}, corners)) << "no mesh";
}

TEST_F(NavTest, NothingToBuildFromOrBadSettingsLeaveNoMesh) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(NavMeshBaker&);
    LogLevel level;
    const char* message;
  };
  // The first case needs two changes, since the bridge is a walkable component and not a collider.
  // A radius of 6 leaves no area because even the centre of the 10 by 10 start pad is just 5 from
  // its edges.
  const Case cases[] = {
      {"no boxes",
       [](NavMeshBaker& s) {
         s.layerMask = 0;
         s.FindInChildren<NavMeshWalkable>()->SetEnabled(false);
       },
       LogLevel::Warning, "nothing to build"},
      {"zero cell size", [](NavMeshBaker& s) { s.cellSize = 0; }, LogLevel::Error, "cellSize"},
      {"vertical slope", [](NavMeshBaker& s) { s.maxSlope = 90; }, LogLevel::Error, "maxSlope"},
      {"agent wider than every box", [](NavMeshBaker& s) { s.agentRadius = 6; }, LogLevel::Warning,
       "no walkable area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a good mesh shows that a failed build clears the old one instead of leaving it
    // in use.
    Build();  // an earlier mesh goes too
    c.set(*surface);
    // Capturing starts after the good build, so its "polygons" line is not counted against the
    // failing one.
    LogCapture log;
    surface->BuildNavMesh();
    EXPECT_FALSE(NavMesh::HasMesh());
    EXPECT_EQ(log.Count(c.level, c.message), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "polygons"), 0);
    // The level is replaced at once, so the settings changed by one case do not carry over into
    // the next.
    DestroyNow(level);
    level = Spawn(kLevel, "nav_level.json");
    surface = level->Find<NavMeshBaker>();
  }
}

// ---- agents ----

TEST_F(NavTest, AgentReachesItsDestinationAndStops) {
  Build();
  std::vector<vec3> corners;
  ASSERT_TRUE(NavMesh::CalculatePath(kStart, kGoal, corners));
  // Serves as the yardstick for the remaining distance and for the shortest and longest travel
  // times below.
  const float pathLength = Length(corners);

  struct Case {
    float stoppingDistance;
    bool autoBraking;
    float acceleration;
  };
  // The last is how bots drive: top speed at once (2^31 units/s^2).
  for (const Case c : {Case{0, true, 8}, Case{1.5f, true, 8}, Case{0, false, 8}, Case{0, true, 2147483648.0f}}) {
    SCOPED_TRACE("stoppingDistance " + std::to_string(c.stoppingDistance) + " autoBraking " +
                 std::to_string(c.autoBraking) + " acceleration " + std::to_string(c.acceleration));
    NavWalker* agent = Agent("Walker", kStart);
    agent->stoppingDistance = c.stoppingDistance;
    agent->autoBraking = c.autoBraking;
    agent->acceleration = c.acceleration;
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(kGoal));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    // The distance is measured along the path and is known as soon as the destination is set,
    // before any frame.
    EXPECT_NEAR(agent->remainingDistance(), pathLength, 0.3f);

    bool facedAlongBridge = false;
    // The limit is twice the time needed at top speed. At 6 units/s, for example, a path of 21
    // units takes 210 frames, so the limit would be 420.
    int frames = FramesUntil(
        [&] {
          vec3 p = agent->transform()->position();
          // Facing is sampled mid-bridge, away from the turns at its ends. A forward z above 0.9
          // means within about 26 degrees of the bridge's direction, and one such frame is enough.
          if (p.z > 7 && p.z < 13) facedAlongBridge |= agent->transform()->forward().z > 0.9f;
          EXPECT_LE(glm::length(agent->velocity()), agent->speed + 1e-3f);
          return !agent->hasPath();
        },
        2 * static_cast<int>(pathLength / agent->speed / kDt));
    ASSERT_GE(frames, 0) << "never arrived";
    // It cannot have been quicker than its top speed allows.
    EXPECT_GE(frames, static_cast<int>((pathLength - c.stoppingDistance) / agent->speed / kDt) - 1);
    EXPECT_TRUE(facedAlongBridge);

    vec3 stoppedAt = agent->transform()->position();
    // Together these bounds fix where it stops: with a stopping distance of 1.5 it must rest
    // between 1.4 and 1.55 from the goal. With 0 the lower bound is negative and always holds.
    EXPECT_LE(Flat(stoppedAt, kGoal), c.stoppingDistance + 0.05f);
    EXPECT_GE(Flat(stoppedAt, kGoal), c.stoppingDistance - 0.1f) << "stopped at its stopping distance";
    EXPECT_LE(agent->remainingDistance(), c.stoppingDistance + 0.05f);
    // Half a second more shows that the agent neither drifts nor creeps towards the goal after
    // arriving.
    Frames(30);
    EXPECT_LT(glm::length(agent->transform()->position() - stoppedAt), 1e-3f) << "stays stopped";
    EXPECT_LT(glm::length(agent->velocity()), 1e-3f);
    EXPECT_LT(glm::length(agent->nextPosition() - agent->transform()->position()), 1e-4f);
    // Removed before the next case, so a stopped agent does not stand in the next one's way at the
    // goal.
    Destroy(agent->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, AskingForTheSameDestinationEveryFrameArrivesAsSoon) {
  Build();
  enum class Ask { Once, SamePointEveryFrame, JitteredEveryFrame };
  // Runs one agent from start to goal and returns the frames it took, or -1. EXPECT is used inside
  // because ASSERT cannot appear in a lambda that returns a value.
  auto run = [&](Ask ask) {
    NavWalker* agent = Agent("Asker", kStart);
    EXPECT_TRUE(agent->SetDestination(kGoal));
    int frame = 0;
    int arrived = FramesUntil(
        [&] {
          // The condition runs before each frame, so the destination is asked for again ahead of
          // every step.
          ++frame;
          if (ask == Ask::SamePointEveryFrame) {
            EXPECT_TRUE(agent->SetDestination(kGoal));
          } else if (ask == Ask::JitteredEveryFrame) {
            // Moves the goal 0.02 to either side on alternate frames, so the request is never the
            // same as the one before.
            EXPECT_TRUE(agent->SetDestination(kGoal + vec3(frame % 2 ? 0.02f : -0.02f, 0, 0)));
          }
          return !agent->hasPath();
        },
        1200);
    // Asking again after arriving does not set it off again.
    vec3 at = agent->transform()->position();
    for (int i = 0; i < 10; ++i) {
      agent->SetDestination(kGoal);
      Frames(1);
    }
    EXPECT_FALSE(agent->hasPath());
    EXPECT_LT(glm::length(agent->transform()->position() - at), 1e-3f);
    Destroy(agent->gameObject());
    Frames(1);
    return arrived;
  };
  int once = run(Ask::Once);
  ASSERT_GT(once, 0);
  // Within two frames of the single request. If each request restarted the agent, it would arrive
  // far later, and a run that never arrives gives -1 and fails here too.
  EXPECT_NEAR(run(Ask::SamePointEveryFrame), once, 2);
  EXPECT_NEAR(run(Ask::JitteredEveryFrame), once, 2);
}

TEST_F(NavTest, AgentsAvoidEachOther) {
  Build();
  struct Case {
    const char* what;
    vec3 fromA, toA, fromB, toB;
  };
  // In the first case the agents swap places along one line, so neither can arrive without
  // stepping aside. In the second, both want a spot that has room for one.
  const Case cases[] = {
      {"head-on crossing", {-4, 0, 0}, {4, 0, 0}, {4, 0, 0}, {-4, 0, 0}},
      {"same destination", {-3, 0, -3}, {0, 0, 3}, {3, 0, -3}, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavWalker* a = Agent("A", c.fromA);
    NavWalker* b = Agent("B", c.fromB);
    ASSERT_TRUE(a->SetDestination(c.toA));
    ASSERT_TRUE(b->SetDestination(c.toB));
    // The centre distance at which the two agents just touch.
    const float touching = a->radius + b->radius;
    float closest = 1e9f;
    for (int i = 0; i < 600; ++i) {
      Frames(1);
      // The minimum is tracked over all 600 frames because a pass through each other would not
      // show in the final positions.
      closest = std::min(closest, Flat(a->transform()->position(), b->transform()->position()));
    }
    EXPECT_GE(closest, touching * 0.5f) << "they ran through each other";
    // Once they have settled, little overlap is allowed, while in passing they may come as close
    // as half the touching distance.
    EXPECT_GE(Flat(a->transform()->position(), b->transform()->position()), touching * 0.9f);
    EXPECT_LT(std::min(Flat(a->transform()->position(), c.toA), Flat(b->transform()->position(), c.toB)), 0.1f)
        << "at least one got there";
    // Both must arrive only when their goals differ; with a shared goal the check above asks for
    // the nearer one alone.
    if (c.toA != c.toB) {
      EXPECT_LT(Flat(a->transform()->position(), c.toA), 0.1f);
      EXPECT_LT(Flat(b->transform()->position(), c.toB), 0.1f);
    }
    Destroy(a->gameObject());
    Destroy(b->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, DisabledAgentStandsStillAndComesBackOnTheMesh) {
  Build();
  for (bool wholeObject : {false, true}) {
    SCOPED_TRACE(wholeObject ? "object deactivated" : "component disabled");
    NavWalker* agent = Agent("Pausing", kStart);
    ASSERT_TRUE(agent->SetDestination(kGoal));
    Frames(60);
    vec3 at = agent->transform()->position();
    // Makes sure the agent was really under way, so that standing still afterwards means
    // something.
    ASSERT_GT(glm::length(at - kStart), 1.0f);
    // Switches either the component or its whole object, since both must take the agent off the
    // mesh and put it back.
    auto setOn = [&](bool on) {
      if (wholeObject)
        agent->gameObject()->Activate(on);
      else
        agent->SetEnabled(on);
    };
    setOn(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    // Switching off drops the path, which is why the destination is set again after switching on.
    EXPECT_FALSE(agent->hasPath());
    Frames(30);
    EXPECT_LT(glm::length(agent->transform()->position() - at), 1e-4f);

    setOn(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    // It returns where it stood, with a little room for being moved to the nearest point on the
    // mesh.
    EXPECT_LT(glm::length(agent->transform()->position() - at), 0.2f);
    ASSERT_TRUE(agent->SetDestination(kGoal));
    EXPECT_GE(FramesUntil([&] { return !agent->hasPath(); }, 900), 0);
    EXPECT_LT(Flat(agent->transform()->position(), kGoal), 0.05f);
    Destroy(agent->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, TimeScaleZeroFreezesAgents) {
  Build();
  NavWalker* agent = Agent("Frozen", kStart);
  ASSERT_TRUE(agent->SetDestination(kGoal));
  Frames(30);
  // Frames still run with the same step, but scaled time stands still, so the path must be kept
  // without any progress.
  FrameClock().scale = 0;
  vec3 at = agent->transform()->position();
  float left = agent->remainingDistance();
  Frames(60);
  EXPECT_LT(glm::length(agent->transform()->position() - at), 1e-5f);
  EXPECT_NEAR(agent->remainingDistance(), left, 1e-4f);
  FrameClock().scale = 1;
  // It moves on without a new SetDestination, so the freeze did not cost it its path.
  Frames(10);
  EXPECT_GT(glm::length(agent->transform()->position() - at), 0.1f);
}

TEST_F(NavTest, AgentOffTheMeshWarnsOnceAndStaysPut) {
  struct Case {
    const char* what;
    bool withMesh;
    vec3 at;
  };
  for (const Case& c : {Case{"far from the mesh", true, {50, 0, 50}}, Case{"no mesh yet", false, {0, 0, 0}}}) {
    SCOPED_TRACE(c.what);
    // Drops the mesh left by the first case, so that the second really starts without one.
    NavMesh::Clear();
    if (c.withMesh) Build();
    LogCapture log;
    NavWalker* agent = Agent("Stray", c.at);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({0, 0, 0}));
    EXPECT_FALSE(agent->Warp({60, 0, 60}));
    Frames(30);
    // Switching off and on again, and the repeated requests below, would each be a chance to warn
    // again; the count still has to be one.
    agent->SetEnabled(false);
    agent->SetEnabled(true);
    for (int i = 0; i < 30; ++i) {
      agent->SetDestination({0, 0, 0});
      Frames(1);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, "Stray"), 1);
    // Compared exactly: a stray agent is not moved at all, not even towards the nearest mesh.
    EXPECT_EQ(agent->transform()->position(), c.at);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), vec3(0));
    if (!c.withMesh) {
      // Building the mesh afterwards puts the waiting agent on it.
      surface->BuildNavMesh();
      // The waiting agent joins during the build itself, with no frame and no switching in
      // between.
      EXPECT_TRUE(agent->isOnNavMesh());
      EXPECT_TRUE(agent->SetDestination({0, 0, 3}));
    }
    Destroy(agent->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, AgentKeepsGoingWhenTheMeshIsRebuilt) {
  Build();
  NavWalker* agent = Agent("Rebuilt", kStart);
  ASSERT_TRUE(agent->SetDestination(kGoal));
  Frames(60);
  vec3 at = agent->transform()->position();
  // Replaces the mesh while the agent is under way. It must be placed on the new one and keep its
  // destination, as no new request follows.
  Build();
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->hasPath());
  EXPECT_LT(glm::length(agent->transform()->position() - at), 0.2f);
  EXPECT_GE(FramesUntil([&] { return !agent->hasPath(); }, 900), 0);
  EXPECT_LT(Flat(agent->transform()->position(), kGoal), 0.05f);
}

TEST_F(NavTest, ResetPathStopsAndWarpPlacesOnlyOnTheMesh) {
  Build();
  NavWalker* agent = Agent("Warped", kStart);
  ASSERT_TRUE(agent->SetDestination(kGoal));
  Frames(60);
  agent->ResetPath();
  EXPECT_FALSE(agent->hasPath());
  // Gives the agent time to slow down before its position is taken as the resting point.
  Frames(60);
  EXPECT_LT(glm::length(agent->velocity()), 1e-3f);
  vec3 at = agent->transform()->position();
  Frames(10);
  EXPECT_LT(glm::length(agent->transform()->position() - at), 1e-3f);

  EXPECT_FALSE(agent->Warp({40, 0, 40}));
  // A refused warp leaves the position exactly as it was.
  EXPECT_EQ(agent->transform()->position(), at);
  // The point is 0.5 above the finish pad; the agent is set down on the surface at y = 0, not left
  // in the air.
  ASSERT_TRUE(agent->Warp({0, 0.5f, 22}));
  EXPECT_LT(glm::length(agent->transform()->position() - vec3(0, 0, 22)), 0.25f);
  EXPECT_TRUE(agent->isOnNavMesh());
  // Moving the object by script puts the agent where it was put.
  agent->transform()->SetPosition({0, 0, 0});
  // A position written straight to the transform is picked up in the next frame, after which the
  // agent can walk on from there.
  Frames(1);
  EXPECT_LT(Flat(agent->nextPosition(), {0, 0, 0}), 0.05f);
  EXPECT_TRUE(agent->SetDestination({0, 0, 3}));
  EXPECT_GE(FramesUntil([&] { return !agent->hasPath(); }, 300), 0);
  EXPECT_LT(Flat(agent->transform()->position(), {0, 0, 3}), 0.05f);
}

TEST_F(NavTest, AgentFromDataUsesItsSettings) {
  Build();
  GameObject* runner = Spawn(kRunner, "nav_runner.json");
  runner->transform()->SetPosition(kStart);
  auto* agent = runner->Find<NavWalker>();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->speed, 6);
  EXPECT_EQ(agent->stoppingDistance, 0.5f);
  EXPECT_FALSE(agent->autoBraking);
  // The runner was spawned before it was placed, so it is warped to the start to put the walker
  // and its object in the same spot.
  ASSERT_TRUE(agent->Warp(kStart));
  quat facing = runner->transform()->rotation();
  ASSERT_TRUE(agent->SetDestination(kGoal));
  float fastest = 0;
  ASSERT_GE(FramesUntil(
                [&] {
                  fastest = std::max(fastest, glm::length(agent->velocity()));
                  return !agent->hasPath();
                },
                600),
            0);
  // At 40 units/s² a speed of 6 takes 0.15 s, about 9 frames, so the agent has ample time to reach
  // the speed from its data and must not exceed it.
  EXPECT_NEAR(fastest, 6, 0.05f);
  EXPECT_NEAR(Flat(runner->transform()->position(), kGoal), 0.5f, 0.1f);
  // Exact equality, since with updateRotation off nothing may write the rotation.
  EXPECT_EQ(runner->transform()->rotation(), facing) << "updateRotation off";
}

TEST_F(NavTest, ManyAgentsAllGetOnTheMeshAndMove) {
  Build();
  // More than the crowd starts with room for, packed on the start pad, each stepping aside a little.
  std::vector<NavWalker*> agents;
  std::vector<vec3> goals;
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 16; ++j) {
      // The grid spans about -4.2 to 4.1 on both axes, so it fits the pad. Spacing of at least
      // 0.52 leaves a gap between agents of radius 0.2, which are 0.4 wide.
      vec3 at{-4.2f + i * 0.52f, 0, -4.2f + j * 0.55f};
      NavWalker* a = Agent("Crowd", at);
      a->radius = 0.2f;
      agents.push_back(a);
      goals.push_back(at + vec3(0.3f, 0, 0));
    }
  // 17 by 16 gives 272 agents, which is past 256.
  ASSERT_GT(agents.size(), 256u);
  for (NavWalker* a : agents) ASSERT_TRUE(a->isOnNavMesh());
  for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->SetDestination(goals[i]));
  Frames(120);
  int there = 0;
  // Each comparison adds 0 or 1, so the sum counts the agents within 0.1 of their own goal after
  // two seconds.
  for (size_t i = 0; i < agents.size(); ++i) there += Flat(agents[i]->transform()->position(), goals[i]) < 0.1f;
  EXPECT_EQ(there, static_cast<int>(agents.size()));
}

}  // namespace
}  // namespace engine
