/*
 * Moves a pooled object to the requested position before activating it, so it does not become
 * active where it stood before.
 */
#include "game/gameplay/effect_controller.h"

#include "engine/render/particle_system.h"
#include "game/foundation/object_pool.h"

VESKO_REGISTER(EffectController, "EffectController", [](auto& t) { t.Field("pool", &EffectController::pool); })

engine::GameObject* EffectController::Show(const engine::vec3& position, int index) {
  engine::GameObject* effect = pool->Pool(index);
  effect->transform()->SetPosition(position);
  effect->Activate(true);
  // An effect without a particle system is still activated and returned.
  if (auto* ps = effect->Find<engine::ParticleSystem>()) ps->Play();
  return effect;
}
