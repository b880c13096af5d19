// Transforms, calendar dates, random numbers and rotations of the engine core.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Compares each component on its own, with an absolute tolerance. A failure is reported at a line
// in here, so callers that loop over cases add a SCOPED_TRACE to tell which one it was.
void ExpectNear(const vec3& actual, const vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The world is shared by all tests and some look objects up by name, so it is emptied both before
// and after each one.
class CoreTransformTest : public ::testing::Test {
 protected:
  void SetUp() override { World::Get().Reset(); }
  void TearDown() override { World::Get().Reset(); }
};

TEST_F(CoreTransformTest, ReparentingKeepsTheWorldPlacementUnlessToldNot) {
  // When the world placement stays, the offset (0, 0, 5) from the parent is turned back by 90
  // degrees to (-5, 0, 0) and halved to (-2.5, 0, 0). When the local one stays, (10, 0, 5) is
  // doubled to (20, 0, 10), turned to (10, 0, -20) and moved by the parent's position to (20, 0,
  // -20).
  struct Case {
    bool worldPositionStays;
    vec3 local;
    vec3 world;
    vec3 worldForward;
    vec3 lossyScale;
  };
  // Parent at (10, 0, 0), turned 90 degrees about y, scaled by 2; the child starts at (10, 0, 5) facing +z.
  const Case cases[] = {
      {true, {-2.5f, 0, 0}, {10, 0, 5}, {0, 0, 1}, {1, 1, 1}},
      {false, {10, 0, 5}, {20, 0, -20}, {1, 0, 0}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays ? "world placement stays" : "local placement stays");
    World::Get().Reset();
    Transform* parent = GameObject::Create("Parent")->transform();
    parent->SetPosition({10, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    Transform* child = GameObject::Create("Child")->transform();
    child->SetPosition({10, 0, 5});
    child->SetParent(parent, c.worldPositionStays);
    EXPECT_EQ(child->parent(), parent);
    ExpectNear(child->localPosition(), c.local);
    ExpectNear(child->position(), c.world);
    ExpectNear(child->forward(), c.worldForward);
    ExpectNear(child->lossyScale(), c.lossyScale);
    // Holds in both cases: taking the world position back through the parent's placement must give
    // the local position, whichever of the two was kept.
    ExpectNear(parent->InverseTransformPoint(child->position()), c.local);
  }
}

TEST_F(CoreTransformTest, ChildrenAreFoundByPathAndKeepTheirOrder) {
  Transform* root = GameObject::Create("Root")->transform();
  auto make = [](const char* name, Transform* parent) {
    Transform* t = GameObject::Create(name)->transform();
    t->SetParent(parent);
    return t;
  };
  Transform* a = make("A", root);
  Transform* b = make("B", root);
  Transform* c = make("C", a);
  EXPECT_EQ(root->Find("A/C"), c);
  EXPECT_EQ(root->Find("B"), b);
  EXPECT_EQ(root->Find("A/X"), nullptr);
  EXPECT_EQ(root->Find("C"), nullptr);  // only direct children by a single name
  EXPECT_EQ(c->root(), root);
  EXPECT_TRUE(c->IsChildOf(root));
  EXPECT_FALSE(root->IsChildOf(c));

  // The order is now B, A, which moves A to index 1 without a call on A itself.
  b->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), b);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  // An index past the end is brought back to the last place, giving A, B again. Reading a child
  // past the end is not forgiving in the same way and throws.
  b->SetSiblingIndex(99);
  EXPECT_EQ(root->GetChild(1), b);
  EXPECT_THROW(root->GetChild(2), std::out_of_range);

  // Begins capturing only here, so the count covers just the refused move.
  LogCapture log;
  root->SetParent(c);  // a cycle is refused
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "under its own descendant"), 1);

  // Find() skips inactive objects, and C counts as inactive because its parent A is. B is a
  // sibling of A, so it is still found.
  GameObject::Find("A")->Activate(false);
  EXPECT_EQ(GameObject::Find("C"), nullptr);
  EXPECT_EQ(GameObject::Find("B"), b->gameObject());
}

