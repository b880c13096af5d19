#pragma once
// The global sound switch (kept in the stored preferences), the haptic hooks, and the sound button's icon.
// The audio sources, clips and one-shot sound pool join once the engine plays audio.
#include <functional>
#include <string>

#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class SoundManager : public engine::Component {
  VESKO_COMPONENT(SoundManager, engine::Component)
 public:
  static inline engine::Ref<SoundManager> Instance;
  // True: sounds play. Off at launch until the first sound service wakes; survives scene loads.
  static inline bool isSound = false;
  static inline const std::string IS_SOUND = "isSound";
  int index = 0;

  void Awake() override;

  // Stored "isSound" 0 or absent means on; anything else means off.
  void CheckSound();
  // Flips the switch, stores it (1 off, 0 on), then tells `isSoundOn` and the icon.
  void ToggleSound(std::function<void(bool)> isSoundOn);

  // Hooks for vibration at fixed moments; they have no effect.
  void HapticLight() {}
  void HapticMedium() {}
  void HapticHeavy() {}
  void HapticFail() {}
  void HapticSuccess() {}
};

class UISound : public engine::Component {
  VESKO_COMPONENT(UISound, engine::Component)
 public:
  static inline engine::Ref<UISound> Instance;
  // Sprite names.
  std::string soundOnSprite;
  std::string soundOffSprite;
  engine::Ref<engine::Image> soundImage;
  engine::Ref<engine::Image> soundImage2;
  std::string musicOnSprite;
  std::string musicOffSprite;
  engine::Ref<engine::Image> musicImage;

  void Awake() override;

  // No registered icon: nothing to update.
  static void UpdateSoundIcon(bool isSound);
  static void UpdateMusicIcon(bool isMusic);
};
