#include "engine/prefs/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <variant>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

// File format: one JSON object, {"key": value}. The JSON number kind carries the value's kind:
//   int   -> JSON integer, written without fraction or exponent (42)
//   float -> JSON number always written with a fraction or exponent (1.0, 0.10000000149011612,
//            1e+20); it is written as the double nearest to the float, which reads back exactly
//   text  -> JSON string
// Anything else (null, bool, array, object, out-of-range number) makes the whole file damaged.
// Only a regular file of at most kMaxFileSize bytes is read: a FIFO would block the start and a
// link to a device could feed bytes without end.

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value>;

constexpr const char* kFileName = "prefs.json";
constexpr size_t kMaxFileSize = 1 << 20;
// After a failed write, the next attempt waits this long (real seconds): a disk that keeps
// refusing must not cost a write and a sync every frame.
constexpr double kRetryInterval = 1.0;

struct State {
  Values values;
  std::filesystem::path folder;  // empty: in memory only
  bool dirty = false;
  bool writeFailing = false;  // the last flush failed; its error is not repeated every frame
  double lastFailure = 0;     // FrameClock().realElapsed of that failure
  // The file could be neither read nor set aside: nothing is written over it this launch.
  bool keepFileUntouched = false;
  uint64_t writeAttempts = 0;  // since the process started: Close keeps it
};

State& S() { return World::Get().LaunchState<State>(); }

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string ErrnoText(int error) { return std::strerror(error); }

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p++;
    if (c < 0x80) continue;
    int more;
    char32_t code;
    char32_t least;
    if ((c & 0xE0) == 0xC0) {
      more = 1, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (end - p < more) return false;
    for (int i = 0; i < more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    p += more;
    // Overlong forms, UTF-16 surrogates and code points past Unicode are not text.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  }
  return true;
}

std::filesystem::path FileIn(const std::filesystem::path& folder) { return folder / kFileName; }

const Value* Find(const std::string& key) {
  auto it = S().values.find(key);
  return it == S().values.end() ? nullptr : &it->second;
}

void Put(const std::string& key, Value value) {
  S().values.insert_or_assign(key, std::move(value));
  S().dirty = true;
}

// ---- Loading ----

enum class ReadResult { Ok, Missing, Unusable };

// Reads the file if it is a regular file of at most kMaxFileSize bytes; anything else (a folder, a
// FIFO, a device, no read permission, too big) is Unusable with `problem` set.
ReadResult ReadAll(const std::filesystem::path& path, std::string& bytes, std::string& problem) {
  // Non-blocking, so opening a FIFO with no writer returns at once; fstat then refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    problem = ErrnoText(errno);
    return ReadResult::Unusable;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = ErrnoText(errno);
    return ReadResult::Unusable;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
    return ReadResult::Unusable;
  }
  const std::string tooBig = "larger than " + std::to_string(kMaxFileSize) + " bytes";
  if (st.st_size > static_cast<off_t>(kMaxFileSize)) {
    problem = tooBig;
    return ReadResult::Unusable;
  }
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = ErrnoText(errno);
      return ReadResult::Unusable;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > kMaxFileSize) {  // it grew while being read
      problem = tooBig;
      return ReadResult::Unusable;
    }
  }
  return ReadResult::Ok;
}

const char* KindName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::binary: return "binary data";
    default: return "a number";
  }
}

