#pragma once
// A fade value that only moves and logs itself; nothing is drawn.
#include <string>

#include "engine/core/event.h"
#include "engine/core/registry.h"

class Fading : public engine::Component {
  VESKO_COMPONENT(Fading, engine::Component)
 public:
  std::string fadeOutTexture;  // not read
  float fadeSpeed = 0.8f;
  int drawDepth = -1000;  // not read
  float alpha = 1;
  int fadeDir = -1;

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override;

  // Sets the direction (-1 out, 1 in) and returns the speed.
  float BeginFade(int direction);

 private:
  engine::EventToken sceneLoaded_ = 0;
};
