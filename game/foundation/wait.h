#pragma once
// Shared preset waits of scaled game time; routines co_yield these objects directly.
#include "engine/core/routine.h"

class Wait {
 public:
  Wait() = delete;

  static inline const engine::WaitSeconds pointTwo{0.2f};
  static inline const engine::WaitSeconds pointOne{0.1f};
  static inline const engine::WaitSeconds point5{0.5f};
  static inline const engine::WaitSeconds one{1.0f};
  static inline const engine::WaitSeconds two{2.0f};
  static inline const engine::WaitSeconds three{3.0f};
};
