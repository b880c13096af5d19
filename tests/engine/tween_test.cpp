// Tweens: every factory's end value and timing, easing, delay, time scale, kills, destroyed targets,
// speed-based durations and sequences, driven through the world's frames.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// Owner for tweens made from a getter and a setter: Float animates value and ColorValue animates
// tint through lambdas, and destroying the component is what ends such a tween.
class TweenHost : public Component {
  VESKO_COMPONENT(TweenHost, Component)
 public:
  float value = 0;
  Color tint = Color::White();
};
VESKO_REGISTER(TweenHost, "TweenTestHost", [](auto&) {})

std::string Str(const vec4& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ", " +
         std::to_string(v.w) + ")";
}
vec4 Of(const vec3& v) { return {v.x, v.y, v.z, 0}; }
vec4 Of(const Color& c) { return {c.r, c.g, c.b, c.a}; }
vec4 Of(const quat& q) { return {q.x, q.y, q.z, q.w}; }
// Measures how far two rotations are apart: for unit quaternions an angle A between them gives 1 -
// cos(A / 2), so 0 is the same rotation and 1 is half a turn. The absolute value is needed because
// q and -q are the same rotation.
float Turn(const quat& a, const quat& b) { return 1 - std::fabs(glm::dot(a, b)); }

// "what@frame"
std::string At(const std::string& what) { return what + "@" + std::to_string(FrameClock().frame); }

class TweenTest : public ::testing::Test {
 protected:
  // Clean comes first because the world and the tween list are shared by the whole process. Tests
  // that loop over cases repeat just Clean and Build, so what Launch sets up has to survive a
  // world reset.
  void SetUp() override {
    Clean();
    Launch();
    Build();
  }
  void TearDown() override { Clean(); }
  // Leaves go, image and host pointing at destroyed objects, so a test that goes on must call
  // Build before it uses them.
  static void Clean() {
    World::Get().Reset();
    Tweens::KillAll();
  }
  // A target at local (1, 2, 3) under a parent at (10, 20, 30), so world and local moves differ.
  void Build() {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetLocalPosition({10, 20, 30});
    go = GameObject::Create("Target");
    // With false the local values are kept as they are, so the target ends up at world (11, 22,
    // 33): 10 + 1, 20 + 2 and 30 + 3.
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalPosition({1, 2, 3});
    image = go->Add<Image>();
    host = go->Add<TweenHost>();
  }
  // At the default 0.05 s a frame a 0.2 s tween takes four frames and a 0.1 s one takes two; many
  // frame counts below come from this.
  static void Frames(int n, double dt = 0.05) {
    for (int i = 0; i < n; ++i) World::Get().Frame(dt);
  }
  // Looks up go on each call, so a lambda stored before Clean and Build still reaches the new
  // target afterwards.
  Transform* tr() const { return go->transform(); }
  // The frame number is read when the callback runs, not when it is made. The callback writes to
  // the fixture's events, so its tween must be gone before the fixture is; TearDown sees to that.
  std::function<void()> Note(const std::string& what) {
    return [this, what] { events.push_back(At(what)); };
  }

  GameObject* go = nullptr;
  Image* image = nullptr;
  TweenHost* host = nullptr;
  Lines events;
};

