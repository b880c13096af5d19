#pragma once
// Ids of the runner animator's parameters, computed once from their names.
#include <cstdint>
#include <string_view>

class AnimationHash {
 public:
  AnimationHash() = delete;

  // 32-bit FNV-1a over the name's bytes. The animator keys its parameters with this same function,
  // so an id set here always finds the parameter of that name.
  static constexpr int32_t StringToHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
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
