#include "game/gameplay/player_view.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/input/input.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/foundation/utility_service.h"
#include "game/foundation/vect.h"
#include "game/foundation/wait.h"
#include "game/gameplay/bonus_end_point_view.h"
#include "game/gameplay/bot_view.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/heel_holder_view.h"
#include "game/gameplay/heels_stack_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/obstacle_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/rail_view.h"
#include "game/gameplay/self_player_view.h"
#include "game/services/sound_manager.h"

VESKO_REGISTER(PlayerView, "PlayerView", [](auto& t) {
  t.Field("self", &PlayerView::self);
  t.Field("rig", &PlayerView::rig);
  t.Field("currentHeight", &PlayerView::currentHeight);
  t.Field("moveSpeed", &PlayerView::moveSpeed);
  t.Field("speedUpMovement", &PlayerView::speedUpMovement);
  t.Field("airSpeed", &PlayerView::airSpeed);
  t.Field("rotationSpeed", &PlayerView::rotationSpeed);
  t.Field("anim", &PlayerView::anim);
  t.Field("isInGround", &PlayerView::isInGround);
  t.Field("isInStair", &PlayerView::isInStair);
  t.Field("isInRail", &PlayerView::isInRail);
  t.Field("changingStair", &PlayerView::changingStair);
  t.Field("speedUp", &PlayerView::speedUp);
  t.Field("GroundMask", &PlayerView::GroundMask);
  t.Field("groundCheckOffset", &PlayerView::groundCheckOffset);
  t.Field("leftFootParent", &PlayerView::leftFootParent);
  t.Field("rightFootParent", &PlayerView::rightFootParent);
  t.Field("leftHeelHolderView", &PlayerView::leftHeelHolderView);
  t.Field("rightHeelHolderView", &PlayerView::rightHeelHolderView);
  t.Field("heelHeight", &PlayerView::heelHeight);
  t.Field("platformPositions", &PlayerView::platformPositions);
  t.Field("minDistanceToSpawnPlatform", &PlayerView::minDistanceToSpawnPlatform);
  t.Field("platformPrefab", &PlayerView::platformPrefab);
  t.Field("isJumping", &PlayerView::isJumping);
  t.Field("gotHit", &PlayerView::gotHit);
  t.Field("jumped", &PlayerView::jumped);
  t.Field("forwardForce", &PlayerView::forwardForce);
  t.Field("upForce", &PlayerView::upForce);
  t.Field("dead", &PlayerView::dead);
  t.Field("drown", &PlayerView::drown);
  t.Field("rb", &PlayerView::rb);
  t.Field("stair", &PlayerView::stair);
  t.Field("splineController", &PlayerView::splineController);
  t.Field("lastMainPlayerHeight", &PlayerView::lastMainPlayerHeight);
  t.Field("joints", &PlayerView::joints);
  t.Field("distanceFromFinishLine", &PlayerView::distanceFromFinishLine);
  t.Field("PlayerNameView", &PlayerView::PlayerNameView);
  t.Field("countShortcut", &PlayerView::countShortcut);
  t.Field("speedUpParticle", &PlayerView::speedUpParticle);
  t.Field("playerToHit", &PlayerView::playerToHit);
  t.Field("lastY", &PlayerView::lastY);
  t.Method("OnRailEnded", &PlayerView::OnRailEnded);
})

namespace {
constexpr int kStairLayer = 10;
// The level pieces, by the layer of the collider a runner touches.
constexpr int kPickupLayer = 8;
constexpr int kRailLayer = 11;
constexpr int kBonusEndLayer = 12;
constexpr int kFinishLineLayer = 13;
constexpr int kObstacleLayer = 14;
constexpr int kKnockBackLayer = 18;
// Wall-clock rate limits of the knock-back objects and the walls.
constexpr double kPieceInterval = 0.2;
constexpr float kStairLiftTime = 0.3f;
constexpr float kRailRigTime = 1;
constexpr float kRailLandTime = 0.3f;
// Walking speed to the bonus end's last point, in units per second.
constexpr float kBonusWalkSpeed = 1;
// The ray starts groundCheckOffset above the root and reaches 0.3 below it.
constexpr float kGroundCheckDistance = 1.8f;
constexpr double kHitInterval = 0.4;
constexpr double kRecoveryTime = 0.3;
constexpr float kHitUpForce = 5;
constexpr float kHitForce = 10;

void Haptic(void (SoundManager::*haptic)()) {
  if (SoundManager* sound = SoundManager::Instance.TryGet()) (sound->*haptic)();
}
}  // namespace

