// The endless floor on its real template following an object, the tiles' change reports, the side
// mover and the debug opponent picker, each placed by scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "game/gameplay/debug_level.h"
#include "game/gameplay/infinity_floor.h"
#include "game/gameplay/infinity_view.h"
#include "game/gameplay/x_move.h"
#include "tests/support/game_scene.h"

namespace {

using engine::GameObject;
using engine::vec3;
using engine::World;
using testing_support::Step;

// Small scenes written as JSON text are loaded into the real world, stepped in fixed frames and
// compared with positions, directions and log lines worked out beforehand. UseScene installs and
// loads a scene, and Placed then fetches the component under test from it. The floor tests move
// the player, step one frame so the floor can lay itself out again, and compare tile positions
// taken before and after. Change reports arrive later through a shared event, so those tests step
// past the wait before they count them.
constexpr double kDt = 1.0 / 60.0;
constexpr float kSize = 20;  // the template's tiles

// The scene's component of that type, enabled or not.
template <class T>
T* Placed() {
  for (const auto& o : World::Get().Objects())
    if (T* t = o->Find<T>()) return t;
  // The callers use the result without a null check, so the scene they load must contain the
  // component.
  return nullptr;
}

// The argument is the inside of the objects array: one or more JSON objects separated by commas,
// without the brackets. The builder keeps its own copy of the text because it outlives this call,
// and it returns the same scene for whatever index it is given.
void UseScene(const std::string& objects) {
  std::string scene = "{ \"objects\": [" + objects + "] }";
  World::Get().SetSceneBuilder([scene](int) { return engine::LoadObjectsFromText(scene, "fixture.json"); }, 1);
  World::Get().LoadSceneNow(0);
}

class FloorTest : public ::testing::Test {
 protected:
  // The player starts at the origin here. A test that needs another start, or a fresh floor for
  // each case, calls FreshLaunch and then Load again.
  void SetUp() override {
    testing_support::FreshLaunch();
    Load({0, 0, 0});
  }
  void TearDown() override { testing_support::Shutdown(); }

