// Splines through rail points, and the follower that rides them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/loader.h"
#include "engine/input/input.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_follower.h"

namespace engine {
namespace {

// Receives the follower's end message on the runner's object.
class RailEndProbe : public Component {
  VESKO_COMPONENT(RailEndProbe, Component)
 public:
  int received = 0;
  void RailEnded() { ++received; }
};
// The follower is not handed the probe, so the method has to be registered under the name the
// message uses. The type name also lets the level data in RidesARailBuiltFromData ask for the
// component.
VESKO_REGISTER(RailEndProbe, "RailEndProbe", [](auto& t) { t.Method("RailEnded", &RailEndProbe::RailEnded); })

constexpr float kNear = 1e-4f;

// Copies both arguments first, so each is evaluated once even though the message prints them
// again. The do/while makes it one statement, which the loops without braces need. The distance
// must be strictly below tol.
#define EXPECT_VEC_NEAR(a, b, tol)                                                             \
  do {                                                                                         \
    vec3 a_ = (a), b_ = (b);                                                                \
    EXPECT_LT(glm::length(a_ - b_), (tol)) << "(" << a_.x << ", " << a_.y << ", " << a_.z << ") vs (" \
                                           << b_.x << ", " << b_.y << ", " << b_.z << ")";     \
  } while (0)

// The defaults leave an object where it is, so {} stands for an unmoved, unturned, unscaled one.
struct Placement {
  vec3 position{0};
  vec3 euler{0};
  vec3 scale{1};
};

// Sets local values, so the same placement means something else under a parent. Set the parent
// first.
void Place(Transform* t, const Placement& p) {
  t->SetLocalPosition(p.position);
  t->SetLocalEulerAngles(p.euler);
  t->SetLocalScale(p.scale);
}

class SplineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::Get().Reset();
    Input::Reset();
  }
  void TearDown() override { World::Get().Reset(); }

  // A rail as the level data builds one: children "RailPoint0".. at `local`, or the `points` list.
  Spline* MakeRail(const std::vector<vec3>& local, bool asList = false, const Placement& at = {},
                   Transform* parent = nullptr) {
    GameObject* rail = GameObject::Create("Rail");
    // The parent comes before Place, so that `at` is read in the parent's space.
    if (parent) rail->transform()->SetParent(parent, false);
    Place(rail->transform(), at);
    // With asList no children are made and the points go into the component instead. Both forms
    // take positions in the rail's own space.
    for (size_t i = 0; i < local.size() && !asList; ++i) {
      GameObject* point = GameObject::Create("RailPoint" + std::to_string(i));
      point->transform()->SetParent(rail->transform(), false);
      point->transform()->SetLocalPosition(local[i]);
    }
    auto* spline = rail->Add<Spline>();
    if (asList) spline->points = local;
    return spline;
  }

  // Takes the points through the rail's own transform, so that expected positions are in world
  // space, as Evaluate and GetPoint return them.
  static std::vector<vec3> WorldPoints(const Spline* s, const std::vector<vec3>& local) {
    std::vector<vec3> out;
    for (const vec3& p : local) out.push_back(s->transform()->TransformPoint(p));
    return out;
  }

  // Captures for the whole test, so counts add up over the cases of a table unless the log is
  // cleared between them.
  LogCapture log;
};

// Bends to both sides and rises by 1 at the third point, so an error in any one axis shows.
const std::vector<vec3> kWinding{{0, 0, 0}, {2, 0, 5}, {-1, 1, 9}, {3, 0, 14}, {3, 0, 20}};

