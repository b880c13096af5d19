#pragma once
// The scene's look that is not any one object's: the colour a camera clearing to its sky shows, and the
// sky's texture name when an environment gives one (drawn as its colour; the renderer has no sky art).
// Reset() puts the defaults back; the world's reset does not touch these, a scene's environment sets them.
#include <string>

#include "engine/core/math.h"

namespace engine {

struct RenderSettings {
  static constexpr Color kDefaultSkyColor{0.55f, 0.8f, 1.0f, 1};
  static inline Color skyColor = kDefaultSkyColor;
  static inline std::string skyboxTexture;

  static void Reset();
};

}  // namespace engine
