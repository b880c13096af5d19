// The level pieces' rules of a runner: what touching a heel stack, a stair, a rail, the finish line, the
// bonus end, a knock-back object or an obstacle does, and how the race ends.
#include "game/gameplay/player_view.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/foundation/utility_service.h"
#include "game/foundation/vect.h"
#include "game/foundation/wait.h"
#include "game/gameplay/bonus_end_point_view.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/heels_stack_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/obstacle_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/race_layers.h"
#include "game/gameplay/rail_view.h"

namespace {
// Wall-clock rate limits of the knock-back objects and the walls.
constexpr double kPieceInterval = 0.2;
// While this lift lasts, other steps are ignored.
constexpr float kStairLiftTime = 0.3f;
// Used both ways: for lowering the rig onto the rail and for raising it to the heels again.
constexpr float kRailRigTime = 1;
// Shorter than the rig's rise, so the runner is back under the ground rules while its body is
// still going up.
constexpr float kRailLandTime = 0.3f;
// Walking speed to the bonus end's last point, in units per second.
constexpr float kBonusWalkSpeed = 1;
}  // namespace


// Sorts the touched piece by its layer; the component each rule needs is looked up inside that
// rule. Pickups depend on play running, while stairs, rails, the finish line and the bonus end
// depend on the runner not being dead.
void PlayerView::OnOverlapBegin(engine::Collider* other) {
  // A runner whose start-up failed takes no part in the race.
  if (!other || !rig || !anim || !rb) return;
  engine::GameObject* piece = other->gameObject();
  // A runner that is out (collapsed, drowned) no longer ends anything.
  switch (piece->layer) {
    case RaceLayers::pickup:
      if (GlobalData::isInGamePlay) PickHeels(piece);
      break;
    case RaceLayers::stair:
      if (!dead) TouchStair(piece);
      break;
    case RaceLayers::rail:
      if (!dead) EnterRail(piece);
      break;
    case RaceLayers::finishLine:
      if (!dead) ReachFinishLine();
      break;
    case RaceLayers::bonusEnd:
      if (!dead) ReachBonusEnd(piece);
      break;
    case RaceLayers::knockBack:
      TouchKnockBack(piece);
      break;
    default:
      break;
  }
}

// Walls are handled as solid contacts, unlike the pieces above, which the runner passes through as
// overlaps.
void PlayerView::OnContactBegin(const engine::Collision& collision) {
  if (!collision.collider || !rig || !anim || !rb) return;
  engine::GameObject* piece = collision.collider->gameObject();
  if (piece->layer == RaceLayers::obstacle && !dead) HitObstacle(piece);
}

void PlayerView::PickHeels(engine::GameObject* pickup) {
  auto* stack = pickup->Find<HeelsStackView>();
  if (!stack)
    return ReportOnce("pickup", engine::LogLevel::Error,
                      "the heel pickup '" + pickup->name + "' (layer " + std::to_string(RaceLayers::pickup) +
                          ") has no HeelsStackView");
  // A stack already marked as taken gives nothing, so a second overlap with it does not add its
  // heels again.
  if (stack->pick) return;
  UpdateHeels(stack->value, false);
  stack->Picked();
}

void PlayerView::TouchStair(engine::GameObject* stairObject) {
  // The step the runner already stands on is skipped; otherwise touching it again after the last
  // heel was spent would end the climb there.
  if (GlobalData::isGameOver || stair == stairObject) return;
  if (currentHeight > 0) return AdjustToStairHeight(stairObject);
  // Out of heels on a new step: this is where the climb ends, as a win.
  EndRace();
  anim->SetBool(AnimationHash::Win, true);
  EnableEndOrbit();
  StartRoutine(WaitAndShowGameOver(true));
}

void PlayerView::AdjustToStairHeight(engine::GameObject* stairObject) {
  // The step is not recorded during another lift, so touching it again later still counts.
  if (changingStair) return;
  // Besides holding off other steps, this stops CheckShortCutRun from handing the body to the
  // physics in the middle of the lift.
  changingStair = true;
  isInStair = true;
  stair = stairObject;
  engine::Ref<PlayerView> me(this);
  // Lifts the root to the step's world height. The rig's local height is untouched, so the heel
  // stack rides on top of it.
  engine::Tweens::MoveY(transform(), stairObject->transform()->position().y, kStairLiftTime).OnComplete([me] {
    if (PlayerView* view = me.TryGet()) view->changingStair = false;
  });
}

