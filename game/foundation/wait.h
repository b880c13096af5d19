#pragma once
// Shared preset waits of scaled game time; routines co_yield these objects directly.
#include "engine/core/routine.h"

class Wait {
 public:
  Wait() = delete;

  static inline const engine::WaitForSeconds pointTwo{0.2f};
  static inline const engine::WaitForSeconds pointOne{0.1f};
  static inline const engine::WaitForSeconds point5{0.5f};
  static inline const engine::WaitForSeconds one{1.0f};
  static inline const engine::WaitForSeconds two{2.0f};
  static inline const engine::WaitForSeconds three{3.0f};
};
