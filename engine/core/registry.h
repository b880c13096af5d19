#pragma once
// Component types: their names, fields (for scene data and copies), methods callable by name and
// execution order. Each component class declares VESKO_COMPONENT in its body and registers once
// with VESKO_REGISTER in its source file.
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

// One value of scene data, as field readers see it. Only sources that read values themselves (custom
// field codecs, the loader) include its definition, engine/core/registry_codec.h; declaring and
// registering components needs none of it.
class DataValue;
// Where a field writer puts the value it writes; defined beside DataValue.
class DataOut;

// Longest quote of a value in a message (JSON text, with "..." when cut); engine/core/registry_codec.h
// has ShortJson, which makes one without ever writing out the whole of a large or deep value.
constexpr size_t kMaxQuotedValue = 200;
// A text from a data file in double quotes, cut the same way.
std::string QuoteText(const std::string& text);

// What field readers need from the loader: objects of the same file, templates by path, and a way
// to fail with the file, object and field named.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual GameObject* FindObject(const std::string& id) = 0;
  virtual GameObject* LoadTemplate(const std::string& path) = 0;
  [[noreturn]] virtual void Fail(const std::string& problem) = 0;
};

// What field writers need from the writer: how to name an object or component of the written file.
class WriteContext {
 public:
  virtual ~WriteContext() = default;
  // The reference as the loader reads it; throws DataError when the writer cannot name it.
  virtual void Reference(const Object* object, DataOut& out) = 0;
};

// Maps an object of the original hierarchy to its copy (or returns it unchanged when outside).
using RemapFn = std::function<Object*(Object*)>;

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(Component*, const DataValue&, LoadContext&)> read;
  std::function<void(Component* dst, const Component* src, const RemapFn&)> copy;
  // Empty when the field's type has no writer.
  std::function<void(const Component*, DataOut&, WriteContext&)> write;
};

struct MethodInfo {
  std::string name;
  std::string argName;  // "", "int", "float", "bool", "text", "object", "callback"
  std::function<void(Component*, const MessageArg&)> call;

  // Whether `call` would take the argument (a method without a parameter takes any).
  bool Accepts(const MessageArg& arg) const;
};

// Bits of TypeInfo::frameCallbacks: the per-frame callbacks a class overrides.
enum FrameCallbackBits : uint8_t {
  kCallsPhysicsStep = 1,
  kCallsFrame = 2,
  kCallsAfterFrame = 4,
  kCallsAll = 7,
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  int executionOrder = 0;
  // The schedule skips components whose class leaves a per-frame callback empty. Known only for the
  // class registered itself (`cppType`); anything else is assumed to override all of them.
  uint8_t frameCallbacks = kCallsAll;
  const std::type_info* cppType = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;
  std::map<std::string, MethodInfo> methods;

  bool IsA(const TypeInfo& other) const;
  const FieldInfo* FindField(const std::string& field) const;  // own or inherited
  const MethodInfo* FindMethod(const std::string& method) const;
  // Own fields after the base's.
  std::vector<const FieldInfo*> AllFields() const;
};

class Registry {
 public:
  static void Add(TypeInfo* type);
  // VESKO_REGISTER's static initialiser: `build` (the class's StaticType) runs when the registry is
  // first asked (or the class's type first wanted), not in the program's start-up before main.
  static bool Declare(const TypeInfo& (*build)());
  static const TypeInfo* Find(const std::string& name);
  static std::vector<const TypeInfo*> All();
};

// Calls `method` on `component` if its type has it; false when it does not, or the argument does not fit
// (logged).
bool InvokeMethod(Component* component, const std::string& method, const MessageArg& arg);

// ---- field codecs ----

template <class T, class = void>
struct FieldCodec;  // specialise for each field type

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

