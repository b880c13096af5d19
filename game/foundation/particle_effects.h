#pragma once
// A set of particle systems played together; the object deactivates itself (back to its pool) once
// every one of them has stopped.
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/particle_system.h"

class ParticleEffects : public engine::Component {
  VESKO_COMPONENT(ParticleEffects, engine::Component)
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> ps;

  void OnEnabled() override;
  void OnFrame() override;

 private:
  bool isToDisable = false;
};
