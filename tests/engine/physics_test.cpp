// Rigid bodies, colliders, contacts and triggers, layers and ray casts, stepped through the world's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {

// Probes append here as callbacks arrive, and the tests read it back through TakeLog. It is
// global, so the fixture clears it on both sides of each test, and tests clear it again after
// setting up a scene whose first contacts are of no interest.
std::vector<std::string> g_log;

// Writes "<object>:<callback>:<other collider's object>" (collisions add "/<collision.gameObject>").
class Probe : public Component {
  VESKO_COMPONENT(Probe, Component)
 public:
  Collision lastEnter;
  void OnOverlapBegin(Collider* other) override { Note("TriggerEnter", other->gameObject()->name); }
  void OnOverlapEnd(Collider* other) override { Note("TriggerExit", other->gameObject()->name); }
  void OnContactBegin(const Collision& c) override {
    lastEnter = c;
    Note("CollisionEnter", c.collider->gameObject()->name + "/" + c.gameObject->name);
  }
  void OnContactEnd(const Collision& c) override {
    Note("CollisionExit", c.collider->gameObject()->name + "/" + c.gameObject->name);
  }

 private:
  // The collider's object and the collision's gameObject differ when the collider sits on a child
  // of the body. A static S touched by the Hull child of Body logs "S:CollisionEnter:Hull/Body",
  // while a plain box gives the same name twice, as in "D:CollisionEnter:Floor/Floor".
  void Note(const char* what, const std::string& other) { g_log.push_back(name() + ":" + what + ":" + other); }
};
VESKO_REGISTER(Probe, "PhysicsTestProbe", [](auto&) {})

enum class Kind { Static, Dynamic, Kinematic };

// Sorting both the expected and the logged lines keeps the tests independent of which side of a
// pair is told first. Duplicates survive the sort, so a callback delivered twice still fails the
// comparison.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}
// The exchange leaves the log empty, so each call returns just what was logged since the last take
// or clear. Comparing with an empty list therefore means that nothing new was heard in between.
std::vector<std::string> TakeLog() { return Sorted(std::exchange(g_log, {})); }

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launch();
    g_log.clear();
  }
  void TearDown() override {
    World::Get().Reset();
    Physics::Shutdown();
    g_log.clear();
  }

  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) World::Get().Frame(FrameClock().physicsStep);
  }

  // An object with a probe, a box collider and, unless static, a body.
  static GameObject* Box(const std::string& name, vec3 at, Kind kind, vec3 size = vec3(1),
                         bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->Add<Probe>();
    auto* box = go->Add<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    if (kind != Kind::Static) go->Add<Rigidbody>()->isKinematic = kind == Kind::Kinematic;
    return go;
  }
  static GameObject* Child(GameObject* parent, const std::string& name, bool trigger) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    go->Add<Probe>();
    go->Add<BoxCollider>()->isTrigger = trigger;
    return go;
  }
  static GameObject* Floor() { return Box("Floor", {0, -0.5f, 0}, Kind::Static, {40, 1, 40}); }
};

// ---- who hears of touching, and of parting ----

