// The sound service on the game scene: the stored switch, the click of the sound button, the sources
// it plays, the perfect sequence, the pooled one-shot sounds and the pitch fade.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/object_pool.h"
#include "game/services/sound_manager.h"
#include "tests/support/game_scene.h"

using engine::AudioSource;
using engine::GameObject;
using engine::Preferences;
using testing_support::Step;

namespace {

// Loading is left to the tests, because the first one must write the stored switch before the
// scene comes up.
class SoundTest : public testing_support::GameSceneTest {
 protected:
  // Reads Instance on every call, so it must come after LoadGame, and it follows the service
  // through the reloads of the first test.
  SoundManager& Service() { return *SoundManager::Instance; }
};

TEST_F(SoundTest, SwitchFollowsTheStoreAndTheButtonClicksOnlyWhenTurningSoundOn) {
  struct Case {
    std::optional<int> stored;
    bool on;
  };
  // The stored number means "muted": a missing key or 0 gives sound on, while 1 and also 2 give
  // sound off.
  for (Case c : {Case{{}, true}, Case{0, true}, Case{1, false}, Case{2, false}}) {
    SCOPED_TRACE(c.stored ? "stored " + std::to_string(*c.stored) : "nothing stored");
    testing_support::FreshLaunch();
    // Written before LoadGame, since the switch is expected to match the store as soon as the
    // scene has loaded.
    if (c.stored) Preferences::SetInt("isSound", *c.stored);
    LoadGame();
    ASSERT_TRUE(SoundManager::Instance);
    EXPECT_EQ(SoundManager::isSound, c.on);

    // What the sound button does with the new state: a click, then the icon.
    AudioSource* click = Service().button.Get();
    int clicks = click->PlayCount();
    std::vector<bool> told;
    // The callback must run after the switch has flipped, because PlaySound obeys the switch.
    // Starting from on, the flip to off mutes the click; starting from off, the click is heard.
    Service().ToggleSound([&](bool isSoundOn) {
      told.push_back(isSoundOn);
      SoundManager::Instance->PlaySound(SoundManager::Instance->button);
      UISound::UpdateSoundIcon(isSoundOn);
    });
    EXPECT_EQ(SoundManager::isSound, !c.on);
    EXPECT_EQ(told, std::vector<bool>{!c.on});
    // The default of -1 tells a key that was never written from a stored 0. A stored 2 is toggled
    // to on and so becomes 0.
    EXPECT_EQ(Preferences::GetInt("isSound", -1), c.on ? 1 : 0);
    EXPECT_EQ(click->PlayCount() - clicks, c.on ? 0 : 1) << "heard only when the press turned sound on";
    EXPECT_EQ(click->isPlaying(), !c.on);
  }
}

TEST_F(SoundTest, PlaySoundStartsAtPitchOneOnlyWhileTheSwitchIsOn) {
  LoadGame();
  AudioSource* celebrate = Service().celebrate.Get();
  auto coin = Service().coinEffect.Get()->clip;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    SoundManager::isSound = on;
    // A pitch that PlaySound would not leave behind: 0.3 surviving shows that the muted call
    // returned before touching the source.
    celebrate->pitch = 0.3f;
    auto clipBefore = celebrate->clip;
    int plays = celebrate->PlayCount();
    Service().PlaySound(Service().celebrate);
    EXPECT_EQ(celebrate->PlayCount() - plays, on ? 1 : 0);
    EXPECT_EQ(celebrate->pitch, on ? 1.0f : 0.3f);
    EXPECT_EQ(celebrate->isPlaying(), on);

    Service().PlaySound(Service().celebrate, coin);
    EXPECT_EQ(celebrate->clip, on ? coin : clipBefore) << "no clip is assigned while off";
    // Puts back the clip and stops the source, so that the next round's checks don't see this
    // round's sound.
    celebrate->clip = clipBefore;
    celebrate->Stop();
  }
  // A source that is gone is skipped quietly.
  engine::Ref<AudioSource> gone = Service().point;
  // The loop ended with the switch on, so the calls below get past the switch and really meet the
  // empty reference.
  engine::Destroy(gone.Get());
  Step(1);
  ASSERT_FALSE(gone);
  EXPECT_NO_THROW(Service().PlaySound(gone));
  EXPECT_NO_THROW(Service().PlaySound(gone, coin));
}

TEST_F(SoundTest, PerfectSoundsClimbThenRepeatTheLastUntilReset) {
  LoadGame();
  const auto& perfects = Service().perfects;
  ASSERT_EQ(perfects.size(), 4u);
  std::vector<int> played;
  // Notes the index of every source whose play count rose. Counting works where isPlaying would
  // not: the last source is started again while it may still be sounding.
  auto playNext = [&] {
    std::vector<int> before;
    for (const auto& p : perfects) before.push_back(p->PlayCount());
    Service().PlayPerfectSound();
    for (size_t i = 0; i < perfects.size(); ++i)
      if (perfects[i]->PlayCount() != before[i]) played.push_back(static_cast<int>(i));
  };
  // Six calls over four sources give 0, 1, 2, 3 and then 3, 3; the call after the reset gives 0.
  for (int i = 0; i < 6; ++i) playNext();
  Service().ResetSequence();
  playNext();
  EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3, 3, 3, 0}));
  EXPECT_NE(perfects[0]->clip, perfects[3]->clip) << "each step its own sound";
}

