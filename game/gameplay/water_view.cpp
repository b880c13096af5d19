#include "game/gameplay/water_view.h"

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/race_layers.h"

VESKO_REGISTER(WaterView, "WaterView", [](auto&) {})

namespace {
// The splash sits on the water's surface as the player sees it, whatever the trigger's depth.
constexpr float kSplashHeight = 0.22f;
}  // namespace

void WaterView::OnOverlapBegin(engine::Collider* other) {
  if (!other || other->gameObject()->layer != RaceLayers::runnerBody) return;
  Controller* registry = Controller::self.TryGet();
  PlayerController* players = registry ? registry->playerController.TryGet() : nullptr;
  engine::GameObject* splash = players ? players->splashPrefab.TryGet() : nullptr;
  if (!splash) {
    ReportOnce("no splash", engine::LogLevel::Warning, "no splashPrefab on the runner registry; no splash");
    return;
  }
  engine::vec3 at = other->transform()->position();
  engine::Spawn(splash, engine::vec3(at.x, kSplashHeight, at.z), engine::quat(1, 0, 0, 0));
}
