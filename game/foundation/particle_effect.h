#pragma once
// Self-returning effects: each deactivates its own object when it has finished, which hands a pooled
// instance back to its ObjectPool.
#include "engine/core/registry.h"
#include "engine/render/particle_system.h"

// One particle system on its own object, played in the first frame.
class ParticleEffect : public engine::Component {
  VESKO_COMPONENT(ParticleEffect, engine::Component)
 public:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Ref<engine::ParticleSystem> ps;
};
