#pragma once
// The stored environment index, the environment template it picks and the progress widget's pictures.
#include <string>
#include <vector>

#include "engine/core/registry.h"

class LevelInfoView;

// The root component of an environment template: the look it gives the shared world materials and the
// sky. Applying it waits for the renderer's materials and sky; the colours are data already.
class EnvironmentView : public engine::Component {
  VESKO_COMPONENT(EnvironmentView, engine::Component)
 public:
  engine::Color color1 = engine::Color::White();
  engine::Color color2 = engine::Color::White();
  engine::Color color3 = engine::Color::White();
  engine::Color skyboxColor = engine::Color::Black();
};

class EnvironmentController : public engine::Component {
  VESKO_COMPONENT(EnvironmentController, engine::Component)
 public:
  engine::Ref<EnvironmentView> current;
  int max = 3;
  int debugEnv = -1;
  engine::Ref<engine::GameObject> postProccessing;
  // Sprite names, one per environment number.
  std::vector<std::string> environmentImages;
  engine::Ref<LevelInfoView> levelInfoView;

  void Initialise();
  // The stored "Environment"; a value outside [0, max) counts as 0.
  int GetCurrentIndex();
  void Increase();
  void CheckToUnlock(int levelNo);
};
