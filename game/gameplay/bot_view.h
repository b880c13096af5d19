#pragma once
// The brain of every runner that is not the player's: a navigation agent toward a finish point of its
// own, shortcuts taken by chance, a pause while knocked back and a stop at the end of the game. Added by
// the runner's first frame when its `self` is clear.
#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_walker.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"

class PlayerView;
class BotShortCutPointView;

class BotView : public engine::Component {
  VESKO_COMPONENT(BotView, engine::Component)
 public:
  engine::Ref<PlayerView> playerView;
  engine::Ref<engine::NavWalker> agent;
  // This bot's finish point.
  engine::Ref<engine::Transform> target;
  // The shortcut last offered that passed the heel test, also while travelling it.
  engine::Ref<BotShortCutPointView> botShortCutPointView;
  bool travelling = false;
  // Debug switch: knock this bot back once, away from the player's runner.
  bool testHit = false;

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnOverlapBegin(engine::Collider* other) override;

  // Reached by the runner's "OnHit" message when it is knocked back.
  void OnHit();
  // Reached by the "RailEnded" message at the end of a rail ride.
  void RailEnded();

 private:
  void OnGameFinished(bool win);
  void TravelShortcut(BotShortCutPointView* botShortCutPointView);
  void FinishTravelShortcut();
  bool ShouldTakeShortcut();
  // Faces `point` about the vertical axis and walks straight to it (scattered sideways when asked).
  void WalkTo(const engine::vec3& point, bool scatter, std::function<void()> done);

  engine::EventToken finishedToken_ = 0;
  bool listening_ = false;
  engine::Tween walk_;
};
