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
  engine::Vector3 offset{0};
  // Euler angles in degrees.
  engine::Vector3 rotation{0};

  void Start() override;
  void LateUpdate() override;
};
