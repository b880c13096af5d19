#include "engine/render/gl/screen_capture.h"

#include "engine/platform/png.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace engine::gl {

Color CapturedImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Picture ToPicture(const CapturedImage& image) {
  Picture picture;
  if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.reserve(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0; i + 4 <= image.rgba.size(); i += 4)
    picture.rgb.insert(picture.rgb.end(), image.rgba.begin() + i, image.rgba.begin() + i + 3);
  return picture;
}

bool WritePng(const std::string& path, const CapturedImage& image, std::string& error) {
  PngEncoder encoder;
  return WritePng(path, image, encoder, error);
}

bool WritePng(const std::string& path, const CapturedImage& image, PngEncoder& encoder, std::string& error) {
  if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    error = "no frame to write to '" + path + "'";
    return false;
  }
  // A frame is written while a run waits on it: the fastest compression, no row filter, and bands of
  // rows compressed side by side; a frame is opaque, so only its colours are kept. Encoded in memory
  // first, then written with every step checked: a full disk or a device that refuses writes must not
  // pass for a written picture.
  std::string png;
  if (!encoder.Encode(image.width, image.height, 4, image.rgba.data(), png)) {
    error = "cannot encode the frame for '" + path + "'";
    return false;
  }
  auto fail = [&] {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail();
  size_t done = 0;
  while (done < png.size()) {
    ssize_t n = ::write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      int saved = errno;
      ::close(fd);
      errno = saved;
      return fail();
    }
    done += static_cast<size_t>(n);
  }
  // Devices and pipes cannot be synced; a regular file's data must reach the disk before success.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return fail();
  }
  if (::close(fd) != 0) return fail();
  return true;
}

}  // namespace engine::gl