  // The floor following "Player", which starts at `start`, after the first frame's lay-out.
  void Load(const vec3& start) {
    UseScene(R"(
      { "id": "player", "name": "Player", "position": [)" + std::to_string(start.x) + ", " + std::to_string(start.y) +
             ", " + std::to_string(start.z) + R"(] },
      { "id": "floor", "template": "Prefabs/InfinityFloor",
        "overrides": [ { "type": "InfinityFloor", "fields": { "PlayerObject": "player" } } ] })");
    // Reports from an earlier Load hold pointers to that scene's tiles, so they are dropped before
    // the new floor is stepped. Listeners must not pile up either: a test that loads twice still
    // expects nine reports, not eighteen.
    reports.clear();
    InfinityView::OnChange.Add([this](InfinityView* tile) {
      // The two positions are copied at the moment of the report, because the tile's own fields
      // change with its next one.
      reports.push_back({tile, tile->currentVect, tile->lastVect, engine::FrameClock().elapsed});
    });
    Step(1, kDt);
    floor = Placed<InfinityFloor>();
    player = World::Get().FindObject("Player")->transform();
    ASSERT_TRUE(floor->enabled());
  }
  // The order is that of floorViews, which stays fixed while _terrainGrid is rearranged. Index k
  // is therefore the same tile in two snapshots, and Moved relies on that.
  std::vector<vec3> Positions() const {
    std::vector<vec3> out;
    for (const auto& tile : floor->floorViews) out.push_back(tile->transform()->position());
    return out;
  }
  static int Moved(const std::vector<vec3>& before, const std::vector<vec3>& after) {
    int n = 0;
    for (size_t k = 0; k < before.size(); ++k) n += !InfinityView::SamePosition(before[k], after[k]);
    return n;
  }
  // Every grid position holds its tile at its place around the centre.
  void ExpectLaidOut() const {
    // Places are measured from whichever tile is the centre now, so the check holds wherever the
    // floor has wandered. Index i grows toward +x and j toward -z: [0, 1] belongs at (-20, 0, 0)
    // from the centre and [1, 0] at (0, 0, 20).
    vec3 c = floor->_terrainGrid[1][1]->transform()->position();
    std::set<InfinityView*> seen;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        vec3 p = floor->_terrainGrid[i][j]->transform()->position();
        EXPECT_TRUE(InfinityView::SamePosition(p, c + vec3((i - 1) * kSize, 0, -(j - 1) * kSize))) << i << j;
        seen.insert(floor->_terrainGrid[i][j].Get());
      }
    // Nine different tiles must fill the grid; a tile entered in two cells would leave another one
    // lost.
    EXPECT_EQ(seen.size(), 9u);
  }
  struct Report {
    InfinityView* tile;
    vec3 current, last;
    double time;
  };
  std::vector<Report> reports;
  InfinityFloor* floor = nullptr;
  engine::Transform* player = nullptr;
  engine::LogCapture log;
};

// Stepping onto each of the eight tiles around the centre makes that tile the centre; an edge tile
// brings its far column or row (three tiles) round, a corner tile a row and a column (five).
TEST_F(FloorTest, EachOuterTileBecomesTheCentreAndTheFarTilesComeRound) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      SCOPED_TRACE(testing::Message() << "onto [" << i << ", " << j << "]");
      testing_support::FreshLaunch();
      Load({0, 0, 0});
      // On a fresh floor, cell [i, j] holds floorViews[3 * i + j]. This stops being true after the
      // first move, which is why each target gets its own launch.
      InfinityView* target = floor->floorViews[3 * i + j].Get();
      const std::vector<vec3> before = Positions();
      // A tile's transform is taken as its low corner, so half a tile on x and z leads to the
      // middle, well away from the edges it shares with its neighbours.
      const vec3 middle = target->transform()->position() + vec3(kSize / 2, 0, kSize / 2);
      player->SetPosition(middle);
      Step(1, kDt);
      EXPECT_EQ(floor->_terrainGrid[1][1].Get(), target);
      EXPECT_TRUE(InfinityView::SamePosition(target->transform()->position(), before[3 * i + j])) << "it stays";
      // A corner move brings round one row and one column that share a tile: 3 + 3 - 1 = 5.
      EXPECT_EQ(Moved(before, Positions()), (i == 1 || j == 1) ? 3 : 5);
      ExpectLaidOut();
      // More frames with the player standing still show that the new centre does not hand over
      // again.
      Step(5, kDt);
      EXPECT_EQ(floor->_terrainGrid[1][1].Get(), target) << "settled under the player";
    }
  }
}

TEST_F(FloorTest, OnASharedEdgeTheTileOfTheLowerIndexWins) {
  struct Case {
    vec3 at;
    int centre;  // floorViews index of the centre afterwards
    int moved;
  };
  // The centre tile [1, 1] is floorViews[4], covering -10..10; [0, 1] lies toward -x, [1, 0] toward +z.
  for (const Case& c : {Case{{-10, 0, 0}, 1, 3}, Case{{10, 0, 0}, 4, 0}, Case{{0, 0, 10}, 3, 3},
                        Case{{0, 0, -10}, 4, 0}, Case{{-10, 0, 10}, 0, 5}, Case{{10, 0, -10}, 4, 0}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.z);
    testing_support::FreshLaunch();
    Load({0, 0, 0});
    const std::vector<vec3> before = Positions();
    player->SetPosition(c.at);
    Step(1, kDt);
    // The point (-10, 0, 0) is shared by tiles 1 and 4, so 1 takes over, while (10, 0, 0) is
    // shared by 4 and 7, so the centre stays. At (-10, 0, 10) tiles 0, 1, 3 and 4 meet and 0 wins,
    // which is a corner move of five tiles.
    EXPECT_EQ(floor->_terrainGrid[1][1].Get(), floor->floorViews[c.centre].Get());
    EXPECT_EQ(Moved(before, Positions()), c.moved);
    ExpectLaidOut();
  }
}

TEST_F(FloorTest, OffEveryTileNothingMovesAndNothingReports) {
  testing_support::FreshLaunch();
  // The nine tiles reach from -30 to 30 on both axes, so this start lies outside them all.
  Load({100, 0, 100});
  const std::vector<vec3> before = Positions();
  // Two seconds is ten times the report wait, so a report that was merely late would show up here.
  Step(120, kDt);
  EXPECT_EQ(Moved(before, Positions()), 0);
  EXPECT_TRUE(reports.empty()) << "every frame's lay-out cancels the pending reports";

  // Back on the floor, the tiles report once as at start-up.
  player->SetPosition({0, 0, 0});
  Step(30, kDt);
  EXPECT_EQ(reports.size(), 9u);
}

