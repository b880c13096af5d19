/*
 * Each time it is enabled, the ring restarts from scale 1 and full opacity, and a tween then
 * drives its alpha while OnFrame drives its size. The end of the tween deactivates the object,
 * which ends the cycle until the next activation.
 */
#include "game/foundation/perfect_circle.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "game/foundation/pv.h"

VESKO_REGISTER(PerfectCircle, "PerfectCircle", [](auto& t) {
  t.Field("sprite", &PerfectCircle::sprite);
  t.Field("scaleSpeed", &PerfectCircle::scaleSpeed);
  t.Field("ps", &PerfectCircle::ps);
})

void PerfectCircle::OnEnabled() {
  if (!sprite || !ps) {
    engine::Log::Warning("PerfectCircle on '" + name() + "' needs its " + (sprite ? "particle system" : "sprite") +
                         "; it stays off");
    SetEnabled(false);
    return;
  }
  ps->Play();
  sprite->transform()->SetLocalScale(PV::v_1_1_1);
  engine::Color c = sprite->color;
  c.a = 1;
  sprite->color = c;
  engine::Color faded = c;
  faded.a = 0;
  // A ring reused before its last fade ended must not be put away by that old fade.
  fade_.Kill();
  // The callbacks hold references of their own and test them, since the sprite or object may be
  // destroyed while the fade runs.
  engine::Ref<engine::SpriteDrawer> target = sprite;
  engine::Ref<engine::GameObject> self = gameObject();
  fade_ = engine::Tweens::ColorValue(
              this, [target] { return target ? target->color : engine::Color(); },
              [target](engine::Color v) {
                if (target) target->color = v;
              },
              faded, 0.5f)
              .OnComplete([self] {
                if (self) self->Activate(false);
              });
}

void PerfectCircle::OnFrame() {
  engine::SpriteDrawer* s = sprite.TryGet();
  if (!s) return;
  // At scaleSpeed 5 the scale gains 5 a second, so it reaches about 3.5 when the half-second fade
  // ends.
  s->transform()->SetLocalScale(s->transform()->localScale() + PV::v_1_1_1 * engine::FrameClock().frameTime * scaleSpeed);
}