void PlayerView::EnterRail(engine::GameObject* entry) {
  // The ride goes on through any further entry collider, and a rail touched before or after play
  // has no effect.
  if (isInRail || !GlobalData::isInGamePlay) return;
  auto* piece = entry->Find<RailColliderView>();
  RailView* rail = piece ? piece->railView.TryGet() : nullptr;
  engine::Spline* path = rail ? rail->spline.TryGet() : nullptr;
  if (!path)
    return ReportOnce(
        "rail", engine::LogLevel::Error,
        "the rail entry '" + entry->name + "' (layer 11) has no RailColliderView with a rail and its spline");
  if (!splineController)
    return ReportOnce("follower", engine::LogLevel::Error, "no SplineFollower to ride the rail '" + entry->name + "'");
  // Set once the rail, its spline and the follower are known to exist, so a faulty entry leaves
  // the runner on its feet.
  isInRail = true;
  // Holds the root's position at entry; OnRailEnded uses the height from it to bring the runner
  // down to the level it left.
  lastMainPlayerHeight = transform()->position();
  anim->SetBool(AnimationHash::Rail, true);
  // The spline is in place before the follower is enabled and restarted, so the ride begins on
  // this rail and not on the one before.
  splineController->SetSpline(path);
  splineController->SetEnabled(true);
  splineController->Restart();
  // The heels stay counted for after the rail; only the body comes down to it.
  heightTween_.Kill();
  heightTween_ = engine::Tweens::LocalMoveY(rig.Get(), 0, kRailRigTime);
}

void PlayerView::OnRailEnded() {
  // Ends that arrive with no ride under way are ignored; they would pull the runner to an old
  // entry height.
  if (!isInRail) return;
  anim->SetBool(AnimationHash::Rail, false);
  heightTween_.Kill();
  heightTween_ = engine::Tweens::LocalMoveY(rig.Get(), currentHeight, kRailRigTime);
  // The follower turned the runner along the curve; it stands upright again with its heading kept.
  engine::vec3 heading = transform()->forward();
  // Example: leaving a rail with forward (0, -0.6, 0.8), the runner ends up facing (0, 0, 1). A
  // forward that points straight up or down leaves nothing to normalise, and the rotation stays as
  // it is.
  heading.y = 0;
  if (engine::math::Magnitude(heading) > 0.00001f)
    transform()->SetRotation(engine::math::LookRotation(engine::math::Normalized(heading), Vect::up));
  engine::Ref<PlayerView> me(this);
  engine::Tweens::LocalMoveY(transform(), lastMainPlayerHeight.y, kRailLandTime).OnComplete([me] {
    PlayerView* view = me.TryGet();
    if (!view) return;
    // Cleared on landing and not when the rail ends, so CheckShortCutRun cannot spend heels or
    // jump while the runner is still coming down.
    view->isInRail = false;
    if (view->splineController) view->splineController->SetEnabled(false);
  });
  if (!railEndFromFollower_) gameObject()->Send("RailEnded");
}

// A bot just takes its pose and the race goes on. The player's race ends here if it is not first,
// with heels or without, or if it is first with none left; first with heels, it runs on to the
// stairs.
void PlayerView::ReachFinishLine() {
  PlayerController* players = Controller::self ? Controller::self->playerController.TryGet() : nullptr;
  if (!players) return ReportOnce("registry", engine::LogLevel::Error, "no runner registry (Controller.playerController)");
  auto& reached = players->reachedPlayer;
  // A runner can touch the line more than once; a second entry would distort the order of arrival.
  if (std::find(reached.begin(), reached.end(), engine::Ref<PlayerView>(this)) != reached.end()) return;
  reached.emplace_back(this);
  // Asked after the runner has joined the list, so isWin can find it there.
  const bool first = players->isWin(this);
  if (!self) {
    anim->SetBool(AnimationHash::Jump, false);
    anim->SetBool(first ? AnimationHash::Win : AnimationHash::Lost, true);
    return;
  }
  // First with heels: the stairs behind the line decide.
  if (first && currentHeight != 0) return;
  EndRace();
  anim->SetBool(first ? AnimationHash::Win : AnimationHash::Lost, true);
  EnableEndOrbit();
  // The line can be crossed in the middle of a jump, and after EndRace the landing code that
  // clears this flag no longer runs.
  anim->SetBool(AnimationHash::Jump, false);
  StartRoutine(WaitAndShowGameOver(first));
}

void PlayerView::ReachBonusEnd(engine::GameObject* point) {
  // isGameOver also covers a second touch: EndRace below sets it, so the walk and the confetti
  // start once.
  if (!self || GlobalData::isGameOver) return;
  auto* end = point->Find<BonusEndPointView>();
  engine::Transform* last = end ? end->lastPointToWalk.TryGet() : nullptr;
  if (!last)
    return ReportOnce("bonus end", engine::LogLevel::Error, "the bonus end '" + point->name +
                                             "' (layer 12) has no BonusEndPointView with a lastPointToWalk");
  // Play stops before the walk, which keeps CheckShortCutRun from spending heels or jumping while
  // the tween moves the runner.
  EndRace();
  anim->SetFloat(AnimationHash::RunSpeed, 1);
  LevelController* levels = Controller::self ? Controller::self->levelController.TryGet() : nullptr;
  LevelView* level = levels ? levels->currentLevelView.TryGet() : nullptr;
  if (engine::ParticleSystem* confetti = level ? level->confetti.TryGet() : nullptr) {
    engine::Transform* c = confetti->transform();
    engine::vec3 at = c->position();
    // Brings the confetti to the height of the runner's body, which heels and stairs may have
    // raised, and keeps its place in the ground plane.
    c->SetPosition({at.x, rig->position().y, at.z});
    confetti->Play();
  } else {
    Report(engine::LogLevel::Warning, "the level has no confetti to play");
  }
  EnableEndOrbit();
  engine::Ref<PlayerView> me(this);
  // Speed-based, so the walk takes as long as the way is: 4 units need 4 seconds. The result is
  // shown on arrival, without the pause the other endings have.
  engine::Tweens::LocalMove(transform(), last->position(), kBonusWalkSpeed)
      .SetSpeedBased()
      .SetEase(engine::Ease::Linear)
      .OnComplete([me] {
        PlayerView* view = me.TryGet();
        if (!view) return;
        view->anim->SetBool(AnimationHash::Win, true);
        view->ShowGameOver(true);
      });
}

