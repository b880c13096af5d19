// Frame-stepped transitions: when they write, when their caller goes on, exact endings, a zero duration,
// a stopped clock, the shake around its rest position, the counting label and the noise they draw from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/drawer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"
#include "game/foundation/actions.h"
#include "game/foundation/util_noise.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::quat;
using engine::Routine;
using engine::FrameClock;
using engine::vec3;
using engine::World;
namespace math = engine::math;

// The frame counts in these tests rest on this step: 60 frames make one second, so a fade of 0.2 s
// takes about 12 of them. A different step shifts the write limits, the loop caps and the 59
// frames of the endless turn.
constexpr double kFrame = 1.0 / 60.0;

// Starts a transition from its OnFrame, as the game's screens do, waits for it and notes the frame in
// which it went on.
class TransitionCaller : public engine::Component {
  VESKO_COMPONENT(TransitionCaller, engine::Component)
 public:
  // Set by a test between frames and taken by the next OnFrame; it is empty again once the
  // transition has started.
  std::function<Routine()> make;
  // -1 stands for "not yet". The tests loop while wentOnIn is below 0, so a transition that never
  // ends shows as -1 once the loop's frame cap is reached.
  int64_t startedIn = -1;
  int64_t wentOnIn = -1;

  void OnFrame() override {
    // The exchange empties make in the same step that starts the routine. Without it each later
    // frame would start the transition again.
    if (make) StartRoutine(Wait(std::exchange(make, nullptr)));
  }

 private:
  // Taken by value so that the coroutine's own frame holds the function. The argument is a
  // temporary of OnFrame, and a reference to it would dangle after the first suspension.
  Routine Wait(std::function<Routine()> m) {
    startedIn = FrameClock().frame;
    // The routine waits here until the inner one has ended. The frame is noted just before and
    // just after, so the two numbers bracket the whole transition as a caller sees it.
    co_yield m();
    wentOnIn = FrameClock().frame;
  }
};
VESKO_REGISTER(TransitionCaller, "TransitionTestCaller", [](auto&) {})

// A target under a moved, turned parent, so local and world values differ.
struct Scene {
  // Plain pointers which this struct never frees. Clean() resets the world they were made in, so
  // each round builds a new Scene after it instead of keeping the old one.
  GameObject* parent = nullptr;
  GameObject* target = nullptr;
  engine::SpriteDrawer* sprite = nullptr;
  engine::MeshDrawer* mesh = nullptr;
  engine::ParticleSystem* particles = nullptr;
  engine::Image* image = nullptr;
  engine::Text* text = nullptr;
  engine::MaterialRef material;
  TransitionCaller* caller = nullptr;

  static Scene Make() {
    Scene s;
    s.parent = GameObject::Create("Parent");
    // With the parent at (5, 0, -2) and turned 90 degrees about y, the target's local (1, 2, 3) is
    // (8, 2, -3) in the world. A transition that mixes up the two spaces therefore misses its goal
    // clearly.
    s.parent->transform()->SetPosition({5, 0, -2});
    s.parent->transform()->SetEulerAngles({0, 90, 0});
    s.target = GameObject::Create("Target");
    s.target->transform()->SetParent(s.parent->transform(), false);
    s.target->transform()->SetLocalPosition({1, 2, 3});
    s.target->transform()->SetLocalEulerAngles({10, 20, 30});
    s.sprite = s.target->Add<engine::SpriteDrawer>();
    // Sprite, mesh, particles, image and text each start in a different colour, so a result read
    // from or written to the wrong one does not match by chance.
    s.sprite->color = {0.2f, 0.4f, 0.6f, 1};
    s.mesh = s.target->Add<engine::MeshDrawer>();
    s.mesh->sharedMaterial = std::make_shared<engine::Material>();
    s.mesh->sharedMaterial->SetMainColor({0.9f, 0.8f, 0.7f, 1});
    s.particles = s.target->Add<engine::ParticleSystem>();
    s.particles->startColor = {0.3f, 0.3f, 0.3f, 1};
    GameObject* ui = GameObject::Create("Ui");
    s.image = ui->Add<engine::Image>();
    s.image->color = {1, 0.5f, 0.25f, 1};
    GameObject* label = GameObject::Create("Label");
    s.text = label->Add<engine::Text>();
    s.text->color = {0.1f, 0.1f, 0.1f, 1};
    // This material belongs to no drawer; it serves the transition that changes a named colour of
    // a material directly.
    s.material = std::make_shared<engine::Material>();
    s.material->SetColor("_EmissionColor", {0, 0, 0, 1});
    s.caller = GameObject::Create("Caller")->Add<TransitionCaller>();
    return s;
  }
};

class TransitionsTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  // Also called inside the loops, so that no object or unfinished routine of one case runs on into
  // the next. Tests such as the shake never set the clock's scale and need time to be running
  // after this call.
  static void Clean() {
    World::Get().Reset();
    World::Get().ClearSteps();
  }
  static void Frame() { World::Get().Frame(kFrame); }
  // Clean() leaves the log alone, so a count at the end of a test covers all of its rounds.
  engine::LogCapture log;
};

// ---- the shared step rule on FadeTo(image) ----

TEST_F(TransitionsTest, FadeToWritesEveryFrameAndItsCallerGoesOnOneFrameAfterTheLastWrite) {
  struct Case {
    const char* what;
    float duration;
    float scale;
    int minWrites, maxWrites;  // frames that write, the start frame included; 0 = never ends
  };
  // 0.2 s divided by 1/60 s is 12 steps. Rounding in the summed time may leave the 12th just short
  // of the end, hence the 13th.
  const Case cases[] = {
      {"0.2 s at 60 frames per second", 0.2f, 1, 12, 13},
      {"a duration of 0 writes the target at once", 0, 1, 1, 1},
      {"a duration of 0 finishes even on frames of 0 seconds", 0, 0, 1, 1},
      {"a stopped clock makes no progress", 0.2f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    Scene s = Scene::Make();
    Frame();  // the caller is up and running
    FrameClock().scale = c.scale;
    // The scene is captured by reference and must outlive the frames below; the case is copied.
    s.caller->make = [&s, c] { return Actions::FadeTo(s.image, 0.7f, c.duration); };

    std::vector<std::pair<int64_t, float>> writes;  // frame, alpha
    // A write is noticed by the alpha differing from the previous frame's, so rewriting the same
    // value does not count.
    float last = s.image->color.a;
    // 120 frames are two seconds, ten times the longest duration here. The stopped clock case runs
    // through all of them.
    for (int i = 0; i < 120 && s.caller->wentOnIn < 0; ++i) {
      Frame();
      if (s.image->color.a != last) writes.emplace_back(FrameClock().frame, last = s.image->color.a);
    }
    EXPECT_EQ(s.image->color.r, 1.0f) << "only the alpha moves";
    EXPECT_EQ(s.image->color.g, 0.5f);

    if (c.maxWrites == 0) {
      EXPECT_EQ(s.caller->wentOnIn, -1) << "it keeps stepping and never ends";
      EXPECT_TRUE(writes.empty()) << "nothing moved";
      continue;
    }
    // The checks below read front() and back(), which are undefined on an empty vector, so this
    // has to stop the test.
    ASSERT_FALSE(writes.empty());
    EXPECT_GE(static_cast<int>(writes.size()), c.minWrites);
    EXPECT_LE(static_cast<int>(writes.size()), c.maxWrites);
    EXPECT_EQ(writes.front().first, s.caller->startedIn) << "the first step writes inside the start call";
    for (size_t i = 1; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].first, writes[i - 1].first + 1) << "one write per frame";
      // The alpha falls from 1 to 0.7, so each write must be lower than the one before.
      EXPECT_LT(writes[i].second, writes[i - 1].second);
    }
    EXPECT_EQ(writes.back().second, 0.7f) << "the last write is the target exactly";
    // For example, a fade started in frame 2 with 12 writes makes its last one in frame 13, and
    // its caller goes on in frame 14.
    EXPECT_EQ(s.caller->wentOnIn, writes.back().first + 1);
  }
}

TEST_F(TransitionsTest, AStoppedClockHoldsATransitionUntilTimeRunsAgain) {
  Scene s = Scene::Make();
  Frame();
  FrameClock().scale = 0;
  s.caller->make = [&s] { return Actions::FadeTo(s.image, 0, 0.1f); };
  // Sixty frames are ten times what the fade of 0.1 s would need if the clock ran.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(s.image->color.a, 1.0f);
  EXPECT_EQ(s.caller->wentOnIn, -1);
  FrameClock().scale = 1;
  // The fade needs about 6 frames, and its caller goes on one frame after the last write; 10 leave
  // room for both.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(s.image->color.a, 0.0f);
  EXPECT_GT(s.caller->wentOnIn, 0);
}

// ---- every factory's ending ----

