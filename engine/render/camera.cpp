#include "engine/render/camera.h"

#include "engine/core/world.h"

namespace engine {
VESKO_REGISTER(Camera, "Camera", [](auto& t) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("clearFlags", &Camera::clearFlags);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("depth", &Camera::depth);
})

Camera* Camera::main() {
  for (const auto& o : World::Get().Objects())
    if (o->tag == "MainCamera" && o->activeInHierarchy())
      if (auto* c = o->GetComponent<Camera>(); c && c->enabled()) return c;
  return nullptr;
}

}  // namespace engine
