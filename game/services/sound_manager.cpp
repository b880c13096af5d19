#include "game/services/sound_manager.h"

#include "engine/prefs/player_prefs.h"

VESKO_REGISTER(SoundManager, "SoundManager", [](auto&) {})

VESKO_REGISTER(UISound, "UISound", [](auto& t) {
  t.Field("soundOnSprite", &UISound::soundOnSprite);
  t.Field("soundOffSprite", &UISound::soundOffSprite);
  t.Field("soundImage", &UISound::soundImage);
  t.Field("soundImage2", &UISound::soundImage2);
  t.Field("musicOnSprite", &UISound::musicOnSprite);
  t.Field("musicOffSprite", &UISound::musicOffSprite);
  t.Field("musicImage", &UISound::musicImage);
})

void SoundManager::Awake() {
  // Keep a live service; a new scene's service takes over once the old one is destroyed.
  if (!Instance) Instance = this;
  CheckSound();
}

void SoundManager::CheckSound() {
  isSound = engine::PlayerPrefs::GetInt(IS_SOUND, 0) == 0;
  UISound::UpdateSoundIcon(isSound);
}

void SoundManager::ToggleSound(std::function<void(bool)> isSoundOn) {
  isSound = !isSound;
  engine::PlayerPrefs::SetInt(IS_SOUND, isSound ? 0 : 1);
  if (isSoundOn) isSoundOn(isSound);
  UISound::UpdateSoundIcon(isSound);
}

void UISound::Awake() {
  if (!Instance) Instance = this;
}

void UISound::UpdateSoundIcon(bool isSound) {
  if (UISound* icon = Instance.TryGet()) icon->soundImage->sprite = isSound ? icon->soundOnSprite : icon->soundOffSprite;
}

void UISound::UpdateMusicIcon(bool isMusic) {
  if (UISound* icon = Instance.TryGet()) icon->musicImage->sprite = isMusic ? icon->musicOnSprite : icon->musicOffSprite;
}
