/*
 * Runs a pool of shot systems in which a shot object's active flag is the only record of whether
 * it is busy. Each frame first frees finished shots, then fires or adds to the wait, and after
 * Disable checks whether the object can go inactive. Firing takes the first free entry in list
 * order.
 */
#include "game/foundation/celebration_particle_system.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

VESKO_REGISTER(CelebrationParticleSystem, "CelebrationParticleSystem", [](auto& t) {
  t.Field("particleSystems", &CelebrationParticleSystem::particleSystems);
  t.Field("maxWaitForNextParticle", &CelebrationParticleSystem::maxWaitForNextParticle);
  t.Field("minRandomXRange", &CelebrationParticleSystem::minRandomXRange);
  t.Field("maxRandomXRange", &CelebrationParticleSystem::maxRandomXRange);
  t.Field("minRandomYRange", &CelebrationParticleSystem::minRandomYRange);
  t.Field("maxRandomYRange", &CelebrationParticleSystem::maxRandomYRange);
  t.Method("Disable", &CelebrationParticleSystem::Disable);
})

void CelebrationParticleSystem::Disable() { isDisable = true; }

void CelebrationParticleSystem::ReportMissing() {
  ReportOnce("missing system", engine::LogLevel::Warning, "lists a shot system that does not exist");
}

void CelebrationParticleSystem::OnFrame() {
  for (const auto& system : particleSystems) {
    if (!system) {
      ReportMissing();
      continue;
    }
    engine::GameObject* shot = system->gameObject();
    // Freeing comes before firing, so a shot that has stopped can be reused in this same frame.
    if (shot->IsActivated() && system->isStopped()) shot->Activate(false);
  }

  // With a wait of 2 and frames of 0.5 seconds, time grows by 0.25: it is exactly 1 after four
  // frames, 1.25 after the fifth, and the sixth fires.
  if (time > 1 && !isDisable) {
    Shot();
    time = 0;
  } else {
    // A wait of 0 (or less) means a shot whenever one may come, rather than 0/0.
    time += maxWaitForNextParticle > 0 ? engine::FrameClock().frameTime / maxWaitForNextParticle : 2.0f;
  }

  if (isDisable) {
    // Missing entries do not hold this up, and an empty list deactivates at once.
    for (const auto& system : particleSystems)
      if (system && system->gameObject()->IsActivated()) return;
    gameObject()->Activate(false);
  }
}

void CelebrationParticleSystem::Shot() {
  for (const auto& system : particleSystems) {
    if (!system || system->gameObject()->IsActivated()) continue;
    system->gameObject()->Activate(true);
    // x before y: the draws come in that order from the one random sequence.
    float x = engine::Random::Range(minRandomXRange, maxRandomXRange);
    float y = engine::Random::Range(minRandomYRange, maxRandomYRange);
    system->transform()->SetLocalPosition({x, y, 0});
    system->Play();
    return;
  }
  // Every shot busy: this one is skipped.
}