namespace {
// Bodies and colliders of the rig's bones join or leave the physics world together.
void SetRagdollSimulated(const std::vector<engine::Ref<engine::Rigidbody>>& joints, bool on) {
  for (const auto& joint : joints) {
    engine::Rigidbody* body = joint.TryGet();
    if (!body) continue;
    body->SetEnabled(on);
    for (engine::Collider* c : body->gameObject()->FindAll<engine::Collider>()) c->SetEnabled(on);
  }
}
}  // namespace

void PlayerView::OnFirstFrame() {
  lastHit = engine::DateTime::Now();
  const std::string& name = gameObject()->name;
  auto fail = [&](const std::string& problem) {
    engine::Log::Error("PlayerView on '" + name + "': " + problem + "; the runner stays still");
    SetEnabled(false);
  };
  Controller* registry = Controller::self.TryGet();
  PlayerController* players = registry ? registry->playerController.TryGet() : nullptr;
  if (!players) return fail("no runner registry (Controller.playerController)");
  engine::Transform* root = transform();
  if (root->childCount() == 0) return fail("no rig (first child)");
  rig = root->GetChild(0);
  anim = rig->Find<engine::Animator>();
  if (!anim) return fail("no Animator on the rig '" + rig->gameObject()->name + "'");
  rb = Find<engine::Rigidbody>();
  if (!rb) return fail("no Rigidbody");

  joints.clear();
  for (engine::Rigidbody* body : rig->gameObject()->FindAllInChildren<engine::Rigidbody>()) {
    body->isKinematic = true;  // the ragdoll follows the animation until a collapse
    joints.emplace_back(body);
  }
  // Until then the bones take no part in the simulation: they only follow the animation, and dozens of
  // runners' bones touching each other would cost more than the whole race.
  SetRagdollSimulated(joints, false);
  splineController = Find<engine::SplineFollower>();
  if (splineController) {
    engine::Ref<PlayerView> me(this);
    railEndToken_ = splineController->onEndReached.Add([me] {
      PlayerView* view = me.TryGet();
      if (!view) return;
      view->railEndFromFollower_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{view->railEndFromFollower_};
      view->OnRailEnded();
    });
  }

  if (self) {
    if (!Find<SelfPlayerView>()) gameObject()->Add<SelfPlayerView>();
  } else if (!Find<BotView>()) {
    gameObject()->Add<BotView>();
  }

  leftFootParent = anim->BoneTransform(engine::Bone::LeftFoot);
  rightFootParent = anim->BoneTransform(engine::Bone::RightFoot);
  anim->SetFloat(AnimationHash::RunSpeed, 3);

  auto& views = players->playerViews;
  views.emplace_back(this);
  gameObject()->name = "Player" + std::to_string(views.size());

  engine::GameObject* tagTemplate = players->playerNamePrefab.TryGet();
  if (!tagTemplate) {
    engine::Log::Warning("PlayerView on '" + gameObject()->name + "': no playerNamePrefab; the runner has no name tag");
    return;
  }
  PlayerNameView = engine::Spawn(tagTemplate)->Find<::PlayerNameView>();
  if (!PlayerNameView) {
    engine::Log::Error("PlayerView on '" + gameObject()->name + "': playerNamePrefab has no PlayerNameView");
    return;
  }
  if (self) {
    PlayerNameView->Set(engine::Preferences::GetString("playername", "Player"), "", rig);
    PlayerNameView->gameObject()->Activate(false);
  } else {
    std::string botName = players->GetName();
    PlayerNameView->Set(botName, players->GetFlag(), rig);
  }
}

