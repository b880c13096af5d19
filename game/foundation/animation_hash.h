#pragma once
// Ids of the runner animator's parameters, computed once from their names.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"

class AnimationHash {
 public:
  AnimationHash() = delete;

  // The animator's own id of a name (32-bit FNV-1a over its bytes), so an id set here always finds the
  // parameter of that name.
  static int32_t StringToHash(std::string_view name) {
    return static_cast<int32_t>(engine::Animator::StringToHash(std::string(name)));
  }

  static inline const int32_t RunSpeed = StringToHash("RunSpeed");
  static inline const int32_t Run = StringToHash("Run");
  static inline const int32_t Win = StringToHash("Win");
  static inline const int32_t Lost = StringToHash("Lost");
  static inline const int32_t IsInGround = StringToHash("IsInGround");
  static inline const int32_t Rail = StringToHash("Rail");
  static inline const int32_t Jump = StringToHash("Jump");
  static inline const int32_t Dead = StringToHash("Dead");
  static inline const int32_t Attack = StringToHash("Attack");
  static inline const int32_t Walk = StringToHash("Walk");
};
