#pragma once
// Plays a clip. Playback is kept on the frame clock: a clip of length L at pitch p plays for L / p
// seconds of real (unscaled) frame time from Play, whether or not a device is open, so the game
// behaves the same with sound, with the null driver and with no device at all, and headless runs stay
// repeatable. The device only makes it heard.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/registry.h"

namespace engine {

class AudioSource : public Component {
  VESKO_COMPONENT(AudioSource, Component)
 public:
  AudioClipRef clip;
  float pitch = 1;
  float volume = 1;
  bool loop = false;
  // Off by default: the game starts its sounds itself, behind its sound switch.
  bool playOnWake = false;

  ~AudioSource() override;

  // Starts the clip from its beginning (again, if it was playing). A source that is disabled or on
  // an inactive object does not play.
  void Play();
  void Stop();
  // True from Play until the clip's length at its pitch has passed on the frame clock (always, while
  // looping), unless stopped.
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;
  // How often Play started it.
  int PlayCount() const { return playCount_; }

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  double PositionNow() const;
  void Sync();
  void PushSettings();
  bool playing_ = false;
  double position_ = 0;  // seconds into the clip when last synced
  double syncedAt_ = 0;  // FrameClock().unscaledElapsed of that sync
  int playCount_ = 0;
  audio_device::Handle source_;
  float sentPitch_ = -1, sentVolume_ = -1;
  int sentLoop_ = -1;
};

// Where the sounds are heard; they are interface sounds, so only the overall volume matters.
class AudioListener : public Component {
  VESKO_COMPONENT(AudioListener, Component)
 public:
  // Overall volume, 0 to 1.
  static inline float volume = 1;
  static void SetVolume(float value);
};

}  // namespace engine
