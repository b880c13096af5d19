#pragma once
// Fixed texts: preference keys and the product's outward addresses.
#include <string>

class CONSTANT {
 public:
  CONSTANT() = delete;

  static inline const std::string BEST_SCORE_KEY = "best_score_key";
  static inline const std::string ZEMRA_BEST_SCORE_KEY = "ZEMRA_BEST_SCORE_KEY";
  static inline const std::string LAST_SCORE_KEY = "last_score_key";
  // A per-product setting of the data: the game scene's game services fill it in when they wake.
  static inline std::string LEADERBOARD_ID;
  // Per-product settings; these are placeholders until the product is registered.
  static inline const std::string PLAYER_PREFAB_KEY = "SKIN_PREFAB_KEY";
  static inline const std::string STICK_PREFAB_KEY = "STICK_PREFAB_KEY";
  static inline const std::string RATE_URL = "market://details?id=com.quorvane.tralox.vesko";
  static inline const std::string FB_PAGE = "https://social.example.com/quorvane";
  static inline const std::string MORE = "market://search?q=pub:quorvane";
};