namespace detail {
[[noreturn]] void WrongType(LoadContext& ctx, const char* expected, const DataValue& got);
Object* ResolveReference(const DataValue& value, LoadContext& ctx, const TypeInfo* componentType, bool wantGameObject,
                         const char* typeName);
vec3 ReadVector(const DataValue& value, int n, LoadContext& ctx);
// The readers of the built-in kinds; each fails through ctx with the value described.
bool ReadBool(const DataValue& value, LoadContext& ctx);
// Whole numbers out of [min, max] are refused rather than cut down to the field's size.
int64_t ReadSigned(const DataValue& value, LoadContext& ctx, int64_t min, int64_t max);
uint64_t ReadUnsigned(const DataValue& value, LoadContext& ctx, uint64_t max);
double ReadNumber(const DataValue& value, LoadContext& ctx);
// An integer that is one of the n listed values.
int ReadEnum(const DataValue& value, LoadContext& ctx, const int* values, size_t n);
std::string ReadText(const DataValue& value, LoadContext& ctx);
bool IsNull(const DataValue& value);
// The value as messages quote it (ShortJson).
std::string Quote(const DataValue& value);
// The items of a list, in order; anything but a list fails as `expected`.
size_t ListSize(const DataValue& value, LoadContext& ctx, const char* expected);
void ForEachItem(const DataValue& list, const std::function<void(const DataValue&)>& visit);
// The writers of the built-in kinds. Floats are written as the shortest decimal that reads back as the
// same float ("0.1", not "0.100000001490116").
void WriteBool(DataOut& out, bool v);
void WriteSigned(DataOut& out, int64_t v);
void WriteUnsigned(DataOut& out, uint64_t v);
void WriteFloat(DataOut& out, float v);
void WriteDouble(DataOut& out, double v);
void WriteText(DataOut& out, const std::string& v);
void WriteFloats(DataOut& out, const float* values, int n);
void WriteNull(DataOut& out);
// A list of n items, each written by `item` into its own place.
void WriteList(DataOut& out, size_t n, const std::function<void(size_t, DataOut&)>& item);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static constexpr const char* kName = "bool";
  static bool Read(const DataValue& v, LoadContext& ctx) { return detail::ReadBool(v, ctx); }
  static void Write(const bool& v, DataOut& out, WriteContext&) { detail::WriteBool(out, v); }
  static void Copy(bool& dst, const bool& src, const RemapFn&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr const char* kName = "integer";
  static T Read(const DataValue& v, LoadContext& ctx) {
    if constexpr (std::is_unsigned_v<T>)
      return static_cast<T>(detail::ReadUnsigned(v, ctx, std::numeric_limits<T>::max()));
    else
      return static_cast<T>(detail::ReadSigned(v, ctx, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  }
  static void Write(const T& v, DataOut& out, WriteContext&) {
    if constexpr (std::is_unsigned_v<T>)
      detail::WriteUnsigned(out, v);
    else
      detail::WriteSigned(out, v);
  }
  static void Copy(T& dst, const T& src, const RemapFn&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr const char* kName = "number";
  static T Read(const DataValue& v, LoadContext& ctx) { return static_cast<T>(detail::ReadNumber(v, ctx)); }
  static void Write(const T& v, DataOut& out, WriteContext&) {
    if constexpr (std::is_same_v<T, float>)
      detail::WriteFloat(out, v);
    else
      detail::WriteDouble(out, v);
  }
  static void Copy(T& dst, const T& src, const RemapFn&) { dst = src; }
};

// An enumeration field takes only the values its type lists: each enumeration used as a field declares
// them next to itself, found by argument-dependent lookup:
//   constexpr auto FieldEnumValues(ImageType) { return std::array{0, 1, 3}; }
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr const char* kName = "integer (enumeration)";
  // Only the values the enumeration lists (FieldEnumValues beside it) are accepted.
  static T Read(const DataValue& v, LoadContext& ctx) {
    constexpr auto values = FieldEnumValues(T{});
    return static_cast<T>(detail::ReadEnum(v, ctx, values.data(), values.size()));
  }
  static void Write(const T& v, DataOut& out, WriteContext&) { detail::WriteSigned(out, static_cast<int>(v)); }
  static void Copy(T& dst, const T& src, const RemapFn&) { dst = src; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* kName = "text";
  static std::string Read(const DataValue& v, LoadContext& ctx) { return detail::ReadText(v, ctx); }
  static void Write(const std::string& v, DataOut& out, WriteContext&) { detail::WriteText(out, v); }
  static void Copy(std::string& dst, const std::string& src, const RemapFn&) { dst = src; }
};

template <>
struct FieldCodec<vec2> {
  static constexpr const char* kName = "[x, y]";
  static vec2 Read(const DataValue& v, LoadContext& ctx) {
    vec3 r = detail::ReadVector(v, 2, ctx);
    return {r.x, r.y};
  }
  static void Write(const vec2& v, DataOut& out, WriteContext&) { detail::WriteFloats(out, &v.x, 2); }
  static void Copy(vec2& dst, const vec2& src, const RemapFn&) { dst = src; }
};

template <>
struct FieldCodec<vec3> {
  static constexpr const char* kName = "[x, y, z]";
  static vec3 Read(const DataValue& v, LoadContext& ctx) { return detail::ReadVector(v, 3, ctx); }
  static void Write(const vec3& v, DataOut& out, WriteContext&) { detail::WriteFloats(out, &v.x, 3); }
  static void Copy(vec3& dst, const vec3& src, const RemapFn&) { dst = src; }
};

template <>
struct FieldCodec<quat> {
  static constexpr const char* kName = "[x, y, z] Euler degrees";
  static quat Read(const DataValue& v, LoadContext& ctx) { return math::Euler(detail::ReadVector(v, 3, ctx)); }
  static void Write(const quat& v, DataOut& out, WriteContext&) {
    const vec3 e = math::EulerAngles(v);
    detail::WriteFloats(out, &e.x, 3);
  }
  static void Copy(quat& dst, const quat& src, const RemapFn&) { dst = src; }
};

template <>
struct FieldCodec<Color> {
  static constexpr const char* kName = "[r, g, b, a] or \"#rrggbb(aa)\"";
  static Color Read(const DataValue& v, LoadContext& ctx);
  static void Write(const Color& v, DataOut& out, WriteContext&) {
    const float c[4] = {v.r, v.g, v.b, v.a};
    detail::WriteFloats(out, c, 4);
  }
  static void Copy(Color& dst, const Color& src, const RemapFn&) { dst = src; }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* kName = "object reference";
  static Ref<T> Read(const DataValue& v, LoadContext& ctx) {
    if (detail::IsNull(v)) return {};
    const TypeInfo* type = nullptr;
    if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Object>) type = &T::StaticType();
    Object* o = detail::ResolveReference(v, ctx, type, std::is_same_v<T, GameObject>, typeid(T).name());
    return Ref<T>(dynamic_cast<T*>(o));
  }
  static void Write(const Ref<T>& v, DataOut& out, WriteContext& ctx) {
    if (const T* p = v.TryGet())
      ctx.Reference(p, out);
    else
      detail::WriteNull(out);
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const RemapFn& remap) {
    T* p = src.TryGet();
    dst = p ? Ref<T>(dynamic_cast<T*>(remap(p))) : Ref<T>();
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr const char* kName = "list";
  static std::vector<T> Read(const DataValue& v, LoadContext& ctx) {
    std::vector<T> out;
    out.reserve(detail::ListSize(v, ctx, kName));
    detail::ForEachItem(v, [&](const DataValue& item) { out.push_back(FieldCodec<T>::Read(item, ctx)); });
    return out;
  }
  static void Write(const std::vector<T>& v, DataOut& out, WriteContext& ctx)
    requires requires(const T& t, DataOut& o, WriteContext& c) { FieldCodec<T>::Write(t, o, c); }
  {
    detail::WriteList(out, v.size(), [&](size_t i, DataOut& item) { FieldCodec<T>::Write(v[i], item, ctx); });
  }
  static void Copy(std::vector<T>& dst, const std::vector<T>& src, const RemapFn& remap) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(dst[i], src[i], remap);
  }
};

// ---- method binding ----

namespace detail {
template <class P>
struct ArgOf;
template <>
struct ArgOf<int> {
  static constexpr const char* kName = "int";
};
template <>
struct ArgOf<float> {
  static constexpr const char* kName = "float";
};
template <>
struct ArgOf<bool> {
  static constexpr const char* kName = "bool";
};
template <>
struct ArgOf<std::string> {
  static constexpr const char* kName = "text";
};
template <>
struct ArgOf<Ref<GameObject>> {
  static constexpr const char* kName = "object";
};
template <>
struct ArgOf<YesNo> {
  static constexpr const char* kName = "callback";
};

// The argument as P, or nullptr when it does not fit. Whole numbers are accepted for float parameters.
template <class P>
const P* ArgAs(const MessageArg& arg, P& scratch) {
  if (auto* p = std::get_if<P>(&arg)) return p;
  if constexpr (std::is_same_v<P, float>) {
    if (auto* i = std::get_if<int>(&arg)) {
      scratch = static_cast<float>(*i);
      return &scratch;
    }
  }
  return nullptr;
}
void LogBadArgument(Component* c, const std::string& method, const char* expected, const MessageArg& arg);
inline bool HasNegativePart(float v) { return v < 0; }
inline bool HasNegativePart(const vec3& v) { return v.x < 0 || v.y < 0 || v.z < 0; }
}  // namespace detail

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& t) : t_(t) {}

  template <class M>
  TypeBuilder& Field(const std::string& name, M C::*member) {
    using Codec = FieldCodec<std::remove_cv_t<M>>;
    t_.fields.push_back(FieldInfo{
        name, Codec::kName,
        [member](Component* c, const DataValue& v, LoadContext& ctx) { static_cast<C*>(c)->*member = Codec::Read(v, ctx); },
        [member](Component* dst, const Component* src, const RemapFn& remap) {
          Codec::Copy(static_cast<C*>(dst)->*member, static_cast<const C*>(src)->*member, remap);
        },
        {}});
    if constexpr (requires(const M& m, DataOut& o, WriteContext& w) { Codec::Write(m, o, w); })
      t_.fields.back().write = [member](const Component* c, DataOut& out, WriteContext& w) {
        Codec::Write(static_cast<const C*>(c)->*member, out, w);
      };
    return *this;
  }

  // A size: a number or vector whose parts may not be negative.
  template <class M>
  TypeBuilder& NonNegativeField(const std::string& name, M C::*member) {
    Field(name, member);
    using Codec = FieldCodec<std::remove_cv_t<M>>;
    t_.fields.back().read = [member](Component* c, const DataValue& v, LoadContext& ctx) {
      M value = Codec::Read(v, ctx);
      if (detail::HasNegativePart(value)) ctx.Fail("a size may not be negative, got " + detail::Quote(v));
      static_cast<C*>(c)->*member = value;
    };
    return *this;
  }

  template <class R>
  TypeBuilder& Method(const std::string& name, R (C::*fn)()) {
    t_.methods[name] = MethodInfo{name, "", [fn](Component* c, const MessageArg&) { (static_cast<C*>(c)->*fn)(); }};
    return *this;
  }

  template <class R, class P>
  TypeBuilder& Method(const std::string& name, R (C::*fn)(P)) {
    using Arg = std::remove_cvref_t<P>;
    t_.methods[name] = MethodInfo{name, detail::ArgOf<Arg>::kName, [fn, name](Component* c, const MessageArg& arg) {
                                    Arg scratch{};
                                    const Arg* value = detail::ArgAs<Arg>(arg, scratch);
                                    if (!value) {
                                      detail::LogBadArgument(c, name, detail::ArgOf<Arg>::kName, arg);
                                      return;
                                    }
                                    (static_cast<C*>(c)->*fn)(*value);
                                  }};
    return *this;
  }

  TypeBuilder& Order(int order) {
    t_.executionOrder = order;
    return *this;
  }

 private:
  TypeInfo& t_;
};

namespace detail {
// Whether C (or a class between it and Component) overrides the callback; decided from the type of
// `&C::Callback`, which names Component's own member only when nobody overrode it. A name that cannot
// be taken here (private, overloaded) counts as overridden.
#define VESKO_OVERRIDES(Callback)                                                        \
  template <class C>                                                                     \
  constexpr bool Overrides##Callback() {                                                 \
    if constexpr (requires { &C::Callback; })                                            \
      return !std::is_same_v<decltype(&C::Callback), void (Component::*)()>;             \
    else                                                                                 \
      return true;                                                                       \
  }
VESKO_OVERRIDES(OnPhysicsStep)
VESKO_OVERRIDES(OnFrame)
VESKO_OVERRIDES(OnAfterFrame)
#undef VESKO_OVERRIDES

template <class C>
constexpr uint8_t FrameCallbacksOf() {
  return (OverridesOnPhysicsStep<C>() ? kCallsPhysicsStep : 0) | (OverridesOnFrame<C>() ? kCallsFrame : 0) |
         (OverridesOnAfterFrame<C>() ? kCallsAfterFrame : 0);
}
}  // namespace detail

