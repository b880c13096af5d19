#include "engine/platform/png.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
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

// A band's compressor, made before its rows come: the zlib stream and the room for its output are set up
// on the thread that deflates, where their memory is then already touched. Rows are turned into
// scanlines a few at a time, so no buffer of a whole band is ever faulted in.
class Deflater {
 public:
  Deflater() {
    // Fastest level, raw deflate (the stream's header and check are written around the bands).
    ready_ = deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    room_.resize(64 << 10);
  }
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void Run(const Pixels& image, Band& band) {
    if (!ready_) return;
    constexpr int kRowsAtATime = 32;
    const size_t rowBytes = static_cast<size_t>(image.width) * 3 + 1;
    lines_.resize(rowBytes * kRowsAtATime);
    band.deflated = std::move(room_);
    z_.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z_.avail_out = static_cast<uInt>(band.deflated.size());
    band.adler = 1;
    band.length = 0;
    bool ok = true;
    for (int first = 0; ok && first < band.rows; first += kRowsAtATime) {
      const int rows = std::min(kRowsAtATime, band.rows - first);
      for (int r = 0; r < rows; ++r) {
        const uint8_t* in = image.data + static_cast<size_t>(band.firstRow + first + r) * image.width * image.stride;
        uint8_t* out = &lines_[rowBytes * r];
        *out++ = 0;  // no filter
        for (int x = 0; x < image.width; ++x, in += image.stride, out += 3) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
      }
      const size_t bytes = rowBytes * static_cast<size_t>(rows);
      band.adler = adler32(band.adler, lines_.data(), static_cast<uInt>(bytes));
      band.length += bytes;
      z_.next_in = lines_.data();
      z_.avail_in = static_cast<uInt>(bytes);
      // Every band but the last ends on a byte boundary with its block open; the last ends the stream.
      const bool end = first + rows >= band.rows;
      const int flush = !end ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_FULL_FLUSH;
      for (;;) {
        if (z_.avail_out == 0) {
          const size_t done = band.deflated.size();
          band.deflated.resize(done * 2);
          z_.next_out = reinterpret_cast<Bytef*>(band.deflated.data()) + done;
          z_.avail_out = static_cast<uInt>(band.deflated.size() - done);
        }
        const int result = deflate(&z_, flush);
        if (result == Z_STREAM_ERROR) {
          ok = false;
          break;
        }
        // These rows are in once zlib took them all and, at the band's end, gave out all it held
        // (room left over says so).
        if (flush == Z_FINISH ? result == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out > 0) break;
      }
    }
    band.ok = ok;
    band.deflated.resize(z_.total_out);
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  std::string room_;
  std::vector<uint8_t> lines_;
};

// Four bands at most: more made no difference to a frame's time.
int MostBands() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4); }

// The PNG file of the deflated bands.
bool Assemble(const Pixels& image, std::vector<Band>& parts, std::string& png) {
  png.assign("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig32(header, static_cast<uint32_t>(image.width));
  PutBig32(header, static_cast<uint32_t>(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
  PutChunk(png, "IHDR", header);
  uLong adler = 1;
  for (Band& part : parts) {
    if (!part.ok) {
      png.clear();
      return false;
    }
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

std::vector<Band> SplitIntoBands(const Pixels& image, int most) {
  const int bands = std::clamp(image.height / 64, 1, most);
  std::vector<Band> parts(static_cast<size_t>(bands));
  for (int b = 0; b < bands; ++b) {
    parts[b].firstRow = image.height * b / bands;
    parts[b].rows = image.height * (b + 1) / bands - parts[b].firstRow;
    parts[b].last = b == bands - 1;
  }
  return parts;
}

}  // namespace

// One IDAT chunk per band, the bands deflated side by side.
bool EncodePngColours(int width, int height, int stride, const uint8_t* pixels, std::string& png) {
  PngEncoder encoder;
  return encoder.Encode(width, height, stride, pixels, png);
}

// Helper i deflates band i + 1; the encoding thread deflates band 0.
struct PngEncoder::Impl {
  std::mutex mutex;
  std::condition_variable work, finished;
  const Pixels* image = nullptr;  // under mutex; set once, by Encode
  std::vector<Band>* parts = nullptr;
  bool closing = false;
  int done = 0;
  bool used = false;
  Deflater own;
  std::vector<std::thread> helpers;

  void Help(size_t band) {
    Deflater deflater;
    std::unique_lock lock(mutex);
    work.wait(lock, [&] { return closing || image; });
    if (!image || band >= parts->size()) return;
    lock.unlock();
    deflater.Run(*image, (*parts)[band]);
    lock.lock();
    ++done;
    finished.notify_one();
  }
};

PngEncoder::PngEncoder() : impl_(std::make_unique<Impl>()) {
  for (int b = 1; b < MostBands(); ++b) {
    try {
      impl_->helpers.emplace_back(&Impl::Help, impl_.get(), static_cast<size_t>(b));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer bands
    }
  }
}

PngEncoder::~PngEncoder() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closing = true;
  }
  impl_->work.notify_all();
  for (std::thread& t : impl_->helpers) t.join();
}

bool PngEncoder::Encode(int width, int height, int stride, const uint8_t* pixels, std::string& png) {
  png.clear();
  if (width <= 0 || height <= 0 || (stride != 3 && stride != 4) || !pixels) return false;
  Impl& g = *impl_;
  const Pixels image{width, height, stride, pixels};
  if (g.used) {
    // The helpers are spent: this thread alone, with a compressor made now.
    std::vector<Band> parts = SplitIntoBands(image, 1);
    Deflater deflater;
    deflater.Run(image, parts[0]);
    return Assemble(image, parts, png);
  }
  g.used = true;
  std::vector<Band> parts = SplitIntoBands(image, static_cast<int>(g.helpers.size()) + 1);
  const int helped = static_cast<int>(parts.size()) - 1;
  {
    std::lock_guard lock(g.mutex);
    g.image = &image;
    g.parts = &parts;
  }
  g.work.notify_all();
  g.own.Run(image, parts[0]);
  {
    std::unique_lock lock(g.mutex);
    g.finished.wait(lock, [&] { return g.done == helped; });
    g.image = nullptr;
    g.parts = nullptr;
  }
  return Assemble(image, parts, png);
}

}  // namespace engine
