/*
 * Writes application-wide settings once and does not restore them afterwards.
 */
#include "game/foundation/fps_handler.h"

#include "engine/core/application.h"

VESKO_REGISTER(FPSHandler, "FPSHandler", [](auto&) {})

void FPSHandler::OnWake() {
  engine::Application::vsyncInterval = 0;
  engine::Application::frameRateCap = 60;
}
