#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace engine {
VESKO_REGISTER(Camera, "Camera", [](auto& t) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("background", &Camera::background);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("depth", &Camera::depth);
})

Camera* Camera::main() {
  for (const auto& o : World::Get().Objects())
    if (o->tag == "MainCamera" && o->IsActive())
      if (auto* c = o->Find<Camera>(); c && c->enabled()) return c;
  return nullptr;
}

namespace {
// Usable values even when the data or a caller set nonsense (zero-sized screen, a flat or inverted
// field of view): the answers stay finite.
float ScreenW() { return static_cast<float>(std::max(1, Screen::width)); }
float ScreenH() { return static_cast<float>(std::max(1, Screen::height)); }
float TanHalfFov(float fieldOfView) {
  float fov = std::isfinite(fieldOfView) ? math::Clamp(fieldOfView, 0.01f, 179.0f) : 60.0f;
  return std::tan(fov * 0.5f * kDeg2Rad);
}

// Camera-space offset (x right, y up, z forward) of the screen point at depth 1.
vec3 ScreenDirection(float fieldOfView, const vec3& screen) {
  float t = TanHalfFov(fieldOfView);
  float nx = screen.x / ScreenW() * 2 - 1;
  float ny = screen.y / ScreenH() * 2 - 1;
  return {nx * t * (ScreenW() / ScreenH()), ny * t, 1};
}
}  // namespace

float Camera::aspect() const { return ScreenW() / ScreenH(); }

vec3 Camera::ScreenToWorld(const vec3& screen) const {
  Transform* t = transform();
  return t->position() + t->rotation() * (ScreenDirection(fieldOfView, screen) * screen.z);
}

vec3 Camera::WorldToScreen(const vec3& world) const {
  Transform* t = transform();
  vec3 local = glm::inverse(t->rotation()) * (world - t->position());
  float depth = local.z;
  // A point in the camera's own plane has no projection; keep the answer finite, far off screen.
  float d = std::fabs(depth) < 1e-6f ? std::copysign(1e-6f, depth) : depth;
  float tanHalf = TanHalfFov(fieldOfView);
  float nx = local.x / (d * tanHalf * aspect());
  float ny = local.y / (d * tanHalf);
  return {(nx + 1) * 0.5f * ScreenW(), (ny + 1) * 0.5f * ScreenH(), depth};
}

Ray Camera::RayFromScreen(const vec3& screen) const {
  Transform* t = transform();
  vec3 dir = ScreenDirection(fieldOfView, screen);
  Ray ray;
  ray.origin = t->position() + t->rotation() * (dir * nearClipPlane);
  ray.direction = glm::normalize(t->rotation() * dir);
  return ray;
}

mat4 Camera::worldToCameraMatrix() const {
  Transform* t = transform();
  mat4 cameraToWorld = glm::translate(mat4(1), t->position()) * glm::mat4_cast(t->rotation());
  // The camera looks along +z of its transform; GL's eye looks down -z.
  return glm::scale(mat4(1), vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

mat4 Camera::projectionMatrix() const {
  float fov = 2 * std::atan(TanHalfFov(fieldOfView));
  return glm::perspective(fov, aspect(), nearClipPlane, farClipPlane);
}

}  // namespace engine
