/*
 * Readies a runner at start-up, then on each frame looks for ground under it, measures the
 * distance to the finish line and, while play runs, chooses between running on, spending a heel,
 * jumping and dropping. Heel gains and losses go through UpdateHeels, which stores currentHeight
 * first and then brings the rig's local height and the heel holders into line with it. A jump, a
 * knock-back or a drop from the stairs hands the root's Rigidbody to the physics; the grounded
 * branch of CheckShortCutRun takes it back after a jump or a knock-back. InitialiseHeels builds on
 * the feet that OnFirstFrame looks up.
 */
#include "game/gameplay/player_view.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/global_data.h"
#include "game/foundation/utility_service.h"
#include "game/foundation/vect.h"
#include "game/gameplay/bot_view.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/heel_holder_view.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/race_layers.h"
#include "game/gameplay/self_player_view.h"
#include "game/services/sound_manager.h"

// The three hit clocks, the height tween and the rail token are left out: they are run-time state
// that means nothing outside a running level.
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
// The ray starts groundCheckOffset above the root and reaches 0.3 below it.
constexpr float kGroundCheckDistance = 1.8f;
// Measured from lastHit, which OnFirstFrame also sets, so a fresh runner cannot be knocked back at
// once either.
constexpr double kHitInterval = 0.4;
// The ground ray still finds the ground just after the launch; without this delay the first
// grounded frame would cancel the knock-back.
constexpr double kRecoveryTime = 0.3;
constexpr float kHitUpForce = 5;
constexpr float kHitForce = 10;

// The pulse is passed as a member pointer so that the null test for a missing SoundManager stands
// in one place.
void Haptic(void (SoundManager::*haptic)()) {
  if (SoundManager* sound = SoundManager::Instance.TryGet()) (sound->*haptic)();
}
}  // namespace


// Bodies and colliders of the rig's bones join or leave the physics world together.
void PlayerView::SetRagdollSimulated(const std::vector<engine::Ref<engine::Rigidbody>>& joints, bool on) {
  for (const auto& joint : joints) {
    engine::Rigidbody* body = joint.TryGet();
    if (!body) continue;
    body->SetEnabled(on);
    // Covers the colliders on the body's own object; a bone with a body of its own gets its turn
    // in the outer loop.
    for (engine::Collider* c : body->gameObject()->FindAll<engine::Collider>()) c->SetEnabled(on);
  }
}