// Two limits apply in turn. A touch 0.3 after an accepted one passes this test and restarts its
// clock, but Hit still turns it down, as its own interval is 0.4.
void PlayerView::TouchKnockBack(engine::GameObject* object) {
  if (UtilityService::GetAbsTimeDifference(lastTimeHit) <= kPieceInterval) return;
  lastTimeHit = engine::DateTime::Now();
  engine::vec3 d = transform()->position() - object->transform()->position();
  float length = engine::math::Magnitude(d);
  // Normalised in three dimensions, then the vertical part dropped: pushed away in the ground plane.
  Hit(length > 0.00001f ? engine::vec3(d.x / length, 0, d.z / length) : engine::vec3(0));
}

void PlayerView::HitObstacle(engine::GameObject* wall) {
  if (UtilityService::GetAbsTimeDifference(lastTimeObstacleCheced) <= kPieceInterval || !GlobalData::isInGamePlay)
    return;
  auto* obstacle = wall->Find<ObstacleView>();
  if (!obstacle) return ReportOnce("wall", engine::LogLevel::Error, "the wall '" + wall->name + "' (layer " + std::to_string(RaceLayers::obstacle) + ") has no ObstacleView");
  PlayerController* players = Controller::self ? Controller::self->playerController.TryGet() : nullptr;
  if (!players) return ReportOnce("registry", engine::LogLevel::Error, "no runner registry (Controller.playerController)");
  // Stamped once the wall and the registry have been found, so a contact that was merely reported
  // does not use up the interval.
  lastTimeObstacleCheced = engine::DateTime::Now();
  const float needed = obstacle->heightNeeded;
  // Strictly higher: a stack exactly as high as the wall does not clear it.
  if (currentHeight > players->GetHeightNeeded(needed)) {
    // More heels than the wall is high: over it, spending its height with the fraction dropped.
    obstacle->Release(this);
    // A wall of 2.7 costs 2 heels and one of 0.5 costs none. Passing true gives the slower
    // lowering of the rig.
    UpdateHeels(needed > 0 ? -static_cast<int>(needed) : 0, true);
    return;
  }
  // A bot is handed to the wall and stays in the race; what follows is the player's loss.
  if (!self) return obstacle->Hold(this);
  EndRace();
  StartRoutine(WaitAndShowGameOver(false));
  // The Animator has to stop first, or it would go on posing the bones against the physics.
  anim->SetEnabled(false);
  dead = true;
  // The ragdoll takes over and collapses.
  SetRagdollSimulated(joints, true);
  // The bodies were made kinematic at start-up; joining the simulation alone would leave them
  // hanging in their last pose.
  for (const auto& joint : joints)
    if (engine::Rigidbody* body = joint.TryGet()) body->isKinematic = false;
}

// Both flags are needed: clearing isInGamePlay stops pickups, rails, walls and heel spending,
// while isGameOver keeps the stairs and the bonus end from ending the race a second time.
void PlayerView::EndRace() {
  GlobalData::isInGamePlay = false;
  GlobalData::isGameOver = true;
}

// Optional for the ending: without the orbit there is one warning, and the result still follows.
void PlayerView::EnableEndOrbit() {
  Cam::CameraController* camera = Controller::self ? Controller::self->cameraController.TryGet() : nullptr;
  if (camera && camera->yRotation) {
    camera->yRotation->SetEnabled(true);
    return;
  }
  ReportOnce("orbit", engine::LogLevel::Warning, "the camera rig has no end orbit (yRotation) to turn on");
}

// The pause leaves time to see the pose or the collapse before the result. win is taken by value
// because the routine outlives the call that started it.
engine::Routine PlayerView::WaitAndShowGameOver(bool win) {
  co_yield Wait::one;
  ShowGameOver(win);
}

// The endings meet here, directly after the bonus walk or through the pause above. Without a game
// flow the race stays stopped and no result appears.
void PlayerView::ShowGameOver(bool win) {
  GameController* game = Controller::self ? Controller::self->gameController.TryGet() : nullptr;
  if (!game) return ReportOnce("game", engine::LogLevel::Error, "no game flow (Controller.gameController) to end the level");
  game->DoGameOver(win, true);
}
