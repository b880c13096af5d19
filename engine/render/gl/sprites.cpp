/*
 * Turns a sprite name into RGBA pixels on the CPU. BuildSprite tries the name as a flag, then as a
 * tile, then as a shape whose signed distance at each pixel centre becomes the alpha of a white
 * pixel; a name that matches nothing stays opaque white. IsKnownSprite asks the same helpers, so a
 * new shape needs only an entry in ShapeFor's table, while a new tile must be added to both IsTile
 * and TileShade. The shape table is built on first use and only read afterwards.
 */
#include "engine/render/gl/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace engine::gl {

namespace {

struct P {
  float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float Len(P a) { return std::sqrt(Dot(a, a)); }

// Signed distances in the picture's own space: -1..1 on both axes, y up; negative inside.
float Circle(P p, float r) { return Len(p) - r; }
// hx and hy are the outer half extents; the rounding is taken from inside them. At the centre of
// Box(p, 1, 1, 0.35), q is (-0.65, -0.65), so the result is 0 - 0.65 - 0.35 = -1, the distance to
// the nearest side.
float Box(P p, float hx, float hy, float corner = 0) {
  P q{std::fabs(p.x) - hx + corner, std::fabs(p.y) - hy + corner};
  P o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return Len(o) + std::min(std::max(q.x, q.y), 0.0f) - corner;
}
float Segment(P p, P a, P b, float halfWidth) {
  P pa = p - a, ba = b - a;
  // Clamping h to the segment gives round ends. a and b must differ, or this divides by zero.
  float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
  return Len({pa.x - ba.x * h, pa.y - ba.y * h}) - halfWidth;
}
// Any simple polygon, by the even-odd rule.
float Polygon(P p, const P* v, int n) {
  // Distances stay squared through the loop, so one square root at the end is enough.
  float d = Dot(p - v[0], p - v[0]);
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    P e = v[j] - v[i], w = p - v[i];
    float h = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
    P b{w.x - e.x * h, w.y - e.y * h};
    d = std::min(d, Dot(b, b));
    // An edge counts only if exactly one end lies above p, so a corner shared by two edges is not
    // counted twice, and a level edge never reaches the division.
    if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  return inside ? -std::sqrt(d) : std::sqrt(d);
}
float Union(float a, float b) { return std::min(a, b); }
// The part of a outside b: negating b swaps its inside and outside.
float Cut(float a, float b) { return std::max(a, -b); }

float Star(P p) {
  // Its corners, worked out once rather than for every pixel.
  static const std::array<P, 10> v = [] {
    std::array<P, 10> corners;
    for (int i = 0; i < 10; ++i) {
      // Even corners are the tips and odd ones the notches, a tenth of a turn apart, starting
      // straight up.
      float r = i % 2 == 0 ? 0.95f : 0.4f;
      float a = 1.5707963f + static_cast<float>(i) * 0.62831853f;
      corners[i] = {r * std::cos(a), r * std::sin(a)};
    }
    return corners;
  }();
  return Polygon(p, v.data(), 10);
}
float Speaker(P p) {
  const P body[] = {{-0.85f, -0.3f}, {-0.45f, -0.3f}, {0.05f, -0.75f}, {0.05f, 0.75f}, {-0.45f, 0.3f}, {-0.85f, 0.3f}};
  return Polygon(p, body, 6);
}
float Waves(P p) {
  float d = 1e9f;
  for (float r : {0.4f, 0.7f}) {
    // Each arc exists only within 0.8 radians of the +x direction; elsewhere d keeps its huge
    // start value, which ends up as zero alpha.
    if (p.x > 0.05f && std::fabs(std::atan2(p.y, p.x - 0.05f)) < 0.8f)
      d = std::min(d, std::fabs(Len({p.x - 0.05f, p.y}) - r) - 0.07f);
  }
  return d;
}
float Gear(P p) {
  float a = std::atan2(p.y, p.x);
  // cos(8a) peaks eight times a turn, so the outline switches between two radii and makes eight
  // teeth.
  float teeth = std::cos(a * 8) > 0.2f ? 0.92f : 0.72f;
  return Cut(Circle(p, teeth), Circle(p, 0.3f));
}

// Flag stripes: two or three colours picked from the number, horizontal or vertical.
void Flag(int n, int size, std::vector<uint8_t>& rgba) {
  static const uint8_t palette[][3] = {{206, 17, 38}, {255, 255, 255}, {0, 56, 168}, {0, 122, 61},
                                       {252, 209, 22}, {0, 0, 0},      {255, 130, 0}, {0, 158, 219}};
  // The multiplication scatters neighbouring numbers, and unsigned overflow wraps. For n = 0, h is
  // 12345: three stripes, vertical, with palette entries 0, 3 and 0.
  uint32_t h = static_cast<uint32_t>(n) * 2654435761U + 12345U;
  int stripes = 2 + static_cast<int>((h >> 3) % 2);
  bool vertical = (h >> 5) % 2;
  int colours[3];
  for (int i = 0; i < 3; ++i) {
    colours[i] = static_cast<int>((h >> (8 + 4 * i)) % 8);
    // Compares with the colour already adjusted, so touching stripes always differ; the first and
    // third may match.
    if (i > 0 && colours[i] == colours[i - 1]) colours[i] = (colours[i] + 1) % 8;
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int along = vertical ? x : y;
      // With three stripes at size 128, the stripes cover pixels 0-42, 43-85 and 86-127.
      const uint8_t* c = palette[colours[std::min(stripes - 1, along * stripes / size)]];
      uint8_t* o = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 255;
    }
}

// "flag_<n>": the suffix picks the flag. The data also names flags by word ("flag_coral"), so any
// suffix of letters and digits is taken, hashed.
bool FlagNumber(const std::string& name, int& n) {
  if (name.rfind("flag_", 0) != 0 || name.size() == 5 || name.size() > 40) return false;
  uint32_t h = 2166136261U;
  bool digits = true;
  for (size_t i = 5; i < name.size(); ++i) {
    char c = name[i];
    bool digit = c >= '0' && c <= '9';
    if (!digit && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    digits = digits && digit;
    h = (h ^ static_cast<uint8_t>(c)) * 16777619U;
  }
  // At most 14 characters leaves nine digits after the prefix, which fits an int, so stoi cannot
  // overflow. Longer numbers use the hash, masked to stay non-negative. Leading zeros do not
  // matter in the short form: "flag_7" and "flag_007" are the same flag.
  n = digits && name.size() <= 14 ? std::stoi(name.substr(5)) : static_cast<int>(h & 0x7fffffff);
  return true;
}

// Opaque pictures that repeat without a seam: the grey of pixel (x, y), or -1 for another name.
float TileShade(const std::string& name, int x, int y, int size) {
  const float grey = kTileGrey / 255.0f;
  // At size 128 a cell is 32 pixels, so pixel (40, 10) lies in cell (1, 0), an odd sum, and is
  // grey.
  if (name == "checker") return ((x * kTileCells / size + y * kTileCells / size) % 2) ? grey : 1.0f;
  if (name == "stripes") return (x * kTileCells / size) % 2 ? grey : 1.0f;
  if (name == "noise") {
    // Value noise on an 8 x 8 lattice that wraps, smoothed, in 0.75..1 so a tint stays recognisable.
    constexpr int kCells = 8;
    auto lattice = [](int i, int j) {
      // The masks map index 8 back to 0, which makes opposite edges meet; they need kCells to be a
      // power of two.
      uint32_t h = static_cast<uint32_t>((i & (kCells - 1)) * 73856093 ^ (j & (kCells - 1)) * 19349663);
      h ^= h >> 13;
      h *= 0x5bd1e995U;
      h ^= h >> 15;
      return (h & 0xffff) / 65535.0f;
    };
    float fx = (static_cast<float>(x) + 0.5f) * kCells / size, fy = (static_cast<float>(y) + 0.5f) * kCells / size;
    int i = static_cast<int>(fx), j = static_cast<int>(fy);
    float u = fx - i, v = fy - j;
    // Eases u so that the slope is zero at the lattice points and no creases show along the cell
    // borders.
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * u;
    float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * u;
    return 0.75f + 0.25f * (top + (bottom - top) * v);
  }
  return -1;
}

bool IsTile(const std::string& name) { return name == "checker" || name == "stripes" || name == "noise"; }

constexpr float kRoundedCorner = 0.35f;  // in the picture's -1..1 space

using Shape = std::function<float(P)>;
// The pointer refers to a static table entry, so callers may keep it. Each function must be
// negative inside and measure in the -1..1 space, since BuildSprite divides the result by the
// pixel width.
const Shape* ShapeFor(const std::string& name) {
  static const std::pair<const char*, Shape> shapes[] = {
      {"rounded", [](P p) { return Box(p, 1, 1, kRoundedCorner); }},
      {"circle", [](P p) { return Circle(p, 0.98f); }},
      {"ring", [](P p) { return Cut(Circle(p, 0.98f), Circle(p, 0.72f)); }},
      {"check", [](P p) { return Union(Segment(p, {-0.7f, 0.05f}, {-0.2f, -0.5f}, 0.14f),
                                       Segment(p, {-0.2f, -0.5f}, {0.75f, 0.6f}, 0.14f)); }},
      {"arrow", [](P p) {
         const P head[] = {{0.15f, 0.6f}, {0.9f, 0}, {0.15f, -0.6f}};
         // Adding 0.3 moves the shaft's centre to x = -0.3; it spans -0.8 to 0.2 and so overlaps
         // the head, which starts at 0.15.
         return Union(Box({p.x + 0.3f, p.y}, 0.5f, 0.17f), Polygon(p, head, 3));
       }},
      {"star", Star},
      {"speaker", [](P p) { return Union(Speaker(p), Waves(p)); }},
      {"speaker_off", [](P p) {
         float cross = Union(Segment(p, {0.3f, -0.35f}, {0.9f, 0.35f}, 0.08f), Segment(p, {0.3f, 0.35f}, {0.9f, -0.35f}, 0.08f));
         return Union(Speaker(p), cross);
       }},
      {"gear", Gear},
  };
  for (const auto& [n, s] : shapes)
    if (name == n) return &s;
  return nullptr;
}

}  // namespace

bool IsKnownSprite(const std::string& name) {
  int n = 0;
  return name.empty() || name == "white" || name == "plain" || name == "gradient" || name == "coin" ||
         IsTile(name) || ShapeFor(name) != nullptr || FlagNumber(name, n);
}

int SpriteBorder(const std::string& name, int size) {
  // The same lower limit as in BuildSprite, so the border fits the picture really made.
  size = std::max(4, size);
  // Rounded up so the whole curve, soft edge included, stays in the corner cells.
  if (name == "rounded") return static_cast<int>(std::ceil(kRoundedCorner * 0.5f * static_cast<float>(size)));
  if (name == "circle" || name == "ring") return size / 2;
  return 0;
}

SpriteImage BuildSprite(const std::string& name, int size) {
  SpriteImage image;
  image.size = std::max(4, size);
  size = image.size;
  image.border = SpriteBorder(name, size);
  // Starts as opaque white, so the branches below write only the channels that differ.
  image.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  int flag = 0;
  if (FlagNumber(name, flag)) {
    Flag(flag, size, image.rgba);
    return image;
  }
  if (IsTile(name)) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // TileShade's -1 cannot arrive here, because IsTile has already accepted the name.
        auto grey = static_cast<uint8_t>(std::lround(TileShade(name, x, y, size) * 255));
        uint8_t* o = &image.rgba[(static_cast<size_t>(y) * size + x) * 4];
        o[0] = o[1] = o[2] = grey;
      }
    return image;
  }
  const Shape* shape = ShapeFor(name);
  const float pixel = 2.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* o = &image.rgba[(static_cast<size_t>(y) * size + x) * 4];
      // Samples pixel centres and flips y, since row 0 is the top. At size 128, pixel (0, 0) is at
      // about (-0.992, 0.992).
      P p{(static_cast<float>(x) + 0.5f) * pixel - 1, 1 - (static_cast<float>(y) + 0.5f) * pixel};
      float alpha = 1;
      if (shape) {
        // Distance in pixels, shifted by half: a centre on the outline gets alpha 0.5, half a
        // pixel inside gets 1 and half a pixel outside gets 0.
        alpha = std::clamp(0.5f - (*shape)(p) / pixel, 0.0f, 1.0f);
      } else if (name == "gradient") {
        alpha = (p.y + 1) * 0.5f;  // opaque at the top, clear at the bottom
      } else if (name == "coin") {
        // Gold face, darker rim, an embossed inner ring.
        float d = Len(p);
        alpha = std::clamp(0.5f - (d - 0.98f) / pixel, 0.0f, 1.0f);
        bool rim = d > 0.8f || std::fabs(d - 0.55f) < 0.05f;
        o[0] = rim ? 214 : 250, o[1] = rim ? 150 : 200, o[2] = rim ? 20 : 60;
      }
      o[3] = static_cast<uint8_t>(std::lround(alpha * 255));
    }
  return image;
}

}  // namespace engine::gl
