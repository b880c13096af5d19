/*
 * Checks the foundation helpers against fixed expected values: wait presets, animation ids, number
 * and angle maths, rotations, unique random draws, child searches, sprite overlap, colours and
 * component copying. A typical test walks a table of Case rows and passes the row's label or input
 * to the assertion, so a failure names its row. Two fixtures touch state shared by the whole
 * process, the engine clock and the World, and each puts it back in TearDown so that later tests
 * do not depend on the order of running. The copy tests also need component types of their own,
 * registered near the end together with a field codec that throws on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/date_time.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/c_math.h"
#include "game/foundation/colors.h"
#include "game/foundation/constant.h"
#include "game/foundation/copier.h"
#include "game/foundation/game_behaviour.h"
#include "game/foundation/pv.h"
#include "game/foundation/sprite_collider.h"
#include "game/foundation/utility_service.h"
#include "game/foundation/wait.h"

namespace {

using engine::vec3;

// Routines yield the presets themselves: they must stay shared objects, never values made per read.
static_assert(std::is_same_v<decltype(PV::wait_3s), const engine::WaitSeconds>);
// decltype of a plain member name yields its declared type, so turning a preset into a function or
// a reference stops the build here instead of failing at run time.
static_assert(std::is_same_v<decltype(PV::wait_4s), const engine::WaitSeconds>);
static_assert(std::is_same_v<decltype(Wait::one), const engine::WaitSeconds>);
static_assert(std::is_same_v<decltype(Wait::point5), const engine::WaitSeconds>);

// Compares component by component with a tolerance of 1e-4. The EXPECT form does not stop the
// test, so one bad vector reports each axis that is off, and the label tells which table row it
// came from.
void ExpectNear(const vec3& expected, const vec3& actual, const std::string& what) {
  EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
  EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
  EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// ---- tables ----

TEST(FoundationTablesTest, PresetWaitsLastTheirDurations) {
  struct Case {
    const char* name;
    // Held by reference, so the loop reads the shared preset itself and not a copy of it.
    const engine::WaitSeconds& wait;
    float seconds;
  };
  const Case cases[] = {
      {"PV.wait_1s", PV::wait_1s, 1},       {"PV.wait_3s", PV::wait_3s, 2},
      {"PV.wait_4s", PV::wait_4s, 4},       {"PV.wait_p25s", PV::wait_p25s, 0.25f},
      {"PV.wait_p15s", PV::wait_p15s, 0.15f}, {"PV.wait_p5s", PV::wait_p5s, 0.5f},
      {"Wait.pointTwo", Wait::pointTwo, 0.2f}, {"Wait.pointOne", Wait::pointOne, 0.1f},
      {"Wait.point5", Wait::point5, 0.5f},  {"Wait.one", Wait::one, 1},
      {"Wait.two", Wait::two, 2},           {"Wait.three", Wait::three, 3},
  };
  // Allows for a few units in the last place, which matters for values such as 0.15 and 0.2 that
  // float cannot hold exactly.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.seconds, c.wait.seconds) << c.name;
}

TEST(FoundationTablesTest, AnimationIdsAreDistinctAndComeFromTheNames) {
  // Published FNV-1a reference values: the animator has to produce the same ids.
  EXPECT_EQ(static_cast<int32_t>(0x811c9dc5u), AnimationHash::StringToHash(""));
  // Ids are signed while the reference values are written unsigned. 0xe40c292c lies above the
  // int32 maximum, so the cast turns it into a negative id with the same 32 bits.
  EXPECT_EQ(static_cast<int32_t>(0xe40c292cu), AnimationHash::StringToHash("a"));
  EXPECT_EQ(static_cast<int32_t>(0xbf9cf968u), AnimationHash::StringToHash("foobar"));

  struct Case {
    const char* name;
    int32_t id;
  };
  const Case cases[] = {{"RunSpeed", AnimationHash::RunSpeed}, {"Run", AnimationHash::Run},
                        {"Win", AnimationHash::Win},           {"Lost", AnimationHash::Lost},
                        {"IsInGround", AnimationHash::IsInGround}, {"Rail", AnimationHash::Rail},
                        {"Jump", AnimationHash::Jump},         {"Dead", AnimationHash::Dead},
                        {"Attack", AnimationHash::Attack},     {"Walk", AnimationHash::Walk}};
  // Collects the ids met so far. insert reports false in its second member when the value is
  // already there, which is how two names with one id are caught.
  std::set<int32_t> seen;
  for (const Case& c : cases) {
    // Ties each constant to the hash of its own name, so renaming a parameter without changing its
    // constant, or the reverse, fails here.
    EXPECT_EQ(AnimationHash::StringToHash(c.name), c.id) << c.name;
    EXPECT_TRUE(seen.insert(c.id).second) << c.name << " shares its id";
  }
}

// ---- CMath ----

TEST(FoundationHelpersTest, FormatNumberWithK) {
  struct Case {
    double num;
    const char* text;
  };
  // The unit is settled before rounding: 9999999 is 9999.999 thousands and stays "10,000K", while
  // 10000000 moves on to "10KK". From 10,000 up to 100,000 one decimal is kept, so 12345 gives
  // "12.3K", and 99999 rounds to 100.0 and loses its zero decimal. Larger values in this table
  // show whole units. Negative numbers are grouped but not shortened, and -0.4 rounds to "0"
  // without a minus sign.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {999.5, "1,000"},  // half away from zero
      {9999, "9,999"},
      {9999.4, "9,999"},
      {10000, "10K"},
      {12345, "12.3K"},
      {12350, "12.4K"},  // 12.35 rounds up as written, though the double lies just below it
      {10040, "10K"},    // a zero decimal is left out
      {99999, "100K"},
      {100000, "100K"},
      {1234567, "1,235K"},
      {9999999, "10,000K"},
      {10000000, "10KK"},
      {123456789, "123KK"},
      {1e10, "10KKK"},
      {-5, "-5"},
      {-0.4, "0"},
      {-123456, "-123,456"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, CMath::FormatNumberWithK(c.num)) << c.num;
}

// Infinity divided by a thousand is still infinity, so a loop that divides until the number is
// small would never finish. NaN fails every ordered comparison and has its own text too.
TEST(FoundationHelpersTest, FormatNumberWithKEndsOnInfinity) {
  EXPECT_EQ("\u221E", CMath::FormatNumberWithK(std::numeric_limits<double>::infinity()));
  EXPECT_EQ("NaN", CMath::FormatNumberWithK(std::numeric_limits<double>::quiet_NaN()));
}

TEST(FoundationHelpersTest, GetIndexPostFix) {
  struct Case {
    int index;
    const char* text;
  };
  const Case cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"},   {0, "0th"},
                        {11, "11th"}, {21, "21th"}, {22, "22th"}, {-1, "-1th"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, CMath::GetIndexPostFix(c.index)) << c.index;
}

TEST(FoundationHelpersTest, GetPercentage) {
  struct Case {
    int value, percentage, result;
  };
  // The quotient is cut toward zero on both sides: 7 x 50 is 350 and gives 3, -350 gives -3. The
  // last row multiplies to 1,000,000,000, which still fits in 32 bits.
  const Case cases[] = {{7, 50, 3},   {-7, 50, -3}, {200, 15, 30}, {0, 80, 0},
                        {199, 1, 1},  {-199, 1, -1}, {20000000, 50, 10000000}};
  for (const Case& c : cases)
    EXPECT_EQ(c.result, CMath::GetPercentage(c.value, c.percentage)) << c.value << " x " << c.percentage;
  // The product wraps as 32-bit arithmetic does: 2^31 becomes -2^31.
  EXPECT_EQ(-21474836, CMath::GetPercentage(65536, 32768));
  // The form with a single float is a separate overload and keeps fractions out of integer
  // arithmetic; 4 gives 25.
  EXPECT_FLOAT_EQ(25.0f, CMath::GetPercentage(4.0f));
}

TEST(FoundationHelpersTest, GetAngleIsSignedByTurn) {
  struct Case {
    vec3 a, b;
    float degrees;
  };
  // The sign follows the y component of a x b, that is a.z * b.x - a.x * b.z. For +x against +z
  // this is -1, hence -90, and swapping the two gives +90. When it is zero the angle is positive,
  // as in the 180 row and the row that starts from +y. A zero vector yields 0, and lengths do not
  // matter.
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, -90}, {{0, 0, 1}, {1, 0, 0}, 90},  {{0, 0, 1}, {0, 0, 3}, 0},
      {{1, 0, 0}, {-1, 0, 0}, 180}, {{0, 0, 0}, {1, 0, 0}, 0},  {{0, 1, 0}, {0, 0, 1}, 90},
      {{0, 0, 2}, {1, 0, 1}, 45},
  };
  for (const Case& c : cases) {
    // Rows have no label, so the trace prints both vectors next to a failure.
    SCOPED_TRACE(::testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") vs (" << c.b.x << ","
                                      << c.b.y << "," << c.b.z << ")");
    EXPECT_NEAR(c.degrees, CMath::GetAngle(c.a, c.b), 1e-3f);
  }
}

TEST(FoundationHelpersTest, GetAngleIsExactNearZeroRightAndStraightAngles) {
  // Unit vectors on the ground plane at `degrees` from +x, compared with +x; the reference is worked out
  // from the very float vectors the call gets, in long double and by atan2, which stays exact where
  // arccos does not.
  const double cases[] = {0.0005, 0.001, 0.01, 0.5, 1,      89,     89.99,  90,      90.01,
                          91,     179,   179.5, 179.9, 179.99, 179.995, 179.999, 179.9995, 180};
  const vec3 x(1, 0, 0);
  for (double degrees : cases) {
    const double rad = degrees * M_PI / 180.0;
    const vec3 v(static_cast<float>(std::cos(rad)), 0, static_cast<float>(std::sin(rad)));
    // Length of the cross product. As hypot drops the sign, the reference angle lies between 0 and
    // 180, and the two expectations below add the direction of turn themselves.
    const long double cross = std::hypot(static_cast<long double>(v.z) * x.x - static_cast<long double>(v.x) * x.z,
                                         static_cast<long double>(v.y) * x.x);
    const long double dot = static_cast<long double>(v.x) * x.x;
    const long double exact = std::atan2(cross, dot) * 180.0L / 3.14159265358979323846264338327950288L;
    SCOPED_TRACE(::testing::Message() << degrees << " degrees");
    EXPECT_NEAR(static_cast<double>(exact), CMath::GetAngle(v, x), 1e-4);
    // Swapping the arguments must flip the sign even at 180. The sine of M_PI is a tiny positive
    // number and not zero, so v.z still decides the turn there, unlike the exact (-1, 0, 0) row in
    // the table test above.
    EXPECT_NEAR(-static_cast<double>(exact), CMath::GetAngle(x, v), 1e-4) << "the other turn";
  }
}

// ---- UtilityService ----

class FoundationClockTest : public ::testing::Test {
 protected:
  // The lambda captures the fixture and reads its member at each call, so time stands still unless
  // a test changes that member.
  void SetUp() override {
    engine::DateTime::SetClock([this] { return now; });
  }
  // The installed clock points into this fixture object, which dies after the test. Leaving it in
  // place would make the next clock read use a dangling pointer.
  void TearDown() override { engine::DateTime::UseSystemClock(); }
  engine::DateTime now{2024, 5, 6, 7, 8, 9, 500};
};

TEST_F(FoundationClockTest, GetAbsTimeDifference) {
  // A default DateTime lies far in the past: 6e10 seconds is about 1,900 years. The check shows
  // that such a span neither overflows nor turns negative.
  EXPECT_GT(UtilityService::GetAbsTimeDifference(engine::DateTime{}), 6e10);
  EXPECT_DOUBLE_EQ(1.0, UtilityService::GetAbsTimeDifference(now.AddSeconds(-1)));
  // One second ahead and one second behind both give 1, since only the size of the gap is
  // returned.
  EXPECT_DOUBLE_EQ(1.0, UtilityService::GetAbsTimeDifference(now.AddSeconds(1)));
  EXPECT_DOUBLE_EQ(0.25, UtilityService::GetAbsTimeDifference(now.AddSeconds(-0.25)));
  EXPECT_DOUBLE_EQ(0.0, UtilityService::GetAbsTimeDifference(now));
}

TEST(FoundationHelpersTest, ClampRadius) {
  struct Case {
    const char* what;
    vec3 current, center;
    float radius;
    vec3 expected;
  };
  // Distance is measured on x and y only, which is why z = 40 counts as inside. Beyond the radius
  // the whole offset is scaled, z included: from centre (1, 2, 1) the point (11, 2, 3) is 10 away,
  // the factor is 2 / 10, and the offset (10, 0, 2) shrinks to (2, 0, 0.4), giving (3, 2, 1.4).
  const Case cases[] = {
      {"exactly at the radius", {3, 4, 7}, {0, 0, 0}, 5, {3, 4, 7}},
      {"inside", {1, 1, 40}, {0, 0, 0}, 5, {1, 1, 40}},
      {"beyond: z scaled too", {6, 8, 10}, {0, 0, 0}, 5, {3, 4, 5}},
      {"beyond, off-centre", {11, 2, 3}, {1, 2, 1}, 2, {3, 2, 1.4f}},
  };
  for (const Case& c : cases)
    ExpectNear(c.expected, UtilityService::ClampRadius(c.current, c.center, c.radius), c.what);
}

TEST(FoundationHelpersTest, MoveAround) {
  struct Case {
    const char* what;
    vec3 current, center, radius;
    vec3 expected;
  };
  // On x and y the offset is clamped to radius.x. On z the result is the centre plus radius.z
  // times the z share of the full offset's length: for (3, 0, 4) the length is 5, the share 4 / 5,
  // and z becomes 0.8 x 10 = 8 while x is clamped to 1. At the centre the length is zero, and the
  // point has to come back unchanged instead of as NaN.
  const Case cases[] = {
      {"planar clamp, flat offset", {6, 8, 0}, {0, 0, 0}, {5, 99, 2}, {3, 4, 0}},
      {"inside: x, y kept, z on the rim", {0, 0, 7}, {0, 0, 1}, {5, 0, 2}, {0, 0, 3}},
      {"clamped with a z share", {3, 0, 4}, {0, 0, 0}, {1, 0, 10}, {1, 0, 8}},
      {"at the centre", {2, 3, 4}, {2, 3, 4}, {1, 1, 1}, {2, 3, 4}},
      {"radius.y is not read", {6, 8, 0}, {0, 0, 0}, {5, -7, 2}, {3, 4, 0}},
  };
  for (const Case& c : cases)
    ExpectNear(c.expected, UtilityService::MoveAround(c.current, c.center, c.radius), c.what);
}

// ---- GameBehaviour: rotations ----

TEST(FoundationHelpersTest, LookAtFacesTheTargetOnTheGround) {
  struct Case {
    const char* what;
    vec3 current, target, facing;
  };
  const Case cases[] = {
      {"ahead", {1, 0, 1}, {1, 0, 5}, {0, 0, 1}},     {"right", {1, 0, 1}, {4, 0, 1}, {1, 0, 0}},
      {"behind", {1, 0, 1}, {1, 0, -3}, {0, 0, -1}},  {"left", {1, 0, 1}, {-2, 0, 1}, {-1, 0, 0}},
      {"right, higher up", {0, 0, 0}, {2, 9, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Turning +z by the result shows where the object faces. Height is ignored, so a target at (2,
    // 9, 0) seen from the origin still gives a level +x.
    ExpectNear(c.facing, GameBehaviour::LookAt(c.current, c.target) * vec3(0, 0, 1), c.what);
    // The overload with one argument takes the direction, so target minus current must give the
    // same facing as the pair.
    ExpectNear(c.facing, GameBehaviour::LookAt(c.target - c.current) * vec3(0, 0, 1), c.what);
  }
  // Straight above, nothing is left of the direction on the ground, and no turn is expected.
  const engine::quat above = GameBehaviour::LookAt(vec3(1, 2, 3), vec3(1, 7, 3));
  // A quaternion and its negation are the same rotation, so w may be 1 or -1; hence the absolute
  // value.
  EXPECT_NEAR(1.0f, std::fabs(above.w), 1e-6f);
}

TEST(FoundationHelpersTest, LookAt2TurnsAboutForward) {
  struct Case {
    const char* what;
    vec3 target, rightAxis;
  };
  // The right axis ends up along the target's offset with x mirrored and y kept: a target toward
  // -x leaves the object unturned, one toward +x turns it by 180 degrees.
  const Case cases[] = {
      {"toward -x", {-3, 0, 0}, {1, 0, 0}},
      {"toward +x", {3, 0, 0}, {-1, 0, 0}},
      {"above", {0, 2, 0}, {0, 1, 0}},
      {"below, depth ignored", {0, -2, 8}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    const engine::quat q = GameBehaviour::LookAt2(vec3(0), c.target);
    ExpectNear(c.rightAxis, q * vec3(1, 0, 0), c.what);
    // The turn is purely about z, so forward must not tilt even when the target lies at another
    // depth.
    ExpectNear(vec3(0, 0, 1), q * vec3(0, 0, 1), c.what);
  }
}

// ---- GameBehaviour: unique random numbers ----

TEST(FoundationHelpersTest, UniqueRandomNumberNeverRepeatsThenGivesUp) {
  // A fixed seed makes a failing run repeatable. The expectations themselves hold for any order of
  // draws.
  engine::Random::InitState(7);
  struct Case {
    bool even;
    int maxNum;
  };
  const Case cases[] = {{false, 6}, {true, 6}, {false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.even ? "even" : "plain") << " form, maxNum " << c.maxNum);
    std::vector<int> list;
    // Both forms draw into the same list through the reference capture. That list is the helper's
    // only memory of what was handed out, so the caller has to keep it between calls.
    auto draw = [&] {
      return c.even ? GameBehaviour::UniqueRandomNumber(c.maxNum, 3, list)
                    : GameBehaviour::UniqueRandomNumber(c.maxNum, list);
    };
    std::set<int> got;
    for (int i = 0; i < c.maxNum; ++i) {
      const int n = draw();
      EXPECT_TRUE(got.insert(n).second) << n << " repeated";
      EXPECT_EQ(n, list.back());
    }
    // After maxNum draws without a repeat, the numbers must fill the range: 0 to 5 for the plain
    // form with maxNum 6, and 0, 2, 4, 6, 8, 10 for the even form.
    std::set<int> all;
    for (int k = 0; k < c.maxNum; ++k) all.insert(c.even ? 2 * k : k);
    EXPECT_EQ(all, got);

    // Capturing starts only after the successful draws, so the message found below comes from the
    // draw that gave up. That draw must also leave the list as long as it was.
    engine::LogCapture log;
    EXPECT_EQ(-1, draw());
    EXPECT_EQ(static_cast<size_t>(c.maxNum), list.size());
    EXPECT_TRUE(log.Contains("UniqueRandomNumber"));
  }
}

TEST(FoundationHelpersTest, UniqueRandomNumberFindsTheLastFreeOne) {
  engine::LogCapture log;
  // The list already has five entries for a range of five, yet 2 is free because 99 lies outside
  // the range. Comparing the list's size with maxNum would therefore give up too early.
  std::vector<int> list = {4, 0, 3, 1, 99};
  EXPECT_EQ(2, GameBehaviour::UniqueRandomNumber(5, list));
  // With maxNum 5 the even candidates are 0, 2, 4, 6 and 8. The odd 3 takes up an entry without
  // blocking any of them, which leaves 6.
  std::vector<int> evens = {0, 2, 3, 4, 8};
  EXPECT_EQ(6, GameBehaviour::UniqueRandomNumber(5, 0, evens));
  // A range of zero or less has no candidates: the answer is -1 and nothing is added to the list.
  std::vector<int> empty;
  EXPECT_EQ(-1, GameBehaviour::UniqueRandomNumber(0, empty));
  EXPECT_EQ(-1, GameBehaviour::UniqueRandomNumber(-3, 0, empty));
  EXPECT_TRUE(empty.empty());
}

// ---- GameBehaviour: child searches ----

class FoundationSceneTest : public ::testing::Test {
 protected:
  // Make never destroys what it creates, so resetting the World is what keeps one test's objects
  // out of the next.
  void TearDown() override { engine::World::Get().Reset(); }

  engine::GameObject* Make(const std::string& name, engine::GameObject* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform());
    return go;
  }
  // Keeps only Info lines, in the order they were logged, so that the visiting order can be
  // compared as a list.
  static std::vector<std::string> InfoLines(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.Lines())
      if (line.level == engine::LogLevel::Info) out.push_back(line.text);
    return out;
  }
};

TEST_F(FoundationSceneTest, GetChildTransformSearchesDepthFirstAndLogsVisits) {
  auto* root = Make("root");
  auto* a = Make("A", root);
  auto* a1 = Make("A1", a);
  Make("A1a", a1);
  auto* b = Make("B", root);
  Make("B1", b);
  auto* target = Make("Target", b);
  Make("Target", root);  // a later match at the top is not reached first

  engine::LogCapture log;
  EXPECT_EQ(target->transform(), GameBehaviour::GetChildTransform(root->transform(), "Target"));
  // The starting object is not logged, each child is logged before its own children, and the walk
  // ends at the match.
  EXPECT_EQ((std::vector<std::string>{"A", "A1", "A1a", "B", "B1", "Target"}), InfoLines(log));

  // Without clearing, the visits of the first search would still stand in front of those of the
  // second.
  log.Clear();
  // The match lives under B, so a search that starts at A goes through its two descendants and
  // returns null.
  EXPECT_EQ(nullptr, GameBehaviour::GetChildTransform(a->transform(), "Target"));
  EXPECT_EQ((std::vector<std::string>{"A1", "A1a"}), InfoLines(log));
  EXPECT_EQ(a1->transform(), GameBehaviour::GetChildTransform(root->transform(), "A1"));
}

TEST_F(FoundationSceneTest, GetTransformStopsAtEachMatch) {
  auto* root = Make("root");
  auto* n = Make("N", root);
  auto* nested = Make("x", n);
  Make("x", nested);           // under a match: not searched
  Make("x", n);                // later sibling of a match: not visited
  auto* top = Make("x", root);
  Make("x", root);             // later sibling of a match: not visited

  engine::LogCapture log;
  std::vector<engine::Transform*> found;
  GameBehaviour::GetTransform(root->transform(), "x", [&](engine::Transform* t) { found.push_back(t); });
  // A match ends the loop over its own siblings only. After the hit below N, the level above
  // carries on and reaches the next "x" under root, so two objects are reported, in hierarchy
  // order.
  EXPECT_EQ((std::vector<engine::Transform*>{nested->transform(), top->transform()}), found);
  EXPECT_TRUE(log.Lines().empty());

  found.clear();
  GameBehaviour::GetTransform(root->transform(), "missing", [&](engine::Transform* t) { found.push_back(t); });
  EXPECT_TRUE(found.empty());
}

TEST_F(FoundationSceneTest, FindGameObjectsWithTagInChildLooksOneLevelDown) {
  auto* root = Make("root");
  auto* first = Make("first", root);
  first->tag = "Enemy";
  Make("plain", root);
  auto* third = Make("third", root);
  third->tag = "Enemy";
  Make("deep", third)->tag = "Enemy";
  Make("close", root)->tag = "enemy";  // case matters

  // Results follow the order of the children. The tagged grandchild is left out although its
  // parent matches.
  EXPECT_EQ((std::vector<engine::GameObject*>{first, third}),
            GameBehaviour::FindGameObjectsWithTagInChild(root, "Enemy"));
  EXPECT_TRUE(GameBehaviour::FindGameObjectsWithTagInChild(root, "Other").empty());
}

// ---- SpriteCollider ----

TEST(FoundationHelpersTest, SpriteColliderTouchingVersusOverlapping) {
  const SpriteBounds unit{{0, 0, 0}, {1, 1, 1}};
  struct Case {
    const char* what;
    SpriteBounds second;
    bool collided, boxIn, circleIn;
  };
  // IsCollided counts touching and tests all three axes. The box and circle forms need a real
  // overlap and ignore z, so sprites three apart on z still overlap for them. In the last row the
  // centres are about 2.26 apart, more than the radii's sum of 2, while on each axis 1.6 is less
  // than 2.
  const Case cases[] = {
      {"touching on x", {{2, 0, 0}, {1, 1, 1}}, true, false, false},
      {"touching on y", {{0, -2, 0}, {1, 1, 1}}, true, false, false},
      {"overlapping", {{1.5f, 0.5f, 0}, {1, 1, 1}}, true, true, true},
      {"apart on x", {{2.5f, 0, 0}, {1, 1, 1}}, false, false, false},
      {"apart on z only", {{0, 0, 3}, {1, 1, 1}}, false, true, true},
      {"touching on z", {{0, 0, 2}, {1, 1, 1}}, true, true, true},
      {"box corners overlap, circles miss", {{1.6f, 1.6f, 0}, {1, 1, 1}}, true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.collided, SpriteCollider::IsCollided(unit, c.second)) << c.what;
    EXPECT_EQ(c.boxIn, SpriteCollider::IsBoxInCollision(unit, c.second)) << c.what;
    EXPECT_EQ(c.circleIn, SpriteCollider::IsCircleInCollision(unit, c.second)) << c.what;
  }
}

TEST(FoundationHelpersTest, SpriteColliderContainment) {
  const SpriteBounds big{{0, 0, 0}, {3, 3, 3}};
  struct Case {
    const char* what;
    SpriteBounds small;
    bool contains, fully;
  };
  // IsContains asks only whether the second centre lies in the first box, edges and z included.
  // The circle form needs distance plus small radius to be at most the big radius, on x and y: 2 +
  // 1 reaches 3 and passes, 2.5 + 1 does not.
  const Case cases[] = {
      {"centred", {{0, 0, 0}, {1, 1, 1}}, true, true},
      {"inner edge touching", {{2, 0, 0}, {1, 1, 1}}, true, true},
      {"sticking out", {{2.5f, 0, 0}, {1, 1, 1}}, true, false},
      {"centre on the boundary", {{3, 0, 0}, {1, 1, 1}}, true, false},
      {"centre outside on z", {{0, 0, 3.5f}, {1, 1, 1}}, false, true},
      {"outside", {{4, 4, 0}, {1, 1, 1}}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.contains, SpriteCollider::IsContains(big, c.small)) << c.what;
    EXPECT_EQ(c.fully, SpriteCollider::IsCircleOverlappedFully(big, c.small)) << c.what;
    // The larger circle is found by the helper, so the order of the arguments must not change the
    // answer.
    EXPECT_EQ(c.fully, SpriteCollider::IsCircleOverlappedFully(c.small, big)) << c.what << ", reversed";
  }
}

// On sprite renderers: the box is the sprite's unit quad as its object places, scales and turns it.
TEST_F(FoundationSceneTest, SpriteColliderReadsTheBoxesOfTwoSpriteRenderers) {
  auto sprite = [&](const std::string& name, vec3 at, vec3 scale, float turn) {
    engine::GameObject* go = Make(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    go->transform()->SetEulerAngles({0, 0, turn});
    auto* r = go->Add<engine::SpriteDrawer>();
    r->sprite = "circle";
    return r;
  };
  // A 2 x 2 sprite at the origin; its box reaches 1 out on x and y, and nothing on z.
  engine::SpriteDrawer* big = sprite("Big", {0, 0, 0}, {2, 2, 1}, 0);
  const SpriteBounds box = SpriteCollider::BoundsOf(*big);
  // The length of the difference covers all three axes in one check. Half of a unit quad scaled by
  // 2 is 1, and a flat quad has no depth.
  EXPECT_NEAR(glm::length(box.extents - vec3(1, 1, 0)), 0, 1e-5f);
  struct Case {
    const char* what;
    vec3 at, scale;
    float turn;
    bool collided, contains, boxIn, circleIn;
  };
  // The big box reaches 1 from the origin and an unturned unit sprite 0.5, so they meet at 1.5. At
  // 1.65 a square would miss, but turned by 45 degrees it reaches 1 + 0.707 = 1.707. With no depth
  // on either side, any gap on z keeps IsCollided false.
  const Case cases[] = {
      {"touching on x", {1.5f, 0, 0}, {1, 1, 1}, 0, true, false, false, false},
      {"overlapping", {1.2f, 0.3f, 0}, {1, 1, 1}, 0, true, false, true, true},
      {"inside", {0.2f, 0.2f, 0}, {0.5f, 0.5f, 1}, 0, true, true, true, true},
      {"apart", {3, 0, 0}, {1, 1, 1}, 0, false, false, false, false},
      // Turned 45 degrees its box widens to 0.707 a side, so it reaches over the gap a square would leave.
      {"turned across the gap", {1.65f, 0, 0}, {1, 1, 1}, 45, true, false, true, true},
      {"same place, further back on z", {0, 0, 2}, {1, 1, 1}, 0, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::SpriteDrawer* other = sprite(c.what, c.at, c.scale, c.turn);
    EXPECT_EQ(SpriteCollider::IsCollided(big, other), c.collided);
    EXPECT_EQ(SpriteCollider::IsContains(big, other), c.contains);
    EXPECT_EQ(SpriteCollider::IsBoxInCollision(big, other), c.boxIn);
    EXPECT_EQ(SpriteCollider::IsCircleInCollision(big, other), c.circleIn);
    // Removes the row's sprite at once, so only the big one stays in the scene between rows.
    engine::DestroyNow(other->gameObject());
  }
  // Moving a sprite changes the answer: the box is read at the call.
  engine::SpriteDrawer* mover = sprite("Mover", {5, 0, 0}, {1, 1, 1}, 0);
  EXPECT_FALSE(SpriteCollider::IsCollided(big, mover));
  mover->transform()->SetPosition({0.5f, 0, 0});
  EXPECT_TRUE(SpriteCollider::IsCollided(big, mover));
  // The distance 0.5 plus the small radius 0.5 equals the big radius 1, which still counts as
  // fully inside.
  EXPECT_TRUE(SpriteCollider::IsCircleOverlappedFully(big, mover));

  engine::LogCapture log;
  // A null on either side answers false and logs one warning for each call, so the two calls
  // together give the count of 2.
  EXPECT_FALSE(SpriteCollider::IsCollided(big, nullptr));
  EXPECT_FALSE(SpriteCollider::IsContains(nullptr, big));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "sprite renderer is missing"), 2);
}

// ---- Colors ----

TEST(FoundationHelpersTest, ColorsFromBytes) {
  // Bytes are divided by 255: 51 becomes 0.2 and 102 becomes 0.4. The form without alpha is
  // opaque.
  const engine::Color rgba = Colors::RGBA(255, 0, 51, 102);
  EXPECT_EQ(engine::Color(1, 0, 0.2f, 0.4f), rgba);
  EXPECT_EQ(engine::Color(0.2f, 1, 0, 1), Colors::RGB(51, 255, 0));
  // Alpha replaces the old value and does not multiply it: 0.9 becomes 0.2, and the other channels
  // stay.
  EXPECT_EQ(engine::Color(0.5f, 0.25f, 1, 0.2f), Colors::Alpha(engine::Color(0.5f, 0.25f, 1, 0.9f), 51));
}

// ---- Copier ----

struct Fragile {
  int value = 0;
};

}  // namespace

namespace engine {
// Tells the registry how to treat a Fragile field. The specialization belongs to namespace engine,
// so the unnamed namespace is closed around it, and it has to come before the registration that
// first uses it.
template <>
struct FieldCodec<Fragile> {
  static constexpr const char* kName = "fragile";
  static Fragile Read(const DataValue&, LoadContext&) { return {}; }
  // Fails on every call, which gives the copier one field that can never be copied.
  static void Copy(Fragile&, const Fragile&, const RemapFn&) { throw std::runtime_error("cannot copy"); }
};
}  // namespace engine

namespace {

class CopyBase : public engine::Component {
  VESKO_COMPONENT(CopyBase, engine::Component)
  int inherited = 0;
};
// The base registers its own field and CopyProbe does not list it again, so the copier can tell
// inherited fields from own ones.
VESKO_REGISTER(CopyBase, "FoundationTestCopyBase", [](auto& t) { t.Field("inherited", &CopyBase::inherited); })

class CopyProbe : public CopyBase {
  VESKO_COMPONENT(CopyProbe, CopyBase)
  int before = 0;
  Fragile fragile;
  std::string after;
  engine::Ref<engine::GameObject> link;
};
// The order matters to the test: with "after" and "link" registered behind the throwing field,
// their arrival shows that copying goes on past a failure.
VESKO_REGISTER(CopyProbe, "FoundationTestCopyProbe", [](auto& t) {
  t.Field("before", &CopyProbe::before);
  t.Field("fragile", &CopyProbe::fragile);
  t.Field("after", &CopyProbe::after);
  t.Field("link", &CopyProbe::link);
})

// Same registered type as CopyProbe, but another class.
class CopyProbeVariant : public CopyProbe {};

// Has a field with the same name and type as one in CopyProbe, so a refusal must come from the
// class and not from a lack of matching fields.
class CopyOther : public engine::Component {
  VESKO_COMPONENT(CopyOther, engine::Component)
  int before = 0;
};
VESKO_REGISTER(CopyOther, "FoundationTestCopyOther", [](auto& t) { t.Field("before", &CopyOther::before); })

TEST_F(FoundationSceneTest, CopierCopiesOwnFieldsOfTheSameClass) {
  auto* source = Make("source")->Add<CopyProbe>();
  auto* linked = Make("linked");
  // The source values differ from the defaults, so a field that was not copied shows up as 0 or
  // empty in the target.
  source->inherited = 5;
  source->before = 11;
  source->fragile.value = 3;
  source->after = "copied";
  source->link = linked;
  auto* target = Make("target")->Add<CopyProbe>();

  engine::LogCapture log;
  // On success the target itself is returned, filled in place.
  CopyProbe* result = Copier::GetCopyOf(target, source);
  EXPECT_EQ(target, result);
  EXPECT_EQ(11, target->before);
  EXPECT_EQ("copied", target->after);
  EXPECT_TRUE(target->link == linked) << "references keep pointing at the same object";
  EXPECT_EQ(0, target->fragile.value) << "a failing field is skipped";
  EXPECT_EQ(0, target->inherited) << "fields of the base class are not copied";
  EXPECT_TRUE(log.Contains("fragile"));
}

TEST_F(FoundationSceneTest, CopierRefusesOtherClasses) {
  auto* holder = Make("holder");
  auto* source = holder->Add<CopyProbe>();
  source->before = 11;
  auto* other = holder->Add<CopyOther>();
  auto* base = holder->Add<CopyBase>();
  // Built directly and owned by the test, because it is not attached to any object in the scene.
  std::unique_ptr<CopyProbeVariant> variant(new CopyProbeVariant());

  EXPECT_EQ(nullptr, Copier::GetCopyOf(other, source));
  EXPECT_EQ(0, other->before);
  // Being related is not enough: neither a base class target nor a derived one accepts a CopyProbe
  // source.
  EXPECT_EQ(nullptr, Copier::GetCopyOf(base, source));
  // The registered type is the same for both here, so comparing registered types alone would let
  // this copy through.
  EXPECT_EQ(nullptr, Copier::GetCopyOf(variant.get(), source));
  EXPECT_EQ(0, variant->before);
}

}  // namespace
