#include "game/gameplay/self_player_view.h"

#include <string>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/foundation/utility_service.h"
#include "game/foundation/vect.h"
#include "game/foundation/wait.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_slide_movement.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/point_pop_up_view.h"
#include "game/gameplay/race_layers.h"

VESKO_REGISTER(SelfPlayerView, "SelfPlayerView", [](auto& t) {
  t.Field("pointView", &SelfPlayerView::pointView);
  t.Field("count", &SelfPlayerView::count);
  t.Field("playerView", &SelfPlayerView::playerView);
  t.Field("offset", &SelfPlayerView::offset);
  t.Method("ShowPopUp", &SelfPlayerView::ShowPopUp);
})

namespace {
constexpr double kAttackInterval = 0.2;
const char* const kPopUpPath = "Prefabs/PlayerPointPopUp";
}  // namespace

void SelfPlayerView::OnFirstFrame() {
  playerView = Find<PlayerView>();
  lastTimeHit = engine::DateTime::Now();
  if (!playerView) {
    Report(engine::LogLevel::Error, "no PlayerView on the object; it does nothing");
    SetEnabled(false);
    return;
  }
  InitialisePointPopUp();
  // A broken pop-up costs only the pop-up: the runner still steers.
  InitialisePlayerSlideMovement();
}

void SelfPlayerView::InitialisePointPopUp() {
  engine::GameObject* source = engine::Resources::Load(kPopUpPath);
  PointPopUpView* view = source ? source->Find<PointPopUpView>() : nullptr;
  if (!view) {
    engine::Log::Error(std::string("SelfPlayerView: no pop-up template \"") + kPopUpPath +
                       (source ? "\" with a PointPopUpView" : "\"") + "; heel gains show no pop-up");
    return;
  }
  engine::GameObject* popUp = engine::Spawn(source);
  popUp->transform()->SetParent(transform()->root());
  popUp->transform()->SetLocalPosition(Vect::zero);
  pointView = popUp->Find<PointPopUpView>();
  popUp->Activate(false);
}

void SelfPlayerView::InitialisePlayerSlideMovement() {
  auto* movement = gameObject()->Add<PlayerSlideMovement>();
  movement->speed = 1;
  movement->playerView = playerView;
  movement->slideOffset = 10;
  Controller* registry = Controller::self.TryGet();
  if (Cam::CameraController* rig = registry ? registry->cameraController.TryGet() : nullptr)
    movement->mainCam = rig->touchCamera;
}

void SelfPlayerView::OnFrame() {
  PointPopUpView* view = pointView.TryGet();
  if (!view) return;
  Controller* registry = Controller::self.TryGet();
  PlayerController* players = registry ? registry->playerController.TryGet() : nullptr;
  PlayerView* player = players ? players->selfPlayer.TryGet() : nullptr;
  engine::Transform* rig = player ? player->rig.TryGet() : nullptr;
  if (!rig) return;
  // Follows the rig's height, so it rides above the heel stack.
  view->transform()->SetLocalPosition(rig->localPosition() + offset);
}

void SelfPlayerView::ShowPopUp(int value) {
  PointPopUpView* view = pointView.TryGet();
  if (!view) return;
  // Gains while the clip still runs add up into one number.
  count = view->IsPlaying() ? count + value : value;
  view->gameObject()->Activate(true);
  if (view->text) view->text->text = "+" + std::to_string(count);
  view->Replay();
}

void SelfPlayerView::OnOverlapBegin(engine::Collider* other) {
  if (!other || other->gameObject()->layer != RaceLayers::water) return;
  // Once drowned, or once the level has ended, water changes nothing.
  if (GlobalData::isGameOver || playerView->drown) return;
  Drown();
}

void SelfPlayerView::Drown() {
  playerView->dead = true;
  playerView->drown = true;
  if (Cam::CameraController* rig = Controller::self->cameraController.TryGet())
    rig->stoppedFollowing = true;
  else
    engine::Log::Warning("SelfPlayerView: no camera rig to stop following the drowned runner");
  StartRoutine(WaitAndShowGameOver(false));
}

engine::Routine SelfPlayerView::WaitAndShowGameOver(bool win) {
  co_yield Wait::one;
  Controller::self->gameController->DoGameOver(win, true);
}

void SelfPlayerView::OnContactBegin(const engine::Collision& collision) {
  PlayerView& self = *playerView;
  PlayerView* other = collision.gameObject ? collision.gameObject->Find<PlayerView>() : nullptr;
  if (self.gotHit || !other || other == self.playerToHit.TryGet()) return;
  // Never itself, and no blows from or at a runner that is down.
  if (other == &self || self.dead || other->dead) return;
  if (!(UtilityService::GetAbsTimeDifference(lastTimeHit) > kAttackInterval)) return;
  lastTimeHit = engine::DateTime::Now();
  self.playerToHit = other;
  self.anim->SetTrigger(AnimationHash::Attack);
}
