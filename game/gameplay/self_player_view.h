#pragma once
// What only the player's own runner has: the "+n" heel pop-up, the drag steering, drowning in water and
// the attack that knocks another runner back. Added by the runner's first frame when its `self` is set.
#include "engine/core/date_time.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"

class PlayerView;
class PointPopUpView;

class SelfPlayerView : public engine::Component {
  VESKO_COMPONENT(SelfPlayerView, engine::Component)
 public:
  engine::Ref<PointPopUpView> pointView;
  // The number the pop-up shows.
  int32_t count = 0;
  engine::Ref<PlayerView> playerView;
  // Pop-up position relative to the rig.
  engine::vec3 offset{0, 2.215f, 0};
  // When the last attack started (wall clock).
  engine::DateTime lastTimeHit;

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnOverlapBegin(engine::Collider* other) override;
  void OnContactBegin(const engine::Collision& collision) override;

  // Reached by the runner's "ShowPopUp" message with the heels just gained.
  void ShowPopUp(int value);

 private:
  void InitialisePointPopUp();
  void InitialisePlayerSlideMovement();
  engine::Routine WaitAndShowGameOver(bool win);
  // The runner is in the water: it dies there and the level ends as lost.
  void Drown();
};
