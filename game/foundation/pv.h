/*
 * Holds constant vectors and waits as static members, one object of each for the whole program, so
 * users share them and cannot alter them.
 */
#pragma once
// Preset vectors and shared preset waits. Routines co_yield the waits themselves, so no wait is
// allocated per use.
#include "engine/core/math.h"
#include "engine/core/routine.h"

class PV {
 public:
  PV() = delete;

  static inline const engine::vec3 v_0_0_0{0, 0, 0};
  static inline const engine::vec3 v_90_0_0{90, 0, 0};
  // PerfectCircle uses this both as its starting scale and as the direction of its growth, so
  // another value would change both.
  static inline const engine::vec3 v_1_1_1{1, 1, 1};
  // This and the next fill all three components with one value.
  static inline const engine::vec3 v_1p2{1.2f, 1.2f, 1.2f};
  static inline const engine::vec3 v_2p2{2.2f, 2.2f, 2.2f};
  static inline const engine::vec3 v_0_m1_0{0, -1, 0};
  static inline const engine::vec3 v_0_m5_0{0, -5, 0};
  static inline const engine::vec3 v_m10_0_0{-10, 0, 0};
  static inline const engine::vec3 v_3p91_0_0{3.91f, 0, 0};
  static inline const engine::vec3 v_0_m30_0{0, -30, 0};
  static inline const engine::vec3 v_0_m450_0{0, -450, 0};
  static inline const engine::vec3 v_0_360_0{0, 360, 0};
  static inline const engine::vec3 v_0_20_0{0, 20, 0};

  // These are WaitSeconds, unlike the WaitRealSeconds with which TimeManager times its pause.
  static inline const engine::WaitSeconds wait_1s{1.0f};
  static inline const engine::WaitSeconds wait_3s{2.0f};  // two seconds, despite the name
  static inline const engine::WaitSeconds wait_4s{4.0f};
  static inline const engine::WaitSeconds wait_p25s{0.25f};
  static inline const engine::WaitSeconds wait_p15s{0.15f};
  static inline const engine::WaitSeconds wait_p5s{0.5f};
};
