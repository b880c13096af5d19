/*
 * Moves alpha toward 0 or 1 each frame, as fadeDir says, and listens for scene loads while
 * enabled. A load sets the direction back to -1, overriding whatever BeginFade chose.
 */
#include "game/foundation/fading.h"

#include <charconv>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

VESKO_REGISTER(Fading, "Fading", [](auto& t) {
  t.Field("fadeOutTexture", &Fading::fadeOutTexture);
  t.Field("fadeSpeed", &Fading::fadeSpeed);
  t.Field("drawDepth", &Fading::drawDepth);
  t.Field("alpha", &Fading::alpha);
  t.Field("fadeDir", &Fading::fadeDir);
  t.Method("BeginFade", &Fading::BeginFade);
})

void Fading::OnEnabled() {
  sceneLoaded_ = engine::Scenes::SceneLoaded().Add([this](int) { fadeDir = -1; });
}

void Fading::OnDisabled() {
  // The handler captures this, so the subscription must not outlive the component.
  engine::Scenes::SceneLoaded().Remove(sceneLoaded_);
  sceneLoaded_ = 0;
}

void Fading::OnFrame() {
  // At speed 0.8 and direction -1, a frame of 0.5 seconds takes alpha from 1 to 0.6.
  alpha = engine::math::Clamp(alpha + fadeSpeed * static_cast<float>(fadeDir) * engine::FrameClock().frameTime, 0, 1);
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, alpha).ptr;
  engine::Log::Info(std::string(text, end));
}

float Fading::BeginFade(int direction) {
  fadeDir = direction;
  return fadeSpeed;
}
