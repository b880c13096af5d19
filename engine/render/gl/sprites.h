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

struct SpriteImage {
  int size = 0;               // square, size x size
  std::vector<uint8_t> rgba;  // rows from the top
};

// Whether `name` is one of the drawn sprites ("" and "white" are plain).
bool IsKnownSprite(const std::string& name);
// The picture for a known name; the plain one for any other.
SpriteImage BuildSprite(const std::string& name, int size = 128);

}  // namespace engine::gl
