/*
 * The shared Instance settles which object survives: the first to wake claims it.
 */
#include "game/foundation/dont_destroy.h"

VESKO_REGISTER(DontDestroy, "DontDestroy", [](auto&) {})

void DontDestroy::OnWake() {
  if (Instance) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  engine::KeepAlive(gameObject());
}
