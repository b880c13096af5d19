// Field readers shared by every registered field type: kinds, vectors, colours and references.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/core/registry_codec.h"

namespace engine {
namespace {

// Writes `value` into `out` until `out` holds more than `limit` characters. Deep values stop at a
// fixed depth, so neither the stack nor the text grow with the value.
void AppendShort(const Json& value, std::string& out, size_t limit, int depth) {
  // The size is tested again between items, so a list of a million numbers stops soon after
  // `limit`. The text may run past `limit` by the last piece written and may lack its closing
  // brackets; ShortJson cuts it afterwards.
  if (out.size() > limit) return;
  if (depth > 64) {
    out += "...";
    return;
  }
  if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const Json& item : value) {
      if (out.size() > limit) return;
      if (!first) out += ", ";
      first = false;
      AppendShort(item, out, limit, depth + 1);
    }
    out += ']';
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (out.size() > limit) return;
      if (!first) out += ", ";
      first = false;
      // Dumping the key quotes and escapes it. Unlike a string value it is not cut first, so one
      // long key can carry the text well past `limit`.
      out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ";
      AppendShort(it.value(), out, limit, depth + 1);
    }
    out += '}';
  } else if (value.is_string() && value.get_ref<const std::string&>().size() > limit) {
    // Cut bytes may end inside a character: the replace handler keeps the dump from refusing it.
    out += Json(value.get_ref<const std::string&>().substr(0, limit)).dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Kind first, value kept short: "text \"abc\"", "number 2.5", "a list of 3: [...]".
std::string DescribeValue(const Json& value) {
  // Null, booleans and numbers are short and written whole; text, lists and objects can have any
  // length and go through ShortJson. A list's size is stated apart because its items may be cut
  // away.
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "text " + ShortJson(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number " + value.dump();
    case Json::value_t::array: return "a list of " + std::to_string(value.size()) + ": " + ShortJson(value);
    case Json::value_t::object: return "an object: " + ShortJson(value);
    default: return ShortJson(value);
  }
}

// Gives -1 for a character that is no hex digit; the colour reader tests for it before joining two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A value within kMaxQuotedValue bytes comes out whole. A longer one is cut there or slightly
// earlier, and the "..." is added on top of the limit.
std::string ShortJson(const Json& value) {
  std::string out;
  AppendShort(value, out, kMaxQuotedValue, 0);
  if (out.size() > kMaxQuotedValue) {
    // Cut on a UTF-8 character boundary, so the message stays text.
    size_t cut = kMaxQuotedValue;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    // When a two-byte character straddles the limit, out[cut] is its second byte (10xxxxxx), so
    // the loop steps back once and the whole character goes.
    out.resize(cut);
    out += "...";
  }
  return out;
}

// Nothing inside the quotes is escaped here, unlike in ShortJson; control characters are escaped
// when DataError passes its message through OneShortLine.
std::string QuoteText(const std::string& text) {
  if (text.size() <= kMaxQuotedValue) return "\"" + text + "\"";
  size_t cut = kMaxQuotedValue;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + text.substr(0, cut) + "...\"";
}

namespace detail {

Json FloatJson(float v) {
  if (!std::isfinite(v)) return nullptr;
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

// Never returns. The readers below rely on that: they use the value as the expected kind right
// after the check, with no branch of their own for the failure.
void WrongType(LoadContext& ctx, const char* expected, const DataValue& data) {
  const Json& got = data.json();
  ctx.Fail(std::string("expected ") + expected + ", got " + DescribeValue(got));
  throw std::logic_error("LoadContext::Fail returned");  // Fail is declared noreturn; keep it honest
}

// The list must have exactly `n` numbers. For n = 2 the third component stays 0, so [3, 4] gives
// (3, 4, 0).
vec3 ReadVector(const DataValue& data, int n, LoadContext& ctx) {
  const Json& value = data.json();
  const char* expected = n == 2 ? "[x, y]" : "[x, y, z]";
  if (!value.is_array() || static_cast<int>(value.size()) != n) WrongType(ctx, expected, value);
  vec3 out(0);
  for (int i = 0; i < n; ++i) {
    if (!value[i].is_number()) WrongType(ctx, expected, value);
    float f = value[i].get<float>();
    // A number that is fine as a double can be too large for a float: 1e39 turns into infinity and
    // is refused here.
    if (!std::isfinite(f)) ctx.Fail("number " + value[i].dump() + " is out of range");
    out[i] = f;
  }
  return out;
}

// Takes an id, an id with a path of child names, or a template object, and returns the object or
// its component. A null value ends in WrongType, so a caller that allows null tests IsNull first.
Object* ResolveReference(const DataValue& data, LoadContext& ctx, const TypeInfo* componentType, bool wantGameObject,
                         const char* typeName) {
  const Json& value = data.json();
  GameObject* go = nullptr;
  std::string what;
  if (value.is_string()) {
    const std::string& id = value.get_ref<const std::string&>();
    go = ctx.FindObject(id);
    if (!go) {
      // The lookup has already failed; these lines only find out which part to blame. For
      // "rig/Hand" the message says either that "rig" is unknown or that "rig" has nothing at
      // "Hand".
      size_t slash = id.find('/');
      if (slash == std::string::npos) ctx.Fail("no object with id " + QuoteText(id) + " in this file");
      std::string first = id.substr(0, slash);
      if (!ctx.FindObject(first)) ctx.Fail("no object with id " + QuoteText(first) + " in this file (path " + QuoteText(id) + ")");
      ctx.Fail("object " + QuoteText(first) + " has nothing at " + QuoteText(id.substr(slash + 1)) + " (path of child names)");
    }
    what = "object " + QuoteText(id);
  } else if (value.is_object() && value.size() == 1 && value.contains("template") && value["template"].is_string()) {
    const std::string& path = value["template"].get_ref<const std::string&>();
    // The reference is to the loaded template itself; no copy is made here.
    go = ctx.LoadTemplate(path);
    if (!go) ctx.Fail("no template " + QuoteText(path));
    what = "template " + QuoteText(path);
  } else {
    WrongType(ctx, "object reference (\"id\", \"id/Child\", {\"template\": \"path\"} or null)", value);
  }
  if (wantGameObject || !componentType) return go;
  Component* c = go->Find(*componentType);
  if (!c) ctx.Fail(what + " has no " + componentType->name + " component");
  return c;
}

bool ReadBool(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_boolean()) WrongType(ctx, "bool", v);
  return v.get<bool>();
}

// 2.0 is refused, since JSON text with a decimal point is stored as a float. `min` is not compared
// for an unsigned value, so it has to be 0 or less, and `max` must not be negative.
int64_t ReadSigned(const DataValue& data, LoadContext& ctx, int64_t min, int64_t max) {
  const Json& v = data.json();
  if (!v.is_number_integer()) WrongType(ctx, "integer", v);
  // The library keeps signed and unsigned integers apart, so each is compared in its own type.
  // 18446744073709551615 read as int64_t would be -1 and pass for a small number.
  bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(max)
                                     : v.get<int64_t>() >= min && v.get<int64_t>() <= max;
  if (!fits) ctx.Fail("the number " + v.dump() + " is out of range for this field");
  return v.get<int64_t>();
}

uint64_t ReadUnsigned(const DataValue& data, LoadContext& ctx, uint64_t max) {
  const Json& v = data.json();
  if (!v.is_number_integer()) WrongType(ctx, "integer", v);
  // A negative number is stopped before the conversion, where -1 would wrap to the largest
  // uint64_t.
  bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= max : v.get<int64_t>() >= 0;
  if (!fits) ctx.Fail("the number " + v.dump() + " is out of range for this field");
  return v.get<uint64_t>();
}

double ReadNumber(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_number()) WrongType(ctx, "number", v);
  return v.get<double>();
}

// Only a listed value passes. With the values 0, 1 and 2, a 5 fails with "the number 5 is not a
// value of this field (0, 1, 2)".
int ReadEnum(const DataValue& data, LoadContext& ctx, const int* values, size_t n) {
  const Json& v = data.json();
  if (!v.is_number_integer()) WrongType(ctx, "integer (enumeration)", v);
  std::string listed;
  for (size_t i = 0; i < n; ++i) {
    const int value = values[i];
    // The sign is tested before the cast: otherwise an enumerator of -1 would equal
    // 18446744073709551615 in the file.
    if (v.is_number_unsigned() ? value >= 0 && v.get<uint64_t>() == static_cast<uint64_t>(value)
                               : v.get<int64_t>() == value)
      return value;
    listed += (listed.empty() ? "" : ", ") + std::to_string(value);
  }
  ctx.Fail("the number " + v.dump() + " is not a value of this field (" + listed + ")");
  throw std::logic_error("LoadContext::Fail returned");
}

std::string ReadText(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_string()) WrongType(ctx, "text", v);
  return v.get<std::string>();
}