TEST_F(CoreTransformTest, VersionChangesWheneverTheWorldPlacementMayHave) {
  // Placed so that a naive sum of the chain's change counts would come out the same after the move.
  Transform* busy = GameObject::Create("Busy")->transform();
  // Five changes here against four on the other parent. Say the child has counted one change of
  // its own: 5 + 1 before the move equals 4 + 2 after it, so a plain sum would miss the new
  // parent.
  for (int i = 0; i < 5; ++i) busy->SetLocalPosition({float(i), 0, 0});
  Transform* quiet = GameObject::Create("Quiet")->transform();
  for (int i = 0; i < 4; ++i) quiet->SetLocalPosition({0, float(i), 0});
  Transform* child = GameObject::Create("Child")->transform();
  child->SetParent(busy, false);

  // Versions are only compared for being different; nothing here relies on them growing.
  uint64_t seen = child->Version();
  child->SetParent(quiet, false);
  EXPECT_NE(child->Version(), seen);
  seen = child->Version();
  // The child itself is not touched, but its world placement depends on the parent's scale, so its
  // version has to change too.
  quiet->SetLocalScale({3, 3, 3});
  EXPECT_NE(child->Version(), seen);
  seen = child->Version();
  child->SetParent(nullptr, false);
  EXPECT_NE(child->Version(), seen);
}