TEST_F(TweenTest, EachFactoryEndsExactlyOnItsLastFrameAndCallsBackOnce) {
  struct Case {
    const char* name;
    // Called after Build has made the case's own target. The lambdas go through the fixture's
    // members, so one table serves objects that are created later, in the loop.
    std::function<Tween()> make;
    std::function<vec4()> read;
    vec4 end;
    float tolerance;  // world-space results pass through the parent's matrix
  };
  const vec3 world(11, 22, 33);
  const std::vector<Case> cases = {
      {"Move", [&] { return Tweens::Move(tr(), {12.5f, 20.5f, 35}, 0.2f); }, [&] { return Of(tr()->position()); },
       {12.5f, 20.5f, 35, 0}, 1e-5f},
      {"MoveX", [&] { return Tweens::MoveX(tr(), 12.5f, 0.2f); }, [&] { return Of(tr()->position()); },
       {12.5f, world.y, world.z, 0}, 1e-5f},
      {"MoveY", [&] { return Tweens::MoveY(tr(), 20.5f, 0.2f); }, [&] { return Of(tr()->position()); },
       {world.x, 20.5f, world.z, 0}, 1e-5f},
      {"MoveZ", [&] { return Tweens::MoveZ(tr(), 35, 0.2f); }, [&] { return Of(tr()->position()); },
       {world.x, world.y, 35, 0}, 1e-5f},
      {"LocalMove", [&] { return Tweens::LocalMove(tr(), {4, -1, 0.3f}, 0.2f); },
       [&] { return Of(tr()->localPosition()); }, {4, -1, 0.3f, 0}, 0},
      {"LocalMoveX", [&] { return Tweens::LocalMoveX(tr(), 0.3f, 0.2f); },
       [&] { return Of(tr()->localPosition()); }, {0.3f, 2, 3, 0}, 0},
      {"LocalMoveY", [&] { return Tweens::LocalMoveY(tr(), 0.3f, 0.2f); },
       [&] { return Of(tr()->localPosition()); }, {1, 0.3f, 3, 0}, 0},
      {"LocalMoveZ", [&] { return Tweens::LocalMoveZ(tr(), 0.3f, 0.2f); },
       [&] { return Of(tr()->localPosition()); }, {1, 2, 0.3f, 0}, 0},
      {"Scale uniform", [&] { return Tweens::Scale(tr(), 2.7f, 0.2f); }, [&] { return Of(tr()->localScale()); },
       {2.7f, 2.7f, 2.7f, 0}, 0},
      {"Scale vector", [&] { return Tweens::Scale(tr(), vec3(0.3f, 2, 0.7f), 0.2f); },
       [&] { return Of(tr()->localScale()); }, {0.3f, 2, 0.7f, 0}, 0},
      {"Rotate", [&] { return Tweens::Rotate(tr(), {0, 90, 0}, 0.2f); }, [&] { return Of(tr()->rotation()); },
       Of(math::Euler({0, 90, 0})), 1e-6f},
      {"LocalRotate", [&] { return Tweens::LocalRotate(tr(), {30, 0, 45}, 0.2f); },
       [&] { return Of(tr()->localRotation()); }, Of(math::Euler({30, 0, 45})), 0},
      {"ColorTo", [&] { return Tweens::ColorTo(image, {0.3f, 0.6f, 0.1f, 0.7f}, 0.2f); },
       [&] { return Of(image->color); }, {0.3f, 0.6f, 0.1f, 0.7f}, 0},
      {"Fade", [&] { return Tweens::Fade(image, 0.3f, 0.2f); }, [&] { return Of(image->color); },
       {1, 1, 1, 0.3f}, 0},
      {"Float", [&] { return Tweens::Float(host, [&] { return host->value; }, [&](float v) { host->value = v; }, 0.3f, 0.2f); },
       [&] { return vec4(host->value, 0, 0, 0); }, {0.3f, 0, 0, 0}, 0},
      {"ColorValue",
       [&] {
         return Tweens::ColorValue(host, [&] { return host->tint; }, [&](Color c) { host->tint = c; },
                                   {0.3f, 0.1f, 0.7f, 0.9f}, 0.2f);
       },
       [&] { return Of(host->tint); }, {0.3f, 0.1f, 0.7f, 0.9f}, 0},
  };
  auto expectAt = [](const vec4& got, const vec4& want, float tolerance) {
    // A tolerance of 0 asks for equality, which holds when the last advance writes the end value
    // itself; start + (end - start) may differ from it in the last bit.
    if (tolerance == 0) EXPECT_TRUE(got == want) << Str(got) << " is not exactly " << Str(want);
    else EXPECT_LE(glm::length(got - want), tolerance) << Str(got) << " is not " << Str(want);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    Build();
    int calls = 0;
    const vec4 start = c.read();
    Tween t = c.make();
    t.OnComplete([&] { ++calls; });
    EXPECT_EQ(Tweens::ActiveCount(), 1);

    // 0.15 s of 0.2 s is three quarters of the way, and the default OutQuad turns that into 1 -
    // 0.25 * 0.25 = 0.9375. LocalMoveX from 1 to 0.3 is then at about 0.344: moving, but not there
    // yet.
    Frames(3);
    const vec4 moving = c.read();
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(calls, 0);
    EXPECT_GT(glm::length(moving - start), 1e-4f) << "not moving: " << Str(moving);
    EXPECT_GT(glm::length(c.end - moving), 1e-4f) << "there too early: " << Str(moving);

    Frames(1);  // 0.2 s at 0.05 s a frame: the 4th advance ends it
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(calls, 1);
    expectAt(c.read(), c.end, c.tolerance);
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    Frames(3);
    EXPECT_EQ(calls, 1);
    expectAt(c.read(), c.end, c.tolerance);
  }
}

