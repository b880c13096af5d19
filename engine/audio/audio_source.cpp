/*
 * Keeps each source's playing state on the frame clock and mirrors it to an OpenAL source when
 * there is one. Play sets the clock side before it touches the device, so a silent clip or a
 * missing device changes nothing in that state. OnFrame then folds the passed time into the
 * position and sends changed settings.
 */
#include "engine/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/launch.h"

namespace engine {

VESKO_REGISTER(AudioSource, "AudioSource", [](auto& t) {
  t.Field("clip", &AudioSource::clip);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("volume", &AudioSource::volume);
  t.Field("loop", &AudioSource::loop);
  t.Field("playOnWake", &AudioSource::playOnWake);
  t.Method("Play", &AudioSource::Play);
  t.Method("Stop", &AudioSource::Stop);
})

VESKO_REGISTER(AudioListener, "AudioListener", [](auto&) {})

namespace {
const LaunchReset kLaunchVolume{[] { AudioListener::SetVolume(1); }};

// The device takes no pitch of 0; the frame clock stands still instead.
constexpr float kLowestDevicePitch = 1e-3f;
}  // namespace

AudioSource::~AudioSource() { audio_device::DeleteSource(source_); }

void AudioSource::OnEnabled() {
  if (playOnWake) Play();
}

void AudioSource::OnDisabled() { Stop(); }

void AudioSource::OnDestroyed() { audio_device::DeleteSource(source_); }

// From position 0, 2 seconds at pitch 1.5 give 3; a 2-second clip is then at 1 when looping and at
// 2, its end, when not. A negative or non-finite pitch holds the position.
double AudioSource::PositionNow() const {
  double elapsed = std::max(0.0, FrameClock().unscaledElapsed - syncedAt_);
  double p = std::isfinite(pitch) ? std::max(0.0f, pitch) : 0.0;
  double pos = position_ + elapsed * p;
  double length = clip ? clip->length() : 0.0;
  if (loop && length > 0) return std::fmod(pos, length);
  return std::min(pos, length);
}

void AudioSource::Sync() {
  // Must come before syncedAt_ moves, since PositionNow measures from it. Syncing each frame also
  // keeps a new pitch from being applied to time already passed.
  position_ = PositionNow();
  syncedAt_ = FrameClock().unscaledElapsed;
  // Over on the clock; the device plays out whatever it still holds of the tail.
  if (!loop && (!clip || position_ >= clip->length())) playing_ = false;
}

void AudioSource::PushSettings() {
  if (!audio_device::Valid(source_)) return;
  float p = std::isfinite(pitch) ? std::max(pitch, kLowestDevicePitch) : 1.0f;
  float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (p != sentPitch_) alSourcef(source_.id, AL_PITCH, sentPitch_ = p);
  if (v != sentVolume_) alSourcef(source_.id, AL_GAIN, sentVolume_ = v);
  if (int l = loop ? 1 : 0; l != sentLoop_) alSourcei(source_.id, AL_LOOPING, (sentLoop_ = l) ? AL_TRUE : AL_FALSE);
}

void AudioSource::Play() {
  // Not IsEnabledAndActive: a component woken in the same batch may ask before this one's enable ran.
  if (!enabled() || !gameObject()->IsActive()) {
    Log::Warning("audio: the source on '" + name() + "' is disabled or inactive and cannot play");
    return;
  }
  if (!clip) return;
  playing_ = true;
  position_ = 0;
  syncedAt_ = FrameClock().unscaledElapsed;
  ++playCount_;
  unsigned buffer = clip->DeviceBuffer();
  if (!buffer) return;  // silent clip, or no device: the frame clock alone keeps the state
  if (!audio_device::Valid(source_)) {
    source_ = audio_device::NewSource();
    // No clamped setting can equal -1, so PushSettings sends all three to the new source.
    sentPitch_ = sentVolume_ = -1;
    sentLoop_ = -1;
    if (!audio_device::Valid(source_)) return;
  }
  // OpenAL refuses to change the buffer of a playing source, so it is stopped first.
  alSourceStop(source_.id);
  alSourcei(source_.id, AL_BUFFER, static_cast<ALint>(buffer));
  PushSettings();
  alSourceRewind(source_.id);
  alSourcePlay(source_.id);
}

void AudioSource::Stop() {
  playing_ = false;
  position_ = 0;
  if (audio_device::Valid(source_)) alSourceStop(source_.id);
}

void AudioSource::OnFrame() {
  if (!playing_) return;
  Sync();
  PushSettings();
}

float AudioSource::time() const { return playing_ ? static_cast<float>(PositionNow()) : 0.0f; }

bool AudioSource::isPlaying() const {
  // A looping clip of length 0 does not count as playing. Otherwise the position is worked out
  // afresh, so the end shows even before the next Sync.
  return playing_ && clip && (loop ? clip->length() > 0 : PositionNow() < clip->length());
}

void AudioListener::SetVolume(float value) {
  volume = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
  audio_device::ApplyListenerGain(volume);
}

}  // namespace engine
