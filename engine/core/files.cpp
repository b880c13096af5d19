/*
 * Replaces a file by writing its bytes to the same path with ".tmp" added and renaming that over
 * the target.
 */
#include "engine/core/files.h"

#include <fstream>
#include <system_error>

namespace engine {

bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) {
    why = "no file was named";
    return false;
  }
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      why = "cannot make the folder " + path.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered bytes while they can still be reported; the block's
    // end then closes the file before the rename.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      why = "cannot write " + temporary.string();
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    why = "cannot rename " + temporary.string() + " to " + path.filename().string() + ": " + ec.message();
    // The reason is put together first, because this call overwrites ec.
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace engine