TEST_F(TweenTest, EasingsFollowTheirFormulas) {
  const float root2 = std::sqrt(2.0f) / 2;
  struct Case {
    Ease ease;
    float t, want;
  };
  // InOutQuad and InOutCubic are sampled on both sides of 0.5 because their formula changes there:
  // InOutCubic is 4 * 0.25 * 0.25 * 0.25 = 0.0625 at 0.25 and the mirror image, 1 - 0.0625 =
  // 0.9375, at 0.75.
  const std::vector<Case> cases = {
      {Ease::Linear, 0.5f, 0.5f},       {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f},    {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutCubic, 0.25f, 0.0625f},  {Ease::InOutCubic, 0.75f, 0.9375f},
      {Ease::InSine, 0.5f, 1 - root2},  {Ease::OutSine, 0.5f, root2},        {Ease::InOutSine, 0.5f, 0.5f},
      // 1 + 2.70158 (t-1)^3 + 1.70158 (t-1)^2: past the end before it settles.
      {Ease::OutBack, 0.5f, 1 - 2.70158f / 8 + 1.70158f / 4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Tweens::Evaluate(c.ease, c.t), c.want, 1e-6f) << static_cast<int>(c.ease) << " at " << c.t;
    EXPECT_EQ(Tweens::Evaluate(c.ease, 0), 0.0f) << static_cast<int>(c.ease);
    EXPECT_EQ(Tweens::Evaluate(c.ease, 1), 1.0f) << static_cast<int>(c.ease);
  }
}

TEST_F(TweenTest, HalfTimeValueFollowsTheEaseWithOutQuadByDefault) {
  struct Case {
    const char* name;
    bool setEase;
    Ease ease;
    float half;  // eased progress at half time
  };
  const std::vector<Case> cases = {
      {"default", false, Ease::Linear, 0.75f},
      {"Linear", true, Ease::Linear, 0.5f},
      {"InCubic", true, Ease::InCubic, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    Build();
    // Starting from 0 makes x equal to 10 times the eased progress: after 0.5 s of 1 s the default
    // OutQuad gives 1 - 0.5 * 0.5 = 0.75, so x is 7.5, while InCubic gives 1.25.
    tr()->SetLocalPosition({0, 0, 0});
    Tween t = Tweens::LocalMoveX(tr(), 10, 1);
    if (c.setEase) t.SetEase(c.ease);
    Frames(2, 0.25);
    EXPECT_NEAR(tr()->localPosition().x, 10 * c.half, 1e-5f);
  }
}

TEST_F(TweenTest, RotationTakesTheShortArc) {
  tr()->SetLocalRotation(quat(1, 0, 0, 0));
  // 270 degrees about y is -90 the short way: half way is -45, not 135.
  Tweens::LocalRotate(tr(), {0, 270, 0}, 0.2f).SetEase(Ease::Linear);
  Frames(2);
  // The long way round would be at 135 degrees here, half a turn from -45, and Turn would return
  // 1.
  EXPECT_LT(Turn(tr()->localRotation(), math::Euler({0, -45, 0})), 1e-6f);
  Frames(2);
  // The end may be reached as -90 degrees, whose quaternion can have the opposite sign from that
  // of 270; Turn counts both as the same.
  EXPECT_LT(Turn(tr()->localRotation(), math::Euler({0, 270, 0})), 1e-6f);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsTakenWhenItEnds) {
  int calls = 0;
  Tweens::LocalMoveX(tr(), 10, 0.2f).SetDelay(0.1f).SetEase(Ease::Linear).OnComplete([&] { ++calls; });
  Frames(1);
  EXPECT_EQ(tr()->localPosition().x, 1);
  tr()->SetLocalPosition({4, 2, 3});  // moved while the delay runs: the tween goes from here
  Frames(1);
  EXPECT_EQ(tr()->localPosition().x, 4);
  // The delay took frames 1 and 2, so this is half of the move from 4 to 10, which is 7. A start
  // value taken when the tween was made would give 5.5.
  Frames(2);
  EXPECT_NEAR(tr()->localPosition().x, 7, 1e-5f);
  Frames(1);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(tr()->localPosition().x, 10);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTimeStandsStill) {
  struct Case {
    bool unscaled;
    bool ends;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.unscaled ? "unscaled" : "scaled");
    Clean();
    Build();
    // With a scale of 0 the world still runs frames but scaled time stands still, so just the
    // tween and the sequence set to unscaled time can end.
    FrameClock().scale = 0;
    int calls = 0;
    Tween t = Tweens::LocalMoveY(tr(), 0.3f, 0.2f).SetUpdate(c.unscaled).OnComplete([&] { ++calls; });
    Sequence s;
    s.SetUpdate(c.unscaled).AppendInterval(0.2f).OnComplete([&] { ++calls; });
    Frames(3);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, c.ends ? 2 : 0);
    EXPECT_EQ(t.IsActive(), !c.ends);
    EXPECT_EQ(s.IsActive(), !c.ends);
    EXPECT_EQ(tr()->localPosition().y, c.ends ? 0.3f : 2.0f);
    Frames(10);
    EXPECT_EQ(calls, c.ends ? 2 : 0);
    EXPECT_EQ(tr()->localPosition().y, c.ends ? 0.3f : 2.0f);
  }
}

