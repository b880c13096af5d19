#pragma once
// Random celebration shots: every `maxWaitForNextParticle` seconds one free shot system (an object of
// its own under this one) fires at a random point; a shot object that has finished goes back to being
// free. After Disable no more shots fire and the object deactivates itself once every shot is over.
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/particle_system.h"

class CelebrationParticleSystem : public engine::Component {
  VESKO_COMPONENT(CelebrationParticleSystem, engine::Component)
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
  float maxWaitForNextParticle = 1;
  float minRandomXRange = -1;
  float maxRandomXRange = 1;
  float minRandomYRange = 0;
  float maxRandomYRange = 2;

  void OnFrame() override;
  // Stops further shots for good.
  void Disable();

 private:
  void Shot();
  void ReportMissing();
  // Progress toward the next shot, in units of maxWaitForNextParticle.
  float time = 0;
  bool isDisable = false;
};
