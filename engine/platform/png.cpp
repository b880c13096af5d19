#include "engine/platform/png.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

void PutBig32(std::string& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

// One chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  out.append(type, 4);
  out += data;
  PutBig32(out, static_cast<uint32_t>(crc));
}

// A band of rows as filtered PNG scanlines (filter byte 0, then the row's RGB), raw-deflated so that
// the bands joined in order are one deflate stream: every band but the last ends on a byte boundary
// with an unfinished block, the last one finishes the stream.
struct Band {
  int firstRow = 0, rows = 0;
  bool last = false;
  std::string deflated;
  uLong adler = 1;
  size_t length = 0;  // bytes of scanlines
  bool ok = false;
};

struct Pixels {
  int width, height, stride;
  const uint8_t* data;
};

void DeflateBand(const Pixels& image, Band& band) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 3 + 1;
  std::vector<uint8_t> lines(rowBytes * static_cast<size_t>(band.rows));
  for (int r = 0; r < band.rows; ++r) {
    const uint8_t* in = image.data + static_cast<size_t>(band.firstRow + r) * image.width * image.stride;
    uint8_t* out = &lines[rowBytes * r];
    *out++ = 0;
    for (int x = 0; x < image.width; ++x, in += image.stride, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  band.length = lines.size();
  band.adler = adler32(1, lines.data(), static_cast<uInt>(lines.size()));
  z_stream z{};
  // Fastest level, raw deflate (the stream's header and check are written around the bands).
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  band.deflated.resize(deflateBound(&z, lines.size()) + 16);
  z.next_in = lines.data();
  z.avail_in = static_cast<uInt>(lines.size());
  z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
  z.avail_out = static_cast<uInt>(band.deflated.size());
  const int flush = band.last ? Z_FINISH : Z_FULL_FLUSH;
  const int result = deflate(&z, flush);
  band.ok = band.last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
  band.deflated.resize(z.total_out);
  deflateEnd(&z);
}

}  // namespace

// One IDAT chunk per band, the bands deflated side by side.
bool EncodePngColours(int width, int height, int stride, const uint8_t* pixels, std::string& png) {
  png.clear();
  if (width <= 0 || height <= 0 || (stride != 3 && stride != 4) || !pixels) return false;
  const Pixels image{width, height, stride, pixels};
  // Four bands at most: more made no difference to a frame's time.
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  const int bands = std::clamp(image.height / 64, 1, threads);
  std::vector<Band> parts(static_cast<size_t>(bands));
  for (int b = 0; b < bands; ++b) {
    parts[b].firstRow = image.height * b / bands;
    parts[b].rows = image.height * (b + 1) / bands - parts[b].firstRow;
    parts[b].last = b == bands - 1;
  }
  std::vector<std::thread> helpers;
  for (int b = 1; b < bands; ++b) {
    try {
      helpers.emplace_back(DeflateBand, std::cref(image), std::ref(parts[b]));
    } catch (const std::system_error&) {
      DeflateBand(image, parts[b]);  // no thread to be had: done here
    }
  }
  DeflateBand(image, parts[0]);
  for (std::thread& t : helpers) t.join();

  png.assign("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig32(header, static_cast<uint32_t>(image.width));
  PutBig32(header, static_cast<uint32_t>(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
  PutChunk(png, "IHDR", header);
  uLong adler = 1;
  for (Band& part : parts) {
    if (!part.ok) return false;
    // The zlib stream's header (deflate, 32 KiB window, fastest) opens the first band.
    if (&part == &parts.front()) part.deflated.insert(0, "\x78\x01", 2);
    adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.length));
    PutChunk(png, "IDAT", part.deflated);
  }
  std::string check;
  PutBig32(check, static_cast<uint32_t>(adler));
  PutChunk(png, "IDAT", check);
  PutChunk(png, "IEND", {});
  return true;
}

}  // namespace engine