// Turns the file's bytes into values; on failure says what is wrong and may leave `out` half filled.
bool Decode(const std::string& bytes, Values& out, std::string& problem) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::exception& e) {
    // Drop the library's "[json.exception...] " prefix; the rest says where and why.
    std::string what = e.what();
    auto end = what.find("] ");
    if (end != std::string::npos) what = what.substr(end + 2);
    // Besides parse errors the library refuses numbers too large for a double.
    problem = (dynamic_cast<const nlohmann::json::parse_error*>(&e) ? "not JSON: " : "unreadable: ") + what;
    return false;
  }
  if (!doc.is_object()) {
    problem = std::string("not a JSON object but ") + KindName(doc);
    return false;
  }
  out.clear();
  for (const auto& [key, value] : doc.items()) {
    if (value.is_number_integer()) {
      // Unsigned covers positive integers, which the parser keeps unsigned.
      bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= INT_MAX
                                             : value.get<std::int64_t>() >= INT_MIN &&
                                                   value.get<std::int64_t>() <= INT_MAX;
      if (!fits) {
        problem = "the value of key " + Quote(key) + " is out of the int range";
        return false;
      }
      out.emplace(key, static_cast<int>(value.get<std::int64_t>()));
    } else if (value.is_number_float()) {
      double d = value.get<double>();
      if (!(std::fabs(d) <= FLT_MAX)) {
        problem = "the value of key " + Quote(key) + " is out of the float range";
        return false;
      }
      out.emplace(key, static_cast<float>(d));
    } else if (value.is_string()) {
      out.emplace(key, value.get<std::string>());
    } else {
      problem = "the value of key " + Quote(key) + " is " + KindName(value) +
                ", not an int, float or text";
      return false;
    }
  }
  return true;
}

// Moves a damaged file to the first free "<name>.damaged-<n>" so earlier copies survive.
// Returns the new path, or empty with `problem` set.
std::filesystem::path SetAside(const std::filesystem::path& path, std::string& problem) {
  for (int n = 1; n < 10000; ++n) {
    std::filesystem::path aside = path;
    aside += ".damaged-" + std::to_string(n);
    struct stat st;
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (errno != ENOENT) {
      problem = "cannot look at " + aside.string() + ": " + ErrnoText(errno);
      return {};
    }
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      problem = ErrnoText(errno);
      return {};
    }
    return aside;
  }
  problem = "too many damaged copies already";
  return {};
}

// A file that cannot be used is set aside so the store can start afresh; when even that fails, the
// store runs in memory for this launch and never writes over the file.
void SetAsideOrKeepUntouched(const std::filesystem::path& path, std::string text) {
  std::string problem;
  std::filesystem::path aside = SetAside(path, problem);
  if (!aside.empty()) {
    text += "kept it as " + aside.string();
  } else {
    S().keepFileUntouched = true;
    text += "could not set it aside (" + problem + "), so nothing is saved over it this launch";
  }
  Log::Warning(text + "; starting with no preferences");
}

void Load(const std::filesystem::path& path) {
  std::string bytes, problem;
  switch (ReadAll(path, bytes, problem)) {
    case ReadResult::Missing: return;
    case ReadResult::Unusable:
      SetAsideOrKeepUntouched(path, "Preferences: cannot read " + path.string() + " (" + problem + "); ");
      return;
    case ReadResult::Ok: break;
  }
  Values loaded;
  if (Decode(bytes, loaded, problem)) {
    S().values = std::move(loaded);
    return;
  }
  SetAsideOrKeepUntouched(path, "Preferences: " + path.string() + " is damaged (" + problem + "); ");
}

// ---- Writing ----

std::string Encode(const Values& values) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    std::visit([&](const auto& v) { doc[key] = v; }, value);
  }
  return doc.dump(2) + "\n";
}

bool WriteFully(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a temporary file, syncs it and renames it over the old one, then syncs the folder so
// the rename itself survives a power cut. Returns an empty text, or what went wrong.
std::string Replace(const std::filesystem::path& folder, const std::string& bytes) {
  const std::filesystem::path path = FileIn(folder);
  std::filesystem::path temp = path;
  temp += ".tmp";
  // The temporary file is always a new one: whatever sits under its name (a file left by a crash, a
  // planted link) is removed, never opened, so a write can only reach the file created here.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
    return "removing " + temp.string() + ": " + ErrnoText(errno);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "creating " + temp.string() + ": " + ErrnoText(errno);
  std::string failure;
  if (!WriteFully(fd, bytes)) {
    failure = "writing " + temp.string() + ": " + ErrnoText(errno);
  } else if (::fsync(fd) != 0) {
    failure = "syncing " + temp.string() + ": " + ErrnoText(errno);
  }
  if (::close(fd) != 0 && failure.empty()) {
    failure = "writing " + temp.string() + ": " + ErrnoText(errno);
  }
  if (failure.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
    failure = "renaming " + temp.string() + ": " + ErrnoText(errno);
  }
  if (!failure.empty()) {
    ::unlink(temp.c_str());
    return failure;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // Some file systems cannot sync a folder at all; the file is in place either way.
    if (::fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP) {
      failure = "syncing " + folder.string() + ": " + ErrnoText(errno);
    }
    ::close(dir);
  }
  return failure;
}

// `lastChance`: the store is closing, so no retry interval is waited for.
void Flush(bool lastChance = false) {
  State& s = S();
  if (!s.dirty || s.folder.empty() || s.keepFileUntouched) return;
  const double now = FrameClock().realElapsed;
  // A clock that went back (a new run in the same process) does not hold retries off.
  if (s.writeFailing && !lastChance && now >= s.lastFailure && now - s.lastFailure < kRetryInterval) return;
  ++s.writeAttempts;
  std::string failure;
  try {
    failure = Replace(s.folder, Encode(s.values));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) {
    s.dirty = false;
    if (s.writeFailing) Log::Info("Preferences: wrote " + FileIn(s.folder).string() + " again");
    s.writeFailing = false;
    return;
  }
  // The values stay in memory and dirty, so a later flush tries again.
  if (!s.writeFailing) {
    Log::Error("Preferences: cannot save " + FileIn(s.folder).string() + " (" + failure +
               "); keeping the preferences in memory");
  }
  s.writeFailing = true;
  s.lastFailure = now;
}

}  // namespace