// Ending must not depend on time having passed: with a frame time of 0 the elapsed time stays 0,
// and the first advance still has to finish the tween.
TEST_F(TweenTest, NoDurationFinishesOnTheFirstAdvanceEvenAtNoFrameTime) {
  for (double dt : {0.05, 0.0}) {
    for (bool speedBased : {false, true}) {
      SCOPED_TRACE(std::to_string(dt) + (speedBased ? " speed-based" : " timed"));
      Clean();
      Build();
      int calls = 0;
      // The last argument of Fade is a duration when timed and a speed when speed-based, so the
      // same 0 means no time in one case and, in the other, a speed that no distance can be
      // divided by.
      Tween t = Tweens::Fade(image, 0.3f, 0).SetSpeedBased(speedBased).OnComplete([&] { ++calls; });
      {
        LogCapture log;  // a speed of 0 is bad input: it says so and jumps
        Frames(1, dt);
        EXPECT_EQ(log.Count(LogLevel::Warning, "speed"), speedBased ? 1 : 0);
      }
      EXPECT_EQ(calls, 1);
      EXPECT_FALSE(t.IsActive());
      EXPECT_EQ(image->color.a, 0.3f);
      Frames(2, dt);
      EXPECT_EQ(calls, 1);
    }
  }
}

TEST_F(TweenTest, ADestroyedTargetEndsTheTweenSilently) {
  struct Case {
    const char* name;
    std::function<Tween()> make;
    std::function<void()> destroy;
  };
  // The setter writes through a raw pointer: the sanitizer catches any write after the host is gone.
  const std::vector<Case> cases = {
      {"transform", [&] { return Tweens::LocalMoveX(tr(), 5, 0.2f); }, [&] { Destroy(go); }},
      {"graphic", [&] { return Tweens::Fade(image, 0, 0.2f); }, [&] { Destroy(image); }},
      {"owner",
       [&] {
         // The lambdas keep their own copy of the pointer, so they go on naming the destroyed
         // component instead of following the host member.
         TweenHost* h = host;
         return Tweens::Float(h, [h] { return h->value; }, [h](float v) { h->value = v; }, 5, 0.2f);
       },
       [&] { Destroy(host); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    Build();
    LogCapture log;
    int calls = 0;
    Tween running = c.make().OnComplete([&] { ++calls; });
    // A delay of 1 s is far from over after two frames, so this tween has not taken its start
    // value when the target goes, while the other one is half way through.
    Tween waiting = c.make().SetDelay(1).OnComplete([&] { ++calls; });
    Frames(2);
    c.destroy();  // outside a frame it is gone at once
    waiting.Kill(true);  // nothing left to jump to the end of
    Frames(4);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(running.IsActive());
    EXPECT_FALSE(waiting.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
  }
}

TEST_F(TweenTest, KillStopsWhereItIsOrJumpsToTheEnd) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "stop");
    Clean();
    Build();
    int calls = 0;
    Tween t = Tweens::LocalMoveX(tr(), 0.3f, 0.2f).OnComplete([&] { ++calls; });
    Frames(2);
    // After two of four frames OutQuad is at 0.75, so x is 1 - 0.7 * 0.75 = 0.475. Without the
    // jump the value has to stay exactly here.
    const float stopped = tr()->localPosition().x;
    t.Kill(complete);
    t.Kill(complete);  // a second kill changes nothing
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(calls, complete ? 1 : 0);
    EXPECT_EQ(tr()->localPosition().x, complete ? 0.3f : stopped);
    Frames(4);
    EXPECT_EQ(calls, complete ? 1 : 0);
    EXPECT_EQ(tr()->localPosition().x, complete ? 0.3f : stopped);
  }
}

