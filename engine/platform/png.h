#pragma once
// PNG files of 8-bit colour pixels, written quickly: a frame is encoded while a run or a share waits on it.
#include <cstdint>
#include <string>

namespace engine {

// The PNG file of a `width` x `height` picture whose pixels take `stride` bytes each (3: RGB; 4: RGBA, whose
// alpha is not kept), the top row first. False when there is nothing to encode or zlib refuses.
bool EncodePngColours(int width, int height, int stride, const uint8_t* pixels, std::string& png);

}  // namespace engine