void PlayerView::OnFrame() {
  GroundCheck();

  LevelController* levels = Controller::self ? Controller::self->levelController.TryGet() : nullptr;
  LevelView* level = levels ? levels->currentLevelView.TryGet() : nullptr;
  if (engine::Transform* finish = level ? level->finishLine.TryGet() : nullptr) {
    distanceFromFinishLine = engine::math::Distance(transform()->position(), finish->position());
  } else if (!reportedNoFinishLine_) {
    reportedNoFinishLine_ = true;
    engine::Log::Warning("PlayerView on '" + gameObject()->name + "': the level has no finish line to measure to");
  }

#ifdef VESKO_DEBUG_AIDS
  if (self) {
    if (engine::Input::KeyPressed(engine::Key::T)) UpdateHeels(1, false);
    if (engine::Input::KeyPressed(engine::Key::Y)) UpdateHeels(-4, false);
  }
#endif

  if (GlobalData::isInGamePlay && !dead && !isInRail) CheckShortCutRun();
}

void PlayerView::GroundCheck() {
  engine::RayHit hit;
  engine::vec3 origin = transform()->position() + groundCheckOffset;
  if (engine::Physics::Raycast(origin, -Vect::up, hit, kGroundCheckDistance, GroundMask)) {
    if (hit.collider->gameObject()->layer == kStairLayer) isInStair = true;
    isInGround = true;
    anim->SetBool(AnimationHash::IsInGround, true);
  } else {
    isInGround = false;
    // The grounded pose carries on in the air, except while knocked back.
    anim->SetBool(AnimationHash::IsInGround, !gotHit);
  }
}

void PlayerView::CheckShortCutRun() {
  if (isInGround) {
    if (isJumping) {
      isJumping = false;
      jumped = false;
      rb->isKinematic = true;
      anim->SetBool(AnimationHash::Jump, false);
    }
    // The clock is read last: every grounded runner passes here every frame, and few were hit.
    if (gotHit && !isInRail && UtilityService::GetAbsTimeDifference(lastHit) > kRecoveryTime) {
      gotHit = false;
      rb->isKinematic = true;
      engine::Tweens::LocalMoveY(transform(), lastY, 0.3f);
    }
    speedUp = false;
    countShortcut = 0;
    if (speedUpParticle && speedUpParticle->isPlaying()) speedUpParticle->Stop();
    return;
  }
  if (currentHeight > 0) {
    if (platformPositions.empty() ||
        engine::math::Distance(transform()->position(), platformPositions.back()) > minDistanceToSpawnPlatform)
      SpawnPlatform();
    return;
  }
  if (!isInStair)
    Jump();
  else if (!changingStair)
    rb->isKinematic = false;  // drop onto the stair below
}

void PlayerView::SpawnPlatform() {
  platformPositions.push_back(transform()->position());
  ++countShortcut;
  if (countShortcut > 3 && !speedUp) {
    Haptic(&SoundManager::HapticHeavy);
    if (speedUpParticle) speedUpParticle->Play();
    speedUp = true;
  }
  UpdateHeels(-1, false);
}

void PlayerView::Jump() {
  if (isJumping) return;
  isJumping = true;
  UpdateHeels(-1, false);
  anim->SetBool(AnimationHash::Jump, true);
  rb->isKinematic = false;
  rb->AddForce(Vect::up * upForce, engine::PushKind::Impulse);
  rb->AddForce(transform()->forward() * forwardForce, engine::PushKind::Impulse);
}

void PlayerView::UpdateHeels(int value, bool fromObstacle) {
  float h = currentHeight + Controller::self->playerController->heelHeight * static_cast<float>(value);
  if (h <= 0) h = 0;
  currentHeight = h;
  // One height tween at a time: an older, longer one would otherwise finish last at its own height.
  heightTween_.Kill();
  heightTween_ = engine::Tweens::LocalMoveY(rig.Get(), h, fromObstacle ? 0.8f : 0.2f).SetEase(engine::Ease::Linear);
  if (value >= 1) {
    AddHeel(value);
    if (self) gameObject()->Send("ShowPopUp", value);
  } else {
    RemoveHeel(value);
  }
}

