#pragma once
// A base for components of which a scene holds one: Instance() finds the scene's component on first
// use, and again once that one has been destroyed.
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

template <class T>
class Singleton : public engine::Component {
 public:
  static engine::Ref<T> Instance() {
    if (!instance) instance = engine::World::Get().FindFirst<T>();
    if (!instance)
      engine::Log::Info("An instance of " + T::StaticType().name + " is needed in the scene, but there is none.");
    return instance;
  }

 protected:
  static inline engine::Ref<T> instance;
};
