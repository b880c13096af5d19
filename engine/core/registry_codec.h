#pragma once
// The scene data behind DataValue: for sources that read values themselves (custom field codecs, the
// loader). Headers never include this; everything else sees DataValue only by name.
#include <nlohmann/json.hpp>

#include "engine/core/registry.h"

namespace engine {

using Json = nlohmann::json;

// A JSON value as a field reader sees it; made from any JSON value in place, without a copy.
class DataValue {
 public:
  DataValue(const Json& json) : json_(json) {}  // NOLINT: implicit, so readers take JSON values as they are
  const Json& json() const { return json_; }

 private:
  const Json& json_;
};

}  // namespace engine
