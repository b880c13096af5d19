#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to `path` through a temporary file beside it, renamed over the old one, so a reader
// never sees half a file (not synced: for files that are checked when read or can be made again). Makes
// the folder when missing. False, with the reason in `why`, when the file cannot be written; the
// temporary file is then removed and the old file is left as it was.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& why);

}  // namespace engine
