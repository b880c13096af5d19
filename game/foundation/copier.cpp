/*
 * Copies fields one by one through the table registered for the source's type. Both components
 * must first prove to be of the same class; otherwise the result is false and nothing is written.
 * A failing field is logged and the loop goes on, so true does not promise a complete copy.
 */
#include "game/foundation/copier.h"

#include <exception>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/registry.h"

bool Copier::CopyDeclaredFields(engine::Component* comp, const engine::Component* other) {
  if (!comp || !other) throw engine::MissingReference("Copier.GetCopyOf: a component is missing");
  // The registered type alone is not enough: a subclass that registers nothing reports its base's.
  const engine::TypeInfo& type = other->Type();
  if (typeid(*comp) != typeid(*other) || &comp->Type() != &type) return false;

  // Hands object references back unchanged, so comp refers to the same objects as other.
  const engine::RemapFn identity = [](engine::Object* o) { return o; };
  for (const engine::FieldInfo& field : type.fields) {
    try {
      field.copy(comp, other, identity);
    } catch (const std::exception& e) {
      engine::Log::Warning("Copier.GetCopyOf: skipped " + type.name + "." + field.name + ": " + e.what());
    } catch (...) {
      engine::Log::Warning("Copier.GetCopyOf: skipped " + type.name + "." + field.name);
    }
  }
  return true;
}
