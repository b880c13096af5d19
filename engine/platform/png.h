#pragma once
// PNG files of 8-bit colour pixels, written quickly: a frame is encoded while a run or a share waits on it.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// The PNG file of a `width` x `height` picture whose pixels take `stride` bytes each (3: RGB; 4: RGBA, whose
// alpha is not kept), the top row first. False when there is nothing to encode or zlib refuses.
bool EncodePngColours(int width, int height, int stride, const uint8_t* pixels, std::string& png);

// EncodePngColours for one picture, made ready ahead of it: the threads that deflate its bands start, and
// set up their compressors, when the encoder is made, so a picture encoded later (a frame made while the
// encoder readied itself) waits on none of that.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();  // waits for its threads
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;
  // As EncodePngColours; once per encoder (later calls encode on the calling thread alone).
  bool Encode(int width, int height, int stride, const uint8_t* pixels, std::string& png);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