TEST_F(CoreTransformTest, KeptWorldPlacementsFollowEveryMoveAlongTheChain) {
  // Asked between moves, so that a placement kept from before a move would show.
  Transform* top = GameObject::Create("Top")->transform();
  Transform* mid = GameObject::Create("Mid")->transform();
  Transform* leaf = GameObject::Create("Leaf")->transform();
  mid->SetParent(top, false);
  leaf->SetParent(mid, false);
  mid->SetLocalPosition({0, 1, 0});
  leaf->SetLocalPosition({0, 0, 2});
  // The steps build on each other: each starts from the placement the one before it left, so their
  // order is part of the expected values.
  struct Step {
    const char* what;
    std::function<void()> move;
    vec3 leafAt;
    vec3 leafForward;
  };
  // In the third step the middle's turn swings the leaf's offset (0, 0, 2) to (2, 0, 0), which
  // added to the middle's (5, 1, 0) gives (7, 1, 0). Turning the top by -90 cancels that rotation
  // and brings the leaf back to (5, 1, 2). Placing the leaf at z 4 changes its local offset to (0,
  // 0, 4), which is why it is at (5, 3, 4) once the middle has risen to 3.
  const Step steps[] = {
      {"as built", [] {}, {0, 1, 2}, {0, 0, 1}},
      {"the top moved", [&] { top->SetPosition({5, 0, 0}); }, {5, 1, 2}, {0, 0, 1}},
      {"the middle turned", [&] { mid->SetLocalEulerAngles({0, 90, 0}); }, {7, 1, 0}, {1, 0, 0}},
      {"the top turned back", [&] { top->SetLocalEulerAngles({0, -90, 0}); }, {5, 1, 2}, {0, 0, 1}},
      {"the leaf placed by its world position", [&] { leaf->SetPosition({5, 1, 4}); }, {5, 1, 4}, {0, 0, 1}},
      {"the middle moved", [&] { mid->SetLocalPosition({0, 3, 0}); }, {5, 3, 4}, {0, 0, 1}},
      {"the leaf placed by its world position again", [&] { leaf->SetPosition({6, 3, 4}); }, {6, 3, 4}, {0, 0, 1}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    (void)leaf->position();
    (void)leaf->rotation();
    (void)mid->InverseTransformPoint({0, 0, 0});
    step.move();
    ExpectNear(leaf->position(), step.leafAt);
    ExpectNear(leaf->forward(), step.leafForward);
    // Checks the world-to-local direction as well: a stale inverse in the middle object would show
    // here even if the leaf's position were right.
    ExpectNear(mid->InverseTransformPoint(leaf->position()), leaf->localPosition());
  }
}

TEST_F(CoreTransformTest, ActivityFollowsEveryChangeAboveAnObject) {
  // Each step asks first, so that an answer kept from before the change would show.
  GameObject* top = GameObject::Create("Top");
  GameObject* mid = GameObject::Create("Mid");
  GameObject* leaf = GameObject::Create("Leaf");
  mid->transform()->SetParent(top->transform());
  leaf->transform()->SetParent(mid->transform());
  // An object is active only if it and all its ancestors are switched on. The steps are
  // cumulative, so the leaf's answer often changes without the leaf's own switch being touched.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool leafActive;
  };
  // The lambdas capture by reference because the copying step assigns the new object to leaf. From
  // that step on, the changes and checks follow the copy under Mid, while the original stays at
  // the root.
  const Step steps[] = {
      {"all on", [] {}, true},
      {"the top off", [&] { top->Activate(false); }, false},
      {"the top on", [&] { top->Activate(true); }, true},
      {"the parent off", [&] { mid->Activate(false); }, false},
      {"moved from under the parent", [&] { leaf->transform()->SetParent(top->transform()); }, true},
      {"moved under the inactive parent", [&] { leaf->transform()->SetParent(mid->transform()); }, false},
      {"moved to the root", [&] { leaf->transform()->SetParent(nullptr); }, true},
      {"copied under the inactive parent", [&] { leaf = Spawn(leaf, mid->transform()); }, false},
      {"the parent on", [&] { mid->Activate(true); }, true},
      {"the top off again", [&] { top->Activate(false); }, false},
      {"the parent moved out from under the top", [&] { mid->transform()->SetParent(nullptr); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    (void)leaf->IsActive();
    step.change();
    // Read after the change, as leaf may by now point to another object.
    EXPECT_EQ(leaf->IsActive(), step.leafActive);
  }
  // Confirms that the later steps did test the copy.
  EXPECT_EQ(leaf->name, "Leaf(Clone)");
  EXPECT_TRUE(GameObject::Find("Leaf")->IsActive());  // the original, left at the root
}

// ---- dates ----

TEST(CoreDateTimeTest, FieldsAndTicksAgree) {
  // Ticks are units of 100 ns counted from the start of year 1, so a millisecond is 10000 of them.
  // The time 12:30:15.250 is 45015.25 s and adds 450152500000 ticks to its day's midnight.
  struct Case {
    int year, month, day, hour, minute, second, millisecond;
    int64_t ticks;
    const char* text;
  };
  // The dates sit where calendar arithmetic tends to slip: both ends of the range, the day after
  // February in 1900, which had no leap day, and a leap day in 2000, which had one.
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 0, "0001-01-01 00:00:00.000"},
      {1900, 3, 1, 0, 0, 0, 0, 599317056000000000, "1900-03-01 00:00:00.000"},
      {1970, 1, 1, 0, 0, 0, 0, 621355968000000000, "1970-01-01 00:00:00.000"},
      {2000, 1, 1, 0, 0, 0, 0, 630822816000000000, "2000-01-01 00:00:00.000"},
      {2000, 2, 29, 12, 30, 15, 250, 630874242152500000, "2000-02-29 12:30:15.250"},
      {2024, 12, 31, 23, 59, 59, 999, 638712863999990000, "2024-12-31 23:59:59.999"},
      {9999, 12, 31, 23, 59, 59, 999, 3155378975999990000, "9999-12-31 23:59:59.999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Goes both ways, from fields to ticks and from ticks back to fields, so an error in one
    // direction cannot hide behind the same error in the other.
    DateTime d(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    EXPECT_EQ(d.Ticks(), c.ticks);
    DateTime back(c.ticks);
    EXPECT_EQ(back.Year(), c.year);
    EXPECT_EQ(back.Month(), c.month);
    EXPECT_EQ(back.Day(), c.day);
    EXPECT_EQ(back.Hour(), c.hour);
    EXPECT_EQ(back.Minute(), c.minute);
    EXPECT_EQ(back.Second(), c.second);
    EXPECT_EQ(back.Millisecond(), c.millisecond);
    EXPECT_EQ(back.ToString(), c.text);
  }
  // The default date is tick 0, the same moment as the first case above, and one day later is no
  // longer zero.
  EXPECT_TRUE(DateTime().IsZero());
  EXPECT_FALSE(DateTime(1, 1, 2).IsZero());
}

TEST(CoreDateTimeTest, DatesOutsideTheCalendarAreRefused) {
  struct Case {
    int year, month, day, hour, minute, second, millisecond;
  };
  // Each entry has one field out of range and the rest valid, so the exception can only come from
  // that field. April 31 and February 29 show that the limit for the day depends on the month and
  // the year.
  const Case bad[] = {{0, 1, 1, 0, 0, 0, 0},      {10000, 1, 1, 0, 0, 0, 0}, {2023, 0, 1, 0, 0, 0, 0},
                      {2023, 13, 1, 0, 0, 0, 0},  {2023, 4, 31, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},
                      {2023, 2, 29, 0, 0, 0, 0},  {2023, 1, 0, 0, 0, 0, 0},  {2023, 1, 1, 24, 0, 0, 0},
                      {2023, 1, 1, 0, 60, 0, 0},  {2023, 1, 1, 0, 0, 60, 0}, {2023, 1, 1, 0, 0, 0, 1000},
                      {2023, 1, 1, -1, 0, 0, 0}};
  for (const Case& c : bad) {
    SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                      << ":" << c.second << "." << c.millisecond);
    EXPECT_THROW(DateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond), std::out_of_range);
  }
  // The leap rule from the accepting side: 2000 is divisible by 400 and so has a February 29,
  // unlike 1900 above.
  EXPECT_NO_THROW(DateTime(2000, 2, 29));
  EXPECT_NO_THROW(DateTime(2024, 2, 29));

  struct Month {
    int year, month, days;
  };
  for (const Month& m : {Month{2024, 2, 29}, Month{2023, 2, 28}, Month{1900, 2, 28}, Month{2000, 2, 29},
                         Month{2023, 4, 30}, Month{2023, 12, 31}}) {
    EXPECT_EQ(DateTime::DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
  }
  // A bad month throws here too and does not give a length of 0.
  EXPECT_THROW(DateTime::DaysInMonth(2023, 13), std::out_of_range);
}

TEST(CoreDateTimeTest, SecondsAddUpAcrossDaysAndYears) {
  DateTime last(2023, 12, 31, 23, 59, 59);
  // Half a second past midnight: the carry runs through second, minute, hour, day, month and year
  // at once.
  DateTime next = last.AddSeconds(1.5);
  EXPECT_EQ(next.ToString(), "2024-01-01 00:00:00.500");
  // The result is signed, the first argument minus the second, so swapping them flips the sign.
  EXPECT_DOUBLE_EQ(SecondsBetween(next, last), 1.5);
  EXPECT_DOUBLE_EQ(SecondsBetween(last, next), -1.5);
  // A day after February 28 is the 29th in 2024; the next line reaches the same leap day backwards
  // with a negative amount.
  EXPECT_EQ(DateTime(2024, 2, 28, 12).AddSeconds(86400).ToString(), "2024-02-29 12:00:00.000");
  EXPECT_EQ(DateTime(2024, 3, 1).AddSeconds(-1).ToString(), "2024-02-29 23:59:59.000");
  EXPECT_LT(last, next);

  DateTime fixed(2030, 6, 15, 8);
  // Captured by value, so the installed clock does not depend on this local variable.
  DateTime::SetClock([fixed] { return fixed; });
  EXPECT_EQ(DateTime::Now(), fixed);
  // The clock is shared by the whole program; left in place, it would tell every later test that
  // it is 2030.
  DateTime::UseSystemClock();
  EXPECT_NE(DateTime::Now(), fixed);
}

// ---- random numbers ----

TEST(CoreRandomTest, ASeedRepeatsItsSequence) {
  // Mixes the three kinds of draw, because all of them advance the same generator and must repeat
  // together.
  auto draw = [] {
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) {
      out.push_back(static_cast<float>(Random::Range(0, 1000)));
      out.push_back(Random::value());
      out.push_back(Random::Range(-5.0f, 5.0f));
    }
    return out;
  };
  Random::InitState(42);
  std::vector<float> first = draw();
  Random::InitState(42);
  // Exact comparison of floats is right here: the same seed has to give the same bits, not just
  // close values.
  EXPECT_EQ(draw(), first);
  Random::InitState(43);
  EXPECT_NE(draw(), first);
}

