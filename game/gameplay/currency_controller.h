#pragma once
// Turns a coin amount into a short text with a thousands suffix.
#include <cstdint>
#include <string>

#include "engine/core/registry.h"

class CurrencyController : public engine::Component {
  VESKO_COMPONENT(CurrencyController, engine::Component)
 public:
  enum suffixes { p = 0, K = 1, M = 2, B = 3, T = 4, Q = 5 };

  int totalGoldCollected = 0;

  std::string NumberFormat(int64_t money) const;
};
