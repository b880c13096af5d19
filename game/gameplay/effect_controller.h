/*
 * Show takes its object from pool, so pool must be set before the first call.
 */
#pragma once
// Places pooled particle effects.
#include "engine/core/registry.h"

class ObjectPool;

class EffectController : public engine::Component {
  VESKO_COMPONENT(EffectController, engine::Component)
 public:
  engine::Ref<ObjectPool> pool;

  engine::GameObject* Show(const engine::vec3& position, int index);
};
