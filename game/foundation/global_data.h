#pragma once
// Game-state flags shared by the whole game. False at launch; a scene load leaves them alone.
#include "engine/core/launch.h"

class GlobalData {
 public:
  GlobalData() = delete;

  static inline bool isInPreGame = false;
  static inline bool isInGamePlay = false;
  static inline bool isGameOver = false;
  static inline bool isInPause = false;
  static inline bool isReviveTaken = false;
  static inline bool isInPurchasePage = false;
  static inline bool isToMove = false;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    isInPreGame = isInGamePlay = isGameOver = false;
    isInPause = isReviveTaken = isInPurchasePage = isToMove = false;
  }};
};
