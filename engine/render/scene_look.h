#pragma once
// The scene's look that is not any one object's: the colour a camera clearing to its sky shows, and the
// sky's picture when an environment gives one (a sprite name, drawn behind everything and tinted with
// the sky colour).
// Reset() puts the defaults back (every launch does); the world's reset does not touch these, a scene's
// environment sets them.
#include <string>

#include "engine/core/math.h"

namespace engine {

struct SceneLook {
  static constexpr Color kDefaultSkyColor{0.55f, 0.8f, 1.0f, 1};
  static inline Color skyColor = kDefaultSkyColor;
  static inline std::string skyboxTexture;

  static void Reset();
};

}  // namespace engine
