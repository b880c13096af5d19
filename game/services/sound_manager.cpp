/*
 * Plays sounds through shared audio sources, with a static switch tested before each play.
 * SoundManager loads the switch from the preferences when it wakes and passes changes on to
 * UISound, which swaps the sprite. One-shot sounds take a longer path: PoolAndPlay activates a
 * pooled object, its Sound component asks the manager to play, and it deactivates the object when
 * the source is done.
 */
#include "game/services/sound_manager.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"

using engine::AudioSource;
using engine::Ref;

VESKO_REGISTER(SoundManager, "SoundManager", [](auto& t) {
  t.Field("button", &SoundManager::button);
  t.Field("win", &SoundManager::win);
  t.Field("lost", &SoundManager::lost);
  t.Field("celebrate", &SoundManager::celebrate);
  t.Field("point", &SoundManager::point);
  t.Field("coinEffect", &SoundManager::coinEffect);
  t.Field("hitClip", &SoundManager::hitClip);
  t.Field("hitByArrowClip", &SoundManager::hitByArrowClip);
  t.Field("arrowClip", &SoundManager::arrowClip);
  t.Field("glassBreakClip", &SoundManager::glassBreakClip);
  t.Field("perfects", &SoundManager::perfects);
  t.Field("pool", &SoundManager::pool);
  t.Method("PlayPerfectSound", &SoundManager::PlayPerfectSound);
  t.Method("ResetSequence", &SoundManager::ResetSequence);
  t.Method("HapticLight", &SoundManager::HapticLight);
  t.Method("HapticMedium", &SoundManager::HapticMedium);
  t.Method("HapticHeavy", &SoundManager::HapticHeavy);
  t.Method("HapticFail", &SoundManager::HapticFail);
  t.Method("HapticSuccess", &SoundManager::HapticSuccess);
})

VESKO_REGISTER(Sound, "Sound", [](auto& t) { t.Field("source", &Sound::source); })

VESKO_REGISTER(UISound, "UISound", [](auto& t) {
  t.Field("soundOnSprite", &UISound::soundOnSprite);
  t.Field("soundOffSprite", &UISound::soundOffSprite);
  t.Field("soundImage", &UISound::soundImage);
  t.Field("soundImage2", &UISound::soundImage2);
  t.Field("musicOnSprite", &UISound::musicOnSprite);
  t.Field("musicOffSprite", &UISound::musicOffSprite);
  t.Field("musicImage", &UISound::musicImage);
})

void SoundManager::OnWake() {
  // Keep a live service; a new scene's service takes over once the old one is destroyed.
  if (!Instance) Instance = this;
  CheckSound();
}

void SoundManager::PlaySound(const Ref<AudioSource>& audio) {
  if (!isSound) return;
  AudioSource* source = audio.TryGet();
  if (!source) return;
  // The pitch is reset on every play because ChangePitch and StopBG leave the source at another
  // value; after StopBG it is 0.
  source->pitch = 1;
  source->Play();
}

void SoundManager::PlaySound(const Ref<AudioSource>& audio, const engine::AudioClipRef& clip) {
  if (!isSound) return;
  AudioSource* source = audio.TryGet();
  if (!source) return;
  // The clip stays on the source, so a later PlaySound without a clip plays this one again.
  source->clip = clip;
  source->pitch = 1;
  source->Play();
}

void SoundManager::CheckSound() {
  isSound = engine::Preferences::GetInt(IS_SOUND, 0) == 0;
  UISound::UpdateSoundIcon(isSound);
}

void SoundManager::ToggleSound(std::function<void(bool)> isSoundOn) {
  isSound = !isSound;
  // Stored before the callback runs, so a callback that reads the preference sees the new state.
  // Sources already playing are not stopped here, as the switch is tested only when a sound
  // starts.
  engine::Preferences::SetInt(IS_SOUND, isSound ? 0 : 1);
  if (isSoundOn) isSoundOn(isSound);
  UISound::UpdateSoundIcon(isSound);
}

