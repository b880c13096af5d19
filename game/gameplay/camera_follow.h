#pragma once
// A plain follow camera: eases toward its target plus an offset and toward a fixed rotation, a share of
// the remaining way every rendered frame.
#include "engine/core/registry.h"

class CameraFollow : public engine::Component {
  VESKO_COMPONENT(CameraFollow, engine::Component)
 public:
  engine::Ref<engine::Transform> target;
  // Share of the remaining way per frame, 0..1 (beyond is clamped).
  float smoothSpeed = 0.125f;
  engine::vec3 offset{0};
  // Euler angles in degrees.
  engine::vec3 rotation{0};

  void OnFirstFrame() override;
  void OnAfterFrame() override;
};
