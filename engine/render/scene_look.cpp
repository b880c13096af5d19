#include "engine/render/scene_look.h"

namespace engine {

void SceneLook::Reset() {
  skyColor = kDefaultSkyColor;
  skyboxTexture.clear();
}

}  // namespace engine