TEST_F(SoundTest, PoolAndPlayHandsOutTheLowestFreeOneShotAndGrowsWhenAllAreBusy) {
  LoadGame();
  ObjectPool& pool = *Service().pool;
  GameObject* oneShot = pool.prefabs.at(0).Get();
  ASSERT_EQ(pool.count, 2) << "preloaded";
  // Lists the busy slots in ascending order, so a comparison checks which slots were taken as well
  // as how many.
  auto active = [&] {
    std::vector<int> out;
    for (int i = 0; i < pool.count; ++i)
      if (pool.list[i]->IsActivated()) out.push_back(i);
    return out;
  };
  GameObject* spot = GameObject::Create("Spot");
  spot->transform()->SetPosition({3, 1, -2});

  SoundManager::isSound = false;
  Service().PoolAndPlay(oneShot, spot->transform());
  EXPECT_EQ(pool.count, 2);
  EXPECT_TRUE(active().empty()) << "nothing is taken while sound is off";
  // One activated by hand with the switch off never sounds and goes back in its first frame.
  pool.list[0]->Activate(true);
  Step(1);
  EXPECT_TRUE(active().empty());

  SoundManager::isSound = true;
  // No frame passes between the calls, so slots 0 and 1 are still busy when the third call needs a
  // slot.
  for (int i = 0; i < 3; ++i) Service().PoolAndPlay(oneShot, spot->transform());
  EXPECT_EQ(pool.count, 3) << "a third one is made while both are busy";
  EXPECT_EQ(active(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pool.list[2]->name, oneShot->name);
  EXPECT_LT(glm::distance(pool.list[2]->transform()->position(), engine::vec3(3, 1, -2)), 1e-5f);
  EXPECT_TRUE(pool.list[2]->Find<AudioSource>()->isPlaying());

  // Each hands itself back once its sound is over; the next call takes the lowest again.
  float length = pool.list[0]->Find<AudioSource>()->clip->length();
  ASSERT_GT(length, 0.0f);
  // Counts frames at 60 a second and stops just short of the end: a half-second clip gives 30 - 1
  // = 29 frames, and the three below carry it past the end.
  Step(static_cast<int>(length * 60) - 1);
  EXPECT_EQ(active(), (std::vector<int>{0, 1, 2}));
  Step(3);
  EXPECT_TRUE(active().empty());
  // A null transform is accepted as the place to play. The pool keeps the slot it grew, so the
  // count stays at 3.
  Service().PoolAndPlay(oneShot, nullptr);
  EXPECT_EQ(active(), std::vector<int>{0});
  EXPECT_EQ(pool.count, 3);
}

TEST_F(SoundTest, StopBGLowersThePitchInEqualStepsThenStops) {
  LoadGame();
  SoundManager::isSound = true;
  AudioSource* source = Service().celebrate.Get();
  const double dt = 1.0 / 64;  // exact in binary, so the fade's sum lands on 1 exactly
  // Makes dt the current frame's time before StopBG is called, as its first step uses that time at
  // once.
  Step(1, dt);
  Service().PlaySound(Service().celebrate);
  Service().StopBG(Service().celebrate);
  // The first step runs at once, with this frame's time.
  std::vector<float> pitches{source->pitch};
  // The limit of 100 ends the loop if the pitch never reaches 0; the size check below then fails
  // instead of the test hanging.
  while (source->pitch > 0 && pitches.size() < 100) {
    Step(1, dt);
    pitches.push_back(source->pitch);
  }
  ASSERT_EQ(pitches.size(), 32u) << "2/64 per frame reaches 1 in 32 steps";
  EXPECT_EQ(pitches.front(), 1.0f - 2.0f / 64);
  // Exact comparison is sound here because every pitch is a multiple of 1/32, which a float holds
  // without rounding.
  for (size_t i = 1; i < pitches.size(); ++i) EXPECT_EQ(pitches[i - 1] - pitches[i], 2.0f / 64);
  EXPECT_EQ(pitches.back(), 0.0f);
  EXPECT_TRUE(source->isPlaying()) << "stopped at the next resumption, not in the step that reached 0";
  Step(1, dt);
  EXPECT_FALSE(source->isPlaying());

  // The next play restores the pitch.
  Service().PlaySound(Service().celebrate);
  EXPECT_EQ(source->pitch, 1.0f);
}

}  // namespace
