#pragma once
// The one error every broken data file raises: a single line naming the file, the object, the
// component and the field where the problem is, then the problem itself, e.g.
//   assets/scenes/0.json: object "GameFlow" (id "gc"), component Controller, field "gameController":
//   no object with id "gcc" in this file
#include <stdexcept>
#include <string>

#include "engine/core/launch.h"

namespace engine {

// Where in a data file a problem sits. `object` and `component` are already worded ("object "A"
// (id "a")", "objects[3]", "component Foo", "components[1]"); empty parts are left out.
struct DataWhere {
  std::string file;
  std::string object;
  std::string component;
  std::string field;

  std::string Describe(const std::string& problem) const {
    std::string out = file.empty() ? std::string("<data>") : file;
    std::string place;
    auto add = [&place](const std::string& part) {
      if (part.empty()) return;
      if (!place.empty()) place += ", ";
      place += part;
    };
    add(object);
    add(component);
    // A field name may be any key of the file; like quoted values it is cut at 200 characters.
    if (!field.empty()) add("field \"" + (field.size() > 200 ? field.substr(0, 200) + "..." : field) + "\"");
    if (!place.empty()) out += ": " + place;
    return out + ": " + problem;
  }
};

// Keeps a message to one line of readable length whatever the file held: control characters are
// written as escapes, and past kMaxDataMessage bytes it is cut (on a character boundary).
inline std::string OneShortLine(const std::string& text) {
  constexpr size_t kMaxDataMessage = 1000;
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= kMaxDataMessage) break;
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (out.size() < text.size() && out.size() >= kMaxDataMessage) {
    size_t cut = kMaxDataMessage;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(OneShortLine(message)) {}
  DataError(const DataWhere& where, const std::string& problem)
      : std::runtime_error(OneShortLine(where.Describe(problem))) {}
};

// Broken data met while the game runs (a template, an animator controller or a material loaded on
// demand): the loader logs it and goes on with none, and the first one is kept here so the game's
// run can end on it as it ends on broken data at start.
class BadDataInPlay {
 public:
  static void Report(const std::string& message) {
    if (!any_) first_ = message;
    any_ = true;
  }
  static bool Any() { return any_; }
  static const std::string& First() { return first_; }
  static void Clear() {
    any_ = false;
    first_.clear();
  }

 private:
  static inline bool any_ = false;
  static inline std::string first_;
  static inline const LaunchReset resetAtLaunch{[] { Clear(); }};
};

}  // namespace engine
