/*
 * Switches one overlay object on or off through a shared helper, with the first live instance as
 * the access point.
 */
#include "game/ui/loader_service.h"

#include "engine/core/log.h"

VESKO_REGISTER(LoaderService, "LoaderService", [](auto& t) {
  t.Field("loader", &LoaderService::loader);
  t.Method("Show", &LoaderService::Show);
  t.Method("Hide", &LoaderService::Hide);
})

void LoaderService::OnWake() {
  if (!Instance) Instance = this;
}

void LoaderService::Show() { Switch(true); }

void LoaderService::Hide() { Switch(false); }

void LoaderService::Switch(bool on) {
  if (engine::GameObject* overlay = loader.TryGet()) {
    overlay->Activate(on);
  } else {
    // Without an overlay the call only logs, and the caller carries on.
    Report(engine::LogLevel::Error, std::string("no loader object to switch ") + (on ? "on" : "off"));
  }
}
