/*
 * Keeps the program's component types by name and calls their methods by name. Static initialisers
 * only queue build functions through Declare; a later Find or All runs them, and a type built by
 * MakeType comes back through Registry::Add to enter the map. Lookups on a TypeInfo then walk from
 * the class towards its bases.
 */
#include "engine/core/registry.h"

#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
// The registry's one record; a type may be built on whichever thread first wants it.
struct Registered {
  // Recursive because Find and All hold it while they build types, and a build locks it again in
  // Add.
  std::recursive_mutex mutex;
  std::unordered_map<std::string, const TypeInfo*> types;
  std::vector<const TypeInfo& (*)()> declared;  // not built yet
};

Registered& State() {
  static Registered state;
  return state;
}

// Builds the declared types; a type's set-up that asks the registry sees the ones built so far.
void BuildDeclared(Registered& r) {
  while (!r.declared.empty()) {
    // The batch is swapped out first, so a build that calls Find doesn't run it again and one that
    // declares more types doesn't disturb the inner loop; the outer loop picks those up.
    std::vector<const TypeInfo& (*)()> build;
    build.swap(r.declared);
    for (auto type : build) type();
  }
}
}  // namespace

bool Registry::Declare(const TypeInfo& (*build)()) {
  Registered& r = State();
  std::lock_guard lock(r.mutex);
  r.declared.push_back(build);
  return true;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const FieldInfo* TypeInfo::FindField(const std::string& field) const {
  // The nearest class wins, so a derived field hides a base field of the same name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& method) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (auto it = t->methods.find(method); it != t->methods.end()) return &it->second;
  return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const FieldInfo*> out;
  if (base) out = base->AllFields();
  // These pointers lead into the types' own vectors, so adding a field later can invalidate them.
  for (const auto& f : fields) out.push_back(&f);
  return out;
}

void Registry::Add(TypeInfo* type) {
  Registered& r = State();
  std::lock_guard lock(r.mutex);
  // emplace keeps the first type under a name; a second is logged and left out.
  auto [it, inserted] = r.types.emplace(type->name, type);
  if (!inserted) Log::Error("component type '" + type->name + "' is registered twice");
}

const TypeInfo* Registry::Find(const std::string& name) {
  if (name == "Transform") return &Transform::StaticType();
  Registered& r = State();
  std::lock_guard lock(r.mutex);
  BuildDeclared(r);
  auto it = r.types.find(name);
  return it == r.types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
  Registered& r = State();
  std::lock_guard lock(r.mutex);
  BuildDeclared(r);
  std::vector<const TypeInfo*> out;
  for (const auto& [name, type] : r.types) out.push_back(type);
  return out;
}

bool MethodInfo::Accepts(const MessageArg& arg) const {
  if (argName.empty()) return true;
  return argName == ArgKindName(arg) || (argName == "float" && std::holds_alternative<int>(arg));
}

bool InvokeMethod(Component* component, const std::string& method, const MessageArg& arg) {
  if (!component) return false;
  const MethodInfo* m = component->Type().FindMethod(method);
  if (!m) return false;
  // Checked here because a call bound by TypeBuilder only logs a misfit and returns nothing, so
  // this is where the caller gets false.
  if (!m->Accepts(arg)) {
    detail::LogBadArgument(component, method, m->argName.c_str(), arg);
    return false;
  }
  m->call(component, arg);
  return true;
}

namespace detail {
void LogBadArgument(Component* c, const std::string& method, const char* expected, const MessageArg& arg) {
  Log::Error("method " + method + " of " + c->Type().name + " on '" + c->GetName() + "' takes " + expected +
             ", not " + ArgKindName(arg));
}
}  // namespace detail

}  // namespace engine