TEST_F(SplineTest, PassesEachControlPointAtItsPercent) {
  struct Case {
    const char* what;
    std::vector<vec3> points;
    bool asList;
    Placement at;
  };
  const std::vector<Case> cases{
      {"rail points as children", kWinding, false, {}},
      {"points list on a moved, turned, scaled object", kWinding, true, {{5, 1, -3}, {0, 40, 10}, {2, 2, 2}}},
      {"children of a turned rail", kWinding, false, {{-4, 0, 2}, {0, -90, 0}, {1, 1, 1}}},
      {"very uneven spacing", {{0, 0, 0}, {0.2f, 0, 0.1f}, {10, 0, 0}, {10.5f, 0, 8}}, false, {}},
      {"three points", {{0, 0, 0}, {4, 0, 4}, {8, 0, 0}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spline* s = MakeRail(c.points, c.asList, c.at);
    const std::vector<vec3> expected = WorldPoints(s, c.points);
    ASSERT_EQ(s->PointCount(), static_cast<int>(expected.size()));
    // Percents measure distance along the curve, not the index of a point: the first is exactly 0,
    // the last 1, and they must rise strictly between.
    EXPECT_EQ(s->GetPointPercent(0), 0.0);
    EXPECT_NEAR(s->GetPointPercent(s->PointCount() - 1), 1.0, 1e-12);
    for (int i = 0; i < s->PointCount(); ++i) {
      SCOPED_TRACE(testing::Message() << "point " << i);
      double p = s->GetPointPercent(i);
      if (i > 0) {
        EXPECT_GT(p, s->GetPointPercent(i - 1));
      }
      EXPECT_VEC_NEAR(s->GetPoint(i), expected[i], kNear);
      EXPECT_VEC_NEAR(s->Evaluate(p), expected[i], kNear);
      // Project must undo Evaluate at the control points. The tolerance here is in percent, not in
      // world units.
      EXPECT_NEAR(s->Project(expected[i]), p, 1e-4);
    }
    // The curve ends exactly on its end points, and stays there beyond them.
    EXPECT_VEC_NEAR(s->Evaluate(-0.5), expected.front(), kNear);
    // Percents outside 0 to 1 are clamped; the curve is not extended past its ends.
    EXPECT_VEC_NEAR(s->Evaluate(1.5), expected.back(), kNear);
    // Each span is a little longer than its chord, never a loop or an overshoot (a short span between
    // long ones is where a uniformly parameterised curve would loop).
    for (size_t i = 1; i < expected.size(); ++i) {
      // The difference of two percents times the whole length is the arc length of the span. In
      // the uneven case the first chord is about 0.224, so its arc may be at most about 0.257.
      double arc = (s->GetPointPercent(static_cast<int>(i)) - s->GetPointPercent(static_cast<int>(i) - 1)) * s->Length();
      double chord = glm::length(expected[i] - expected[i - 1]);
      EXPECT_GE(arc, chord - 1e-4) << "span " << i;
      EXPECT_LE(arc, chord * 1.15) << "span " << i;
    }
    Destroy(s->gameObject());
    World::Get().Frame(0.01);
  }
}

TEST_F(SplineTest, StraightTwoPointSpline) {
  // Besides a plain and a slanted line there is one straight down, where the direction is parallel
  // to the up axis, and one only half a unit long.
  const std::vector<std::pair<vec3, vec3>> cases{
      {{0, 0, 0}, {0, 0, 10}}, {{1, 2, 3}, {-4, 2, 15}}, {{0, 5, 0}, {0, -3, 0}}, {{2, 0, 0}, {2.5f, 0, 0}}};
  for (const auto& [a, b] : cases) {
    SCOPED_TRACE(testing::Message() << a.x << "," << a.y << "," << a.z << " -> " << b.x << "," << b.y << "," << b.z);
    Spline* s = MakeRail({a, b});
    EXPECT_NEAR(s->Length(), glm::length(b - a), 1e-5);
    for (double p : {0.0, 0.25, 0.5, 0.9, 1.0}) {
      SCOPED_TRACE(p);
      // On a straight line the position must be linear in the percent, so 0.25 is a quarter of the
      // way in distance.
      EXPECT_VEC_NEAR(s->Evaluate(p), a + (b - a) * static_cast<float>(p), kNear);
      EXPECT_VEC_NEAR(s->EvaluateTangent(p), glm::normalize(b - a), kNear);
    }
    // Starts 30% of the way along and steps 2 units off at a right angle, which leaves the nearest
    // point at 0.3. The cross product needs a line that is not parallel to (1, 1, 1); a new case
    // along that direction would normalise a zero vector.
    vec3 beside = a + (b - a) * 0.3f + glm::normalize(glm::cross(b - a, vec3(1, 1, 1))) * 2.0f;
    EXPECT_NEAR(s->Project(beside), 0.3, 1e-4);
    // These points lie one full length before the start and after the end, so the result must be
    // clamped to exactly 0 and 1.
    EXPECT_EQ(s->Project(a - (b - a)), 0.0);
    EXPECT_EQ(s->Project(b + (b - a)), 1.0);
  }
}

TEST_F(SplineTest, CurvedSplineIsEvenlyPacedAlongItsLength) {
  // Seven points on a quarter circle: the centripetal curve hugs the arc.
  const float r = 10;
  const vec3 centre{0, 0, 0};
  std::vector<vec3> arc;
  for (int i = 0; i <= 6; ++i) {
    // The angles go from 0 to 90 degrees in steps of 15. The cast keeps i / 6 from being an
    // integer division.
    float a = static_cast<float>(i) / 6 * 90 * kDeg2Rad;
    arc.push_back(centre + vec3(r * std::cos(a), 0, r * std::sin(a)));
  }
  Spline* s = MakeRail(arc);
  const double quarter = 3.14159265358979 * r / 2;
  // For radius 10 a quarter circle is about 15.708 long, so the curve may differ by about 0.079.
  EXPECT_NEAR(s->Length(), quarter, quarter * 0.005);

  const int steps = 200;
  // Equal steps in percent must cover equal distances. 200 steps over about 15.7 units make each
  // about 0.079, so short that the straight line between two samples is practically the arc.
  const double chord = s->Length() / steps;
  double walked = 0;
  for (int i = 0; i < steps; ++i) {
    double p = static_cast<double>(i) / steps, q = static_cast<double>(i + 1) / steps;
    vec3 a = s->Evaluate(p), b = s->Evaluate(q);
    walked += glm::length(b - a);
    EXPECT_NEAR(glm::length(b - a), chord, chord * 0.01) << p;
    // The tangent is the direction the curve actually goes.
    vec3 t = s->EvaluateTangent(p);
    EXPECT_NEAR(glm::length(t), 1, 1e-5);
    // Compares with the direction between two samples close on either side of p. At p = 0 the
    // lower one is clamped to 0, and the difference is taken forwards only.
    vec3 ahead = glm::normalize(s->Evaluate(std::min(1.0, p + 1e-4)) - s->Evaluate(std::max(0.0, p - 1e-4)));
    EXPECT_GT(glm::dot(t, ahead), 0.9999f) << p;
    // Away from the free ends (which straighten out) it runs around the circle.
    if (p >= s->GetPointPercent(1) && p <= s->GetPointPercent(5)) {
      EXPECT_NEAR(glm::length(a - centre), r, r * 0.002) << p;
      EXPECT_NEAR(glm::dot(t, glm::normalize(a - centre)), 0, 0.01) << p;
    }
  }
  // The straight steps must add up to the reported length, which ties Length to the curve that
  // Evaluate really gives.
  EXPECT_NEAR(walked, s->Length(), s->Length() * 1e-4);
}

TEST_F(SplineTest, FollowsItsPointsWhenTheyMove) {
  GameObject* level = GameObject::Create("Level");
  Spline* s = MakeRail(kWinding, false, {}, level->transform());
  double before = s->Length();
  Transform* second = s->transform()->GetChild(1);

  second->SetLocalPosition({6, 0, 5});
  // The percent is asked for again because moving the point changes the length of the spans around
  // it, and with them the percents.
  EXPECT_VEC_NEAR(s->Evaluate(s->GetPointPercent(1)), second->position(), kNear);
  EXPECT_NE(s->Length(), before);

  // Only the rail's parent moves here. The local positions of the rail and its points stay as they
  // were, so watching those alone would miss the change.
  level->transform()->SetPosition({0, 0, 50});
  level->transform()->SetEulerAngles({0, 90, 0});
  for (int i = 0; i < s->PointCount(); ++i)
    EXPECT_VEC_NEAR(s->Evaluate(s->GetPointPercent(i)), s->transform()->GetChild(i)->position(), kNear);

  GameObject* extra = GameObject::Create("RailPoint5");
  extra->transform()->SetParent(s->transform(), false);
  extra->transform()->SetLocalPosition({3, 0, 30});
  // A child added after the spline was first used must count as well, and becomes the new end of
  // the curve.
  EXPECT_EQ(s->PointCount(), 6);
  EXPECT_VEC_NEAR(s->Evaluate(1), extra->transform()->position(), kNear);

  // A points list is read again when it changes.
  Spline* list = MakeRail({{0, 0, 0}, {0, 0, 4}}, true);
  EXPECT_NEAR(list->Length(), 4, 1e-5);
  list->points.push_back({0, 0, 9});
  EXPECT_NEAR(list->Length(), 9, 1e-5);
  // Changes a value in place while the list keeps its three entries, so comparing the size alone
  // would not notice it.
  list->points[2] = {0, 0, 6};
  EXPECT_VEC_NEAR(list->Evaluate(1), vec3(0, 0, 6), kNear);
}

TEST_F(SplineTest, BadPointListsNeverBreakTheCurve) {
  struct Case {
    const char* what;
    std::vector<vec3> points;
    // Points left once repeats are merged: the last case lists four and counts three. Only an
    // empty list is worth a warning; a single point is accepted silently.
    int distinct;
    bool warns;
  };
  const std::vector<Case> cases{
      {"no points at all", {}, 0, true},
      {"one point", {{1, 2, 3}}, 1, false},
      {"every point the same", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 1, false},
      {"a point repeated in the middle", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {3, 0, 9}}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture belongs to the fixture, so without this the warning from the first case would be
    // counted in the later ones.
    log.Clear();
    // The rail stands away from the origin, so that falling back to its position can be told apart
    // from returning zero.
    Spline* s = MakeRail(c.points, true, {{7, 0, 7}, {}, {1, 1, 1}});
    EXPECT_EQ(s->PointCount(), c.distinct);
    for (double p : {0.0, 0.3, 1.0}) {
      // Coinciding points give spans of length zero, where a careless division or normalisation
      // would produce NaN or infinity. Each result must stay finite.
      vec3 v = s->Evaluate(p), t = s->EvaluateTangent(p);
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
      EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
    }
    EXPECT_TRUE(std::isfinite(s->Length()));
    EXPECT_TRUE(std::isfinite(s->Project({1, 1, 1})));
    if (c.distinct == 0) {
      // With no points at all, the curve is taken to be at the rail's own position.
      EXPECT_VEC_NEAR(s->Evaluate(0.5), s->transform()->position(), kNear);
    }
    if (c.distinct == 1) {
      EXPECT_EQ(s->Length(), 0.0);
      EXPECT_VEC_NEAR(s->Evaluate(0.5), s->transform()->TransformPoint(c.points[0]), kNear);
      // A single point has no direction, so the tangent is the zero vector. Callers can't count on
      // unit length here.
      EXPECT_EQ(s->EvaluateTangent(0.5), vec3(0));
    }
    if (c.distinct > 1) {
      EXPECT_VEC_NEAR(s->Evaluate(1), s->transform()->TransformPoint(c.points.back()), kNear);
    }
    // Asked again: still one line about it.
    s->Evaluate(0.2);
    // Evaluate, EvaluateTangent, Length and Project have all been called by now, most of them
    // several times, and the empty spline must have warned only once.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Spline on 'Rail' has no control points"), c.warns ? 1 : 0);
  }
}

// ---- the follower ----

struct Ride {
  GameObject* runner = nullptr;
  SplineFollower* follower = nullptr;
  RailEndProbe* probe = nullptr;
  int ends = 0;
};

class SplineFollowerTest : public SplineTest {
 protected:
  // Puts the follower and the probe on the same object, since the end message is delivered there.
  // Without a rail the follower is left with no spline.
  Ride MakeRunner(Spline* rail, Transform* parent = nullptr) {
    Ride r;
    r.runner = GameObject::Create("Runner");
    if (parent) r.runner->transform()->SetParent(parent, false);
    r.follower = r.runner->Add<SplineFollower>();
    r.probe = r.runner->Add<RailEndProbe>();
    if (rail) r.follower->SetSpline(rail);
    // The callback copies a pointer to the fixture's counter, so it doesn't depend on the returned
    // Ride. All runners of a test share this counter, and tests with several cases set it back to
    // 0.
    int* ends = &ends_;
    r.follower->onEndReached.Add([ends] { ++*ends; });
    return r;
  }
  int ends_ = 0;
  // The scale of 2 and the turn make it show when local and world values are mixed up: a speed
  // applied in the parent's space would come out doubled.
  const Placement kLevelPlacement{{3, 1, -2}, {0, 30, 0}, {2, 2, 2}};
};

TEST_F(SplineFollowerTest, RidesAStraightRailToTheEndOnTime) {
  struct Case {
    double length, speed, dt;
    bool parented;  // the runner sits under a moved, turned, scaled level object
  };
  // The cases mix whole and broken frame counts: 10 units at 10 a second and 1/60 s take exactly
  // 60 frames, while 0.5 units at 20 a second take 1.5 and so end in the second.
  const std::vector<Case> cases{
      {10, 10, 1.0 / 60, false}, {10, 7, 1.0 / 60, true}, {2, 10, 0.02, false},
      {7.5, 3, 0.02, true},      {25, 10, 1.0 / 30, false}, {0.5, 20, 1.0 / 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "L " << c.length << " v " << c.speed << " dt " << c.dt
                                    << (c.parented ? " parented" : ""));
    ends_ = 0;
    GameObject* level = GameObject::Create("Level");
    Place(level->transform(), kLevelPlacement);
    const vec3 start{1, 0, 2}, dir = glm::normalize(vec3(1, 0.2f, 3));
    const vec3 end = start + dir * static_cast<float>(c.length);
    // The rail stays outside the level object even when the runner is inside it, so the expected
    // positions and the speed are in world units in both cases.
    Spline* rail = MakeRail({start, end});
    Ride r = MakeRunner(rail, c.parented ? level->transform() : nullptr);
    r.follower->followSpeed = static_cast<float>(c.speed);
    r.follower->follow = true;

    // A whole number of frames ends exactly on the last one.
    const int expected = static_cast<int>(std::ceil(c.length / (c.speed * c.dt) - 1e-6));
    int endedAt = -1;
    // Twenty frames more than needed, so that a second end would be counted.
    for (int frame = 1; frame <= expected + 20; ++frame) {
      World::Get().Frame(c.dt);
      if (endedAt < 0 && ends_ > 0) endedAt = frame;
      // Left out from the frame of the end on, because the last step is cut short at the end of
      // the rail and speed times time no longer holds.
      if (endedAt < 0) {
        // Before the end: exactly speed x time along the rail, facing along it.
        vec3 at = r.runner->transform()->position();
        EXPECT_NEAR(glm::dot(at - start, dir), c.speed * c.dt * frame, 1e-3) << frame;
        EXPECT_VEC_NEAR(at, rail->Evaluate(r.follower->result().percent), 1e-3f);
        EXPECT_VEC_NEAR(r.runner->transform()->forward(), dir, kNear);
      }
    }
    EXPECT_EQ(endedAt, expected);
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(r.probe->received, 1);
    // The follower switches itself off at the end, after telling both the callback and the probe
    // once.
    EXPECT_FALSE(r.follower->follow);
    EXPECT_EQ(r.follower->result().percent, 1.0);
    EXPECT_VEC_NEAR(r.runner->transform()->position(), end, 1e-3f);
    World::Get().Reset();
  }
}

TEST_F(SplineFollowerTest, MovesOnlyWhileFollowIsSetAndEnabled) {
  Spline* rail = MakeRail({{0, 0, 0}, {0, 0, 20}});
  Ride r = MakeRunner(rail);
  // Away from the rail, so that a follower that moved to the rail without being told to would be
  // noticed.
  r.runner->transform()->SetPosition({5, 5, 5});
  const vec3 parked = r.runner->transform()->position();
  for (int i = 0; i < 30; ++i) World::Get().Frame(0.02);
  EXPECT_EQ(r.runner->transform()->position(), parked);

  r.follower->follow = true;
  for (int i = 0; i < 10; ++i) World::Get().Frame(0.02);
  vec3 riding = r.runner->transform()->position();
  // The ride begins at the start of the rail, not where the runner was parked. No speed is set, so
  // this relies on a default of 10: ten frames of 0.02 s make 2 units.
  EXPECT_VEC_NEAR(riding, vec3(0, 0, 10 * 0.02f * 10), 1e-3f);

  r.follower->follow = false;
  for (int i = 0; i < 10; ++i) World::Get().Frame(0.02);
  EXPECT_EQ(r.runner->transform()->position(), riding);

  r.follower->follow = true;
  // follow stays true, so only the disabled state can hold the runner here.
  r.follower->SetEnabled(false);
  for (int i = 0; i < 10; ++i) World::Get().Frame(0.02);
  EXPECT_EQ(r.runner->transform()->position(), riding);

  // Paused game time holds it too.
  r.follower->SetEnabled(true);
  FrameClock().scale = 0;
  for (int i = 0; i < 10; ++i) World::Get().Frame(0.02);
  EXPECT_VEC_NEAR(r.runner->transform()->position(), riding, 1e-5f);
  EXPECT_EQ(ends_, 0);
  EXPECT_EQ(r.probe->received, 0);
}

TEST_F(SplineFollowerTest, FacesAlongTheRail) {
  GameObject* level = GameObject::Create("Level");
  Place(level->transform(), kLevelPlacement);
  for (bool parented : {false, true}) {
    for (bool applyRotation : {true, false}) {
      SCOPED_TRACE(testing::Message() << (parented ? "parented " : "") << (applyRotation ? "turning" : "fixed"));
      ends_ = 0;
      Spline* rail = MakeRail(kWinding, false, {{0, 2, 0}, {0, 20, 0}, {1, 1, 1}});
      Ride r = MakeRunner(rail, parented ? level->transform() : nullptr);
      r.follower->applyRotation = applyRotation;
      // Turned away from the rail's direction, so that a fixed runner that gets rotated after all
      // is caught.
      r.runner->transform()->SetRotation(math::Euler({0, 200, 0}));
      const quat before = r.runner->transform()->rotation();
      r.follower->Restart();
      // Ends through the callback that counts ends_, which is why the counter is set to 0 for each
      // combination.
      while (ends_ == 0) {
        World::Get().Frame(1.0 / 60);
        double p = r.follower->result().percent;
        Transform* t = r.runner->transform();
        EXPECT_VEC_NEAR(t->position(), rail->Evaluate(p), 1e-3f);
        if (applyRotation) {
          EXPECT_GT(glm::dot(t->forward(), rail->EvaluateTangent(p)), 0.9999f) << p;
          EXPECT_NEAR(glm::dot(t->right(), vec3(0, 1, 0)), 0, 1e-4) << p;  // no roll
        } else {
          // q and -q are the same rotation, so the sign of the dot product doesn't matter.
          EXPECT_GT(std::fabs(glm::dot(t->rotation(), before)), 0.99999f);
        }
      }
      // The level object serves all four combinations; only the runner and its rail are replaced.
      Destroy(r.runner);
      Destroy(rail->gameObject());
      World::Get().Frame(0);
    }
  }
}

TEST_F(SplineFollowerTest, OffsetRestartAndSetPercent) {
  // Local rail points along +z; turned a quarter about y the rail runs along +x in the world.
  for (float turn : {0.0f, 90.0f}) {
    SCOPED_TRACE(turn);
    ends_ = 0;
    Spline* rail = MakeRail({{0, 0, 0}, {0, 0, 12}}, false, {{0, 0, 0}, {0, turn, 0}, {1, 1, 1}});
    Ride r = MakeRunner(rail);
    // The offset is turned with the rail. At 90 degrees (1, 2, 0) becomes (0, 2, -1), so at 0.25
    // the runner stands at (3, 2, -1); unturned it stands at (1, 2, 3).
    r.follower->offset = {1, 2, 0};
    const quat frame = rail->transform()->rotation();

    // Moves the runner at once, without a frame, and doesn't start a ride. Restart below also
    // places it at once, but turns follow on.
    r.follower->SetPercent(0.25);
    EXPECT_FALSE(r.follower->follow);
    EXPECT_VEC_NEAR(r.runner->transform()->position(), rail->Evaluate(0.25) + frame * vec3(1, 2, 0), 1e-4f);

    r.follower->Restart(0.5);
    EXPECT_TRUE(r.follower->follow);
    EXPECT_VEC_NEAR(r.runner->transform()->position(), rail->Evaluate(0.5) + frame * vec3(1, 2, 0), 1e-4f);
    // The remaining 6 units need far fewer than 120 frames; the limit only keeps a ride without an
    // end from looping forever.
    for (int i = 0; i < 120 && ends_ == 0; ++i) World::Get().Frame(0.1);
    EXPECT_EQ(ends_, 1);
    EXPECT_VEC_NEAR(r.runner->transform()->position(), rail->Evaluate(1) + frame * vec3(1, 2, 0), 1e-3f);

    // Following again without a restart rides nothing and ends nothing twice.
    r.follower->follow = true;
    for (int i = 0; i < 5; ++i) World::Get().Frame(0.1);
    EXPECT_EQ(ends_, 1);
    // The follower is still at the end of the rail, so it turns follow off again without counting
    // another end.
    EXPECT_FALSE(r.follower->follow);

    // A restart is a new ride with its own end.
    r.follower->Restart();
    for (int i = 0; i < 120 && ends_ < 2; ++i) World::Get().Frame(0.1);
    EXPECT_EQ(ends_, 2);
    EXPECT_EQ(r.probe->received, 2);
    World::Get().Reset();
  }
}

TEST_F(SplineFollowerTest, RidesARailBuiltFromData) {
  const char* text = R"({ "objects": [
    { "id": "level", "name": "Level", "position": [0, 0, 30] },
    { "id": "rail", "name": "Rail", "parent": "level", "components": [ { "type": "Spline" } ] },
    { "id": "p0", "name": "RailPoint0", "parent": "rail", "position": [0, 1, 0] },
    { "id": "p1", "name": "RailPoint1", "parent": "rail", "position": [2, 1, 6] },
    { "id": "p2", "name": "RailPoint2", "parent": "rail", "position": [0, 1, 12] },
    { "id": "listed", "name": "Listed", "parent": "level",
      "components": [ { "type": "Spline", "fields": { "points": [[0, 0, 0], [0, 0, 3]] } } ] },
    { "id": "runner", "name": "Runner", "parent": "level", "components": [
      { "type": "SplineFollower", "fields": { "spline": "rail", "followSpeed": 6, "follow": true,
                                              "applyRotation": true, "offset": [0, 0.5, 0] } },
      { "type": "RailEndProbe" } ] }
  ] })";
  std::vector<GameObject*> roots = LoadObjectsFromText(text, "rail.json");
  // The other objects name a parent, directly or through the rail, so the level is the only root.
  ASSERT_EQ(roots.size(), 1u);
  GameObject* level = Spawn(roots[0]);
  // The loaded objects go once they are copied. A reference in the copy that still led to them
  // would have nothing to ride.
  World::DeleteDetached(roots[0]);

  Spline* rail = level->transform()->Find("Rail")->gameObject()->Find<Spline>();
  Spline* listed = level->transform()->Find("Listed")->gameObject()->Find<Spline>();
  GameObject* runner = level->transform()->Find("Runner")->gameObject();
  auto* follower = runner->Find<SplineFollower>();
  ASSERT_TRUE(rail && listed && follower);
  EXPECT_NEAR(listed->Length(), 3, 1e-5);
  ASSERT_EQ(rail->PointCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_VEC_NEAR(rail->GetPoint(i), rail->transform()->GetChild(i)->position(), kNear);
  EXPECT_EQ(follower->spline.TryGet(), rail);  // the copy rides the copy's rail

  int frames = 0;
  // The data sets follow to true, so the ride starts with the first frame and needs no call to
  // Restart.
  while (runner->Find<RailEndProbe>()->received == 0 && frames < 1000) {
    World::Get().Frame(1.0 / 60);
    ++frames;
  }
  // Speed 6 at 60 frames a second is 0.1 units a frame. The two chords alone come to about 12.65,
  // so at least 127 frames are needed. Taking off 1e-6 keeps a rounding error from adding a frame
  // when the length divides evenly.
  EXPECT_EQ(frames, static_cast<int>(std::ceil(rail->Length() / (6.0 / 60) - 1e-6)));
  // Neither the rail nor the level is turned, so the offset can be added as it is: the runner ends
  // at (0, 1.5, 42).
  EXPECT_VEC_NEAR(runner->transform()->position(), rail->GetPoint(2) + vec3(0, 0.5f, 0), 1e-3f);
}

