#include "game/gameplay/clear_sight.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"

VESKO_REGISTER(ClearSight, "ClearSight", [](auto& t) {
  t.Field("DistanceToPlayer", &ClearSight::DistanceToPlayer);
  t.Field("transparentShader", &ClearSight::transparentShader);
})

VESKO_REGISTER(AutoTransparent, "AutoTransparent", [](auto& t) {
  t.Field("m_OldShader", &AutoTransparent::m_OldShader);
  t.Field("m_OldColor", &AutoTransparent::m_OldColor);
  t.Field("m_Transparency", &AutoTransparent::m_Transparency);
  t.Field("renderer", &AutoTransparent::renderer);
  t.Method("BeTransparent", &AutoTransparent::BeTransparent);
})

namespace {
// (1 - 0.3) / 0.5: alpha regained per second of game time.
constexpr float kFadeBackRate = (1.0f - AutoTransparent::m_TargetTransparancy) / AutoTransparent::m_FallOff;
}  // namespace

void ClearSight::OnFirstFrame() {
  const char* problem = nullptr;
  if (transparentShader.empty())
    problem = "no transparentShader";
  else if (!(DistanceToPlayer >= 0))
    problem = "DistanceToPlayer must be a number from 0 up";
  if (problem) {
    Report(engine::LogLevel::Error, std::string(problem) + "; nothing is made see-through");
    SetEnabled(false);
  }
}

void ClearSight::OnFrame() {
  engine::Transform& t = *transform();
  // No line drawing in our debug builds yet, so the ray is not shown.
  for (const engine::RayHit& hit :
       engine::Physics::RaycastAll(t.position(), t.forward(), DistanceToPlayer, engine::Physics::kAllLayers)) {
    if (!hit.collider) continue;
    engine::GameObject* go = hit.collider->gameObject();
    if (!go->Find<engine::Drawer>()) continue;
    auto* fade = go->Find<AutoTransparent>();
    if (!fade) fade = go->Add<AutoTransparent>();
    fade->BeTransparent(transparentShader);
  }
}

void AutoTransparent::OnWake() { renderer = Find<engine::Drawer>(); }

void AutoTransparent::BeTransparent(const std::string& transparentShader) {
  engine::Drawer* r = renderer.TryGet();
  if (!r) {
    Report(engine::LogLevel::Warning, "no renderer on the object; nothing to fade");
    SetEnabled(false);
    return;
  }
  SetEnabled(true);
  m_Transparency = m_TargetTransparancy;
  // The renderer's own instance: other objects sharing the material keep their look.
  engine::Material& m = r->material();
  if (!saved_) {
    m_OldShader = m.shader;
    m_OldColor = m.color();
    saved_ = true;
  }
  m.shader = transparentShader;
}

void AutoTransparent::OnFrame() {
  engine::Drawer* r = renderer.TryGet();
  // Enabled without a fade (placed in data, or the renderer went away): nothing to fade or restore, and
  // restoring the default old look would blacken the object.
  if (!r || !saved_) {
    SetEnabled(false);
    return;
  }
  engine::Material& m = r->material();
  if (m_Transparency < 1) {
    engine::Color c = m.color();
    c.a = m_Transparency;
    m.SetMainColor(c);
  } else {
    m.shader = m_OldShader;
    m.SetMainColor(m_OldColor);
    SetEnabled(false);
  }
  m_Transparency += kFadeBackRate * engine::FrameClock().frameTime;
}
