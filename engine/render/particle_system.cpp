/*
 * Tracks whether an emitter is playing by the clock alone: Play stamps the start time and
 * isPlaying compares it with the duration when asked, so no update per frame is needed.
 */
#include "engine/render/particle_system.h"

#include "engine/core/time.h"

namespace engine {
VESKO_REGISTER(ParticleSystem, "ParticleSystem", [](auto& t) {
  t.Field("startColor", &ParticleSystem::startColor);
  t.Field("duration", &ParticleSystem::duration);
  t.Field("loop", &ParticleSystem::loop);
  t.Field("playOnAwake", &ParticleSystem::playOnAwake);
})

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  startedAt_ = Time::time;
  ++playCount_;
}

void ParticleSystem::Stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const {
  if (!playing_) return false;
  // A one-shot runs out here while playing_ stays true.
  return loop || Time::time - startedAt_ < duration;
}

}  // namespace engine
