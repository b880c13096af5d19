#pragma once
// See-through obstacles: ClearSight casts a ray ahead of its camera each frame and fades everything it
// passes; AutoTransparent is the per-renderer fade it adds, which brings the old look back half a second
// after the ray last touched the object.
#include <string>

#include "engine/core/registry.h"
#include "engine/render/drawer.h"

class ClearSight : public engine::Component {
  VESKO_COMPONENT(ClearSight, engine::Component)
 public:
  float DistanceToPlayer = 5;
  // The material shader name the faded objects draw with, from the scene ("Transparent").
  std::string transparentShader;

  void OnFirstFrame() override;
  void OnFrame() override;
};

class AutoTransparent : public engine::Component {
  VESKO_COMPONENT(AutoTransparent, engine::Component)
 public:
  static constexpr float m_TargetTransparancy = 0.3f;
  // Seconds to fade back to opaque.
  static constexpr float m_FallOff = 0.5f;

  std::string m_OldShader;
  engine::Color m_OldColor{0, 0, 0, 1};
  float m_Transparency = 0.3f;
  engine::Ref<engine::Drawer> renderer;

  void OnWake() override;
  void OnFrame() override;

  // Back to alpha 0.3 with the given shader; the look before the first fade is kept to restore.
  void BeTransparent(const std::string& transparentShader);

 private:
  // Set by the first fade. A flag rather than an empty m_OldShader, which a material may really have:
  // saving again mid-fade would keep the faded colour as the one to restore.
  bool saved_ = false;
};
