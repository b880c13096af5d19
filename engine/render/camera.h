#pragma once
// A camera: the renderer draws the scene from each enabled one.
//
// It looks along its transform's forward() with up() up and right() to the right of the screen;
// screen points are pixels from the bottom-left corner of Screen::width x Screen::height, and their z is
// the distance in front of the camera along forward(). The transform's scale plays no part.
#include <array>

#include "engine/core/registry.h"

namespace engine {

struct Ray {
  vec3 origin{0};
  vec3 direction{0, 0, 1};  // unit length
  vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// What a camera shows where nothing is drawn: the sky (its colour and picture) or its own plain colour.
enum class CameraBackground { Sky, PlainColour };
constexpr auto FieldEnumValues(CameraBackground) { return std::array{0, 1}; }

class Camera : public Component {
  VESKO_COMPONENT(Camera, Component)
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraBackground background = CameraBackground::Sky;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  int depth = 0;

  // The enabled camera tagged "MainCamera", or nullptr.
  static Camera* main();

  // Screen point (x, y pixels, z distance in front) to the world point there.
  vec3 ScreenToWorld(const vec3& screen) const;
  // World point to (x, y pixels, z distance in front); z is negative behind the camera.
  vec3 WorldToScreen(const vec3& world) const;
  // From the near plane through the screen point (z ignored).
  Ray RayFromScreen(const vec3& screen) const;

  float aspect() const;
  // For drawing, in GL conventions (view space looks down -z, clip space -1..1), consistent with the
  // conversions above: projectionMatrix() * worldToCameraMatrix() takes a world point to clip space.
  mat4 worldToCameraMatrix() const;
  mat4 projectionMatrix() const;
};

}  // namespace engine