TEST(CoreRandomTest, WholeNumbersStayInTheirRangeAndCoverIt) {
  // The upper bound is excluded, so {0, 1} can only give 0. An empty or reversed range gives its
  // lower bound, as {5, 2} gives 5.
  struct Case {
    int min, max;
    std::set<int> all;  // every value it may give
  };
  const Case cases[] = {
      {0, 1, {0}}, {-3, 3, {-3, -2, -1, 0, 1, 2}}, {5, 5, {5}}, {5, 2, {5}}, {INT_MAX - 1, INT_MAX, {INT_MAX - 1}},
  };
  // The fixed seed makes the run repeatable, so the coverage check below cannot fail by chance on
  // one run and pass on the next.
  Random::InitState(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << ")");
    std::set<int> seen;
    // With at most six possible values, 2000 draws are ample to meet each one, so the sets can be
    // compared for equality and not just for inclusion.
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(c.min, c.max));
    EXPECT_EQ(seen, c.all);
  }
  for (int i = 0; i < 2000; ++i) {
    // The span from INT_MIN to INT_MAX is 4294967295, too large for an int, so this catches a
    // width computed in that type.
    int v = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
  }
  for (int i = 0; i < 2000; ++i) {
    float f = Random::Range(2.0f, 3.0f);
    EXPECT_GE(f, 2.0f);
    // Unlike whole numbers, floats may reach the upper bound, hence the comparison that allows
    // equality.
    EXPECT_LE(f, 3.0f);
    float u = Random::value();
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 1.0f);
  }
}