int Preferences::GetInt(const std::string& key, int defaultValue) {
  const Value* v = Find(key);
  if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
  return defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) {
  const Value* v = Find(key);
  if (!v) return defaultValue;
  if (std::holds_alternative<float>(*v)) return std::get<float>(*v);
  if (std::holds_alternative<int>(*v)) return static_cast<float>(std::get<int>(*v));
  return defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
  const Value* v = Find(key);
  if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
  return defaultValue;
}

void Preferences::SetInt(const std::string& key, int value) {
  if (!IsValidUtf8(key)) {
    Log::Warning("Preferences: SetInt refused a key that is not valid UTF-8");
    return;
  }
  Put(key, value);
}

void Preferences::SetFloat(const std::string& key, float value) {
  if (!IsValidUtf8(key)) {
    Log::Warning("Preferences: SetFloat refused a key that is not valid UTF-8");
    return;
  }
  if (!std::isfinite(value)) {
    Log::Warning("Preferences: SetFloat refused a value that is not finite for key " + Quote(key));
    return;
  }
  Put(key, value);
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  if (!IsValidUtf8(key)) {
    Log::Warning("Preferences: SetString refused a key that is not valid UTF-8");
    return;
  }
  if (!IsValidUtf8(value)) {
    Log::Warning("Preferences: SetString refused a text that is not valid UTF-8 for key " +
                 Quote(key));
    return;
  }
  Put(key, value);
}

bool Preferences::HasKey(const std::string& key) { return Find(key) != nullptr; }

void Preferences::DeleteKey(const std::string& key) {
  if (S().values.erase(key) > 0) S().dirty = true;
}

void Preferences::DeleteAll() {
  if (S().values.empty()) return;
  S().values.clear();
  S().dirty = true;
}

void Preferences::Save() { Flush(); }

void Preferences::EndOfFrame() { Flush(); }

void Preferences::Open(const std::filesystem::path& folder) {
  Close();
  if (folder.empty()) {
    Log::Error("Preferences: no folder given; keeping the preferences in memory only");
    return;
  }
  S().folder = folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    // Later flushes keep trying and report the failure.
    Log::Error("Preferences: cannot create " + folder.string() + ": " + ec.message());
    return;
  }
  Load(FileIn(folder));
}

void Preferences::Close() {
  Flush(/*lastChance*/ true);
  // A file kept untouched was already reported when it was opened.
  if (S().dirty && !S().folder.empty() && !S().keepFileUntouched) {
    Log::Error("Preferences: closing with changes that could not be written to " +
               FileIn(S().folder).string());
  }
  const uint64_t attempts = S().writeAttempts;
  S() = State{};
  S().writeAttempts = attempts;
}

uint64_t Preferences::WriteAttempts() { return S().writeAttempts; }

std::filesystem::path Preferences::FilePath() {
  return S().folder.empty() ? std::filesystem::path() : FileIn(S().folder);
}

}  // namespace engine
