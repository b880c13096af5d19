#pragma once
// A particle emitter: played and stopped by scripts, drawn by the renderer.
#include "engine/core/registry.h"

namespace engine {

class ParticleSystem : public Component {
  VESKO_COMPONENT(ParticleSystem, Component)
 public:
  Color startColor = Color::White();
  float duration = 1;
  bool loop = false;
  bool playOnWake = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  bool isStopped() const { return !isPlaying(); }
  int PlayCount() const { return playCount_; }

  void OnWake() override;

 private:
  double startedAt_ = -1;
  bool playing_ = false;
  int playCount_ = 0;
};

}  // namespace engine