TEST_F(PhysicsTest, ContactsAndTriggersBeginAndEndForEveryPairKind) {
  struct Case {
    const char* what;
    // Builds the scene; returns the mover, which is then placed at `touch`, and later taken far away.
    std::function<GameObject*()> build;
    vec3 touch;
    std::vector<std::string> enter;
    std::vector<std::string> exit;
  };
  const std::vector<Case> cases = {
      {"dynamic lands on static",
       [] {
         Floor();
         return Box("D", {-20, 5, 0}, Kind::Dynamic);
       },
       {0, 0.55f, 0},
       {"D:CollisionEnter:Floor/Floor", "Floor:CollisionEnter:D/D"},
       {"D:CollisionExit:Floor/Floor", "Floor:CollisionExit:D/D"}},
      {"dynamic lands on dynamic",
       [] {
         Floor();
         Box("Low", {0, 0.5f, 0}, Kind::Dynamic);
         Step(20);  // settles on the floor before the log is cleared
         return Box("D", {-20, 5, 0}, Kind::Dynamic);
       },
       {0, 1.55f, 0},
       {"D:CollisionEnter:Low/Low", "Low:CollisionEnter:D/D"},
       {"D:CollisionExit:Low/Low", "Low:CollisionExit:D/D"}},
      {"kinematic into static",
       [] {
         Box("S", {0, 0, 0}, Kind::Static);
         return Box("K", {-20, 0, 0}, Kind::Kinematic);
       },
       {0.9f, 0, 0},
       {"K:CollisionEnter:S/S", "S:CollisionEnter:K/K"},
       {"K:CollisionExit:S/S", "S:CollisionExit:K/K"}},
      {"kinematic into kinematic",
       [] {
         Box("K2", {0, 0, 0}, Kind::Kinematic);
         return Box("K", {-20, 0, 0}, Kind::Kinematic);
       },
       {0.9f, 0, 0},
       {"K2:CollisionEnter:K/K", "K:CollisionEnter:K2/K2"},
       {"K2:CollisionExit:K/K", "K:CollisionExit:K2/K2"}},
      {"kinematic into static trigger",
       [] {
         Box("T", {0, 0, 0}, Kind::Static, vec3(2), true);
         return Box("K", {-20, 0, 0}, Kind::Kinematic);
       },
       {0, 0, 0},
       {"K:TriggerEnter:T", "T:TriggerEnter:K"},
       {"K:TriggerExit:T", "T:TriggerExit:K"}},
      {"dynamic into static trigger",
       [] {
         Box("T", {0, 0, 0}, Kind::Static, vec3(2), true);
         GameObject* d = Box("D", {-20, 0, 0}, Kind::Dynamic);
         d->Find<Rigidbody>()->useGravity = false;
         return d;
       },
       {0, 0, 0},
       {"D:TriggerEnter:T", "T:TriggerEnter:D"},
       {"D:TriggerExit:T", "T:TriggerExit:D"}},
      {"trigger on a child of a kinematic body",
       [] {
         Box("S", {0, 0, 0}, Kind::Static);
         GameObject* body = GameObject::Create("Body");
         body->transform()->SetPosition({-20, 0, 0});
         body->Add<Probe>();
         body->Add<Rigidbody>()->isKinematic = true;
         Child(body, "Sensor", true);
         return body;
       },
       {0.5f, 0, 0},
       {"Body:TriggerEnter:S", "S:TriggerEnter:Sensor", "Sensor:TriggerEnter:S"},
       {"Body:TriggerExit:S", "S:TriggerExit:Sensor", "Sensor:TriggerExit:S"}},
      {"solid child of a kinematic body: the body's object hears",
       [] {
         Box("S", {0, 0, 0}, Kind::Static);
         GameObject* body = GameObject::Create("Body");
         body->transform()->SetPosition({-20, 0, 0});
         body->Add<Probe>();
         body->Add<Rigidbody>()->isKinematic = true;
         Child(body, "Hull", false);
         return body;
       },
       {0.9f, 0, 0},
       {"Body:CollisionEnter:S/S", "S:CollisionEnter:Hull/Body"},
       {"Body:CollisionExit:S/S", "S:CollisionExit:Hull/Body"}},
      {"two solid colliders on a kinematic body: the pair of the one touching",
       [] {
         Box("S", {0, 0, 0}, Kind::Static);
         GameObject* body = Box("Body", {-20, 0, 0}, Kind::Kinematic);
         Child(body, "Hull", false)->transform()->SetLocalPosition({0, 0, 3});
         return body;
       },
       {0, 0, -2.1f},
       {"Body:CollisionEnter:S/S", "S:CollisionEnter:Hull/Body"},
       {"Body:CollisionExit:S/S", "S:CollisionExit:Hull/Body"}},
      {"static into static trigger: nothing",
       [] {
         Box("T", {0, 0, 0}, Kind::Static, vec3(2), true);
         return Box("S", {-20, 0, 0}, Kind::Static);
       },
       {0, 0, 0},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    GameObject* mover = c.build();
    Step(2);
    g_log.clear();
    mover->transform()->SetPosition(c.touch);
    Step(15);
    EXPECT_EQ(TakeLog(), Sorted(c.enter)) << "begin";
    Step(10);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << "a begin only once while touching";
    mover->transform()->SetPosition({20, 5, 20});
    Step(3);
    EXPECT_EQ(TakeLog(), Sorted(c.exit)) << "end";
  }
}

TEST_F(PhysicsTest, CollisionTellsTheOtherSideWithNormalsPointingAtTheReceiver) {
  Floor();
  GameObject* box = Box("D", {0, 3, 0}, Kind::Dynamic);
  GameObject* floor = World::Get().FindObject("Floor");
  Step(60);
  const Collision& onBox = box->Find<Probe>()->lastEnter;
  const Collision& onFloor = floor->Find<Probe>()->lastEnter;
  EXPECT_EQ(onBox.gameObject, floor);
  EXPECT_EQ(onBox.rigidbody, nullptr);
  EXPECT_EQ(onFloor.rigidbody, box->Find<Rigidbody>());
  EXPECT_EQ(onFloor.transform, box->transform());
  ASSERT_FALSE(onBox.contacts.empty());
  ASSERT_EQ(onBox.contacts.size(), onFloor.contacts.size());
  for (size_t i = 0; i < onBox.contacts.size(); ++i) {
    EXPECT_GT(onBox.contacts[i].normal.y, 0.99f);
    EXPECT_LT(onFloor.contacts[i].normal.y, -0.99f);
    EXPECT_NEAR(onBox.contacts[i].point.y, 0, 0.1f);
  }
  // Falling 2.5 m: the impact speed is about sqrt(2 g h), seen from the box as the floor coming up.
  const float impact = std::sqrt(2 * 9.81f * 2.5f);
  EXPECT_NEAR(onBox.relativeVelocity.y, impact, 0.05f * impact);
  EXPECT_NEAR(onFloor.relativeVelocity.y, -impact, 0.05f * impact);
}

TEST_F(PhysicsTest, ContactsEndWhenASideIsDisabledDestroyedOrDeactivated) {
  struct Case {
    const char* what;
    bool moverGoes;  // else the trigger goes
    std::function<void(GameObject*)> remove;
  };
  const std::vector<Case> cases = {
      {"mover's collider disabled", true, [](GameObject* g) { g->Find<BoxCollider>()->SetEnabled(false); }},
      {"mover deactivated", true, [](GameObject* g) { g->Activate(false); }},
      {"mover destroyed", true, [](GameObject* g) { Destroy(g); }},
      {"mover's body destroyed", true, [](GameObject* g) { Destroy(g->Find<Rigidbody>()); }},
      {"trigger destroyed", false, [](GameObject* g) { Destroy(g); }},
      {"trigger's collider destroyed", false, [](GameObject* g) { Destroy(g->Find<BoxCollider>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    GameObject* trigger = Box("T", {0, 0, 0}, Kind::Static, vec3(2), true);
    GameObject* mover = Box("K", {0, 0, 0}, Kind::Kinematic);
    Step(2);
    EXPECT_EQ(TakeLog(), Sorted({"K:TriggerEnter:T", "T:TriggerEnter:K"}));
    // Removed from inside a frame, as a script would.
    World::Get().SetStep("input", [&c, target = Ref<GameObject>(c.moverGoes ? mover : trigger)]() mutable {
      if (GameObject* g = target.TryGet()) c.remove(g);
      target.Reset();
    });
    Step(3);
    // The side that stays hears of it once; the side going away is not called.
    std::vector<std::string> expected = {c.moverGoes ? "T:TriggerExit:K" : "K:TriggerExit:T"};
    EXPECT_EQ(TakeLog(), expected);
    Launch();
  }
}

// One side touching several others goes: exactly its own pairs end, and the pairs left keep beginning
// and ending as before (the book-keeping of who touches whom stays whole).
TEST_F(PhysicsTest, ASideGoingEndsItsOwnPairsOnlyAndTheRestCarryOn) {
  struct Case {
    const char* what;
    std::function<void(GameObject*)> remove;
    std::vector<std::string> ended;
  };
  const std::vector<Case> cases = {
      {"its collider disabled", [](GameObject* g) { g->Find<BoxCollider>()->SetEnabled(false); },
       {"B:CollisionExit:A/A", "T:TriggerExit:A", "U:TriggerExit:A"}},
      {"its object destroyed", [](GameObject* g) { Destroy(g); },
       {"B:CollisionExit:A/A", "T:TriggerExit:A", "U:TriggerExit:A"}},
      {"its object deactivated", [](GameObject* g) { g->Activate(false); },
       {"B:CollisionExit:A/A", "T:TriggerExit:A", "U:TriggerExit:A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    // Bodies before and after A, so that A's slot is in the middle of the world's lists.
    for (int i = 0; i < 3; ++i) Box("Early" + std::to_string(i), {-20.0f - 3 * i, 0, 0}, Kind::Kinematic);
    Box("T", {0, 0, 0}, Kind::Static, vec3(6), true);
    Box("U", {0, 0, 0}, Kind::Static, vec3(1.5f), true);
    GameObject* a = Box("A", {0, 0, 0}, Kind::Kinematic);
    GameObject* b = Box("B", {0.9f, 0, 0}, Kind::Kinematic);
    for (int i = 0; i < 3; ++i) Box("Late" + std::to_string(i), {20.0f + 3 * i, 0, 0}, Kind::Kinematic);
    Step(2);
    EXPECT_EQ(TakeLog(),
              Sorted({"A:CollisionEnter:B/B", "B:CollisionEnter:A/A", "A:TriggerEnter:T", "T:TriggerEnter:A",
                      "A:TriggerEnter:U", "U:TriggerEnter:A", "B:TriggerEnter:T", "T:TriggerEnter:B",
                      "B:TriggerEnter:U", "U:TriggerEnter:B"}));
    c.remove(a);
    Step(2);
    EXPECT_EQ(TakeLog(), Sorted(c.ended));
    // B's pairs were left alone: they end when B leaves, once each.
    b->transform()->SetPosition({0, 0, 40});
    Step(2);
    EXPECT_EQ(TakeLog(), Sorted({"B:TriggerExit:T", "T:TriggerExit:B", "B:TriggerExit:U", "U:TriggerExit:B"}));
    // And the bodies around the gap A left are still where the world sees them.
    // Going now, touching nothing, it tells nobody anything.
    Destroy(b);
    Step(1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    EXPECT_TRUE(Physics::Raycast({-26, 5, 0}, {0, -1, 0}));
    EXPECT_TRUE(Physics::Raycast({26, 5, 0}, {0, -1, 0}));
    RayHit hit;
    EXPECT_FALSE(Physics::Raycast({0.9f, 5, 0}, {0, -1, 0}, hit, Physics::kInfinity, Physics::kAllLayers,
                                  TriggerHits::Skip));
  }
}

// Bullet is left to refresh the bounds of the dynamic bodies only; kinematic bodies, and triggers riding
// on them, are refreshed where they are moved. Each way of moving one must leave it found where it went.
TEST_F(PhysicsTest, KinematicBodiesAreFoundWhereTheyWereMoved) {
  struct Case {
    const char* what;
    std::function<void(GameObject*)> move;  // to x = 10
  };
  const std::vector<Case> cases = {
      {"its transform set", [](GameObject* g) { g->transform()->SetPosition({10, 0, 0}); }},
      {"MovePosition", [](GameObject* g) { g->Find<Rigidbody>()->MovePosition({10, 0, 0}); }},
      {"its parent moved", [](GameObject* g) { g->transform()->parent()->SetPosition({10, 0, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    GameObject* holder = GameObject::Create("Holder");
    GameObject* k = Box("K", {0, 0, 0}, Kind::Kinematic);
    k->transform()->SetParent(holder->transform());
    Child(k, "Sensor", true)->transform()->SetLocalPosition({0, 0, 3});
    Box("Gate", {10, 0, 3}, Kind::Static, vec3(1), true);
    Box("Still", {-10, 0, 0}, Kind::Kinematic);
    Step(3);
    TakeLog();
    c.move(k);
    Step(2);
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "K");
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));
    EXPECT_EQ(TakeLog(), Sorted({"Gate:TriggerEnter:Sensor", "Sensor:TriggerEnter:Gate", "K:TriggerEnter:Gate"}));
    // A kinematic body nobody moves stays where it was found.
    ASSERT_TRUE(Physics::Raycast({-10, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Still");
  }
}

// ---- layers and ignored pairs ----

TEST_F(PhysicsTest, IgnoredLayersAndPairsNeitherCollideNorReport) {
  struct Case {
    const char* what;
    std::function<void(Collider* box, Collider* floor)> ignore;
  };
  const std::vector<Case> cases = {
      {"layers", [](Collider*, Collider*) { Physics::IgnoreLayerCollision(9, 8); }},
      {"pair", [](Collider* box, Collider* floor) { Physics::IgnoreCollision(floor, box); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Launch();  // a fresh layer matrix
    GameObject* floor = Floor();
    floor->layer = 9;
    GameObject* ignored = Box("D", {0, 0.5f, 0}, Kind::Dynamic);
    ignored->layer = 8;
    GameObject* control = Box("C", {5, 0.5f, 0}, Kind::Dynamic);
    control->layer = 7;
    Step(30);
    ASSERT_NEAR(ignored->transform()->position().y, 0.5f, 0.02f);
    g_log.clear();

    // Ignoring a pair that rests together ends the contact and lets it fall through.
    c.ignore(ignored->Find<Collider>(), floor->Find<Collider>());
    Step(30);
    EXPECT_EQ(TakeLog(), Sorted({"D:CollisionExit:Floor/Floor", "Floor:CollisionExit:D/D"}));
    EXPECT_LT(ignored->transform()->position().y, -0.5f);
    EXPECT_NEAR(control->transform()->position().y, 0.5f, 0.02f);

    // A new one of the same kind never begins.
    GameObject* late = Box("L", {-5, 3, 0}, Kind::Dynamic);
    late->layer = 8;
    if (std::string(c.what) == "pair") Physics::IgnoreCollision(late->Find<Collider>(), floor->Find<Collider>());
    Step(60);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    EXPECT_LT(late->transform()->position().y, -0.5f);
  }
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9) == false);  // Shutdown above restored the matrix
  Physics::IgnoreLayerCollision(3, 4);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, 3));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 3));
  Physics::IgnoreLayerCollision(4, 3, false);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
  LogCapture log;
  Physics::IgnoreLayerCollision(32, 0);
  EXPECT_EQ(log.Count(LogLevel::Error, "layer 32"), 1);
}

TEST_F(PhysicsTest, IgnoredLayersKeepTriggersQuiet) {
  Physics::IgnoreLayerCollision(8, 9);
  GameObject* trigger = Box("T", {0, 0, 0}, Kind::Static, vec3(2), true);
  trigger->layer = 9;
  GameObject* mover = Box("K", {-20, 0, 0}, Kind::Kinematic);
  mover->layer = 8;
  Step(2);
  mover->transform()->SetPosition({0, 0, 0});
  Step(3);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  // Moved to a layer that collides, it begins.
  mover->layer = 0;
  Step(2);
  EXPECT_EQ(TakeLog(), Sorted({"K:TriggerEnter:T", "T:TriggerEnter:K"}));
}

// ---- ray casts ----

TEST_F(PhysicsTest, RaycastsHonourMasksTriggersAndDistance) {
  auto onLayer = [](GameObject* go, int layer) {
    go->layer = layer;
    return go;
  };
  onLayer(Box("T", {3, 0, 0}, Kind::Static, vec3(1), true), 0);
  onLayer(Box("A", {5, 0, 0}, Kind::Static), 0);
  onLayer(Box("B", {10, 0, 0}, Kind::Static), 1);
  onLayer(Box("C", {15, 0, 0}, Kind::Static), 2);
  // A body's child collider: hits name the child's collider and the body.
  GameObject* body = onLayer(GameObject::Create("Body"), 3);
  body->transform()->SetPosition({20, 0, 0});
  body->Add<Rigidbody>()->isKinematic = true;
  GameObject* hull = onLayer(Child(body, "Hull", false), 3);
  onLayer(Child(body, "Fin", false), 3)->transform()->SetLocalPosition({0, 0, 5});  // a compound, off the ray
  Box("Behind", {-5, 0, 0}, Kind::Static);
  Step(1);

  struct Case {
    const char* what;
    int mask;
    TriggerHits triggers;
    bool globalTriggers;
    float maxDistance;
    const char* closest;  // "" for no hit
    std::vector<std::string> all;
  };
  constexpr auto Global = TriggerHits::Default;
  constexpr auto Ignore = TriggerHits::Skip;
  constexpr auto Collide = TriggerHits::Include;
  const std::vector<Case> cases = {
      {"everything", Physics::kAllLayers, Global, true, Physics::kInfinity, "T", {"T", "A", "B", "C", "Hull"}},
      {"triggers ignored", Physics::kAllLayers, Ignore, true, Physics::kInfinity, "A", {"A", "B", "C", "Hull"}},
      {"global setting off", Physics::kAllLayers, Global, false, Physics::kInfinity, "A", {"A", "B", "C", "Hull"}},
      {"global off, asked to collide", Physics::kAllLayers, Collide, false, Physics::kInfinity, "T",
       {"T", "A", "B", "C", "Hull"}},
      {"layers 1 and 2", (1 << 1) | (1 << 2), Collide, true, Physics::kInfinity, "B", {"B", "C"}},
      {"layer 3 only", 1 << 3, Collide, true, Physics::kInfinity, "Hull", {"Hull"}},
      {"empty mask", 0, Collide, true, Physics::kInfinity, "", {}},
      {"short ray", Physics::kAllLayers, Collide, true, 6, "T", {"T", "A"}},
      {"too short", Physics::kAllLayers, Collide, true, 2, "", {}},
  };
  const vec3 origin(0, 0, 0), direction(2, 0, 0);  // not unit: it is normalised
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Physics::raysHitTriggers = c.globalTriggers;
    RayHit hit;
    bool any = Physics::Raycast(origin, direction, hit, c.maxDistance, c.mask, c.triggers);
    EXPECT_EQ(any, std::string(c.closest) != "");
    if (any) {
      EXPECT_EQ(hit.collider->gameObject()->name, c.closest);
      float face = hit.collider->transform()->position().x - 0.5f;
      EXPECT_NEAR(hit.distance, face, 1e-3f);
      EXPECT_NEAR(hit.point.x, face, 1e-3f);
      EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    }
    std::vector<std::string> names;
    float last = 0;
    for (const RayHit& h : Physics::RaycastAll(origin, direction, c.maxDistance, c.mask, c.triggers)) {
      names.push_back(h.collider->gameObject()->name);
      EXPECT_GE(h.distance, last) << "nearest first";
      last = h.distance;
    }
    EXPECT_EQ(names, c.all);
  }
  Physics::raysHitTriggers = true;
  RayHit hit;
  ASSERT_TRUE(Physics::Raycast(origin, direction, hit, Physics::kInfinity, 1 << 3));
  EXPECT_EQ(hit.rigidbody(), body->Find<Rigidbody>());
  EXPECT_EQ(hit.transform(), hull->transform());
  EXPECT_FALSE(Physics::Raycast(origin, vec3(0), hit));
  EXPECT_FALSE(Physics::Raycast(origin, {0, 1, 0}));
}

// A ray whose layers hold no body's collider walks the static colliders alone: it still sees them where
// they were moved, resized, disabled, destroyed and enabled again, and a body that moves onto its layers.
TEST_F(PhysicsTest, RaysAtStaticLayersFollowStaticCollidersAndBodiesJoiningThem) {
  std::vector<GameObject*> walls;
  for (int i = 0; i < 12; ++i) {
    walls.push_back(Box("S" + std::to_string(i), {5.0f + 2 * i, 0, 0}, Kind::Static));
    walls.back()->layer = 1;
  }
  GameObject* body = Box("K", {3, 0, 0}, Kind::Kinematic);
  body->layer = 2;
  Step(2);
  auto nearest = [](float* distance = nullptr) -> std::string {
    RayHit hit;
    if (!Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::kInfinity, 1 << 1)) return "";
    if (distance) *distance = hit.distance;
    return hit.collider->gameObject()->name;
  };
  EXPECT_EQ(nearest(), "S0");
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, Physics::kInfinity, 1 << 1).size(), 12u);

  walls[0]->transform()->SetPosition({0, 0, 40});  // moved off the ray
  Step();
  EXPECT_EQ(nearest(), "S1");
  walls[1]->Find<BoxCollider>()->SetEnabled(false);
  Destroy(walls[2]);
  Step();
  EXPECT_EQ(nearest(), "S3");
  walls[1]->Find<BoxCollider>()->SetEnabled(true);
  walls[1]->Find<BoxCollider>()->size = vec3(3);
  Step();
  float distance = 0;
  EXPECT_EQ(nearest(&distance), "S1");
  EXPECT_NEAR(distance, 7 - 1.5f, 1e-3f);
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, Physics::kInfinity, 1 << 1).size(), 10u);

  // The body in front is seen once it is on a layer the ray looks at, and no longer once it left.
  body->layer = 1;
  Step();
  EXPECT_EQ(nearest(), "K");
  body->layer = 2;
  Step();
  EXPECT_EQ(nearest(), "S1");
  Destroy(body);
  Step();
  walls[3]->layer = 2;  // a static collider changing layer is seen by the rays for its new layer
  Step();
  RayHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::kInfinity, 1 << 2));
  EXPECT_EQ(hit.collider->gameObject()->name, "S3");
}

