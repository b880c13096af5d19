#pragma once
// The game scene's screen panels and the interface objects around the race.
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class UIController : public engine::Component {
  VESKO_COMPONENT(UIController, engine::Component)
 public:
  engine::Ref<engine::GameObject> menu;
  engine::Ref<engine::GameObject> gamePlay;
  engine::Ref<engine::GameObject> gameOver;
  engine::Ref<engine::Text> levelCompleteFailText;
  engine::Ref<engine::Transform> coinPoint;
  engine::Ref<engine::Transform> coinWorldPoint;
  engine::Ref<engine::GameObject> bossKillTutorial;
  // Carries the particle system played on a win.
  engine::Ref<engine::GameObject> winParticle;
  engine::Ref<engine::GameObject> tutorial;
  engine::Ref<engine::GameObject> bossLevelUI;
  engine::Ref<engine::GameObject> countDownView;
  engine::Ref<engine::GameObject> healthbarPrefab;
  engine::Ref<engine::Text> orbText;
  int currentOrb = 0;

  // Menu off, then game play on.
  void HideMenu();
  // Game play off, then game over on.
  void ShowGameOver();
  void UpdateOrb(int value);

 private:
  // Hands the stored coin balance to the game-play coin label.
  void OnFirstFrame() override;
};