void PlayerView::AddHeel(int heelValue) {
  Haptic(&SoundManager::HapticLight);
  if (!leftHeelHolderView || !rightHeelHolderView) {
    if (!reportedNoHolders_)
      engine::Log::Warning("PlayerView on '" + gameObject()->name + "': no heel holders; the heels do not show");
    reportedNoHolders_ = true;
    return;
  }
  leftHeelHolderView->AddHeel(heelValue);
  rightHeelHolderView->AddHeel(heelValue);
}

void PlayerView::RemoveHeel(int value) {
  if (!leftHeelHolderView || !rightHeelHolderView) {
    if (!reportedNoHolders_)
      engine::Log::Warning("PlayerView on '" + gameObject()->name + "': no heel holders; the heels do not show");
    reportedNoHolders_ = true;
    return;
  }
  leftHeelHolderView->Remove(std::abs(value));
  rightHeelHolderView->Remove(std::abs(value));
  if (currentHeight <= 0) {
    leftHeelHolderView->SafeRemove();
    rightHeelHolderView->SafeRemove();
  }
}

void PlayerView::Hit(const engine::vec3& dir) {
  if (gotHit || UtilityService::GetAbsTimeDifference(lastHit) <= kHitInterval) return;
  lastHit = engine::DateTime::Now();
  gotHit = true;
  gameObject()->Send("OnHit");
  lastY = transform()->position().y;
  rb->isKinematic = false;
  rb->AddForce(Vect::up * kHitUpForce, engine::PushKind::Impulse);
  rb->AddForce(dir * kHitForce, engine::PushKind::Impulse);
}

void PlayerView::Hit() {
  PlayerView* target = playerToHit.TryGet();
  if (!target) return;
  engine::vec3 d = target->transform()->position() - transform()->position();
  float length = engine::math::Magnitude(d);
  // Normalised in three dimensions, then the vertical part dropped.
  engine::vec3 dir = length > 0.00001f ? engine::vec3(d.x / length, 0, d.z / length) : engine::vec3(0);
  target->Hit(dir);
}

void PlayerView::InitialiseHeels(int shoeIndex) {
  if (leftHeelHolderView) return;
  const std::string& name = gameObject()->name;
  engine::Transform* leftFoot = leftFootParent.TryGet();
  engine::Transform* rightFoot = rightFootParent.TryGet();
  if (!leftFoot || !rightFoot || leftFoot->childCount() == 0 || rightFoot->childCount() == 0) {
    engine::Log::Error("PlayerView on '" + name + "': the feet have no anchor (first child) for the heels");
    return;
  }
  const std::string set = "Prefabs/HeelHolders/Heel" + std::to_string(shoeIndex);
  engine::GameObject* leftTemplate = engine::Resources::Load(set + "/LeftHeelHolder");
  engine::GameObject* rightTemplate = engine::Resources::Load(set + "/RightHeelHolder");
  if (!leftTemplate || !rightTemplate || !leftTemplate->Find<HeelHolderView>() ||
      !rightTemplate->Find<HeelHolderView>()) {
    engine::Log::Error("PlayerView on '" + name + "': no heel holders (with a HeelHolderView) in \"" + set +
                       "\"; no heels shown");
    return;
  }
  engine::Transform* anchors[] = {leftFoot->GetChild(0), rightFoot->GetChild(0)};
  engine::GameObject* templates[] = {leftTemplate, rightTemplate};
  engine::Ref<HeelHolderView>* holders[] = {&leftHeelHolderView, &rightHeelHolderView};
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* holder = engine::Spawn(templates[i]);
    holder->transform()->SetParent(anchors[i]);
    *holders[i] = holder->Find<HeelHolderView>();
  }
  for (int i = 0; i < 2; ++i) {
    if (engine::GameObject* trailTemplate = (*holders[i])->trailPrefab.TryGet()) {
      engine::Transform* trail = engine::Spawn(trailTemplate)->transform();
      trail->SetParent(anchors[i]);
      trail->SetLocalPosition(engine::vec3(0));
      trail->SetLocalRotation(engine::quat(1, 0, 0, 0));
      trail->SetLocalScale(engine::vec3(1));
    }
  }
  leftHeelHolderView->ResetTransform();
  rightHeelHolderView->ResetTransform();
  platformPrefab = engine::Resources::Load(set + "/Platform");
}