// Required parts come first: registry, rig, Animator, Rigidbody. The first one missing disables
// the component and returns before the runner enters playerViews, so other code never finds a
// half-built runner in that list.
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
  // The order of children matters: whatever stands first under the root is taken as the rig.
  rig = root->GetChild(0);
  anim = rig->Find<engine::Animator>();
  if (!anim) return fail("no Animator on the rig '" + rig->gameObject()->name + "'");
  rb = Find<engine::Rigidbody>();
  if (!rb) return fail("no Rigidbody");

  // joints is also a registered field, so entries it may already hold are dropped before the rig's
  // bodies are gathered.
  joints.clear();
  for (engine::Rigidbody* body : rig->gameObject()->FindAllInChildren<engine::Rigidbody>()) {
    body->isKinematic = true;  // the ragdoll follows the animation until a collapse
    joints.emplace_back(body);
  }
  // Until then the bones take no part in the simulation: they only follow the animation, and dozens of
  // runners' bones touching each other would cost more than the whole race.
  SetRagdollSimulated(joints, false);
  // The follower is optional here; a runner without one races normally, and EnterRail reports it
  // when a rail is touched.
  splineController = Find<engine::SplineFollower>();
  if (splineController) {
    // The callback holds a Ref rather than a bare pointer, so an event that arrives after the
    // runner is gone does nothing.
    engine::Ref<PlayerView> me(this);
    railEndToken_ = splineController->onEndReached.Add([me] {
      PlayerView* view = me.TryGet();
      if (!view) return;
      view->railEndFromFollower_ = true;
      // Clears the flag on whichever way the callback is left; a flag left standing would silence
      // the "RailEnded" message of a later end that does not come from the follower.
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{view->railEndFromFollower_};
      view->OnRailEnded();
    });
  }

  // Adds the component for the player or for a bot only if the object does not already carry it,
  // so a prepared one is kept and not doubled.
  if (self) {
    if (!Find<SelfPlayerView>()) gameObject()->Add<SelfPlayerView>();
  } else if (!Find<BotView>()) {
    gameObject()->Add<BotView>();
  }

  leftFootParent = anim->BoneTransform(engine::Bone::LeftFoot);
  rightFootParent = anim->BoneTransform(engine::Bone::RightFoot);
  anim->SetFloat(AnimationHash::RunSpeed, 3);

  auto& views = players->playerViews;
  // Appended before the name is built, so the first runner counts itself and becomes "Player1",
  // the second "Player2".
  views.emplace_back(this);
  gameObject()->name = "Player" + std::to_string(views.size());

  // From here on a failure costs the runner its name tag and nothing else: it is already
  // registered and stays enabled.
  engine::GameObject* tagTemplate = players->playerNamePrefab.TryGet();
  if (!tagTemplate) {
    Report(engine::LogLevel::Warning, "no playerNamePrefab; the runner has no name tag");
    return;
  }
  // The leading :: is needed because the member PlayerNameView hides the class of the same name
  // inside this class.
  PlayerNameView = engine::Spawn(tagTemplate)->Find<::PlayerNameView>();
  if (!PlayerNameView) {
    Report(engine::LogLevel::Error, "playerNamePrefab has no PlayerNameView");
    return;
  }
  // The player's tag is filled in like a bot's but then switched off, so just the bots' tags are
  // on view at the start.
  if (self) {
    PlayerNameView->Set(engine::Preferences::GetString("playername", "Player"), "", rig);
    PlayerNameView->gameObject()->Activate(false);
  } else {
    std::string botName = players->GetName();
    PlayerNameView->Set(botName, players->GetFlag(), rig);
  }
}

// The ground check has to run first, since CheckShortCutRun acts on isInGround from the same
// frame. The distance is refreshed even when play is stopped or the runner is dead.
void PlayerView::OnFrame() {
  GroundCheck();

  LevelController* levels = Controller::self ? Controller::self->levelController.TryGet() : nullptr;
  LevelView* level = levels ? levels->currentLevelView.TryGet() : nullptr;
  if (engine::Transform* finish = level ? level->finishLine.TryGet() : nullptr) {
    // The straight line between the two points, height included, not the way along the track.
    distanceFromFinishLine = engine::math::Distance(transform()->position(), finish->position());
  } else {
    ReportOnce("no finish line", engine::LogLevel::Warning, "the level has no finish line to measure to");
  }

#ifdef VESKO_DEBUG_AIDS
  if (self) {
    if (engine::Input::KeyPressed(engine::Key::T)) UpdateHeels(1, false);
    if (engine::Input::KeyPressed(engine::Key::Y)) UpdateHeels(-4, false);
  }
#endif

  // A runner on a rail has no ground below it; without the isInRail test it would spend heels or
  // jump in the middle of the ride.
  if (GlobalData::isInGamePlay && !dead && !isInRail) CheckShortCutRun();
}

// With the default offset and the root at height 2, the ray runs from 3.5 down to 1.7: ground at
// 1.8 counts, ground at 1.6 does not.
void PlayerView::GroundCheck() {
  engine::RayHit hit;
  engine::vec3 origin = transform()->position() + groundCheckOffset;
  if (engine::Physics::Raycast(origin, -Vect::up, hit, kGroundCheckDistance, GroundMask)) {
    if (hit.collider->gameObject()->layer == RaceLayers::stair) isInStair = true;
    isInGround = true;
    anim->SetBool(AnimationHash::IsInGround, true);
  } else {
    isInGround = false;
    // The grounded pose carries on in the air, except while knocked back.
    anim->SetBool(AnimationHash::IsInGround, !gotHit);
  }
}

