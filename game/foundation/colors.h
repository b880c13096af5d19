#pragma once
// Colours from 0-255 components. Attachable to an object, but only the static operations matter.
#include "engine/core/math.h"
#include "engine/core/registry.h"

class Colors : public engine::Component {
  VESKO_COMPONENT(Colors, engine::Component)

  static engine::Color RGBA(float r, float g, float b, float a);
  static engine::Color RGB(float r, float g, float b);
  // color with its alpha replaced by a / 255.
  static engine::Color Alpha(const engine::Color& color, float a);
};