void PlayerView::OnDestroyed() {
  if (splineController) splineController->onEndReached.Remove(railEndToken_);
}

// ---- the level's pieces ----

void PlayerView::ReportOnce(Problem key, const std::string& problem, engine::LogLevel level) {
  const unsigned bit = 1u << static_cast<unsigned>(key);
  if (reported_ & bit) return;
  reported_ |= bit;
  engine::Log::Write(level, "PlayerView on '" + gameObject()->name + "': " + problem);
}

void PlayerView::OnOverlapBegin(engine::Collider* other) {
  // A runner whose start-up failed takes no part in the race.
  if (!other || !rig || !anim || !rb) return;
  engine::GameObject* piece = other->gameObject();
  // A runner that is out (collapsed, drowned) no longer ends anything.
  switch (piece->layer) {
    case kPickupLayer:
      if (GlobalData::isInGamePlay) PickHeels(piece);
      break;
    case kStairLayer:
      if (!dead) TouchStair(piece);
      break;
    case kRailLayer:
      if (!dead) EnterRail(piece);
      break;
    case kFinishLineLayer:
      if (!dead) ReachFinishLine();
      break;
    case kBonusEndLayer:
      if (!dead) ReachBonusEnd(piece);
      break;
    case kKnockBackLayer:
      TouchKnockBack(piece);
      break;
    default:
      break;
  }
}

void PlayerView::OnContactBegin(const engine::Collision& collision) {
  if (!collision.collider || !rig || !anim || !rb) return;
  engine::GameObject* piece = collision.collider->gameObject();
  if (piece->layer == kObstacleLayer && !dead) HitObstacle(piece);
}

void PlayerView::PickHeels(engine::GameObject* pickup) {
  auto* stack = pickup->Find<HeelsStackView>();
  if (!stack)
    return ReportOnce(Problem::Pickup, "the heel pickup '" + pickup->name + "' (layer 8) has no HeelsStackView");
  if (stack->pick) return;
  UpdateHeels(stack->value, false);
  stack->Picked();
}

void PlayerView::TouchStair(engine::GameObject* stairObject) {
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
  changingStair = true;
  isInStair = true;
  stair = stairObject;
  engine::Ref<PlayerView> me(this);
  engine::Tweens::MoveY(transform(), stairObject->transform()->position().y, kStairLiftTime).OnComplete([me] {
    if (PlayerView* view = me.TryGet()) view->changingStair = false;
  });
}

void PlayerView::EnterRail(engine::GameObject* entry) {
  if (isInRail || !GlobalData::isInGamePlay) return;
  auto* piece = entry->Find<RailColliderView>();
  RailView* rail = piece ? piece->railView.TryGet() : nullptr;
  engine::Spline* path = rail ? rail->spline.TryGet() : nullptr;
  if (!path)
    return ReportOnce(Problem::Rail, "the rail entry '" + entry->name +
                                         "' (layer 11) has no RailColliderView with a rail and its spline");
  if (!splineController)
    return ReportOnce(Problem::Follower, "no SplineFollower to ride the rail '" + entry->name + "'");
  isInRail = true;
  lastMainPlayerHeight = transform()->position();
  anim->SetBool(AnimationHash::Rail, true);
  splineController->SetSpline(path);
  splineController->SetEnabled(true);
  splineController->Restart();
  // The heels stay counted for after the rail; only the body comes down to it.
  heightTween_.Kill();
  heightTween_ = engine::Tweens::LocalMoveY(rig.Get(), 0, kRailRigTime);
}

void PlayerView::OnRailEnded() {
  if (!isInRail) return;
  anim->SetBool(AnimationHash::Rail, false);
  heightTween_.Kill();
  heightTween_ = engine::Tweens::LocalMoveY(rig.Get(), currentHeight, kRailRigTime);
  // The follower turned the runner along the curve; it stands upright again with its heading kept.
  engine::vec3 heading = transform()->forward();
  heading.y = 0;
  if (engine::math::Magnitude(heading) > 0.00001f)
    transform()->SetRotation(engine::math::LookRotation(engine::math::Normalized(heading), Vect::up));
  engine::Ref<PlayerView> me(this);
  engine::Tweens::LocalMoveY(transform(), lastMainPlayerHeight.y, kRailLandTime).OnComplete([me] {
    PlayerView* view = me.TryGet();
    if (!view) return;
    view->isInRail = false;
    if (view->splineController) view->splineController->SetEnabled(false);
  });
  if (!railEndFromFollower_) gameObject()->Send("RailEnded");
}

