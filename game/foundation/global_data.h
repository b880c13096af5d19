#pragma once
// Game-state flags shared by the whole game. False at launch; a scene load leaves them alone.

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
};
