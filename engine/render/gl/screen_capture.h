#pragma once
// A captured frame and its PNG file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/png.h"
#include "engine/platform/ports.h"

namespace engine::gl {

// 8-bit RGBA pixels, the top row first (as a picture file has them).
struct CapturedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at column x, row y counted from the top, as a colour of 0..1 channels.
  Color At(int x, int y) const;
};

// The image as the RGB picture a share hands on (alpha dropped).
Picture ToPicture(const CapturedImage& image);

// Writes `image` as a PNG file of its colours (a frame is opaque: its alpha is not kept); false with a
// one-line reason in `error`.
bool WritePng(const std::string& path, const CapturedImage& image, std::string& error);
// The same through `encoder`, made ready ahead of the frame.
bool WritePng(const std::string& path, const CapturedImage& image, PngEncoder& encoder, std::string& error);

}  // namespace engine::gl