void PlayerView::ReachFinishLine() {
  PlayerController* players = Controller::self ? Controller::self->playerController.TryGet() : nullptr;
  if (!players) return ReportOnce(Problem::Registry, "no runner registry (Controller.playerController)");
  auto& reached = players->reachedPlayer;
  if (std::find(reached.begin(), reached.end(), engine::Ref<PlayerView>(this)) != reached.end()) return;
  reached.emplace_back(this);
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
  anim->SetBool(AnimationHash::Jump, false);
  StartRoutine(WaitAndShowGameOver(first));
}

void PlayerView::ReachBonusEnd(engine::GameObject* point) {
  if (!self || GlobalData::isGameOver) return;
  auto* end = point->Find<BonusEndPointView>();
  engine::Transform* last = end ? end->lastPointToWalk.TryGet() : nullptr;
  if (!last)
    return ReportOnce(Problem::BonusEnd, "the bonus end '" + point->name +
                                             "' (layer 12) has no BonusEndPointView with a lastPointToWalk");
  EndRace();
  anim->SetFloat(AnimationHash::RunSpeed, 1);
  LevelController* levels = Controller::self ? Controller::self->levelController.TryGet() : nullptr;
  LevelView* level = levels ? levels->currentLevelView.TryGet() : nullptr;
  if (engine::ParticleSystem* confetti = level ? level->confetti.TryGet() : nullptr) {
    engine::Transform* c = confetti->transform();
    engine::vec3 at = c->position();
    c->SetPosition({at.x, rig->position().y, at.z});
    confetti->Play();
  } else {
    engine::Log::Warning("PlayerView on '" + gameObject()->name + "': the level has no confetti to play");
  }
  EnableEndOrbit();
  engine::Ref<PlayerView> me(this);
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
  if (!obstacle) return ReportOnce(Problem::Wall, "the wall '" + wall->name + "' (layer 14) has no ObstacleView");
  PlayerController* players = Controller::self ? Controller::self->playerController.TryGet() : nullptr;
  if (!players) return ReportOnce(Problem::Registry, "no runner registry (Controller.playerController)");
  lastTimeObstacleCheced = engine::DateTime::Now();
  const float needed = obstacle->heightNeeded;
  if (currentHeight > players->GetHeightNeeded(needed)) {
    // More heels than the wall is high: over it, spending its height with the fraction dropped.
    obstacle->Release(this);
    UpdateHeels(needed > 0 ? -static_cast<int>(needed) : 0, true);
    return;
  }
  if (!self) return obstacle->Hold(this);
  EndRace();
  StartRoutine(WaitAndShowGameOver(false));
  anim->SetEnabled(false);
  dead = true;
  // The ragdoll takes over and collapses.
  SetRagdollSimulated(joints, true);
  for (const auto& joint : joints)
    if (engine::Rigidbody* body = joint.TryGet()) body->isKinematic = false;
}

void PlayerView::EndRace() {
  GlobalData::isInGamePlay = false;
  GlobalData::isGameOver = true;
}

void PlayerView::EnableEndOrbit() {
  Cam::CameraController* camera = Controller::self ? Controller::self->cameraController.TryGet() : nullptr;
  if (camera && camera->yRotation) {
    camera->yRotation->SetEnabled(true);
    return;
  }
  ReportOnce(Problem::Orbit, "the camera rig has no end orbit (yRotation) to turn on", engine::LogLevel::Warning);
}

engine::Routine PlayerView::WaitAndShowGameOver(bool win) {
  co_yield Wait::one;
  ShowGameOver(win);
}

void PlayerView::ShowGameOver(bool win) {
  GameController* game = Controller::self ? Controller::self->gameController.TryGet() : nullptr;
  if (!game) return ReportOnce(Problem::Game, "no game flow (Controller.gameController) to end the level");
  game->DoGameOver(win, true);
}
