#pragma once
// The one error every broken data file raises: a single line naming the file, the object, the
// component and the field where the problem is, then the problem itself, e.g.
//   assets/scenes/0.json: object "GameFlow" (id "gc"), component Controller, field "gameController":
//   no object with id "gcc" in this file
#include <stdexcept>
#include <string>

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
    if (!field.empty()) add("field \"" + field + "\"");
    if (!place.empty()) out += ": " + place;
    return out + ": " + problem;
  }
};

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
  DataError(const DataWhere& where, const std::string& problem) : std::runtime_error(where.Describe(problem)) {}
};

}  // namespace engine
