/*
 * Shared constant vectors, read through the class name; no object of the class can be made.
 */
#pragma once
// Preset vectors.
#include "engine/core/math.h"

class Vect {
 public:
  Vect() = delete;

  static inline const engine::vec3 oneP2{1.2f, 1.2f, 1.2f};
  static inline const engine::vec3 oneP5{1.5f, 1.5f, 1.5f};
  static inline const engine::vec3 up{0, 1, 0};
  static inline const engine::vec3 one{1, 1, 1};
  static inline const engine::vec3 zero{0, 0, 0};
  static inline const engine::vec3 forward{0, 0, 1};
  static inline const engine::vec3 right{1, 0, 0};
  static inline const engine::vec3 blockSize{12.81708f, 12.81708f, 12.81708f};
  // One unit larger than blockSize on each axis, but a separate literal, so changing one leaves
  // the other as it is.
  static inline const engine::vec3 blockZoomSize{13.81708f, 13.81708f, 13.81708f};
};
