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

// A JSON value that a field writer fills in.
class DataOut {
 public:
  explicit DataOut(Json& json) : json_(json) {}
  Json& json() const { return json_; }

 private:
  Json& json_;
};

// What a field's codec writes for `value`, as JSON (for codecs made of other codecs).
template <class T>
Json WriteJson(const T& value, WriteContext& ctx) {
  Json json;
  DataOut out(json);
  FieldCodec<T>::Write(value, out, ctx);
  return json;
}
// A reference as the writer names it (null for none).
inline Json ReferenceJson(WriteContext& ctx, const Object* object) {
  Json json;
  DataOut out(json);
  if (object) ctx.Reference(object, out);
  return json;
}

// A value as messages quote it: JSON text cut to at most kMaxQuotedValue characters.
std::string ShortJson(const Json& value);

namespace detail {
// The shortest decimal that reads back as the same float; null for a value that is not finite.
Json FloatJson(float v);
}  // namespace detail

}  // namespace engine
