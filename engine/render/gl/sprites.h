#pragma once
// The interface's pictures, drawn procedurally from their names (no art ships with the game): white
// shapes with soft edges that the graphic's colour tints, except the coin and the flags, which carry
// their own colours. The same pictures texture materials and the sky, and a few opaque ones tile
// seamlessly for the world: "checker" and "stripes" (white and grey, kTileCells cells across; stripes
// run top to bottom) and "noise" (soft grey blotches).
#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

inline constexpr int kTileCells = 4;   // checker squares and stripes across one picture
inline constexpr uint8_t kTileGrey = 150;  // the darker cells of the checker and the stripes

inline constexpr int kSpriteSize = 128;  // the side the interface's pictures are made at

struct SpriteImage {
  int size = 0;               // square, size x size
  std::vector<uint8_t> rgba;  // rows from the top
  int border = 0;             // SpriteBorder of its name at this size
};

// Whether `name` is one of the drawn sprites ("" and "white" are plain).
bool IsKnownSprite(const std::string& name);
// The picture for a known name; the plain one for any other.
SpriteImage BuildSprite(const std::string& name, int size = kSpriteSize);
// The nine-slice border of a `size`-pixel picture, in its pixels, the same on all four sides: how far
// in from each edge its corners reach ("rounded": the corner radius; "circle" and "ring": half the
// picture, so a sliced one makes a pill). 0 for pictures that simply stretch.
int SpriteBorder(const std::string& name, int size = kSpriteSize);

}  // namespace engine::gl