TEST_F(PhysicsTest, ShapesScaleWithTheTransform) {
  struct Case {
    const char* what;
    std::function<void(GameObject*)> shape;
    vec3 parentScale, scale;
    float surface;  // distance from the centre along -x where a ray from -x meets it
  };
  const std::vector<Case> cases = {
      {"box", [](GameObject* g) { g->Add<BoxCollider>()->size = {1, 1, 1}; }, {1, 1, 1}, {2, 1, 1}, 1},
      {"box under a scaled parent", [](GameObject* g) { g->Add<BoxCollider>()->size = {2, 1, 1}; },
       {1.5f, 1, 1}, {2, 1, 1}, 3},
      {"box offset by its centre",
       [](GameObject* g) {
         auto* b = g->Add<BoxCollider>();
         b->center = {1, 0, 0};
       },
       {1, 1, 1}, {2, 2, 2}, -1.0f},
      {"sphere takes the largest axis", [](GameObject* g) { g->Add<SphereCollider>()->radius = 0.5f; },
       {1, 1, 1}, {1, 3, 1}, 1.5f},
      {"capsule along x: height", [](GameObject* g) {
         auto* c = g->Add<CapsuleCollider>();
         c->direction = 0;
         c->height = 4;
       }, {1, 1, 1}, {1.5f, 1, 1}, 3},
      {"capsule along y: radius", [](GameObject* g) { g->Add<CapsuleCollider>(); }, {1, 1, 1}, {2, 5, 1},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Get().Reset();
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetLocalScale(c.parentScale);
    GameObject* go = GameObject::Create("Shape");
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalScale(c.scale);
    c.shape(go);
    Step(1);
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast({-20, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, -c.surface, 1e-3f);
    // A later change of scale reshapes it at the next step.
    go->transform()->SetLocalScale(c.scale * 0.5f);
    Step(1);
    ASSERT_TRUE(Physics::Raycast({-20, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, -c.surface * 0.5f, 1e-3f);
  }
}

// A shape field written by a script reshapes the collider at the next step, though its transform stays.
TEST_F(PhysicsTest, ShapeFieldsChangedAtRunTimeReshapeAStillCollider) {
  struct Case {
    const char* what;
    std::function<Collider*(GameObject*)> add;
    std::function<void(Collider*)> change;
    float before, after;  // distance from the centre along -x where a ray from -x meets it
  };
  const std::vector<Case> cases = {
      {"box size", [](GameObject* g) { return g->Add<BoxCollider>(); },
       [](Collider* c) { static_cast<BoxCollider*>(c)->size = {3, 1, 1}; }, 0.5f, 1.5f},
      {"box centre", [](GameObject* g) { return g->Add<BoxCollider>(); },
       [](Collider* c) { static_cast<BoxCollider*>(c)->center = {-1, 0, 0}; }, 0.5f, 1.5f},
      {"sphere radius", [](GameObject* g) { return g->Add<SphereCollider>(); },
       [](Collider* c) { static_cast<SphereCollider*>(c)->radius = 2; }, 0.5f, 2},
      {"capsule direction", [](GameObject* g) { return g->Add<CapsuleCollider>(); },
       [](Collider* c) { static_cast<CapsuleCollider*>(c)->direction = 0; }, 0.5f, 1},
      {"capsule height",
       [](GameObject* g) {
         auto* c = g->Add<CapsuleCollider>();
         c->direction = 0;
         return c;
       },
       [](Collider* c) { static_cast<CapsuleCollider*>(c)->height = 6; }, 1, 3},
  };
  for (bool onBody : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (onBody ? " on a body" : ""));
      World::Get().Reset();
      GameObject* go = GameObject::Create("Shape");
      Collider* collider = c.add(go);
      if (onBody) go->Add<Rigidbody>()->isKinematic = true;
      Step(2);
      RayHit hit;
      ASSERT_TRUE(Physics::Raycast({-20, 0, 0}, {1, 0, 0}, hit));
      EXPECT_NEAR(hit.point.x, -c.before, 1e-3f);
      c.change(collider);
      Step(1);
      ASSERT_TRUE(Physics::Raycast({-20, 0, 0}, {1, 0, 0}, hit));
      EXPECT_NEAR(hit.point.x, -c.after, 1e-3f);
    }
}

// ---- bodies ----

// More touching pairs than the world keeps room for up front: every one still touches, reports and holds.
TEST_F(PhysicsTest, MoreContactsThanThePoolsHoldAllReportAndHold) {
  Floor();
  constexpr int kSide = 25;  // 625 boxes, each resting on the floor: a contact each, and their pairs
  std::vector<GameObject*> boxes;
  for (int i = 0; i < kSide * kSide; ++i)
    boxes.push_back(Box("B" + std::to_string(i), {(i % kSide - kSide / 2) * 1.5f, 0.5f, (i / kSide - kSide / 2) * 1.5f},
                        Kind::Dynamic));
  Step(10);
  int floorHeard = 0, boxesHeard = 0;
  for (const std::string& line : TakeLog()) {
    floorHeard += line.rfind("Floor:CollisionEnter:B", 0) == 0;
    boxesHeard += line.find(":CollisionEnter:Floor/Floor") != std::string::npos;
  }
  EXPECT_EQ(floorHeard, kSide * kSide);
  EXPECT_EQ(boxesHeard, kSide * kSide);
  for (GameObject* box : boxes) EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f) << box->name;
}

TEST_F(PhysicsTest, DynamicBoxFallsOntoTheFloorAndItsTransformFollows) {
  Floor();
  GameObject* box = Box("D", {0, 5, 0}, Kind::Dynamic);
  auto* rb = box->Find<Rigidbody>();
  Step(25);
  // Free fall for half a second (the integrator lags the exact curve by under one step).
  const float t = 25 * FrameClock().physicsStep;
  EXPECT_NEAR(box->transform()->position().y, 5 - 0.5f * 9.81f * t * t, 9.81f * t * FrameClock().physicsStep);
  EXPECT_NEAR(rb->velocity().y, -9.81f * t, 1e-3f);
  Step(100);
  EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box->transform()->position().x, 0, 1e-3f);
  EXPECT_GT(std::fabs(glm::dot(box->transform()->rotation(), quat(1, 0, 0, 0))), 0.9999f);
  EXPECT_NEAR(glm::length(rb->velocity()), 0, 0.05f);
}

TEST_F(PhysicsTest, BodyOfSeveralCollidersBalancesOnItsCentreOfMass) {
  // Two equal boxes side by side, the body's origin in the first: the centre of mass is at their seam,
  // over a thin pillar.
  Box("Pillar", {0.5f, 0.5f, 0}, Kind::Static, {0.2f, 1, 1});
  GameObject* body = Box("Pair", {0, 1.5f, 0}, Kind::Dynamic);
  Child(body, "Other", false)->transform()->SetLocalPosition({1, 0, 0});
  Step(100);
  EXPECT_NEAR(body->transform()->position().y, 1.5f, 0.02f);
  EXPECT_NEAR(body->transform()->position().x, 0, 0.02f);
  EXPECT_GT(std::fabs(glm::dot(body->transform()->rotation(), quat(1, 0, 0, 0))), 0.9999f);
  // Moved so the centre of mass is off the pillar, it tips over.
  body->transform()->SetPositionAndRotation({-0.3f, 1.5f, 0}, quat(1, 0, 0, 0));
  Step(50);
  EXPECT_LT(body->transform()->position().y, 1.3f);
}

TEST_F(PhysicsTest, BodiesSleepAtRestButNotWhileAScriptMovesThem) {
  Floor();
  GameObject* resting = Box("Rest", {0, 0.5f, 0}, Kind::Dynamic);
  GameObject* nudged = Box("Nudged", {5, 0.5f, 0}, Kind::Dynamic);
  for (int i = 0; i < 200; ++i) {
    nudged->transform()->SetPosition(nudged->transform()->position() + vec3(0, 0, 0.001f));
    Step(1);
    EXPECT_FALSE(nudged->Find<Rigidbody>()->IsSleeping()) << "frame " << i;
  }
  auto* rb = resting->Find<Rigidbody>();
  EXPECT_TRUE(rb->IsSleeping());
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  rb->AddForce({0, 10, 0}, PushKind::Velocity);
  Step(5);
  EXPECT_GT(resting->transform()->position().y, 1);
}

TEST_F(PhysicsTest, ForcesChangeVelocityByTheirMode) {
  struct Case {
    PushKind mode;
    float expected;  // velocity change along x after one step, for 4 units on 2 kg
  };
  const float dt = FrameClock().physicsStep;
  const std::vector<Case> cases = {
      {PushKind::Impulse, 4.0f / 2}, {PushKind::Velocity, 4}, {PushKind::Force, 4.0f / 2 * dt},
      {PushKind::Acceleration, 4 * dt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    World::Get().Reset();
    GameObject* go = Box("D", {0, 0, 0}, Kind::Dynamic);
    auto* rb = go->Find<Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    Step(1);
    rb->SetVelocity({1, 0, 0});
    rb->AddForce({4, 0, 0}, c.mode);
    Step(1);
    EXPECT_NEAR(rb->velocity().x, 1 + c.expected, 1e-4f);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
  }
  // Frozen axes hold against forces and set velocities alike.
  World::Get().Reset();
  auto* rb = Box("F", {0, 0, 0}, Kind::Dynamic)->Find<Rigidbody>();
  rb->constraints = kLockMoveY | kLockTurn;
  rb->SetVelocity({0, 3, 0});
  rb->AddForce({1, 0, 0}, PushKind::Impulse);
  Step(10);
  EXPECT_NEAR(rb->transform()->position().y, 0, 1e-5f);
  EXPECT_GT(rb->transform()->position().x, 0.1f);
  // A kinematic body ignores them.
  rb->isKinematic = true;
  Step(1);
  vec3 at = rb->transform()->position();
  rb->AddForce({100, 0, 0}, PushKind::Impulse);
  Step(5);
  EXPECT_EQ(rb->transform()->position(), at);
}

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformPushesADynamicOneAlong) {
  Floor();
  GameObject* pushed = Box("D", {0, 0.5f, 0}, Kind::Dynamic);
  GameObject* pusher = Box("K", {-2, 0.5f, 0}, Kind::Kinematic, {1, 0.8f, 1});
  Step(10);
  g_log.clear();
  const int frames = 60;
  const float speed = 0.05f;  // per step
  for (int i = 1; i <= frames; ++i) {
    pusher->transform()->SetPosition({-2 + speed * i, 0.5f, 0});
    Step(1);
    // Never pushed into the floor, thrown up or sideways, nor left inside the pusher.
    vec3 p = pushed->transform()->position();
    ASSERT_NEAR(p.y, 0.5f, 0.02f) << "frame " << i;
    ASSERT_NEAR(p.z, 0, 0.02f) << "frame " << i;
    ASSERT_GT(p.x - pusher->transform()->position().x, 1 - speed) << "frame " << i;
  }
  // The pusher went exactly where its script put it; the pushed one keeps just ahead at its pace.
  EXPECT_EQ(pusher->transform()->position(), vec3(-2 + speed * frames, 0.5f, 0));
  EXPECT_NEAR(pushed->transform()->position().x, -2 + speed * frames + 1, 0.05f);
  EXPECT_NEAR(pushed->Find<Rigidbody>()->velocity().x, speed / FrameClock().physicsStep, 0.5f);
  std::vector<std::string> log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "D:CollisionEnter:K/K"), 1);

  // A jump across the level is a teleport: what it lands on is eased out, not launched.
  GameObject* bystander = Box("B", {10, 0.5f, 0}, Kind::Dynamic);
  Step(10);
  pusher->transform()->SetPosition({10.3f, 0.5f, 0});
  float fastest = 0;
  for (int i = 0; i < 20; ++i) {
    Step(1);
    fastest = std::max(fastest, glm::length(bystander->Find<Rigidbody>()->velocity()));
  }
  EXPECT_LT(fastest, 5.0f);
  EXPECT_LT(bystander->transform()->position().x, 10.3f - 0.9f) << "out of the pusher, on its own side";
}