// A grounded frame closes whatever the air began and returns. An airborne frame pays with heels
// while there are some; with none left the runner jumps, or drops once it has reached the stairs.
void PlayerView::CheckShortCutRun() {
  if (isInGround) {
    if (isJumping) {
      isJumping = false;
      jumped = false;
      // Kinematic again, so that the speed left over from the jump does not carry the runner on.
      rb->isKinematic = true;
      anim->SetBool(AnimationHash::Jump, false);
    }
    // The clock is read last: every grounded runner passes here every frame, and few were hit.
    if (gotHit && !isInRail && UtilityService::GetAbsTimeDifference(lastHit) > kRecoveryTime) {
      gotHit = false;
      rb->isKinematic = true;
      // Leads the runner back to the height that Hit recorded before the launch, as physics may
      // have left it a little off.
      engine::Tweens::LocalMoveY(transform(), lastY, 0.3f);
    }
    // Touching ground ends the boost and restarts the count, so heels spent over one gap do not
    // help towards the boost over the next.
    speedUp = false;
    countShortcut = 0;
    if (speedUpParticle && speedUpParticle->isPlaying()) speedUpParticle->Stop();
    return;
  }
  // Heels are spent by distance, not by frame. With a minimum distance of 2, a heel spent at one
  // spot covers the next 2 units, and the first airborne frame beyond them spends another. With no
  // spot recorded yet, the first one is spent at once.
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

// Pays for one stretch of a gap. The position must be recorded, since the caller measures the next
// stretch from it; otherwise a heel would go on every airborne frame.
void PlayerView::SpawnPlatform() {
  platformPositions.push_back(transform()->position());
  ++countShortcut;
  // The boost starts with the fourth heel of a gap, when the count goes from 3 to 4. For the
  // fifth, speedUp is already set, so the pulse and the particles are not started again.
  if (countShortcut > 3 && !speedUp) {
    Haptic(&SoundManager::HapticHeavy);
    if (speedUpParticle) speedUpParticle->Play();
    speedUp = true;
  }
  UpdateHeels(-1, false);
}

void PlayerView::Jump() {
  // The caller comes here on every airborne frame without heels; this keeps the impulses to one
  // pair per jump, until a landing clears the flag.
  if (isJumping) return;
  isJumping = true;
  // The height is already 0 here and stays 0 by the clamp; the call still takes the removal path,
  // which ends in SafeRemove on both holders.
  UpdateHeels(-1, false);
  anim->SetBool(AnimationHash::Jump, true);
  // Has to come before the impulses, because a kinematic body does not respond to forces.
  rb->isKinematic = false;
  rb->AddForce(Vect::up * upForce, engine::PushKind::Impulse);
  rb->AddForce(transform()->forward() * forwardForce, engine::PushKind::Impulse);
}

// The height is clamped, not refused: with heels 0.5 high and a height of 1, a value of -3 gives
// -0.5, which becomes 0. The height is stored before the holders are told, because RemoveHeel
// reads it.
void PlayerView::UpdateHeels(int value, bool fromObstacle) {
  float h = currentHeight + Controller::self->playerController->heelHeight * static_cast<float>(value);
  if (h <= 0) h = 0;
  currentHeight = h;
  // One height tween at a time: an older, longer one would otherwise finish last at its own height.
  heightTween_.Kill();
  heightTween_ = engine::Tweens::LocalMoveY(rig.Get(), h, fromObstacle ? 0.8f : 0.2f).SetEase(engine::Ease::Linear);
  // A value of 0 takes the removal branch as well; HitObstacle passes it for a wall that costs
  // nothing.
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
    ReportOnce("no holders", engine::LogLevel::Warning, "no heel holders; the heels do not show");
    return;
  }
  leftHeelHolderView->AddHeel(heelValue);
  rightHeelHolderView->AddHeel(heelValue);
}