bool IsNull(const DataValue& data) { return data.json().is_null(); }

std::string Quote(const DataValue& data) { return ShortJson(data.json()); }

void WriteBool(DataOut& out, bool v) { out.json() = v; }
void WriteSigned(DataOut& out, int64_t v) { out.json() = v; }
void WriteUnsigned(DataOut& out, uint64_t v) { out.json() = v; }
void WriteFloat(DataOut& out, float v) { out.json() = FloatJson(v); }
void WriteDouble(DataOut& out, double v) { out.json() = v; }
void WriteText(DataOut& out, const std::string& v) { out.json() = v; }
void WriteNull(DataOut& out) { out.json() = nullptr; }

void WriteFloats(DataOut& out, const float* values, int n) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) list.push_back(FloatJson(values[i]));
  out.json() = std::move(list);
}

void WriteList(DataOut& out, size_t n, const std::function<void(size_t, DataOut&)>& item) {
  // Made as an array from the start, so that n = 0 writes [] and not null.
  Json list = Json::array();
  for (size_t i = 0; i < n; ++i) {
    Json value;
    DataOut place(value);
    // Each item writes into a fresh value of its own, which stays null if the callback writes
    // nothing.
    item(i, place);
    list.push_back(std::move(value));
  }
  out.json() = std::move(list);
}

