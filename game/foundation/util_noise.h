#pragma once
// 3D simplex noise mapped to about 0..1; the shake of the transitions draws its offsets from it.
#include <array>

namespace Util {

class Noise {
 public:
  Noise() = delete;

  // Computed in double precision; returned as a float in about 0..1 (0.5 at every lattice corner).
  static float GetNoise(double pX, double pY, double pZ);

  static const std::array<std::array<int, 3>, 12> grad3;
  // The reference permutation of 0..255.
  static const std::array<int, 256> p;
  // p twice over, so the nested index sums never wrap.
  static const std::array<int, 512> perm;
};

}  // namespace Util