void PlayerView::RemoveHeel(int value) {
  if (!leftHeelHolderView || !rightHeelHolderView) {
    ReportOnce("no holders", engine::LogLevel::Warning, "no heel holders; the heels do not show");
    return;
  }
  // Losses arrive as negative numbers, while the holders are given a count: -4 becomes 4 for each
  // foot.
  leftHeelHolderView->Remove(std::abs(value));
  rightHeelHolderView->Remove(std::abs(value));
  if (currentHeight <= 0) {
    leftHeelHolderView->SafeRemove();
    rightHeelHolderView->SafeRemove();
  }
}

// Takes one knock-back at a time: gotHit blocks more until CheckShortCutRun clears it on the
// ground, and the interval must have passed as well. The length of dir scales the push, so a zero
// dir just lifts the runner.
void PlayerView::Hit(const engine::vec3& dir) {
  if (gotHit || UtilityService::GetAbsTimeDifference(lastHit) <= kHitInterval) return;
  lastHit = engine::DateTime::Now();
  gotHit = true;
  gameObject()->Send("OnHit");
  // Read before the impulses, as it is the height to return to afterwards.
  lastY = transform()->position().y;
  rb->isKinematic = false;
  rb->AddForce(Vect::up * kHitUpForce, engine::PushKind::Impulse);
  rb->AddForce(dir * kHitForce, engine::PushKind::Impulse);
}

void PlayerView::Hit() {
  PlayerView* target = playerToHit.TryGet();
  if (!target) return;
  engine::vec3 d = target->transform()->position() - transform()->position();
  // Any height difference weakens the push: an offset of (3, 0, 4) has length 5 and gives (0.6, 0,
  // 0.8), while (3, 12, 4) has length 13 and gives about (0.23, 0, 0.31). Two runners on the same
  // spot give zero instead of a division by zero.
  float length = engine::math::Magnitude(d);
  // Normalised in three dimensions, then the vertical part dropped.
  engine::vec3 dir = length > 0.00001f ? engine::vec3(d.x / length, 0, d.z / length) : engine::vec3(0);
  target->Hit(dir);
}

void PlayerView::InitialiseHeels(int shoeIndex) {
  // The left holder marks the job as done. The failures below return before it is set, so a later
  // call can try again.
  if (leftHeelHolderView) return;
  const std::string& name = gameObject()->name;
  engine::Transform* leftFoot = leftFootParent.TryGet();
  engine::Transform* rightFoot = rightFootParent.TryGet();
  if (!leftFoot || !rightFoot || leftFoot->childCount() == 0 || rightFoot->childCount() == 0) {
    engine::Log::Error("PlayerView on '" + name + "': the feet have no anchor (first child) for the heels");
    return;
  }
  // Shoe index 2 leads to "Prefabs/HeelHolders/Heel2", with the two holders and the platform
  // beneath it.
  const std::string set = "Prefabs/HeelHolders/Heel" + std::to_string(shoeIndex);
  engine::GameObject* leftTemplate = engine::Resources::Load(set + "/LeftHeelHolder");
  engine::GameObject* rightTemplate = engine::Resources::Load(set + "/RightHeelHolder");
  // Both sides are checked before either is spawned, so a runner never ends up with a holder on
  // one foot.
  if (!leftTemplate || !rightTemplate || !leftTemplate->Find<HeelHolderView>() ||
      !rightTemplate->Find<HeelHolderView>()) {
    engine::Log::Error("PlayerView on '" + name + "': no heel holders (with a HeelHolderView) in \"" + set +
                       "\"; no heels shown");
    return;
  }
  // The three arrays share one index: 0 is the left foot, 1 the right.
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
      // Sets the whole local pose, so the trail sits exactly on the anchor whatever pose its
      // template had.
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
  // The follower may already be gone when the runner is torn down, hence the test; if it lives on,
  // it must not keep the callback.
  if (splineController) splineController->onEndReached.Remove(railEndToken_);
}