size_t ListSize(const DataValue& data, LoadContext& ctx, const char* expected) {
  if (!data.json().is_array()) WrongType(ctx, expected, data);
  return data.json().size();
}

// Does not check the kind: the library also iterates an object's values, and a lone number as one
// item. ListSize is the check to make first.
void ForEachItem(const DataValue& list, const std::function<void(const DataValue&)>& visit) {
  for (const Json& item : list.json()) visit(item);
}

}  // namespace detail

Color FieldCodec<Color>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  // Alpha is 1 unless the data gives a fourth part.
  float c[4] = {0, 0, 0, 1};
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') detail::WrongType(ctx, kName, v);
    // The length is 7 or 9, so s[i + 1] always exists. "#FF8000" fills c[0] = 255/255, c[1] =
    // 128/255 and c[2] = 0.
    for (size_t i = 1; i < s.size(); i += 2) {
      int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) detail::WrongType(ctx, kName, v);
      c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {c[0], c[1], c[2], c[3]};
  }
  if (!v.is_array() || v.size() < 3 || v.size() > 4) detail::WrongType(ctx, kName, v);
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) detail::WrongType(ctx, kName, v);
    // Components may lie outside 0..1; just those that overflow a float are refused.
    c[i] = v[i].get<float>();
    if (!std::isfinite(c[i])) ctx.Fail("number " + v[i].dump() + " is out of range");
  }
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace engine
