#pragma once
// The root component of a level template, and the progress widget of the current group of five levels.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"

class HeelsStackView;

class LevelView : public engine::Component {
  VESKO_COMPONENT(LevelView, engine::Component)
 public:
  // The heel pickups not yet taken; each adds itself in its first frame, so it is not level data.
  std::vector<engine::Ref<HeelsStackView>> heelsStackViews;
  engine::Ref<engine::Transform> finishLine;
  engine::Ref<engine::ParticleSystem> confetti;
  bool navmeshBuild = false;
  bool autoGenerate = false;
  // Each bot takes one and removes it from the list.
  std::vector<engine::Ref<engine::Transform>> finishPointsOfBots;

  // Builds the navigation mesh of the surface on the level's object, once: nothing when `navmeshBuild`
  // is already set. With a key, a mesh built earlier for the same key, boxes and settings is taken
  // again (every retry reloads the same level).
  void GenerateNavmesh();
  void GenerateNavmesh(const std::string& reuseKey);
};

// Numbered markers of the current group of five levels; nothing in the game drives them.
class LevelStatusView : public engine::Component {
  VESKO_COMPONENT(LevelStatusView, engine::Component)
 public:
  // The 1-based level number.
  int currentLevelIndex = 0;
  // Each marker shows its number on its child text label named "Text".
  std::vector<engine::Ref<engine::GameObject>> levels;

  // Numbers the markers from the first level of the group that holds `currentLevelIndex` and shows
  // those up to it.
  void Init();
};

class LevelInfoView : public engine::Component {
  VESKO_COMPONENT(LevelInfoView, engine::Component)
 public:
  engine::Ref<engine::Image> currentLevelImage;
  engine::Ref<engine::Image> nextLevelImage;
  std::vector<engine::Ref<engine::Image>> dots;
  engine::Color completedColor = engine::Color::White();
  engine::Color uncompltedColor = engine::Color::White();

  void OnFirstFrame() override;
};
