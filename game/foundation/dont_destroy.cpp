/*
 * The first to wake claims the static Instance; while that reference holds, later ones destroy
 * their own object.
 */
#include "game/foundation/dont_destroy.h"

VESKO_REGISTER(DontDestroy, "DontDestroy", [](auto&) {})

void DontDestroy::Awake() {
  if (Instance) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  engine::DontDestroyOnLoad(gameObject());
}
