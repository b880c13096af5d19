/*
 * Computes simplex noise from constant tables, so the same point gives the same value on every
 * call. GetNoise finds the skewed grid cell holding the point, then the tetrahedron within that
 * cell, and hashes its four corners through perm to pick a gradient for each. Corner turns each
 * offset and gradient into a contribution, and their sum is mapped to the result range.
 */
#include "game/foundation/util_noise.h"

namespace Util {

namespace {

// F3 skews and G3 undoes it: skewing doubles the coordinate sum, and a sixth of the doubled sum is
// the third that was added.
constexpr double F3 = 1.0 / 3.0;
constexpr double G3 = 1.0 / 6.0;

// Not std::floor: a whole number v <= 0 lands one cell lower (0 gives -1), which the values rely on.
// Values past the int range (and NaN) are pinned first, so the conversion stays defined.
int fastfloor(double v) {
  // Below the int maximum of 2147483647, with room for the extra -1. Within the limits 2.5 gives 2
  // and -2.5 gives -3.
  constexpr double kLimit = 2e9;
  if (!(v > -kLimit)) v = -kLimit;
  if (v > kLimit) v = kLimit;
  return v > 0 ? static_cast<int>(v) : static_cast<int>(v) - 1;
}

double dot(const std::array<int, 3>& g, double x, double y, double z) { return g[0] * x + g[1] * y + g[2] * z; }

// The weight is (0.6 - squared distance) to the fourth power, cut to 0 beyond a distance of about
// 0.775, so a corner's influence fades out without a visible edge.
double Corner(int gi, double x, double y, double z) {
  double t = 0.6 - x * x - y * y - z * z;
  if (t < 0) return 0;
  t *= t;
  return t * t * dot(Noise::grad3[gi], x, y, z);
}

constexpr std::array<int, 512> Doubled(const std::array<int, 256>& src) {
  std::array<int, 512> out{};
  for (int n = 0; n < 512; ++n) out[n] = src[n % 256];
  return out;
}

}  // namespace

// The hash picks a row by index, so reordering the rows changes the noise.
const std::array<std::array<int, 3>, 12> Noise::grad3 = {{
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
    {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1},
}};

// Entries must stay within 0..255, because they are added into indexes of the 512-entry table.
const std::array<int, 256> Noise::p = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

const std::array<int, 512> Noise::perm = Doubled(Noise::p);

float Noise::GetNoise(double pX, double pY, double pZ) {
  // Skew into the simplex grid to find the cell, then back to get the offset inside it.
  double s = (pX + pY + pZ) * F3;
  int i = fastfloor(pX + s);
  int j = fastfloor(pY + s);
  int k = fastfloor(pZ + s);
  double u = (static_cast<double>(i) + j + k) * G3;  // pinned cells can sum past the int range
  double x0 = pX - (i - u);
  double y0 = pY - (j - u);
  double z0 = pZ - (k - u);

  // The tetrahedron's corners run from (0,0,0) to (1,1,1), one axis at a time, largest offset
  // first. These are the second and third corners: offsets 0.5, 0.2, 0.1 give (1,0,0), then
  // (1,1,0).
  int i1, j1, k1, i2, j2, k2;
  if (x0 >= y0) {
    if (y0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    } else if (x0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
    } else {
      i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
  } else {
    if (y0 < z0) {
      i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
    } else if (x0 < z0) {
      i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
    } else {
      i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
  }

  // Each step along one grid axis subtracts 1 there and, through the unskew, adds G3 on all three.
  // After three steps that is -1 + 0.5, or half a unit back on every axis.
  double x1 = x0 - i1 + G3, y1 = y0 - j1 + G3, z1 = z0 - k1 + G3;
  double x2 = x0 - i2 + 2 * G3, y2 = y0 - j2 + 2 * G3, z2 = z0 - k2 + 2 * G3;
  double x3 = x0 - 1 + 3 * G3, y3 = y0 - 1 + 3 * G3, z3 = z0 - 1 + 3 * G3;

  // The pattern repeats every 256 cells, and the mask also handles negative cells: -1 becomes 255.
  // The largest index below is then 255 + 1 + 255 = 511, the last entry of perm.
  int ii = i & 255, jj = j & 255, kk = k & 255;
  int gi0 = perm[ii + perm[jj + perm[kk]]] % 12;
  int gi1 = perm[ii + i1 + perm[jj + j1 + perm[kk + k1]]] % 12;
  int gi2 = perm[ii + i2 + perm[jj + j2 + perm[kk + k2]]] % 12;
  int gi3 = perm[ii + 1 + perm[jj + 1 + perm[kk + 1]]] % 12;

  double sum = Corner(gi0, x0, y0, z0);
  sum += Corner(gi1, x1, y1, z1);
  sum += Corner(gi2, x2, y2, z2);
  sum += Corner(gi3, x3, y3, z3);
  float r = static_cast<float>(sum);
  // The factor 32 brings the sum to about -1..1; then -1 maps to 0, 0 to 0.5 and 1 to 1.
  return (r * 32 + 1) * 0.5f;
}

}  // namespace Util