TEST_F(SplineFollowerTest, BrokenRidesEndCleanly) {
  // No spline at all: one line, and it stops.
  Ride none = MakeRunner(nullptr);
  none.runner->transform()->SetPosition({1, 2, 3});
  none.follower->Restart();
  for (int i = 0; i < 5; ++i) World::Get().Frame(0.1);
  EXPECT_FALSE(none.follower->follow);
  EXPECT_EQ(none.runner->transform()->position(), vec3(1, 2, 3));
  // One line for the restart and all five frames together, because the follower gives up instead
  // of trying again each frame.
  EXPECT_EQ(log.Count(LogLevel::Warning, "SplineFollower on 'Runner' has no spline to follow"), 1);

  // The rail destroyed mid-ride: it stays where it was, without an end.
  log.Clear();
  // Five frames at the default speed cover about 5 of the 50 units, so the rail is lost well
  // before its end.
  Spline* rail = MakeRail({{0, 0, 0}, {0, 0, 50}});
  Ride cut = MakeRunner(rail);
  cut.follower->Restart();
  for (int i = 0; i < 5; ++i) World::Get().Frame(0.1);
  Destroy(rail->gameObject());
  World::Get().Frame(0.1);
  // Read after the frame in which the rail is already gone; from here on the runner must not move
  // at all.
  const vec3 there = cut.runner->transform()->position();
  for (int i = 0; i < 5; ++i) World::Get().Frame(0.1);
  EXPECT_EQ(cut.runner->transform()->position(), there);
  EXPECT_FALSE(cut.follower->follow);
  EXPECT_EQ(log.Count(LogLevel::Warning, "no spline to follow"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);

  // A rail without points: the ride ends at once so its rider is not left on it.
  ends_ = 0;
  Spline* empty = MakeRail({}, true);
  Ride stuck = MakeRunner(empty);
  stuck.runner->transform()->SetPosition({4, 0, 4});
  stuck.follower->Restart();
  // One frame is enough: a rail of no length is finished at once, and both the callback and the
  // probe hear of it.
  World::Get().Frame(0.1);
  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(stuck.probe->received, 1);
  // Evaluate would give the rail's own position for an empty spline, but the runner must not be
  // moved there.
  EXPECT_EQ(stuck.runner->transform()->position(), vec3(4, 0, 4));
  EXPECT_EQ(log.Count(LogLevel::Warning, "has no control points"), 1);
}

}  // namespace
}  // namespace engine
