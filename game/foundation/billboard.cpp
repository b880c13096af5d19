#include "game/foundation/billboard.h"

#include "engine/core/log.h"

VESKO_REGISTER(Billboard, "Billboard", [](auto&) {})

void Billboard::OnFirstFrame() {
  mainCamera = engine::Camera::main();
  if (!mainCamera) {
    engine::Log::Warning("Billboard on '" + gameObject()->name + "': no main camera to face; it stays as it is");
    SetEnabled(false);
  }
}

void Billboard::OnFrame() { transform()->LookAt(mainCamera->transform()->position()); }
