/*
 * Keeps an emitter's play state: Play stamps the frame clock and isPlaying compares against that
 * stamp, so a one-shot ends without any update call.
 */
#include "engine/render/particle_system.h"

#include "engine/core/clock.h"

namespace engine {
VESKO_REGISTER(ParticleSystem, "ParticleSystem", [](auto& t) {
  t.Field("startColor", &ParticleSystem::startColor);
  t.Field("duration", &ParticleSystem::duration);
  t.Field("loop", &ParticleSystem::loop);
  t.Field("playOnWake", &ParticleSystem::playOnWake);
})

void ParticleSystem::OnWake() {
  if (playOnWake) Play();
}

// Calling this while playing restarts the duration and counts as another play.
void ParticleSystem::Play() {
  playing_ = true;
  startedAt_ = FrameClock().elapsed;
  ++playCount_;
}

void ParticleSystem::Stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const {
  if (!playing_) return false;
  return loop || FrameClock().elapsed - startedAt_ < duration;
}

}  // namespace engine
