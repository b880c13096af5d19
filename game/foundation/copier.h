#pragma once
// Copies one component's state onto another of exactly the same class.
#include <type_traits>

#include "engine/core/game_object.h"

class Copier {
 public:
  Copier() = delete;

  // Copies the registered fields that other's class itself declares (not its bases') onto comp and
  // returns comp as a T; a field whose copy fails is skipped. nullptr when the classes differ.
  template <class T>
  static T* GetCopyOf(engine::Component* comp, T* other) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    return CopyDeclaredFields(comp, other) ? static_cast<T*>(comp) : nullptr;
  }

 private:
  static bool CopyDeclaredFields(engine::Component* comp, const engine::Component* other);
};
