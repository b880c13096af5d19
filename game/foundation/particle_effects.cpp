#include "game/foundation/particle_effects.h"

#include "engine/core/log.h"

VESKO_REGISTER(ParticleEffects, "ParticleEffects", [](auto& t) { t.Field("ps", &ParticleEffects::ps); })

void ParticleEffects::OnEnabled() {
  for (const auto& system : ps) {
    if (system) {
      system->Play();
    } else {
      // A gone system counts as stopped, so the effect still returns to its pool.
      ReportOnce("missing system", engine::LogLevel::Warning, "lists a particle system that does not exist");
    }
  }
}

void ParticleEffects::OnFrame() {
  isToDisable = true;
  for (const auto& system : ps) {
    if (system && !system->isStopped()) {
      isToDisable = false;
      break;
    }
  }
  if (isToDisable) gameObject()->Activate(false);
}
