#pragma once
// A camera: the renderer draws the scene from each enabled one.
//
// It looks along its transform's forward() with up() up and right() to the right of the screen;
// screen points are pixels from the bottom-left corner of Screen::width x Screen::height, and their z is
// the distance in front of the camera along forward(). The transform's scale plays no part.
#include "engine/core/registry.h"

namespace engine {

struct Ray {
  Vector3 origin{0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox = 1, SolidColor = 2 };

class Camera : public Component {
  VESKO_COMPONENT(Camera, Component)
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  int depth = 0;

  // The enabled camera tagged "MainCamera", or nullptr.
  static Camera* main();

  // Screen point (x, y pixels, z distance in front) to the world point there.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  // World point to (x, y pixels, z distance in front); z is negative behind the camera.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // From the near plane through the screen point (z ignored).
  Ray ScreenPointToRay(const Vector3& screen) const;

  float aspect() const;
  // For drawing, in GL conventions (view space looks down -z, clip space -1..1), consistent with the
  // conversions above: projectionMatrix() * worldToCameraMatrix() takes a world point to clip space.
  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;
};

}  // namespace engine