TEST_F(FloorTest, MovedTilesReportAFifthOfASecondLaterAndAMoveAndBackReportsNothing) {
  // At start-up every tile reports once, where it stands, 0.2 s after the first lay-out.
  Step(30, kDt);
  ASSERT_EQ(reports.size(), 9u);
  for (const Report& r : reports) {
    EXPECT_TRUE(InfinityView::SamePosition(r.current, r.tile->transform()->position()));
    // No tile has reported before, so the previous position is still the zero vector.
    EXPECT_EQ(r.last, vec3(0));
    EXPECT_GE(r.time, 0.2 - 1e-6);
    // The wait ends on a frame boundary, so up to three frames are allowed on top: 0.2 + 3/60 =
    // 0.25 s.
    EXPECT_LE(r.time, 0.2 + 3 * kDt);
  }
  reports.clear();

  // A step to the right brings the left column round; only its three tiles report.
  std::vector<vec3> before = Positions();
  // x = 20 is the middle of the tile covering 10 to 30. The left column, centred on -20, comes
  // round by three tile widths to 40.
  player->SetPosition({kSize, 0, 0});
  Step(1, kDt);
  // Read after the step, this is the time of the frame in which the tiles moved, and the wait is
  // measured from it.
  const double movedAt = engine::FrameClock().elapsed;
  std::vector<vec3> after = Positions();
  ASSERT_EQ(Moved(before, after), 3);
  Step(30, kDt);
  ASSERT_EQ(reports.size(), 3u);
  for (const Report& r : reports) {
    // The search for the tile's index has no end check; it relies on every reporting tile being in
    // floorViews.
    size_t k = 0;
    while (floor->floorViews[k].Get() != r.tile) ++k;
    EXPECT_TRUE(InfinityView::SamePosition(r.current, after[k]));
    EXPECT_TRUE(InfinityView::SamePosition(r.last, before[k]));
    EXPECT_GE(r.time - movedAt, 0.2 - 1e-6);
    EXPECT_LE(r.time - movedAt, 0.2 + 3 * kDt);
  }
  reports.clear();

  // Over and straight back: the tiles stand where they reported last, and nothing reports.
  before = Positions();
  player->SetPosition({2 * kSize, 0, 0});
  Step(1, kDt);
  ASSERT_EQ(Moved(before, Positions()), 3);
  player->SetPosition({kSize, 0, 0});
  Step(1, kDt);
  // Zero moved against the snapshot from before the trip means the column came back to exactly
  // where it had been. Both moves fit in two frames, far inside the 0.2 s wait.
  ASSERT_EQ(Moved(before, Positions()), 0);
  Step(60, kDt);
  EXPECT_TRUE(reports.empty());
}

// A tile moved by something else and moved back before its wait is over keeps its report pending
// until it next stands elsewhere.
TEST(InfinityViewTest, AMoveAndBackWithinTheWaitReportsOnlyOnceTheTileStandsElsewhere) {
  testing_support::ResetGameState();
  GameObject* go = GameObject::Create("Tile");
  go->transform()->SetPosition({5, 0, 5});
  auto* tile = go->Add<InfinityView>();
  int reports = 0;
  InfinityView::OnChange.Add([&](InfinityView*) { ++reports; });
  // Twenty frames, a third of a second, outlast the wait, so (5, 0, 5) is on record as the last
  // reported position.
  Step(20, kDt);
  ASSERT_EQ(reports, 1);

  go->transform()->SetPosition({25, 0, 5});
  // Three frames are 0.05 s, so the tile is back before its 0.2 s are over.
  Step(3, kDt);
  go->transform()->SetPosition({5, 0, 5});
  Step(60, kDt);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(tile->check) << "still pending";
  go->transform()->SetPosition({5, 0, 25});
  Step(1, kDt);
  EXPECT_EQ(reports, 2) << "at once: the wait is long over";
  EXPECT_EQ(tile->currentVect, vec3(5, 0, 25));
  // The stop at (25, 0, 5) was never reported, so it does not appear as the previous position.
  EXPECT_EQ(tile->lastVect, vec3(5, 0, 5));
  testing_support::Shutdown();
}

