/*
 * Writes two application-wide settings on waking, so they outlast the object.
 */
#include "game/foundation/fps_handler.h"

#include "engine/core/application.h"

VESKO_REGISTER(FPSHandler, "FPSHandler", [](auto&) {})

void FPSHandler::Awake() {
  engine::Application::vSyncCount = 0;
  engine::Application::targetFrameRate = 60;
}
