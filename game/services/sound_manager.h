#pragma once
// The game's sounds behind one global switch (kept in the stored preferences), the haptic hooks, the
// pooled one-shot sounds, and the sound button's icon.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"
#include "game/foundation/object_pool.h"

class SoundManager : public engine::Component {
  VESKO_COMPONENT(SoundManager, engine::Component)
 public:
  static inline engine::Ref<SoundManager> Instance;
  engine::Ref<engine::AudioSource> button;
  engine::Ref<engine::AudioSource> win;
  engine::Ref<engine::AudioSource> lost;
  engine::Ref<engine::AudioSource> celebrate;
  engine::Ref<engine::AudioSource> point;
  engine::Ref<engine::AudioSource> coinEffect;
  engine::AudioClipRef hitClip;
  engine::AudioClipRef hitByArrowClip;
  engine::AudioClipRef arrowClip;
  engine::AudioClipRef glassBreakClip;
  std::vector<engine::Ref<engine::AudioSource>> perfects;
  // True: sounds play. Off at launch until the first sound service wakes; survives scene loads.
  static inline bool isSound = false;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    isSound = false;
  }};
  static inline const std::string IS_SOUND = "isSound";
  int index = 0;
  engine::Ref<ObjectPool> pool;

  void OnWake() override;

  // From the start at pitch 1, only while the switch is on and the source is live.
  void PlaySound(const engine::Ref<engine::AudioSource>& audio);
  void PlaySound(const engine::Ref<engine::AudioSource>& audio, const engine::AudioClipRef& clip);
  // Flips the switch, stores it (1 off, 0 on), then tells `isSoundOn` and the icon.
  void ToggleSound(std::function<void(bool)> isSoundOn);
  // Stored "isSound" 0 or absent means on; anything else means off.
  void CheckSound();
  // The next sound of `perfects`; the last one repeats until ResetSequence.
  void PlayPerfectSound();
  void ResetSequence();
  // Glides the pitch; the tween is not kept, so nothing stops it early.
  void ChangePitch(const engine::Ref<engine::AudioSource>& source, float pitch, float duration);
  // A free one-shot sound object of `soundObj` from the pool, at `t` when given, activated; its `Sound`
  // plays and hands it back. Nothing is taken while the switch is off.
  void PoolAndPlay(engine::GameObject* soundObj, engine::Transform* t = nullptr);
  // Lowers the pitch to 0 over half a second of game time, then stops the source.
  void StopBG(const engine::Ref<engine::AudioSource>& s);
  engine::Routine IE_StopBG(engine::Ref<engine::AudioSource> s);

  // Hooks for vibration at fixed moments; they have no effect.
  void HapticLight() {}
  void HapticMedium() {}
  void HapticHeavy() {}
  void HapticFail() {}
  void HapticSuccess() {}
};

// A one-shot sound object: plays `source` when activated, deactivates itself (back to its pool) when
// the source has finished.
class Sound : public engine::Component {
  VESKO_COMPONENT(Sound, engine::Component)
 public:
  engine::Ref<engine::AudioSource> source;

  void OnEnabled() override;
  void OnFrame() override;
};

class UISound : public engine::Component {
  VESKO_COMPONENT(UISound, engine::Component)
 public:
  static inline engine::Ref<UISound> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  // Sprite names.
  std::string soundOnSprite;
  std::string soundOffSprite;
  engine::Ref<engine::Image> soundImage;
  engine::Ref<engine::Image> soundImage2;
  std::string musicOnSprite;
  std::string musicOffSprite;
  engine::Ref<engine::Image> musicImage;

  void OnWake() override;

  // No registered icon: nothing to update.
  static void UpdateSoundIcon(bool isSound);
  static void UpdateMusicIcon(bool isMusic);
};