TEST(CoreRandomTest, QueuedResultsComeFirstThenTheSeededSequenceGoesOnUntouched) {
  Random::InitState(42);
  // The reference: the first three draws after seed 42, to be met again once the queue has run
  // out.
  const int a = Random::Range(0, 1000);
  const float b = Random::value();
  const float c = Random::Range(-5.0f, 5.0f);

  LogCapture log;
  Random::InitState(42);
  // One result a draw, of whatever kind; out of range ones are brought into the range.
  Random::QueueResults({1, 0.25, -2.5, 7, 9.0, -1});
  // Of these six, 1, 0.25 and -2.5 fit the draws that take them. Then 7 is lowered to 3, 9.0 to
  // 3.0, and -1 is raised to 0.
  EXPECT_EQ(Random::QueuedResults(), 6u);
  EXPECT_EQ(Random::Range(0, 2), 1);
  EXPECT_FLOAT_EQ(Random::value(), 0.25f);
  EXPECT_FLOAT_EQ(Random::Range(-5.0f, 5.0f), -2.5f);
  EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range draws nothing";
  // Three were taken, not four: the draw from the empty range left the queue alone.
  EXPECT_EQ(Random::QueuedResults(), 3u);
  EXPECT_EQ(Random::Range(0, 4), 3) << "7 is past the last whole number, 3";
  EXPECT_FLOAT_EQ(Random::Range(2.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(Random::value(), 0.0f);
  // One warning for each result that had to be brought into range: 7, 9.0 and -1.
  EXPECT_EQ(log.Count(LogLevel::Warning, "outside"), 3);
  EXPECT_EQ(Random::QueuedResults(), 0u);
  // The seeded sequence was not drawn from while the queue lasted.
  EXPECT_EQ(Random::Range(0, 1000), a);
  EXPECT_EQ(Random::value(), b);
  EXPECT_EQ(Random::Range(-5.0f, 5.0f), c);

  Random::QueueResults({1, 1});
  Random::InitState(42);
  EXPECT_EQ(Random::QueuedResults(), 0u) << "a new seed starts a clean source";
  Random::QueueResults({1});
  // Clearing drops the queue but does not touch the generator, so the next draw is still the first
  // one after the seed.
  Random::ClearQueuedResults();
  EXPECT_EQ(Random::Range(0, 1000), a);
}

// ---- rotations ----

TEST(CoreMathTest, EulerAnglesComeBackFromTheirRotation) {
  // Angles come back within 0 to 360, so -30 returns as 330 and -90 as 270. The pitches stay short
  // of 90 degrees either way, where yaw and roll can no longer be told apart.
  struct Case {
    vec3 in, out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},       {{30, 0, 0}, {30, 0, 0}},        {{0, 45, 0}, {0, 45, 0}},
      {{0, 0, 60}, {0, 0, 60}},     {{10, 20, 30}, {10, 20, 30}},    {{-30, 200, 10}, {330, 200, 10}},
      {{80, -90, 170}, {80, 270, 170}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
    // A wider tolerance than the default, as these are degrees that have been through a quaternion
    // and back in single precision.
    ExpectNear(math::EulerAngles(math::Euler(c.in)), c.out, 1e-2f);
  }
  // z first, then x, then y.
  ExpectNear(math::Euler({0, 90, 0}) * vec3(0, 0, 1), {1, 0, 0});
  ExpectNear(math::Euler({90, 0, 0}) * vec3(0, 0, 1), {0, -1, 0});
  // Tells the order apart: x first sends +z to (0, -1, 0), which the turn about y leaves alone.
  // With y first the result would be (1, 0, 0).
  ExpectNear(math::Euler({90, 90, 0}) * vec3(0, 0, 1), {0, -1, 0});
  // The same for z before y: +x becomes +y, which the turn about y keeps. The other order would
  // give (0, 0, -1).
  ExpectNear(math::Euler({0, 90, 90}) * vec3(1, 0, 0), {0, 1, 0});
}

TEST(CoreMathTest, LookRotationFacesTheDirection) {
  // Directions need not have unit length. Straight up and straight down are included because they
  // are parallel to the usual up axis, so a cross product with it is zero and gives no side
  // direction.
  for (vec3 dir : {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 0, -3), vec3(1, 1, 1), vec3(0, 1, 0),
                      vec3(0, -2, 0)}) {
    SCOPED_TRACE(::testing::Message() << dir.x << ", " << dir.y << ", " << dir.z);
    quat q = math::LookRotation(dir);
    ExpectNear(q * vec3(0, 0, 1), glm::normalize(dir));
    // A quaternion that is not of unit length would scale the vectors it turns.
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
  // For a horizontal direction the rotation must not roll: the object's own up stays the world's
  // up.
  quat level = math::LookRotation({1, 0, 1});
  EXPECT_GT((level * vec3(0, 1, 0)).y, 0.999f);
  // A zero vector has no direction and cannot be normalized; the result still faces +z and holds
  // no NaN.
  ExpectNear(math::LookRotation({0, 0, 0}) * vec3(0, 0, 1), {0, 0, 1});
}

}  // namespace
}  // namespace engine
