/*
 * Keeps the pop-up wording in shared constants that callers pass on as title, details or button
 * text, as Navigation::Back does when it asks whether to exit.
 */
#pragma once
// Fixed texts the pop-ups show to the player.
#include <string>

class Messages {
 public:
  // The class only groups constants, so creating an object of it is ruled out at compile time.
  Messages() = delete;

  static inline const std::string accept = "ACCEPT";
  // Navigation::Back shows this question with `yes` and `no` on the buttons.
  static inline const std::string are_you_sure_you_want_to_exit = "ARE YOU SURE YOU WANT TO EXIT??";
  static inline const std::string game_hash_tag = "#QuorvaneGame";
  static inline const std::string need_write_permission = "TO SHARE SCREENSHOT WE NEED READ AND WRITE PERMISSION!";
  static inline const std::string no = "NO";
  static inline const std::string ok = "OK";
  static inline const std::string resume_game = "RESUME GAME??";
  static inline const std::string resume = "RESUME";
  static inline const std::string share = "SHARE";
  static inline const std::string share_anyway = "SHARE ANYWAY";
  // Repeats the hash tag as plain text, so a change to game_hash_tag has to be made here as well.
  static inline const std::string share_message = "Hey!! Download this awesome game now!! #QuorvaneGame";
  static inline const std::string successfully_purchased = "SUCCESSFULLY PURCHASED!!";
  static inline const std::string successfully_restored = "SUCCESSFULLY RESTORED!!";
  static inline const std::string there_was_a_problem_during_purchase = "THERE WAS A PROBLEM DURING PURCHASE!";
  static inline const std::string there_was_a_problem_during_restore = "THERE WAS A PROBLEM DURING RESTORE!";
  static inline const std::string there_was_a_problem_connecting_to_network =
      "THERE WAS A PROBLEM CONNECTING TO NETWORK!";
  static inline const std::string yes = "YES";
};
