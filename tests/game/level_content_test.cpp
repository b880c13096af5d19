// The level and environment templates as the game loads them: the pieces sit on the layers the rules look
// for and carry what their rules read, every gap can be crossed with the heels offered before it, the
// stairs climb to the bonus end, the levels get harder, and the game scene builds each stored level with
// its environment and a navigation mesh that takes every bot from the start to the finish points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/data/resources.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/drawer.h"
#include "engine/spline/spline.h"
#include "game/gameplay/bonus_end_point_view.h"
#include "game/gameplay/bot_short_cut_point_view.h"
#include "game/gameplay/bot_shortcut_check_collider_view.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/environment_controller.h"
#include "game/gameplay/heels_stack_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/obstacle_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/race_layers.h"
#include "game/gameplay/rail_view.h"
#include "game/gameplay/water_view.h"
#include "tests/support/game_scene.h"

using engine::BoxCollider;
using engine::GameObject;
using engine::Transform;
using engine::vec3;

namespace {

// Each template is loaded, flattened and measured by Read into a Level: merged road spans, the
// gaps between them, pickups, walls and numbered stairs. The template tests compare those measures
// with the limits the rules set, such as heel height and air distance per heel. The last test
// applies the same Read to a level cloned into a running game scene, then checks with ground rays
// and path queries that the physics and the navigation mesh agree with it. A Level only points
// into the objects it was read from, so it is good only as long as they are.
constexpr int kLevels = 10;
constexpr int kEnvironments = 3;
constexpr float kHeelHeight = 0.5f;     // one heel on the stack
constexpr float kSpendDistance = 0.9f;  // air distance per heel spent
// Tolerance in world units for comparing positions; it also decides when two road pieces count as
// touching.
constexpr float kEps = 1e-3f;
constexpr int kNavLayers = (1 << RaceLayers::ground) | (1 << RaceLayers::stair);  // the bots walk the road and the stairs

std::string LevelPath(int n) { return "Prefabs/Levels/Level" + std::to_string(n); }

struct Bounds {
  // The bounds start inside out, so the first point folded in replaces both ends on every axis.
  vec3 min{std::numeric_limits<float>::infinity()};
  vec3 max{-std::numeric_limits<float>::infinity()};
};

// World bounds of a box collider (its eight corners through the object's transform).
Bounds WorldBounds(const BoxCollider* c) {
  Bounds b;
  // Bits 0, 1 and 2 of i choose the side on x, y and z: i = 5 (binary 101) is the corner at +x,
  // -y, +z.
  for (int i = 0; i < 8; ++i) {
    vec3 corner = c->center + 0.5f * c->size * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    // All eight corners go through the transform, because on a turned object the extremes can be
    // at any of them. The result is the axis-aligned box around the turned one.
    vec3 p = c->transform()->TransformPoint(corner);
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

// Appends the object before its children, depth first, so the list keeps the order of the
// hierarchy and starts with the root.
void Collect(GameObject* o, std::vector<GameObject*>& out) {
  out.push_back(o);
  for (engine::Transform* child : o->transform()->children()) Collect(child->gameObject(), out);
}

std::vector<GameObject*> AllObjects(GameObject* root) {
  std::vector<GameObject*> out;
  Collect(root, out);
  return out;
}

// Searching backwards from index 0 can only match at the very start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The object's solid box or its trigger box.
BoxCollider* BoxOf(const GameObject* o, bool trigger) {
  // Null means that the object has no box of that kind. The layer test relies on this to tell
  // solid, trigger and double pieces apart.
  for (BoxCollider* c : o->FindAll<BoxCollider>())
    if (c->isTrigger == trigger) return c;
  return nullptr;
}

// An interval along z, with a as the near edge and b as the far one.
struct Span {
  float a, b;
};

// What the rules see of a level, read from its template.
struct Level {
  GameObject* root = nullptr;
  // Null when the root carries no LevelView, so tests assert it before use.
  LevelView* view = nullptr;
  std::vector<GameObject*> objects;
  // Stays 0 without a finish line; the gap list depends on it, since only gaps that begin before
  // this z are kept.
  float finishZ = 0;
  std::vector<Span> road;                          // z spans with ground at the road's height under x = 0, merged
  std::vector<Span> gaps;                          // between the start line and the finish line
  std::vector<std::pair<float, int>> pickups;      // z, heels
  std::vector<std::pair<float, float>> obstacles;  // z, height in heels (from the name)
  std::vector<GameObject*> stairs;                 // by number
};

// Objects without a box collider are left out, so callers can use the result of
// Find<BoxCollider>() on these objects without a null check.
std::vector<GameObject*> OnLayer(const Level& level, int layer) {
  std::vector<GameObject*> out;
  for (GameObject* o : level.objects)
    if (o->layer == layer && o->Find<BoxCollider>()) out.push_back(o);
  return out;
}

// The order matters here: the finish is read first, then the road is merged, and only then can the
// gaps be taken from both.
Level Read(GameObject* root) {
  Level level;
  level.root = root;
  level.view = level.root->Find<LevelView>();
  level.objects = AllObjects(level.root);
  if (level.view && level.view->finishLine) level.finishZ = level.view->finishLine->position().z;

  std::vector<Span> spans;
  for (GameObject* o : OnLayer(level, 9)) {
    auto* c = o->Find<BoxCollider>();
    // Only solid boxes that lie under x = 0 with their top near height 0 count as road. The
    // landing behind the stairs is ground too, but its top is at 4 or more with eight or more
    // steps, so it drops out here.
    Bounds b = WorldBounds(c);
    // The ground ray reaches 0.3 below the runner's feet.
    if (!c->isTrigger && b.max.y > -0.3f && b.max.y < kEps && b.min.x <= 0 && b.max.x >= 0)
      spans.push_back({b.min.z, b.max.z});
  }
  // The merge below compares each span with the last merged one only, which works only when the
  // spans come in order of their start.
  std::sort(spans.begin(), spans.end(), [](const Span& l, const Span& r) { return l.a < r.a; });
  for (const Span& s : spans) {
    // Touching or overlapping pieces become one span: 0 to 12 and 12 to 20 give 0 to 20. Taking
    // the larger end keeps a short piece inside a longer one from cutting the road back.
    if (!level.road.empty() && s.a <= level.road.back().b + kEps)
      level.road.back().b = std::max(level.road.back().b, s.b);
    else
      level.road.push_back(s);
  }
  // Written as i + 1 < size because size() - 1 would wrap around on an empty road. Each gap runs
  // from the end of one span to the start of the next, and breaks past the finish line are not
  // counted.
  for (size_t i = 0; i + 1 < level.road.size(); ++i)
    if (level.road[i].b < level.finishZ) level.gaps.push_back({level.road[i].b, level.road[i + 1].a});

  for (GameObject* o : level.objects) {
    float z = o->transform()->position().z;
    if (auto* h = o->Find<HeelsStackView>()) level.pickups.push_back({z, h->value});
    // The prefix is 10 characters long, so "Obstacle_h2.5" yields 2.5. A name with no number after
    // the prefix makes std::stof throw.
    if (o->layer == RaceLayers::obstacle && StartsWith(o->name, "Obstacle_h"))
      level.obstacles.push_back({z, std::stof(o->name.substr(10))});
    if (StartsWith(o->name, "Stair") && o->layer == RaceLayers::stair) level.stairs.push_back(o);
  }
  // Sorted by the number after the five letters, not by text, which would put Stair10 before
  // Stair2.
  std::sort(level.stairs.begin(), level.stairs.end(),
            [](GameObject* l, GameObject* r) { return std::stoi(l->name.substr(5)) < std::stoi(r->name.substr(5)); });
  return level;
}

Level Read(int n) { return Read(engine::Resources::LoadOrThrow(LevelPath(n))); }

// Both edges are excluded: a point exactly where the road starts or stops is not on it.
bool OnRoad(const Level& level, float z) {
  return std::any_of(level.road.begin(), level.road.end(), [z](const Span& s) { return s.a < z && z < s.b; });
}

class LevelContentTest : public ::testing::Test {
 protected:
  // The asset root has to be set before the first template is loaded.
  void SetUp() override { engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR); }
  void TearDown() override { engine::Resources::Clear(); }
};

TEST_F(LevelContentTest, EachLevelHasItsFinishLineAndBotPointsPastIt) {
  for (int n = 0; n < kLevels; ++n) {
    SCOPED_TRACE(LevelPath(n));
    Level level = Read(n);
    ASSERT_NE(level.view, nullptr);
    EXPECT_EQ(level.root->name, "Level" + std::to_string(n));
    // GenerateNavmesh does nothing while this flag is true, so a template stored with it set would
    // never get its mesh built on load.
    EXPECT_FALSE(level.view->navmeshBuild);
    EXPECT_TRUE(level.view->confetti);
    ASSERT_TRUE(level.view->finishLine);
    GameObject* finish = level.view->finishLine->gameObject();
    EXPECT_EQ(finish->layer, 13);
    auto* line = finish->Find<BoxCollider>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isTrigger);
    Bounds b = WorldBounds(line);
    EXPECT_TRUE(b.min.x <= -4 && b.max.x >= 4) << "the finish line spans the road";
    EXPECT_GT(level.finishZ, 20);
    EXPECT_TRUE(OnRoad(level, level.finishZ)) << "the finish line stands on the road";

    // The game scene has five runners, one of them the player, which leaves four bots to place.
    ASSERT_GE(level.view->finishPointsOfBots.size(), 4u);
    ASSERT_FALSE(level.stairs.empty());
    // Half a unit in front of the first step's near face: with the stairs starting at z 30, the
    // points must lie before 29.5.
    float firstStep = WorldBounds(level.stairs.front()->Find<BoxCollider>()).min.z - 0.5f;
    for (const auto& p : level.view->finishPointsOfBots) {
      ASSERT_TRUE(p);
      vec3 at = p->position();
      EXPECT_TRUE(at.z > level.finishZ && at.z < firstStep && std::fabs(at.x) < 4 && OnRoad(level, at.z))
          << p->gameObject()->name << " lies between the finish line and the stairs";
    }
  }
}

// The rules tell pieces apart by their layer alone; each layer's pieces carry what their rule needs.
TEST_F(LevelContentTest, PiecesSitOnTheLayersTheirRulesLookFor) {
  // What a piece's boxes must be: solid only, trigger only, or one of each.
  enum Contact { kSolid, kTrigger, kBoth };
  struct Kind {
    int layer;
    Contact contact;
    // Later levels must have one as well; earlier levels may have it or not.
    int fromLevel;  // the first level that has one
    const char* what;
  };
  // A stair is stood on and reports the runner's touch, so it carries both.
  const std::vector<Kind> kinds = {
      {4, kTrigger, 0, "water"},        {8, kTrigger, 0, "heel pickup"}, {9, kSolid, 0, "ground"},
      {10, kBoth, 0, "stair"},          {11, kTrigger, 2, "rail entry"}, {12, kTrigger, 0, "bonus end"},
      {13, kTrigger, 0, "finish line"}, {14, kSolid, 1, "obstacle"},     {16, kTrigger, 4, "shortcut offer"},
      {18, kTrigger, 3, "knock-back"},
  };
  for (int n = 0; n < kLevels; ++n) {
    SCOPED_TRACE(LevelPath(n));
    Level level = Read(n);
    std::map<int, int> count;
    auto* surface = level.root->Find<engine::NavMeshBaker>();
    ASSERT_NE(surface, nullptr) << "the level builds the bots' navigation mesh";
    // The mask must match exactly. Without the stair bit the steps would not be collected, and a
    // further bit would let other pieces shape the bots' paths.
    EXPECT_EQ(surface->layerMask, kNavLayers);
    // Gathered before the loop, so that a shortcut can be checked against every rail entry
    // wherever the two stand in the hierarchy.
    auto railEntries = OnLayer(level, 11);
    // Compares x and z only; the height of the point plays no part.
    auto onRailEntry = [&](const vec3& p) {
      return std::any_of(railEntries.begin(), railEntries.end(), [&](GameObject* e) {
        Bounds b = WorldBounds(e->Find<BoxCollider>());
        return b.min.x <= p.x && p.x <= b.max.x && b.min.z <= p.z && p.z <= b.max.z;
      });
    };
    for (GameObject* o : level.objects) {
      auto* c = o->Find<BoxCollider>();
      // Objects without a box, such as pure visuals and grouping nodes, are not judged. Anything
      // that has one must be on a listed layer.
      if (!c) continue;
      auto kind = std::find_if(kinds.begin(), kinds.end(), [o](const Kind& k) { return k.layer == o->layer; });
      // This has to be an assertion, since the iterator is dereferenced right after it.
      ASSERT_NE(kind, kinds.end()) << o->name << " has a collider on layer " << o->layer;
      SCOPED_TRACE(std::string(kind->what) + " " + o->name);
      // The two checks together cover the three contacts. For kTrigger a solid box must be absent
      // and a trigger box present, for kSolid it is the reverse, and kBoth demands both.
      EXPECT_EQ(BoxOf(o, false) != nullptr, kind->contact != kTrigger) << "solid box";
      EXPECT_EQ(BoxOf(o, true) != nullptr, kind->contact != kSolid) << "trigger box";
      ++count[o->layer];
      Bounds b = WorldBounds(c);
      switch (o->layer) {
        case 4:
          EXPECT_LT(b.max.y, -1) << "water lies a few units below the road";
          EXPECT_NE(o->Find<WaterView>(), nullptr);
          break;
        case 8: {
          auto* pickup = o->Find<HeelsStackView>();
          ASSERT_NE(pickup, nullptr);
          EXPECT_TRUE(pickup->value >= 1 && pickup->value <= 5) << pickup->value;
          // Asserted first because GetChild(0) is called next.
          ASSERT_GT(o->transform()->childCount(), 0);
          EXPECT_NE(o->transform()->GetChild(0)->gameObject()->Find<engine::MeshDrawer>(), nullptr)
              << "the first child is what shrinks away";
          break;
        }
        case 11: {
          auto* entry = o->Find<RailColliderView>();
          ASSERT_TRUE(entry && entry->railView && entry->railView->spline) << "the entry names its rail and path";
          engine::Spline& path = *entry->railView->spline;
          // Counts RailPoint0, RailPoint1 and so on up to the first missing name. A hole in the
          // numbering is caught by the child count below: points 0, 1 and 3 count as 2 against 3
          // children.
          int points = 0;
          while (path.transform()->Find("RailPoint" + std::to_string(points))) ++points;
          EXPECT_GE(points, 2) << "a rail's path has a start and an end";
          EXPECT_EQ(path.transform()->childCount(), points) << "the path's children are its points only";
          ASSERT_EQ(path.PointCount(), points);
          vec3 start = path.Evaluate(0), end = path.Evaluate(1);
          EXPECT_TRUE(b.min.x <= start.x && start.x <= b.max.x && b.min.z <= start.z && start.z <= b.max.z)
              << "the ride starts at its entry";
          EXPECT_TRUE(OnRoad(level, end.z) && std::fabs(end.y) < kEps) << "and ends on the road, at z " << end.z;
          EXPECT_TRUE(std::any_of(level.gaps.begin(), level.gaps.end(),
                                  [&](const Span& g) { return start.z < g.a && g.b < end.z; }))
              << "over a gap";
          EXPECT_NEAR(path.EvaluateTangent(1).y, 0, kEps) << "the rider leaves it level";
          break;
        }
        case 12: {
          auto* end = o->Find<BonusEndPointView>();
          ASSERT_TRUE(end && end->lastPointToWalk);
          vec3 last = end->lastPointToWalk->position();
          EXPECT_NEAR(last.y, o->transform()->position().y, kEps) << "walked to on the landing";
          // The walk's target lies beyond the far face of the trigger, so the runner moves on
          // through it and not back.
          EXPECT_GT(last.z, b.max.z);
          break;
        }
        case 14: {
          float heels = std::stof(o->name.substr(10));
          EXPECT_TRUE(StartsWith(o->name, "Obstacle_h") && heels >= 1 && heels <= 2.5f);
          auto* wall = o->Find<ObstacleView>();
          ASSERT_NE(wall, nullptr);
          EXPECT_FLOAT_EQ(wall->heightNeeded, heels) << "the rule reads the height the name says";
          // The name and the component give the height in heels, the box in world units: 2.5 heels
          // make a wall 1.25 high.
          EXPECT_NEAR(b.max.y - b.min.y, heels * kHeelHeight, kEps) << "a wall is as high as its heels";
          EXPECT_TRUE(b.min.x <= -4 && b.max.x >= 4) << "a wall spans the road";
          break;
        }
        case 16: {
          EXPECT_TRUE(o->name == "Shortcut_Rail" || o->name == "Shortcut_Box");
          EXPECT_TRUE(o->transform()->Find("OnFirstFrame") && o->transform()->Find("End"));
          auto* check = o->Find<BotShortcutCheckColliderView>();
          ASSERT_TRUE(check && check->BotShortCutPointView) << "the trigger offers a shortcut";
          BotShortCutPointView& offer = *check->BotShortCutPointView;
          ASSERT_TRUE(offer.start && offer.end);
          vec3 start = offer.start->position(), end = offer.end->position();
          EXPECT_GT(start.z, b.max.z) << "the shortcut lies ahead of its offer";
          if (o->name == "Shortcut_Rail") {
            EXPECT_EQ(offer.shortcutType, ShortcutType::Rail);
            EXPECT_TRUE(onRailEntry(start)) << "a rail shortcut starts at a rail's entry";
            EXPECT_FALSE(offer.randomPosition) << "scattered, it could miss the entry";
          } else {
            EXPECT_EQ(offer.shortcutType, ShortcutType::Box);
            // Looks for a gap that lies wholly between the shortcut's start and end; the one found
            // then sets how many heels the offer must ask for.
            auto gap = std::find_if(level.gaps.begin(), level.gaps.end(),
                                    [&](const Span& g) { return start.z < g.a && g.b < end.z; });
            ASSERT_NE(gap, level.gaps.end()) << "a box shortcut walks over a gap";
            EXPECT_TRUE(OnRoad(level, start.z) && OnRoad(level, end.z));
            // A gap of 4 gives 4 / 0.9 + 1 = 5.44, so an offer asking for 5 heels would fail and
            // one asking for 6 passes.
            EXPECT_GE(offer.heelsRequired, (gap->b - gap->a) / kSpendDistance + 1) << "enough heels to cross";
          }
          break;
        }
        default:
          break;
      }
    }
    // Checked after the whole level is counted. A rail entry, for example, may be absent from
    // levels 0 and 1 but not from level 2 on.
    for (const Kind& k : kinds) EXPECT_TRUE(n < k.fromLevel || count[k.layer] > 0) << "no " << k.what;
  }
}

// Walks the road as a runner who takes every pickup: it spends one heel per kSpendDistance in the air and
// lands with one to spare, and passes a wall with more heels than the wall is high, spending its height.
TEST_F(LevelContentTest, EveryGapCanBeCrossedWithThePickupsBeforeIt) {
  for (int n = 0; n < kLevels; ++n) {
    SCOPED_TRACE(LevelPath(n));
    Level level = Read(n);
    ASSERT_FALSE(level.gaps.empty());
    // Probes just past 0 because OnRoad excludes the edges, and a road that starts exactly at z 0
    // must still count.
    ASSERT_TRUE(OnRoad(level, 0.01f)) << "the runners start on the road";

    auto waters = OnLayer(level, 4);
    for (const Span& gap : level.gaps) {
      // One water box has to reach both edges of the gap and the full width of the road, so that a
      // fall anywhere in the gap ends in it.
      bool overWater = std::any_of(waters.begin(), waters.end(), [&](GameObject* w) {
        Bounds b = WorldBounds(w->Find<BoxCollider>());
        return b.min.z <= gap.a && b.max.z >= gap.b && b.min.x <= -4 && b.max.x >= 4;
      });
      EXPECT_TRUE(overWater) << "the gap from z " << gap.a << " has water under it";
    }
    for (auto [z, heels] : level.pickups) EXPECT_TRUE(OnRoad(level, z)) << "pickup at z " << z;
    for (auto [z, h] : level.obstacles) EXPECT_TRUE(OnRoad(level, z)) << "wall at z " << z;

    // Pickups, gaps and walls become one kind of record, so they can be sorted together and walked
    // in the order the runner meets them.
    struct Event {
      float z;
      int order;  // a pickup at the edge of a gap counts before it
      float amount;
    };
    std::vector<Event> road;
    for (auto [z, heels] : level.pickups) road.push_back({z, 0, static_cast<float>(heels)});
    // A gap is placed at its near edge, where the heels must already be on the stack, and its
    // amount is its length.
    for (const Span& gap : level.gaps) road.push_back({gap.a, 1, gap.b - gap.a});
    for (auto [z, h] : level.obstacles) road.push_back({z, 2, h});
    std::sort(road.begin(), road.end(),
              [](const Event& l, const Event& r) { return l.z != r.z ? l.z < r.z : l.order < r.order; });
    // The stack starts empty on every level and carries over from event to event. A failed
    // expectation does not stop the walk, so a shortage at one gap can show up again at later
    // ones.
    float heels = 0;
    for (const Event& e : road) {
      if (e.order == 0) {
        heels += e.amount;
      } else if (e.order == 1) {
        // For a gap of 4 the need is 4 / 0.9 + 1 = 5.44, so 6 heels are required; floor(4.44) + 1
        // = 5 are spent and one is left.
        EXPECT_GE(heels, e.amount / kSpendDistance + 1) << "gap of " << e.amount << " at z " << e.z;
        heels -= std::floor(e.amount / kSpendDistance) + 1;
      } else {
        // Strictly more heels than the height: a wall of 2.5 needs 3 and takes floor(2.5) = 2,
        // while a wall of 1 needs 2 and takes 1.
        EXPECT_GT(heels, e.amount) << "wall of " << e.amount << " at z " << e.z;
        heels -= std::floor(e.amount);
      }
    }
  }
  // The runner's own tests cross this one.
  Level first = Read(0);
  // Asserted before the gap is indexed. The water test in level_triggers_test.cpp drops a runner
  // at z 14 and so depends on these edges too.
  ASSERT_EQ(first.gaps.size(), 1u);
  EXPECT_NEAR(first.gaps[0].a, 12, kEps);
  EXPECT_NEAR(first.gaps[0].b, 16, kEps);
}

// A runner is lifted to a stair object's height, so each step's object sits on its top.
TEST_F(LevelContentTest, StairsClimbHalfAUnitPerStepToTheBonusEnd) {
  for (int n = 0; n < kLevels; ++n) {
    SCOPED_TRACE(LevelPath(n));
    Level level = Read(n);
    ASSERT_GE(level.stairs.size(), 8u);
    ASSERT_LE(level.stairs.size(), 12u);
    // Starting from the finish line also keeps the first step from reaching back before it.
    float previousEnd = level.finishZ;
    for (size_t i = 0; i < level.stairs.size(); ++i) {
      GameObject* s = level.stairs[i];
      ASSERT_EQ(s->name, "Stair" + std::to_string(i));
      ASSERT_TRUE(BoxOf(s, false) && BoxOf(s, true)) << s->name;
      Bounds b = WorldBounds(BoxOf(s, false));
      // Stair0 has its top at 0.5 and Stair7 at 4.
      float top = kHeelHeight * static_cast<float>(i + 1);
      EXPECT_NEAR(b.max.y, top, kEps) << s->name;
      EXPECT_NEAR(WorldBounds(BoxOf(s, true)).max.y, top, kEps) << s->name << ": the ground ray meets one top";
      EXPECT_NEAR(s->transform()->position().y, top, kEps) << s->name;
      EXPECT_NEAR(b.max.z - b.min.z, 2, 0.5f) << s->name;
      // Steps may leave air between them but must not overlap.
      EXPECT_GE(b.min.z, previousEnd - kEps) << s->name;
      EXPECT_TRUE(b.min.x <= -4 && b.max.x >= 4) << s->name;
      previousEnd = b.max.z;
    }
    auto ends = OnLayer(level, 12);
    ASSERT_EQ(ends.size(), 1u);
    Bounds end = WorldBounds(ends[0]->Find<BoxCollider>());
    EXPECT_GT(end.min.z, previousEnd);
    float lastTop = kHeelHeight * static_cast<float>(level.stairs.size());
    EXPECT_NEAR(ends[0]->transform()->position().y, lastTop, kEps) << "the bonus end is level with the last step";
    bool landing = false;
    // The landing must be one piece of ground, level with the last step, that begins no later than
    // the step ends and reaches beyond the bonus end. A break in it would drop the winner.
    for (GameObject* g : OnLayer(level, 9)) {
      Bounds b = WorldBounds(g->Find<BoxCollider>());
      landing |= std::fabs(b.max.y - lastTop) < kEps && b.min.z <= previousEnd + kEps && b.max.z > end.max.z;
    }
    EXPECT_TRUE(landing) << "ground carries the winner from the last step to the bonus end";
  }
}

TEST_F(LevelContentTest, LevelsGetHarderFromOneToTheNext) {
  struct Measure {
    float length, gaps;
    int obstacles;
  };
  std::vector<Measure> m;
  for (int n = 0; n < kLevels; ++n) {
    Level level = Read(n);
    float gaps = 0;
    // The widths are added up, so a level can get harder through more gaps or through wider ones.
    for (const Span& g : level.gaps) gaps += g.b - g.a;
    m.push_back({level.finishZ, gaps, static_cast<int>(level.obstacles.size())});
  }
  // Neighbouring levels may be equal; real growth is demanded only between the first and the last
  // level, below.
  for (int n = 1; n < kLevels; ++n) {
    SCOPED_TRACE(LevelPath(n));
    EXPECT_GE(m[n].length, m[n - 1].length);
    EXPECT_GE(m[n].gaps, m[n - 1].gaps);
    EXPECT_GE(m[n].obstacles, m[n - 1].obstacles);
  }
  EXPECT_GT(m.back().gaps, m.front().gaps);
  EXPECT_GT(m.back().obstacles, m.front().obstacles);
  EXPECT_LE(m.back().length, 130);
}

TEST_F(LevelContentTest, EachEnvironmentHasItsOwnColoursAndPropsBesideTheRoad) {
  std::vector<EnvironmentView*> views;
  for (int e = 0; e < kEnvironments; ++e) {
    std::string path = "Prefabs/Environments/Environment" + std::to_string(e);
    SCOPED_TRACE(path);
    GameObject* root = engine::Resources::LoadOrThrow(path);
    auto* view = root->Find<EnvironmentView>();
    ASSERT_NE(view, nullptr);
    // The views are kept so that the colours can be compared across environments once all of them
    // have been read.
    views.push_back(view);
    int props = 0;
    for (GameObject* o : AllObjects(root)) {
      EXPECT_EQ(o->Find<engine::Collider>(), nullptr) << o->name << " is only for the eye";
      // Nodes that draw nothing, such as a grouping root, have no width to keep off the road.
      if (!o->Find<engine::MeshDrawer>()) continue;
      ++props;
      // Half the x scale is the half-width of a mesh one unit wide that is not turned. A prop at x
      // -8 with scale 3 has its inner side at 6.5 and passes.
      float x = o->transform()->position().x, halfWidth = o->transform()->lossyScale().x / 2;
      EXPECT_GT(std::fabs(x) - halfWidth, 6) << o->name << " stands clear of the road";
    }
    EXPECT_GE(props, 3);
  }
  for (int i = 0; i < kEnvironments; ++i)
    for (int j = i + 1; j < kEnvironments; ++j) {
      EXPECT_NE(views[i]->skyboxColor, views[j]->skyboxColor) << i << " and " << j;
      EXPECT_NE(views[i]->color1, views[j]->color1) << i << " and " << j;
    }
}

// The way a player reaches a level: the stored progress picks it when the game scene starts. The runner's
// ground ray (1.8 down from 1.5 above its feet, on ground and stairs) then finds the road, the gaps and
// the steps where the template says they are.
class StoredLevelTest : public testing_support::GameSceneTest {};

TEST_F(StoredLevelTest, TheGameSceneBuildsEachStoredLevelWithItsPickupsAndEnvironment) {
  constexpr int kGroundMask = (1 << RaceLayers::ground) | (1 << RaceLayers::stair);
  auto ground = [](float x, float feet, float z, engine::RayHit& hit) {
    // The ray ends 0.3 below the feet, the same depth Read accepts for a road top, so both agree
    // on what counts as road.
    return engine::Physics::Raycast({x, feet + 1.5f, z}, {0, -1, 0}, hit, 1.8f, kGroundMask);
  };
  for (int n = 0; n < kLevels; ++n) {
    SCOPED_TRACE(LevelPath(n));
    testing_support::FreshLaunch();
    // Both preferences must be stored before LoadGame, since the scene picks its level and
    // environment from them as it starts.
    engine::Preferences::SetInt("Level", n);
    // Three environments are spread over ten levels: level 7 expects Environment1.
    engine::Preferences::SetInt("Environment", n % kEnvironments);
    LoadGame();
    testing_support::Step(2);  // the level came in the first frame; the physics step places its colliders
    LevelView* view = Controller::self->levelController->currentLevelView.TryGet();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gameObject()->name, "Level" + std::to_string(n) + "(Clone)");
    EXPECT_TRUE(view->gameObject()->IsActive());
    // Reads the live clone and not the template, so the rays below are compared with the objects
    // that are in the scene.
    Level level = Read(view->gameObject());
    engine::RayHit hit;
    for (const Span& s : level.road) {
      float z = (s.a + std::min(s.b, level.finishZ)) / 2;  // past the finish line the stairs begin
      EXPECT_TRUE(ground(0, 0, z, hit) && hit.collider->gameObject()->layer == RaceLayers::ground) << "road at z " << z;
    }
    for (const Span& g : level.gaps) EXPECT_FALSE(ground(0, 0, (g.a + g.b) / 2, hit)) << "gap at z " << g.a;
    for (size_t i = 0; i < level.stairs.size(); ++i) {
      GameObject* s = level.stairs[i];
      vec3 top = s->transform()->position();
      ASSERT_TRUE(ground(-3, top.y, top.z, hit)) << s->name;
      // The hit must be this very step, not a neighbour or the ground at the same height.
      EXPECT_EQ(hit.collider->gameObject(), s);
      EXPECT_NEAR(hit.point.y, top.y, kEps) << s->name;
      // The last step has no next one to measure an air gap to; the landing follows it.
      if (i + 1 == level.stairs.size()) break;
      // Between steps the runner is in the air and spends heels.
      float between = (WorldBounds(BoxOf(s, false)).max.z + WorldBounds(BoxOf(level.stairs[i + 1], false)).min.z) / 2;
      EXPECT_FALSE(ground(-3, top.y, between, hit)) << "past " << s->name;
    }
    EXPECT_EQ(view->heelsStackViews.size(), view->gameObject()->FindAllInChildren<HeelsStackView>().size())
        << "every pickup joined the level's list";
    // The bridges over the gaps join the road: every runner's start reaches every bot finish point.
    view->Find<engine::NavMeshBaker>()->BuildNavMesh();
    ASSERT_TRUE(engine::NavMesh::HasMesh());
    // (The bots took theirs from the level's list already; the points stay in the level.)
    Transform* points = view->transform()->Find("FinishPoints");
    ASSERT_TRUE(points && points->childCount() >= 4);
    for (const auto& runner : Controller::self->playerController->playerViews)
      for (Transform* point : points->children()) {
        std::vector<vec3> corners;
        EXPECT_TRUE(engine::NavMesh::CalculatePath(runner->transform()->position(), point->position(), corners))
            << runner->gameObject()->name << " to " << point->gameObject()->name;
      }
    EnvironmentView* environment = Controller::self->environmentController->current.TryGet();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->gameObject()->name, "Environment" + std::to_string(n % kEnvironments) + "(Clone)");
    for (const engine::LogLine& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    // Cleared for each level, so an error is reported under the level that caused it and not again
    // under the next.
    log.Clear();
  }
}

}  // namespace