TEST(InfinityFloorDataTest, AFloorWithoutItsObjectOrTilesSaysWhatIsMissing) {
  struct Case {
    std::string overrides;
    std::string problem;
  };
  for (const Case& c : {Case{"", "no PlayerObject"},
                        Case{R"("PlayerObject": "player", "floorViews": ["floor/Tile00"])",
                             "floorViews has 1 tiles, not 9"},
                        Case{R"("PlayerObject": "player", "size": 0)", "size 0"}}) {
    SCOPED_TRACE(c.problem);
    testing_support::FreshLaunch();
    // The capture starts before the scene loads, so that complaints made during loading are
    // counted too.
    engine::LogCapture log;
    UseScene(R"({ "id": "player", "name": "Player" },
      { "id": "floor", "template": "Prefabs/InfinityFloor",
        "overrides": [ { "type": "InfinityFloor", "fields": { )" + c.overrides + R"( } } ] })");
    Step(3, kDt);
    auto* floor = Placed<InfinityFloor>();
    EXPECT_FALSE(floor->enabled());
    // Exactly one message in three frames: the floor reports the problem and is disabled, and does
    // not repeat it each frame. The second and third cases supply PlayerObject so that the missing
    // object is not what gets reported.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, c.problem), 1);
    testing_support::Shutdown();
  }
}

// ---- the side mover ----

class SideMoverTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshLaunch(); }
  void TearDown() override { testing_support::Shutdown(); }
  // The text becomes the inside of the component's fields object; an empty string leaves the
  // template's values as they are.
  XMove* Load(const std::string& fields) {
    UseScene(R"({ "id": "mover", "template": "Prefabs/SideMover",
        "overrides": [ { "type": "XMove", "fields": { )" + fields + R"( } } ] })");
    return Placed<XMove>();
  }
};

TEST_F(SideMoverTest, SwingsBetweenItsBoundsAndWithTheDefaultsTurnsAboutTwo) {
  struct Case {
    std::string fields;
    float low, high;  // where it turns
  };
  for (const Case& c : {Case{R"("randomDirection": false)", -3, 3},
                        Case{R"("randomDirection": false, "moveDuration": 1, "maxX": 2, "minX": 2)", 2, 2}}) {
    SCOPED_TRACE(c.fields);
    testing_support::FreshLaunch();
    XMove* mover = Load(c.fields);
    // The mover covers this distance in one frame; with moveDuration 1 that is 1/60 of a unit. It
    // may pass a bound by up to one such step before it turns, which the limits below allow for.
    const float stepLength = static_cast<float>(kDt) / mover->moveDuration;
    float lo = 1e9f, hi = -1e9f;
    int turns = 0, lastDirection = mover->moveDirection;
    for (int frame = 0; frame < 900; ++frame) {
      Step(1, kDt);
      vec3 p = mover->transform()->localPosition();
      EXPECT_EQ(p.y, 0);
      EXPECT_EQ(p.z, 0);
      // The run-in from x = 0 would spoil the lowest value. In the second case the mover needs
      // about 120 frames to get from 0 to 2.
      if (frame > 300) {  // on its way between the bounds by now
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
      turns += mover->moveDirection != lastDirection;
      lastDirection = mover->moveDirection;
    }
    EXPECT_GE(lo, c.low - stepLength - 1e-4f);
    EXPECT_LE(lo, c.low + 1e-4f);
    EXPECT_LE(hi, c.high + stepLength + 1e-4f);
    EXPECT_GE(hi, c.high - 1e-4f);
    // With both bounds at 2 the mover turns almost every frame once it arrives, hence the far
    // higher minimum.
    EXPECT_GE(turns, c.low == c.high ? 500 : 3);
  }
}

// The starting direction is drawn from 0..4, -1 only on 0; without the draw it stays as set.
TEST_F(SideMoverTest, TheStartingDirectionIsDrawnOneTimeInFiveBackward) {
  int backward = 0;
  const int runs = 200;
  for (uint32_t seed = 1; seed <= runs; ++seed) {
    engine::Random::InitState(seed);
    // This repeats the mover's own draw from the same seed. It holds only while that draw is the
    // first one made after seeding.
    const int expected = engine::Random::Range(0, 5) == 0 ? -1 : 1;
    testing_support::FreshLaunch();
    // The prediction used up a number, so the generator is seeded again to let the mover draw the
    // same one.
    engine::Random::InitState(seed);
    XMove* mover = Load("");
    Step(1, kDt);
    ASSERT_EQ(mover->moveDirection, expected) << "seed " << seed;
    EXPECT_NEAR(mover->transform()->localPosition().x, expected * kDt / mover->moveDuration, 1e-5f);
    backward += expected < 0;
  }
  // One in five of 200 runs is 40; the two limits accept 21 to 59.
  EXPECT_GT(backward, runs / 10);
  EXPECT_LT(backward, runs * 3 / 10);

  for (int set : {-1, 1}) {
    testing_support::FreshLaunch();
    XMove* mover = Load(R"("randomDirection": false, "moveDirection": )" + std::to_string(set));
    Step(1, kDt);
    EXPECT_EQ(mover->moveDirection, set);
  }
}

TEST_F(SideMoverTest, ANonPositiveDurationIsRefusedAndTheMoverStays) {
  engine::LogCapture log;
  XMove* mover = Load(R"("moveDuration": 0)");
  Step(10, kDt);
  // The distance per frame is the frame time divided by moveDuration, so a zero duration has no
  // usable step and the mover has to stay put.
  EXPECT_EQ(mover->transform()->localPosition(), vec3(0));
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "moveDuration 0"), 1);
}

