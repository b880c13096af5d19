/*
 * Caches the main camera on the first frame, or disables itself without one, and then turns toward
 * it in OnFrame.
 */
#include "game/foundation/billboard.h"

#include "engine/core/log.h"

VESKO_REGISTER(Billboard, "Billboard", [](auto&) {})

void Billboard::OnFirstFrame() {
  mainCamera = engine::Camera::main();
  if (!mainCamera) {
    Report(engine::LogLevel::Warning, "no main camera to face; it stays as it is");
    SetEnabled(false);
  }
}

void Billboard::OnFrame() { transform()->LookAt(mainCamera->transform()->position()); }
