/*
 * Keeps a table of component types by name and looks up their fields and methods along the base
 * chain. Types enter through Add; InvokeMethod then finds a method by name, checks the argument
 * and makes the call.
 */
#include "engine/core/registry.h"

#include <unordered_map>

namespace engine {

namespace {
// Built on first use, so registrations run by static initialisers in other source files find it
// ready whatever their order.
std::unordered_map<std::string, const TypeInfo*>& Types() {
  static std::unordered_map<std::string, const TypeInfo*> types;
  return types;
}
}  // namespace

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const FieldInfo* TypeInfo::FindField(const std::string& field) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

// The nearest class wins, so a derived method hides a base one of the same name.
const MethodInfo* TypeInfo::FindMethod(const std::string& method) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (auto it = t->methods.find(method); it != t->methods.end()) return &it->second;
  return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const FieldInfo*> out;
  if (base) out = base->AllFields();
  for (const auto& f : fields) out.push_back(&f);
  return out;
}

void Registry::Add(TypeInfo* type) {
  // The first registration stays in place when a name repeats. Just the pointer is stored, so the
  // type must outlive its use here.
  auto [it, inserted] = Types().emplace(type->name, type);
  if (!inserted) Log::Error("component type '" + type->name + "' is registered twice");
}

const TypeInfo* Registry::Find(const std::string& name) {
  if (name == "Transform") return &Transform::StaticType();
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, type] : Types()) out.push_back(type);
  return out;
}

bool MethodInfo::Accepts(const MessageArg& arg) const {
  if (argName.empty()) return true;
  // An int passes for a float parameter because ArgAs converts it; a float does not pass for an
  // int.
  return argName == ArgKindName(arg) || (argName == "float" && std::holds_alternative<int>(arg));
}

bool InvokeMethod(Component* component, const std::string& method, const MessageArg& arg) {
  if (!component) return false;
  const MethodInfo* m = component->Type().FindMethod(method);
  if (!m) return false;
  // Checked up front because a bound call returns nothing: on a mismatch it would log, yet this
  // function would report success.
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