TEST_F(TweenTest, KillByTargetTakesOnlyThatTargetsTweens) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "stop");
    Clean();
    Build();
    Lines done;
    Tweens::LocalMoveX(tr(), 0.3f, 0.2f).OnComplete([&] { done.push_back("move"); });
    Tweens::Scale(tr(), 2, 0.2f).OnComplete([&] { done.push_back("scale"); });
    // The target of this tween is the image, so killing by the transform leaves it alone although
    // both belong to the same object.
    Tween fade = Tweens::Fade(image, 0, 0.2f).OnComplete([&] { done.push_back("fade"); });
    Frames(1);
    EXPECT_EQ(Tweens::Kill(tr(), complete), 2);
    EXPECT_EQ(Tweens::Kill(tr(), complete), 0);
    EXPECT_EQ(done, complete ? (Lines{"move", "scale"}) : Lines{});
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    EXPECT_TRUE(fade.IsActive());
    if (complete) {
      EXPECT_EQ(tr()->localScale(), vec3(2));
    }
    Frames(3);
    EXPECT_EQ(done.back(), "fade");
    EXPECT_EQ(done.size(), complete ? 3u : 1u);
  }
}

TEST_F(TweenTest, SpeedBasedDurationComesFromTheDistanceAtTheStart) {
  struct Case {
    float startX;  // set after the tween is made, before its first advance
    int frames;    // to cover the distance at 50 units a second, 0.05 s a frame
  };
  // Frames are distance / 50 / 0.05: 10 units take 4, 5 units take 2 and 2.5 units take 1. The x
  // of 1 that Build sets would need 0.18 s, also 4 frames, so it is the last two cases that show
  // when the distance is measured.
  for (const Case c : {Case{0, 4}, Case{5, 2}, Case{7.5f, 1}}) {
    SCOPED_TRACE(c.startX);
    Clean();
    Build();
    int calls = 0;
    Tween t = Tweens::LocalMoveX(tr(), 10, 50).SetSpeedBased().OnComplete([&] { ++calls; });
    tr()->SetLocalPosition({c.startX, 2, 3});
    Frames(c.frames - 1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(t.IsActive());
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tr()->localPosition().x, 10);
  }
}

TEST_F(TweenTest, SequenceRunsItsStepsInOrderAndThenCallsBack) {
  Sequence s;
  // The move and the joined fade fill 0 to 0.1 s, the interval runs to 0.175, the callback falls
  // there and the last move takes 0.175 to 0.275, which ends in the 6th frame of 0.05 s.
  s.Append(Tweens::LocalMoveX(tr(), 5, 0.1f).OnComplete(Note("moveX")))
      .Join(Tweens::Fade(image, 0, 0.1f).OnComplete(Note("fade")))
      .AppendInterval(0.075f)
      .AppendCallback([this] {
        events.push_back(At("callback"));
        tr()->SetLocalPosition({5, 3, 3});  // the next step starts from here
      })
      .Append(Tweens::LocalMoveY(tr(), 8, 0.1f).SetEase(Ease::Linear).OnComplete(Note("moveY")))
      .OnComplete(Note("sequence"));
  EXPECT_EQ(Tweens::ActiveCount(), 1);  // the children run inside the sequence, not on their own
  Frames(3);
  EXPECT_EQ(tr()->localPosition().y, 2);  // the last step has not moved yet
  // The interval ends 0.025 s into the 4th frame; the last step gets the rest of it.
  Frames(1);
  // 0.2 - 0.175 leaves 0.025 s, a quarter of the move from 3 to 8, so y is 4.25; the next frame
  // adds half and makes it 6.75.
  EXPECT_NEAR(tr()->localPosition().y, 3 + 5 * 0.25f, 1e-5f);
  Frames(1);
  EXPECT_NEAR(tr()->localPosition().y, 3 + 5 * 0.75f, 1e-5f);
  EXPECT_TRUE(s.IsActive());
  Frames(1);
  EXPECT_FALSE(s.IsActive());
  // Within one frame the appended tween reports before the joined one, and the last child before
  // the sequence itself.
  EXPECT_EQ(events, (Lines{"moveX@2", "fade@2", "callback@4", "moveY@6", "sequence@6"}));
  EXPECT_EQ(tr()->localPosition(), vec3(5, 8, 3));
  Frames(3);
  EXPECT_EQ(events.size(), 5u);
}

