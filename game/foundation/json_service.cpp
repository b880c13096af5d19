/*
 * Turns a key into a file path and moves whole texts to and from that file; the header's templates
 * do the JSON conversion. PathOf comes first in both Save and Get, and an empty result there ends
 * the call before the record's file is touched.
 */
#include "game/foundation/json_service.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/ports.h"

namespace {
const std::string kTag = "JSONService: ";
constexpr size_t kMaxKey = 64;
}  // namespace

bool JSONService::IsValidKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxKey) return false;
  for (char c : key) {
    // The explicit ranges keep out dots and slashes, so best_score passes and ../x does not.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::filesystem::path> JSONService::PathOf(const std::string& key, const char* operation) {
  if (!IsValidKey(key)) {
    // The key is outside input of unknown length and content: only its size goes to the log.
    engine::Log::Warning(kTag + operation + " refused a key of " + std::to_string(key.size()) +
                         " characters: keys are 1 to 64 letters, digits, '_' or '-'");
    return std::nullopt;
  }
  const std::filesystem::path& folder = engine::Platform::DataFolder();
  if (folder.empty()) {
    engine::Log::Warning(kTag + operation + " with key " + key + ": there is no data folder");
    return std::nullopt;
  }
  return folder / (key + ".json");
}

void JSONService::WriteText(const std::filesystem::path& path, const std::string& key, const std::string& text) {
  std::filesystem::path temp = path;
  // The text goes to a second file beside the record, such as score.json.tmp, so a failed write
  // leaves the old record whole.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings buffered write errors out before the rename can replace the record.
    if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, path);  // throws on failure
  engine::Log::Info(kTag + "Saved with key: " + key + " in " + path.string() + " (" + std::to_string(text.size()) +
                    " bytes)");
}

std::optional<std::string> JSONService::ReadText(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    engine::Log::Info(kTag + "File does not exist in " + path.string());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // An existing file that cannot be opened throws, so Get does not mistake it for a key never
  // saved.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  // An empty file yields an empty string, which does not parse, so Get logs it as damaged.
  std::string content = text.str();
  engine::Log::Info(kTag + "Read " + std::to_string(content.size()) + " bytes from " + path.string());
  return content;
}

void JSONService::LogDamaged(const std::string& key) {
  engine::Log::Warning(kTag + "the record of key " + key + " is damaged or of another kind; its default is used");
}
