#pragma once
// Named layer numbers. Nothing compares against these: the race tells its pieces apart by RaceLayers
// (assets/layers.json).
#include <cstdint>
#include <string>

class Layers {
 public:
  // Deleted because the class only groups constants and has no state for an instance to hold.
  Layers() = delete;

  static inline const int32_t PLAYER = 8;
  static inline const int32_t RAGDOLL = 9;
  static inline const int32_t PLAYER_1 = 10;
  static inline const int32_t PLAYER_2 = 11;
  static inline const int32_t POISON = 12;
  static inline const int32_t PLAYER_4 = 13;
  static inline const int32_t GROUND = 14;
  static inline const int32_t ARROW = 15;
  static inline const int32_t OPPRAGDOLL = 16;
  static inline const int32_t DEAD = 17;
  static inline const int32_t SELFWEAPON = 18;
  static inline const int32_t SHIELD = 19;
  static inline const int32_t LINE = 20;
  static inline const std::string KATANA_TAG = "Katana";
};
