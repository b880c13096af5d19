#include "game/gameplay/player_view.h"

#include <string>

#include "engine/core/log.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"

VESKO_REGISTER(PlayerView, "PlayerView", [](auto& t) {
  t.Field("self", &PlayerView::self);
  t.Field("dead", &PlayerView::dead);
  t.Field("drown", &PlayerView::drown);
  t.Field("speedUp", &PlayerView::speedUp);
})

void PlayerView::Start() {
  engine::Transform* root = transform();
  if (root->childCount() == 0) {
    engine::Log::Error("PlayerView on '" + gameObject()->name + "': the runner has no rig (first child)");
    SetEnabled(false);
    return;
  }
  rig = root->GetChild(0);
  rb = GetComponent<engine::Rigidbody>();
  if (!rb) engine::Log::Error("PlayerView on '" + gameObject()->name + "': no Rigidbody on the runner");

  auto& views = Controller::self->playerController->playerViews;
  views.emplace_back(this);
  gameObject()->name = "Player" + std::to_string(views.size());
}
