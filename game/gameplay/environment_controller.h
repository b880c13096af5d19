#pragma once
// The stored environment index, the environment template it picks and the progress widget's pictures.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/drawer.h"

class LevelInfoView;

// The root component of an environment template: the look it gives the shared world materials and the
// sky, applied in its first frame.
class EnvironmentView : public engine::Component {
  VESKO_COMPONENT(EnvironmentView, engine::Component)
 public:
  engine::Color color1 = engine::Color::White();
  engine::Color color2 = engine::Color::White();
  engine::Color color3 = engine::Color::White();
  std::string color2Texture;
  std::string skyboxTexture;  // empty: a solid skyboxColor background
  engine::Color skyboxColor = engine::Color::Black();

  void OnFirstFrame() override;
};

class EnvironmentController : public engine::Component {
  VESKO_COMPONENT(EnvironmentController, engine::Component)
 public:
  engine::Ref<EnvironmentView> current;
  int max = 3;
  int debugEnv = -1;
  engine::Ref<engine::GameObject> postProccessing;
  // The shared world materials each environment recolours.
  engine::MaterialRef worldColor1;
  engine::MaterialRef worldColor2;
  engine::MaterialRef worldColor3;
  // Sprite names, one per environment number.
  std::vector<std::string> environmentImages;
  engine::Ref<LevelInfoView> levelInfoView;

  void Initialise();
  // The stored "Environment"; a value outside [0, max) counts as 0.
  int GetCurrentIndex();
  void Increase();
  void CheckToUnlock(int levelNo);
};