TEST_F(TweenTest, SequenceKillStopsOrFinishesTheRestInOrder) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "stop");
    Clean();
    Build();
    events.clear();
    Sequence s;
    // The handle is kept to check that a step the sequence has not reached yet ends with it as
    // well.
    Tween last = Tweens::LocalMoveY(tr(), 8, 0.1f).OnComplete(Note("moveY"));
    s.Append(Tweens::LocalMoveX(tr(), 5, 0.1f).OnComplete(Note("moveX")))
        .AppendCallback(Note("callback"))
        .Append(last)
        .OnComplete(Note("sequence"));
    Frames(1);
    const vec3 stopped = tr()->localPosition();
    s.Kill(complete);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(last.IsActive());
    // Finishing runs what is left in sequence order at the moment of the kill, callbacks included,
    // so all four entries carry frame 1.
    EXPECT_EQ(events, complete ? (Lines{"moveX@1", "callback@1", "moveY@1", "sequence@1"}) : Lines{});
    EXPECT_EQ(tr()->localPosition(), complete ? vec3(5, 8, 3) : stopped);
    Frames(4);
    EXPECT_EQ(events.size(), complete ? 4u : 0u);
    EXPECT_EQ(tr()->localPosition(), complete ? vec3(5, 8, 3) : stopped);
  }
}

TEST_F(TweenTest, TweensMadeInACallbackStartOnTheNextAdvance) {
  Tween next;
  Tweens::LocalMoveX(tr(), 5, 0.1f).OnComplete([&] {
    next = Tweens::LocalMoveY(tr(), 8, 0.1f).SetEase(Ease::Linear).OnComplete(Note("moveY"));
  });
  Frames(2);
  ASSERT_TRUE(next.IsActive());
  // The move was made during the 2nd advance and gets none of that frame's time; the 3rd frame
  // takes it half way from 2 to 8, which is 5.
  EXPECT_EQ(tr()->localPosition().y, 2);
  Frames(1);
  EXPECT_NEAR(tr()->localPosition().y, 5, 1e-5f);
  Frames(1);
  EXPECT_EQ(events, Lines{"moveY@4"});
  EXPECT_EQ(tr()->localPosition().y, 8);
}

TEST_F(TweenTest, ATweenJoinedToARunningSequenceFromACallbackWaitsForTheNextAdvance) {
  Tween fade = Tweens::Fade(image, 0, 0.1f);
  Sequence s;  // made after the fade, so it advances after the fade's callback in the same step
  // The long interval keeps the sequence running, so there is a current step to join when the fade
  // ends in frame 2.
  s.AppendInterval(1);
  fade.OnComplete([&] {
    s.Join(Tweens::LocalMoveY(tr(), 8, 0.1f).SetEase(Ease::Linear).OnComplete(Note("moveY")));
  });
  Frames(2);
  EXPECT_EQ(tr()->localPosition().y, 2);
  Frames(1);
  // Time is counted from the join. Counted from the start of the interval, 0.15 s would already
  // have passed and y would be 8.
  EXPECT_NEAR(tr()->localPosition().y, 5, 1e-5f);
  Frames(1);
  EXPECT_EQ(events, Lines{"moveY@4"});
}

