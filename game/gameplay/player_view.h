#pragma once
// The record of one runner, the player's or a bot's, and the rules every runner shares: start-up, the
// ground check, the distance to the finish line, heel gains and losses with the height of the stack,
// spending heels over gaps, the jump when they run out, the speed boost, and knock-backs; and what the
// runner does at the pieces of a level it touches (pickups, stairs, rails, finish line, bonus end,
// knock-back objects, walls), with the ends of the race that come of them.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/date_time.h"
#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/spline/spline_follower.h"
#include "engine/tween/tween.h"

class HeelHolderView;
class PlayerNameView;

class PlayerView : public engine::Component {
  VESKO_COMPONENT(PlayerView, engine::Component)
 public:
  // The player's own runner; every other runner is a bot.
  bool self = false;
  // The runner's first child: the animated body the heel stack lifts by its local height.
  engine::Ref<engine::Transform> rig;
  // Heels times PlayerController::heelHeight; never below 0.
  float currentHeight = 0;
  float moveSpeed = 0;
  float speedUpMovement = 0;
  float airSpeed = 0;
  float rotationSpeed = 0;
  engine::Ref<engine::Animator> anim;
  bool isInGround = false;
  // Set on the first stair and kept for the level: from then on a runner out of heels drops.
  bool isInStair = false;
  bool isInRail = false;
  bool changingStair = false;
  bool speedUp = false;
  int GroundMask = 0;
  engine::vec3 groundCheckOffset{0, 1.5f, 0};
  engine::Ref<engine::Transform> leftFootParent;
  engine::Ref<engine::Transform> rightFootParent;
  engine::Ref<HeelHolderView> leftHeelHolderView;
  engine::Ref<HeelHolderView> rightHeelHolderView;
  // Unused: one heel is PlayerController::heelHeight high.
  float heelHeight = 0.463f;
  // Where heels were spent over gaps, never cleared.
  std::vector<engine::vec3> platformPositions;
  float minDistanceToSpawnPlatform = 0;
  engine::Ref<engine::GameObject> platformPrefab;
  bool isJumping = false;
  bool gotHit = false;
  bool jumped = false;
  float forwardForce = 5;
  float upForce = 5;
  bool dead = false;
  bool drown = false;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::GameObject> stair;
  // The root's rail follower; the rails switch it on.
  engine::Ref<engine::SplineFollower> splineController;
  engine::vec3 lastMainPlayerHeight{0};
  // Every rigid body of the rig: the ragdoll.
  std::vector<engine::Ref<engine::Rigidbody>> joints;
  engine::DateTime lastTimeObstacleCheced = engine::DateTime::Now();
  float distanceFromFinishLine = 0;
  engine::Ref<::PlayerNameView> PlayerNameView;
  // Heels spent since the runner last touched ground.
  int countShortcut = 0;
  engine::Ref<engine::ParticleSystem> speedUpParticle;
  engine::DateTime lastHit;
  engine::Ref<PlayerView> playerToHit;
  engine::DateTime lastTimeHit;
  float lastY = 0;

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;
  // The level's pieces, told apart by their layer.
  void OnOverlapBegin(engine::Collider* other) override;
  void OnContactBegin(const engine::Collision& collision) override;

  // Changes the stack by `value` heels; an obstacle lowers the rig more slowly.
  void UpdateHeels(int value, bool fromObstacle);
  void AddHeel(int heelValue);
  void RemoveHeel(int value);
  // Receives a knock-back towards `dir`.
  void Hit(const engine::vec3& dir);
  // Delivers the knock-back of a pending attack to `playerToHit`.
  void Hit();
  // Sets up the heel holders of shoe set `shoeIndex` on the feet, once.
  void InitialiseHeels(int shoeIndex);
  // The rail follower reached the end of its rail: back to the ground and the heels.
  void OnRailEnded();

 private:
  void GroundCheck();
  void CheckShortCutRun();
  void SpawnPlatform();
  void Jump();

  // The level pieces' rules.
  void PickHeels(engine::GameObject* pickup);
  void TouchStair(engine::GameObject* stairObject);
  void AdjustToStairHeight(engine::GameObject* stairObject);
  void EnterRail(engine::GameObject* entry);
  void ReachFinishLine();
  void ReachBonusEnd(engine::GameObject* point);
  void TouchKnockBack(engine::GameObject* object);
  void HitObstacle(engine::GameObject* wall);
  // Play stops and the level is over, both at once.
  static void EndRace();
  void EnableEndOrbit();
  engine::Routine WaitAndShowGameOver(bool win);
  void ShowGameOver(bool win);
  // Bodies and colliders of the rig's bones join or leave the physics world together.
  static void SetRagdollSimulated(const std::vector<engine::Ref<engine::Rigidbody>>& joints, bool on);

  engine::Tween heightTween_;
  engine::EventToken railEndToken_ = 0;
  // The follower sends "RailEnded" itself right after its end event; the rail end then sends none.
  bool railEndFromFollower_ = false;
};