TEST_F(PhysicsTest, MovePositionSweepsAKinematicBodyToItsTarget) {
  GameObject* go = Box("K", {0, 0, 0}, Kind::Kinematic);
  auto* rb = go->Find<Rigidbody>();
  Step(1);
  rb->MovePosition({0.5f, 0, 0});
  rb->MoveRotation(math::Euler({0, 90, 0}));
  Step(1);
  EXPECT_NEAR(go->transform()->position().x, 0.5f, 1e-5f);
  EXPECT_GT(std::fabs(glm::dot(go->transform()->rotation(), math::Euler({0, 90, 0}))), 0.9999f);
  EXPECT_NEAR(rb->velocity().x, 0.5f / FrameClock().physicsStep, 1e-2f);
  Step(1);
  EXPECT_NEAR(go->transform()->position().x, 0.5f, 1e-5f) << "stays once there";
}

TEST_F(PhysicsTest, SwitchingIsKinematicAtRunTime) {
  Floor();
  GameObject* go = Box("D", {0, 5, 0}, Kind::Dynamic);
  auto* rb = go->Find<Rigidbody>();
  Step(10);
  const float falling = go->transform()->position().y;
  ASSERT_LT(falling, 5);
  // Kinematic: it stops where it is and follows its transform only.
  rb->isKinematic = true;
  Step(10);
  EXPECT_NEAR(go->transform()->position().y, falling, 1e-5f);
  go->transform()->SetPosition({1, 4, 0});
  Step(10);
  EXPECT_EQ(go->transform()->position(), vec3(1, 4, 0));
  // Dynamic again: it falls and lands.
  rb->isKinematic = false;
  Step(100);
  EXPECT_NEAR(go->transform()->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(go->transform()->position().x, 1, 1e-3f);
}

TEST_F(PhysicsTest, AMovingKinematicBodyTurningDynamicStartsFromWhatTheScriptGivesIt) {
  GameObject* go = Box("K", {0, 5, 0}, Kind::Kinematic);
  auto* rb = go->Find<Rigidbody>();
  Step(1);
  for (int i = 1; i <= 10; ++i) {
    go->transform()->SetPosition({0, 5, 0.2f * static_cast<float>(i)});
    Step(1);
  }
  ASSERT_GT(rb->velocity().z, 1.0f) << "moved by its transform, it carries a velocity while kinematic";
  // Turned dynamic and launched in the same frame: only the launch counts.
  rb->isKinematic = false;
  rb->AddForce({0, 5, 0}, PushKind::Impulse);
  rb->AddForce({0, 0, 5}, PushKind::Impulse);
  EXPECT_NEAR(glm::length(rb->velocity() - vec3(0, 5, 5)), 0, 1e-5f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0, 1e-5f);
  Step(1);
  EXPECT_NEAR(rb->velocity().z, 5, 1e-4f);
  EXPECT_NEAR(rb->velocity().y, 5 - 9.81f * FrameClock().physicsStep, 1e-3f);
}

TEST_F(PhysicsTest, InstallIsIdempotentAndObjectsMayComeAndGo) {
  Physics::Start();  // started again: still one world, stepped once per physics step
  GameObject* go = Box("D", {0, 0, 0}, Kind::Dynamic);
  Step(1);
  EXPECT_NEAR(go->Find<Rigidbody>()->velocity().y, -9.81f * FrameClock().physicsStep, 1e-4f);
  // Objects gone between steps leave nothing behind; colliders made during a frame join at the next step.
  Destroy(go);
  World::Get().SetStep("input", [] {
    if (!World::Get().FindObject("Late")) Box("Late", {0, 0, 0}, Kind::Static);
  });
  Step(1);
  EXPECT_FALSE(Physics::Raycast({-5, 0, 0}, {1, 0, 0})) << "not before the next step";
  Step(1);
  EXPECT_TRUE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}));
  World::Get().ClearSteps();
}

}  // namespace
}  // namespace engine
