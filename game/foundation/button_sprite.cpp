/*
 * Parses click handlers from scene data, and runs a sprite as a button by casting a ray through
 * the pointer each frame. OnFirstFrame finds the camera and switches the component off if a
 * reference is missing, so OnFrame uses all three unchecked. OnFrame keeps isHovered between
 * frames to pick the tint, and a release over the collider calls Click, which sends each handler's
 * method to its target.
 */
#include "game/foundation/button_sprite.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry_codec.h"
#include "engine/input/input.h"

ButtonSprite::Handler engine::FieldCodec<ButtonSprite::Handler>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_object()) detail::WrongType(ctx, kName, v);
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it.key() != "target" && it.key() != "method") ctx.Fail("unknown key \"" + it.key() + "\" in a click handler");
  if (!v.contains("target") || !v.contains("method") || !v["method"].is_string() || v["method"].get<std::string>().empty())
    ctx.Fail("a click handler needs \"target\" and a \"method\" name, got " + v.dump());
  ButtonSprite::Handler out;
  out.target = FieldCodec<Ref<GameObject>>::Read(v["target"], ctx);
  out.method = v["method"].get<std::string>();
  return out;
}

VESKO_REGISTER(ButtonSprite, "ButtonSprite", [](auto& t) {
  t.Field("targetGraphic", &ButtonSprite::targetGraphic);
  t.Field("boxCollider", &ButtonSprite::boxCollider);
  t.Field("normalColor", &ButtonSprite::normalColor);
  t.Field("hoverColor", &ButtonSprite::hoverColor);
  t.Field("fadeDuration", &ButtonSprite::fadeDuration);
  t.Field("onClick", &ButtonSprite::onClick);
})

using engine::Input;

void ButtonSprite::OnFirstFrame() {
  cam = engine::Camera::main();
  const char* missing = !cam ? "a main camera" : !targetGraphic ? "its sprite (targetGraphic)"
                                               : !boxCollider   ? "its box collider (boxCollider)"
                                                                : nullptr;
  if (missing) {
    engine::Log::Warning("ButtonSprite on '" + gameObject()->name + "' has no " + missing + "; it stays off");
    SetEnabled(false);
  }
}

void ButtonSprite::OnFrame() {
  // The ray through the pointer: the cameras here are perspective ones, where the pointer's point at
  // depth 0 is the camera's own position whatever the pointer does.
  engine::Ray ray = cam->RayFromScreen(Input::PointerPosition());
  engine::RayHit hit;
  // A ray that reports some other collider, or hits nothing within 100 units, counts as not over.
  bool over = engine::Physics::Raycast(ray.origin, ray.direction, hit, 100) && hit.collider == boxCollider.Get();

  // The press is tested before the release, so a tap that does both in one frame still clicks and
  // leaves isHovered false.
  if (Input::PointerPressed(0) && over) isHovered = true;
  if (Input::PointerReleased(0) && over) {
    isHovered = false;
    Click();
  }

  engine::Color target = normalColor;
  if (isHovered) {
    if (!over) isHovered = false;  // this frame still fades toward the held tint
    target = hoverColor;
  }
  // Each step starts from the current colour, so the fade slows near its target: with a
  // fadeDuration of 0.1 and a 0.02 s frame, t is 0.2 and 0.8 of the gap remains.
  float t = fadeDuration > 0 ? engine::math::Clamp01(engine::FrameClock().frameTime / fadeDuration) : 1.0f;
  targetGraphic->color = engine::math::Lerp(targetGraphic->color, target, t);
}

void ButtonSprite::Click() {
  for (const Handler& h : onClick) {
    // Resolved at click time; a target that is gone is reported and the remaining handlers still
    // run.
    engine::GameObject* target = h.target.TryGet();
    if (!target) {
      Report(engine::LogLevel::Warning, "the object for \"" + h.method + "\" is gone");
      continue;
    }
    if (!target->Send(h.method))
      Report(engine::LogLevel::Warning, "nothing on '" + target->name + "' answers \"" + h.method + "\"");
  }
}
