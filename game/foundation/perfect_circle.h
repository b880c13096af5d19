#pragma once
// A ring that grows while it fades out over half a second, then deactivates its object.
#include "engine/core/registry.h"
#include "engine/render/drawer.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tween.h"

class PerfectCircle : public engine::Component {
  VESKO_COMPONENT(PerfectCircle, engine::Component)
 public:
  engine::Ref<engine::SpriteDrawer> sprite;
  float scaleSpeed = 5;
  engine::Ref<engine::ParticleSystem> ps;

  void OnEnabled() override;
  void OnFrame() override;

 private:
  engine::Tween fade_;
};