// ---- the debug opponent picker ----

TEST(DebugLevelTest, OnlyTheOpponentOfTheFirstSetFlagIsShown) {
  // The order matters: a name's index is both its flag's number and its child's place under the
  // picker.
  const std::vector<std::string> names = {"Shieldman", "Clubber",        "Stoner",    "Potionseller", "Mage",
                                          "Archer",    "Samurai",        "Spearman",  "BalloonShooter",
                                          "Berserker", "BombCarrier",    "BoarRider", "Slenderman"};
  struct Case {
    std::string flags;
    int shown;  // -1: none
  };
  for (const Case& c : {Case{"", -1}, Case{R"("activeMage": true)", 4},
                        Case{R"("activeSlenderman": true, "activeClubber": true, "activeMage": true)", 1},
                        Case{R"("activeShiledman": true, "activeBoarRider": true)", 0},
                        Case{R"("activeSlenderman": true)", 12}}) {
    SCOPED_TRACE(c.flags);
    testing_support::FreshLaunch();
    engine::LogCapture log;
    UseScene(R"({ "id": "picker", "template": "Prefabs/DebugLevel",
        "overrides": [ { "type": "DebugLevel", "fields": { )" + c.flags + R"( } } ] })");
    Step(1, kDt);
    engine::Transform* root = Placed<DebugLevel>()->transform();
    ASSERT_EQ(root->childCount(), 13);
    for (int k = 0; k < 13; ++k) {
      GameObject* opponent = root->GetChild(k)->gameObject();
      EXPECT_EQ(opponent->name, names[k]);
      // With shown at -1 no k matches, so every opponent must be off. With several flags set the
      // lowest number wins, whatever their order in the text: flags 12, 1 and 4 show only opponent
      // 1.
      EXPECT_EQ(opponent->IsActive(), k == c.shown) << names[k];
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "") + log.Count(engine::LogLevel::Error, ""), 0);
    testing_support::Shutdown();
  }

  // A flag with no opponent at its number shows nothing and says so.
  testing_support::FreshLaunch();
  engine::LogCapture log;
  // The list is cut to two entries while the template still has all thirteen children, so flag 12
  // points past its end.
  UseScene(R"({ "id": "picker", "template": "Prefabs/DebugLevel",
      "overrides": [ { "type": "DebugLevel", "fields": { "activeSlenderman": true,
          "opponents": ["picker/Shieldman", "picker/Clubber"] } } ] })");
  Step(1, kDt);
  engine::Transform* root = Placed<DebugLevel>()->transform();
  EXPECT_FALSE(root->GetChild(0)->gameObject()->IsActive());
  EXPECT_FALSE(root->GetChild(1)->gameObject()->IsActive());
  // Only listed opponents are switched off, so this child keeps the active state it was loaded
  // with.
  EXPECT_TRUE(root->GetChild(12)->gameObject()->IsActive()) << "not in the list: left alone";
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "flag 12 is set but opponents has no object at 12"), 1);
  testing_support::Shutdown();
}

}  // namespace