template <class C, class Base>
TypeInfo& MakeType(const char* name, void (*configure)(TypeBuilder<C>&)) {
  // Type lookups (TypeInfo::IsA) follow the registered bases, so they must be the class's own.
  static_assert(std::is_base_of_v<Base, C>, "a component registers under a class it derives from");
  auto* t = new TypeInfo();
  t->name = name;
  t->base = &Base::StaticType();
  t->executionOrder = t->base->executionOrder;
  t->frameCallbacks = detail::FrameCallbacksOf<C>();
  t->cppType = &typeid(C);
  if constexpr (!std::is_abstract_v<C>) t->create = [] { return std::unique_ptr<Component>(new C()); };
  TypeBuilder<C> builder(*t);
  if (configure) configure(builder);
  Registry::Add(t);
  return *t;
}

}  // namespace engine

// In a component class body.
#define VESKO_COMPONENT(Class, Base)                                           \
 public:                                                                       \
  using Super = Base;                                                          \
  static const ::engine::TypeInfo& StaticType();                               \
  const ::engine::TypeInfo& Type() const override { return StaticType(); }

#define VESKO_CAT2(a, b) a##b
#define VESKO_CAT(a, b) VESKO_CAT2(a, b)

// In the class's source file, at namespace scope of the class; the lambda configures fields, methods
// and execution order: VESKO_REGISTER(Foo, "Foo", [](auto& t) { t.Field("speed", &Foo::speed); })
#define VESKO_REGISTER(Class, Name, ...)                                                              \
  const ::engine::TypeInfo& Class::StaticType() {                                                     \
    static const ::engine::TypeInfo& type =                                                           \
        ::engine::MakeType<Class, Class::Super>(Name, +[](::engine::TypeBuilder<Class>& t) { (__VA_ARGS__)(t); }); \
    return type;                                                                                      \
  }                                                                                                   \
  namespace {                                                                                         \
  [[maybe_unused]] const bool VESKO_CAT(vesko_registered_, __COUNTER__) = ::engine::Registry::Declare(&Class::StaticType); \
  }
