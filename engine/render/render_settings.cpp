/*
 * Restores the default sky colour and removes the sky picture.
 */
#include "engine/render/render_settings.h"

namespace engine {

void RenderSettings::Reset() {
  skyColor = kDefaultSkyColor;
  skyboxTexture.clear();
}

}  // namespace engine