TEST_F(TransitionsTest, EachTransitionEndsExactlyOnItsTargetAndOnlyAStoppedClockHoldsIt) {
  const vec3 goal{4, -1, 2};
  const Color tint{0.5f, 0.25f, 1, 0.75f};
  // Both functions are handed the scene instead of capturing it, because each round builds its
  // own.
  struct Case {
    const char* what;
    std::function<Routine(Scene&, float duration)> make;
    // How far the target is from where the transition should leave it (0 = exactly there).
    std::function<float(Scene&)> miss;
    // Zero demands the exact target. The two checks on world rotations allow a little, since those
    // values pass through the parent's rotation and pick up rounding.
    float tolerance = 0;
    // Set for MoveWithFixedTime alone, which has to finish although the time scale is 0.
    bool endsUnderStoppedClock = false;
  };
  auto colorMiss = [](const Color& a, const Color& b) {
    // The largest difference of the four channels, so one wrong channel is enough to fail.
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
  };
  auto vecMiss = [](const vec3& a, const vec3& b) { return glm::length(a - b); };
  // A quaternion and its negative are the same rotation, hence the absolute value. The result is 1
  // - cos(half the angle between them), so a tolerance of 1e-6 lets through about 0.16 degrees.
  auto rotMiss = [](const quat& a, const quat& b) { return 1 - std::fabs(glm::dot(a, b)); };
  const quat worldGoal = math::Euler({0, 45, 10});
  // Parent's rotation, then the target's starting rotation, then the turn. Being the rightmost
  // factor makes the turn go about the target's own axes; on the left it would go about the
  // world's.
  const quat byGoal = math::Euler({0, 90, 0}) * math::Euler({10, 20, 30}) * math::Euler({0, 30, 0});
  const Case cases[] = {
      {"ZoomTo", [&](Scene& s, float d) { return Actions::ZoomTo(s.target, {2, 0.5f, 3}, d); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localScale(), {2, 0.5f, 3}); }},
      {"Move(gameObject)", [&](Scene& s, float d) { return Actions::Move(s.target, goal, d); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localPosition(), goal); }},
      {"Move(transform)", [&](Scene& s, float d) { return Actions::Move(s.target->transform(), goal, d); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localPosition(), goal); }},
      {"MoveWithFixedTime", [&](Scene& s, float d) { return Actions::MoveWithFixedTime(s.target, goal, d); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localPosition(), goal); }, 0, true},
      {"Jump lands without lift",
       [&](Scene& s, float d) { return Actions::Jump(s.target->transform(), {0, 0, 0}, goal, d, 3); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localPosition(), goal); }},
      {"JumpTo", [&](Scene& s, float d) { return Actions::JumpTo(s.target->transform(), {1, 1, 1}, goal, d, 1); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localPosition(), goal); }},
      {"DoShake comes back to rest", [&](Scene& s, float d) { return Actions::DoShake(s.target, d, 0.5f, 10); },
       [&](Scene& s) { return vecMiss(s.target->transform()->localPosition(), {1, 2, 3}); }},
      {"RotateTo(Euler angles), local",
       [&](Scene& s, float d) { return Actions::RotateTo(s.target, vec3{0, 45, 10}, d); },
       [&](Scene& s) { return rotMiss(s.target->transform()->localRotation(), math::Euler({0, 45, 10})); }},
      {"RotateTo(rotation), world", [&](Scene& s, float d) { return Actions::RotateTo(s.target, worldGoal, d); },
       [&](Scene& s) { return rotMiss(s.target->transform()->rotation(), worldGoal); }, 1e-6f},
      {"RotateBy, about its own axes", [&](Scene& s, float d) { return Actions::RotateBy(s.target, {0, 30, 0}, d); },
       [&](Scene& s) { return rotMiss(s.target->transform()->rotation(), byGoal); }, 1e-6f},
      {"FadeTo(text)", [&](Scene& s, float d) { return Actions::FadeTo(s.text, 0.25f, d); },
       [&](Scene& s) { return colorMiss(s.text->color, {0.1f, 0.1f, 0.1f, 0.25f}); }},
      {"FadeTo(sprite)", [&](Scene& s, float d) { return Actions::FadeTo(s.sprite, 0.25f, d); },
       [&](Scene& s) { return colorMiss(s.sprite->color, {0.2f, 0.4f, 0.6f, 0.25f}); }},
      {"FadeTo(mesh renderer), its own material",
       [&](Scene& s, float d) { return Actions::FadeTo(s.mesh, 0.25f, d); },
       [&](Scene& s) {
         // Two misses are added: the drawer's own material must have faded, and the shared one
         // must still have alpha 1. Neither can be negative, so the sum is 0 only if both hold.
         return colorMiss(s.mesh->material().color(), {0.9f, 0.8f, 0.7f, 0.25f}) +
                colorMiss(s.mesh->sharedMaterial->color(), {0.9f, 0.8f, 0.7f, 1});
       }},
      {"FadeTo(particles)", [&](Scene& s, float d) { return Actions::FadeTo(s.particles, 0.25f, d); },
       [&](Scene& s) { return colorMiss(s.particles->startColor, {0.3f, 0.3f, 0.3f, 0.25f}); }},
      {"FadeTo(object's sprite)", [&](Scene& s, float d) { return Actions::FadeTo(s.target, 0.25f, d); },
       [&](Scene& s) { return colorMiss(s.sprite->color, {0.2f, 0.4f, 0.6f, 0.25f}); }},
      {"ChangeColor(material)",
       [&](Scene& s, float d) { return Actions::ChangeColor(s.material, "_EmissionColor", tint, d); },
       [&](Scene& s) { return colorMiss(s.material->GetColor("_EmissionColor"), tint); }},
      {"ChangeColor(image)", [&](Scene& s, float d) { return Actions::ChangeColor(s.image, tint, d); },
       [&](Scene& s) { return colorMiss(s.image->color, tint); }},
      {"ChangeColor(object's sprite) reaches the colour",
       [&](Scene& s, float d) { return Actions::ChangeColor(s.target, tint, d); },
       [&](Scene& s) { return colorMiss(s.sprite->color, tint); }},
  };
  for (const Case& c : cases) {
    // Each transition runs four times: with and without a duration, under a running and a stopped
    // clock.
    for (float duration : {0.25f, 0.0f}) {
      for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(std::string(c.what) + ", duration " + std::to_string(duration) + ", time scale " +
                     std::to_string(scale));
        Clean();
        Scene s = Scene::Make();
        Frame();
        FrameClock().scale = scale;
        s.caller->make = [&s, &c, duration] { return c.make(s, duration); };
        for (int i = 0; i < 60 && s.caller->wentOnIn < 0; ++i) Frame();
        // Of the four rounds only 0.25 s under a stopped clock should hang. With a duration of 0
        // there is no time to wait for, so the transition ends even at scale 0.
        bool held = duration > 0 && scale == 0 && !c.endsUnderStoppedClock;
        if (held) {
          EXPECT_EQ(s.caller->wentOnIn, -1) << "no progress without time";
          // The unfinished transition stays behind, but no further frame runs before the next
          // Clean().
          continue;
        }
        EXPECT_GE(s.caller->wentOnIn, 0) << "it ended";
        EXPECT_LE(c.miss(s), c.tolerance);
      }
    }
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error, ""), 0);
}

