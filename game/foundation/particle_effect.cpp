#include "game/foundation/particle_effect.h"

#include "engine/core/log.h"

VESKO_REGISTER(ParticleEffect, "ParticleEffect", [](auto&) {})

void ParticleEffect::OnFirstFrame() {
  ps = Find<engine::ParticleSystem>();
  if (!ps) {
    engine::Log::Warning("ParticleEffect on '" + name() + "' has no particle system on its object; it stays off");
    SetEnabled(false);
    return;
  }
  // Only the first activation plays it here; whoever reuses the instance plays it again.
  ps->Play();
}

void ParticleEffect::OnFrame() {
  if (ps && ps->isStopped()) gameObject()->Activate(false);
}