void SoundManager::PlayPerfectSound() {
  const int n = static_cast<int>(perfects.size());
  // The index is a public field, so it is checked against the list here rather than trusted.
  if (n == 0 || index < 0 || index >= n) {
    Report(engine::LogLevel::Warning,
           "no perfect sound at " + std::to_string(index) + " of " + std::to_string(n) + "; nothing played");
    return;
  }
  PlaySound(perfects[index]);
  ++index;
  // Holds the index on the last entry. With three sounds the calls play 0, 1, 2, 2 and so on until
  // ResetSequence returns it to 0.
  if (index >= n) index = n - 1;
}

void SoundManager::ResetSequence() { index = 0; }

void SoundManager::ChangePitch(const Ref<AudioSource>& source, float pitch, float duration) {
  AudioSource* s = source.TryGet();
  if (!s) return;
  // Tied to the source, so the glide dies with it.
  engine::Tweens::Float(
      s, [source] { return source ? source->pitch : 0.0f; },
      [source](float v) {
        if (source) source->pitch = v;
      },
      pitch, duration);
}

void SoundManager::PoolAndPlay(engine::GameObject* soundObj, engine::Transform* t) {
  if (!isSound) return;
  ObjectPool* p = pool.TryGet();
  if (!p || !soundObj) {
    Report(engine::LogLevel::Warning,
           std::string() + (p ? "no sound template given" : "no sound pool") + "; the one-shot sound is not played");
    return;
  }
  engine::GameObject* instance = p->Pool(soundObj);
  // The position must be set before activation, because activating the object is what starts its
  // sound. Without a transform the object keeps the position it has.
  if (t) instance->transform()->SetPosition(t->position());
  instance->Activate(true);
}

void SoundManager::StopBG(const Ref<AudioSource>& s) {
  if (s) StartRoutine(IE_StopBG(s));
}

// The reference is taken by value so that the routine keeps its own copy across frames.
engine::Routine SoundManager::IE_StopBG(Ref<AudioSource> s) {
  float l = 0;
  do {
    if (!s) co_return;  // the source went away mid-fade: nothing left to stop
    // The factor 2 makes the fade last half a second. With frames of 0.125 seconds, l goes 0.25,
    // 0.5, 0.75, 1 and the pitch 0.75, 0.5, 0.25, 0.
    l += 2 * engine::FrameClock().frameTime;
    // A long frame can push l past 1; the cap keeps the pitch from going negative.
    s->pitch = 1 - std::min(l, 1.0f);
    co_yield nullptr;
  } while (l < 1);
  // Tested again because the source may have gone during the last wait.
  if (s) s->Stop();
}

void Sound::OnEnabled() {
  SoundManager* manager = SoundManager::Instance.TryGet();
  if (!manager) {
    Report(engine::LogLevel::Warning, "no sound service in the scene; nothing played");
    return;
  }
  // Goes through the manager so that the global switch and the pitch reset apply to pooled sounds
  // too.
  manager->PlaySound(source);
}

void Sound::OnFrame() {
  // With the switch off the source never started, so this hands the object back in its first frame.
  AudioSource* s = source.TryGet();
  // A missing source counts as finished, so the object is handed back instead of staying active.
  if (!s || !s->isPlaying()) gameObject()->Activate(false);
}

void UISound::OnWake() {
  if (!Instance) Instance = this;
}

void UISound::UpdateSoundIcon(bool isSound) {
  // Static, so the manager can report a change without holding a reference to the icon.
  if (UISound* icon = Instance.TryGet()) icon->soundImage->sprite = isSound ? icon->soundOnSprite : icon->soundOffSprite;
}

void UISound::UpdateMusicIcon(bool isMusic) {
  if (UISound* icon = Instance.TryGet()) icon->musicImage->sprite = isMusic ? icon->musicOnSprite : icon->musicOffSprite;
}