TEST_F(TransitionsTest, ShakeStaysAroundWhereItStoodAndEndsThere) {
  for (float duration : {0.5f, 1.5f}) {
    SCOPED_TRACE("duration " + std::to_string(duration));
    Clean();
    // Seeded after Clean(), so both durations start from the same random state and a failure can
    // be repeated.
    engine::Random::InitState(7);
    Scene s = Scene::Make();
    const vec3 rest{1, 2, 3};  // far from the parent's origin
    Frame();
    s.caller->make = [&s, duration] { return Actions::DoShake(s.target, duration, 0.5f, 10); };
    float furthest = 0;
    for (int i = 0; i < 200 && s.caller->wentOnIn < 0; ++i) {
      Frame();
      vec3 p = s.target->transform()->localPosition();
      // The strength of 0.5 limits x and y separately, so the distance from rest may reach about
      // 0.71 on the diagonal. Depth must not change at all.
      EXPECT_LE(std::fabs(p.x - rest.x), 0.5f);
      EXPECT_LE(std::fabs(p.y - rest.y), 0.5f);
      EXPECT_EQ(p.z, rest.z);
      furthest = std::max(furthest, glm::length(p - rest));
    }
    // A target that never moved would pass all the limits above; this rules it out.
    EXPECT_GT(furthest, 0.05f) << "it did shake";
    EXPECT_GE(s.caller->wentOnIn, 0);
    EXPECT_EQ(s.target->transform()->localPosition(), rest);
  }
}

// ---- the counting label, the endless turn, a target that goes away ----

