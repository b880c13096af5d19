#pragma once
// The interface's pictures, drawn procedurally from their names (no art ships with the game): white
// shapes with soft edges that the graphic's colour tints, except the coin and the flags, which carry
// their own colours.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

struct SpriteImage {
  int size = 0;               // square, size x size
  std::vector<uint8_t> rgba;  // rows from the top
};

// Whether `name` is one of the drawn sprites ("" and "white" are plain).
bool IsKnownSprite(const std::string& name);
// The picture for a known name; the plain one for any other.
SpriteImage BuildSprite(const std::string& name, int size = 128);

}  // namespace engine::gl
