#pragma once
// Interface elements: the canvas they sit on, images and text labels.
#include <string>

#include "engine/core/registry.h"

namespace engine {

class Canvas : public Component {
  VESKO_COMPONENT(Canvas, Component)
 public:
  int sortingOrder = 0;
};

class Graphic : public Component {
  VESKO_COMPONENT(Graphic, Component)
 public:
  Color color = Color::White();
  bool raycastTarget = true;
};

class Image : public Graphic {
  VESKO_COMPONENT(Image, Graphic)
 public:
  std::string sprite;  // sprite name; empty draws a plain colour
  float fillAmount = 1;
};

class Text : public Graphic {
  VESKO_COMPONENT(Text, Graphic)
 public:
  std::string text;
  int fontSize = 40;
};

}  // namespace engine