TEST_F(TweenTest, EndsOnTheFrameItsTimeRunsOutDespiteRounding) {
  struct Case {
    double dt;
    float duration;
    int frames;
  };
  // Three times 0.1f falls a hair short of 0.3f.
  for (const Case c : {Case{0.1, 0.3f, 3}, Case{1.0 / 60, 0.1f, 6}, Case{0.02, 0.1f, 5}}) {
    SCOPED_TRACE(c.duration);
    Clean();
    Build();
    int calls = 0;
    Tweens::LocalMoveX(tr(), 0.3f, c.duration).OnComplete([&] { ++calls; });
    // Ending too early is checked as well: whatever margin absorbs the rounding has to be smaller
    // than one frame.
    Frames(c.frames - 1, c.dt);
    EXPECT_EQ(calls, 0);
    Frames(1, c.dt);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(TweenTest, AFailingCallbackIsLoggedAndTheOthersRunOn) {
  LogCapture log;
  // Ends in frame 2 while the fade still runs. The error has to appear once, so the tween must be
  // over even though its callback threw.
  Tweens::LocalMoveX(tr(), 5, 0.1f).OnComplete([] { throw std::runtime_error("broken"); });
  Tweens::Fade(image, 0, 0.2f).OnComplete(Note("fade"));
  Frames(4);
  EXPECT_EQ(log.Count(LogLevel::Error, "broken"), 1);
  EXPECT_EQ(events, Lines{"fade@4"});
}

TEST_F(TweenTest, TweensAdvanceOncePerFrameAfterEveryWayOfStartingAgain) {
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const std::vector<Case> cases = {
      {"launched twice", [] { Launch(); Launch(); }},
      {"after a world reset", [] { Clean(); }},
      {"after the steps are emptied and a launch", [] { World::Get().ClearSteps(); Launch(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    Clean();
    Build();
    tr()->SetLocalPosition({0, 0, 0});
    Tweens::LocalMoveX(tr(), 10, 0.2f).SetEase(Ease::Linear);
    Frames(2);  // once per frame: half way
    // A tween step registered twice would already be at 10 and a lost one would still be at 0, so
    // this one number tells them apart.
    EXPECT_NEAR(tr()->localPosition().x, 5, 1e-5f);
  }
}

TEST_F(TweenTest, ManyTweensRunSideBySideAndSomeAreKilled) {
  std::vector<Transform*> targets;
  std::vector<Tween> tweens;
  int calls = 0;
  for (int i = 0; i < 40; ++i) {
    targets.push_back(GameObject::Create("T" + std::to_string(i))->transform());
    tweens.push_back(Tweens::LocalMoveX(targets.back(), 0.1f * i, 0.2f).OnComplete([&] { ++calls; }));
  }
  Frames(2);
  int kept = 0;
  for (int i = 0; i < 40; ++i) {
    // Kills 14 of the 40, i = 0, 3 and so on up to 39, spread through the list, so the other 26
    // must still reach their own targets after the removals.
    if (i % 3 == 0) tweens[i].Kill();
    else ++kept;
  }
  EXPECT_EQ(Tweens::ActiveCount(), kept);
  Frames(2);
  EXPECT_EQ(calls, kept);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  for (int i = 0; i < 40; ++i) {
    if (i % 3 != 0) {
      EXPECT_EQ(targets[i]->localPosition().x, 0.1f * i) << i;
    }
  }
}

TEST_F(TweenTest, MissingTargetsAndMisusedSequencesAreRefusedWithAMessage) {
  LogCapture log;
  struct Case {
    const char* name;
    std::function<Tween()> make;
  };
  const std::vector<Case> cases = {
      {"Move", [] { return Tweens::Move(nullptr, {1, 1, 1}, 1); }},
      {"LocalRotate", [] { return Tweens::LocalRotate(nullptr, {0, 90, 0}, 1); }},
      {"Fade", [] { return Tweens::Fade(nullptr, 0, 1); }},
      {"Float", [&] { return Tweens::Float(host, nullptr, [](float) {}, 1, 1); }},
  };
  int calls = 0;
  for (const Case& c : cases) {
    Tween t = c.make().SetEase(Ease::Linear).SetDelay(1).OnComplete([&] { ++calls; });
    EXPECT_FALSE(t.IsActive()) << c.name;
    EXPECT_EQ(log.Count(LogLevel::Warning, std::string("Tweens::") + c.name), 1) << c.name;
    t.Kill(true);
  }
  Tween running = Tweens::LocalMoveX(tr(), 5, 0.2f).OnComplete([&] { ++calls; });
  Frames(1);
  Sequence s;
  // One refusal is for a tween that has already advanced and one for an empty handle, hence two
  // warnings.
  s.Append(running).Append(Tween());
  EXPECT_EQ(log.Count(LogLevel::Warning, "sequence"), 2);
  Frames(3);
  EXPECT_EQ(calls, 1);  // the running tween went on by itself and ended; the refused ones never call back
  EXPECT_FALSE(s.IsActive());
}

}  // namespace
}  // namespace engine