TEST_F(TransitionsTest, CountShowsWholeNumbersTowardTheCountAndEndsOnIt) {
  for (int count : {5, -5}) {
    SCOPED_TRACE(count);
    Clean();
    Scene s = Scene::Make();
    Frame();
    // Not a number on purpose: std::stoi throws on it, so the test fails unless the label is
    // written in the very first frame.
    s.text->text = "start";
    s.caller->make = [&s, count] { return Actions::Count(s.text, count, 0.5f); };
    std::vector<int> shown;
    for (int i = 0; i < 60 && s.caller->wentOnIn < 0; ++i) {
      Frame();
      shown.push_back(std::stoi(s.text->text));
    }
    ASSERT_FALSE(shown.empty());
    // Counting to 5 in 0.5 s gives each whole number 0.1 s, or 6 frames, and 0 is shown first.
    EXPECT_EQ(shown.front(), 0) << "0 until a fifth of the time has passed";
    for (size_t i = 1; i < shown.size(); ++i)
      EXPECT_LE(std::abs(shown[i - 1]), std::abs(shown[i])) << "never turns back";
    EXPECT_EQ(shown.back(), count);
    // 0 to 5, or 0 to -5, are six different values; a skipped number would leave fewer.
    EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), 6u) << "every whole number on the way";
  }
}

TEST_F(TransitionsTest, RotateAlwaysTurnsAboutItsOwnAxisAndNeverEnds) {
  Scene s = Scene::Make();
  Frame();
  // Read before the routine starts, since StartRoutine already makes the first step.
  const quat start = s.target->transform()->localRotation();
  // The axis has length 2 while the expected rotation uses length 1, so the axis gives the
  // direction and must not affect the speed. 60 steps of 1.5 degrees make the 90.
  auto running = s.caller->StartRoutine(Actions::RotateAlways(s.target, {0, 2, 0}, 90));
  for (int i = 0; i < 59; ++i) Frame();  // with the start frame, one second of steps
  EXPECT_TRUE(running.Running());
  quat expected = start * math::AngleAxis(90, {0, 1, 0});
  EXPECT_LT(1 - std::fabs(glm::dot(s.target->transform()->localRotation(), expected)), 1e-6f);
}

TEST_F(TransitionsTest, ATargetThatGoesAwayEndsItsTransitionWithALogLine) {
  Scene s = Scene::Make();
  Frame();
  auto running = s.caller->StartRoutine(Actions::FadeTo(s.image, 0, 1));
  // The image's object goes while the caller running the routine stays, so the routine itself has
  // to notice the loss.
  engine::Destroy(s.image->gameObject());
  Frame();
  Frame();
  // The fade would need about 60 frames, so having stopped after two means that it was cut short.
  EXPECT_FALSE(running.Running());
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "'Ui' has been destroyed"), 1);
}

// ---- noise ----

TEST(NoiseTest, KnownValuesAndRange) {
  struct Case {
    double x, y, z;
    float expected;
  };
  // Gradient noise is 0 on whole coordinates, which lands in the middle of the 0..1 range. The
  // negative input checks rounding down: -3.7 lies in cell -4 at fraction 0.3, whereas cutting
  // toward zero would pick -3.
  const Case cases[] = {{0, 0, 0, 0.5f}, {0.5, 0, 0, 0.714879f}, {-3.7, 0, 0, 0.091256f}};
  for (const Case& c : cases)
    EXPECT_NEAR(Util::Noise::GetNoise(c.x, c.y, c.z), c.expected, 1e-5) << c.x << ", " << c.y << ", " << c.z;

  // Along the axes the shake walks, well inside 0..1.
  for (double a = -1000; a <= 1000; a += 0.37) {
    for (float v : {Util::Noise::GetNoise(a, 0, 0), Util::Noise::GetNoise(0, a, 0)}) {
      // Steps of 0.37 fall on a hundred different fractions of a cell, not just on its corners.
      // ASSERT stops at the first bad point instead of reporting thousands.
      ASSERT_GT(v, 0.0f) << a;
      ASSERT_LT(v, 1.0f) << a;
    }
  }
  // 1e300 is far beyond any integer type, and converting it to one directly would be undefined.
  EXPECT_TRUE(std::isfinite(Util::Noise::GetNoise(1e300, -1e300, 0))) << "far-off points stay defined";
}

TEST(NoiseTest, TablesArePermutationsRepeatedTwice) {
  std::set<int> values(Util::Noise::p.begin(), Util::Noise::p.end());
  // 256 different whole numbers with 0 as the smallest and 255 as the largest must be every value
  // from 0 to 255.
  EXPECT_EQ(values.size(), 256u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 255);
  // Any other order would pass the checks above and still change the noise, so the start of the
  // table is pinned too.
  EXPECT_EQ((std::vector<int>{Util::Noise::p[0], Util::Noise::p[1], Util::Noise::p[2], Util::Noise::p[3]}),
            (std::vector<int>{151, 160, 137, 91}));
  // The second half repeats the first, so an index that runs past 255 still reads the right entry:
  // perm[256] is p[0].
  for (int n = 0; n < 512; ++n) ASSERT_EQ(Util::Noise::perm[n], Util::Noise::p[n % 256]) << n;
}

}  // namespace
