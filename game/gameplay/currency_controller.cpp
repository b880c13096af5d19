#include "game/gameplay/currency_controller.h"

#include <charconv>
#include <cmath>
#include <cfenv>

VESKO_REGISTER(CurrencyController, "CurrencyController",
               [](auto& t) { t.Field("totalGoldCollected", &CurrencyController::totalGoldCollected); })

namespace {
// The shortest text that reads back as the same number, without trailing zeros.
std::string ShortestText(double value) {
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}
}  // namespace

std::string CurrencyController::NumberFormat(int64_t money) const {
  static const char* const kNames[] = {"", "K", "M", "B", "T", "Q"};
  std::string result = std::to_string(money);
  for (int v = p; v <= Q; ++v) {
    double power = std::pow(10.0, 3 * v);
    if (power > static_cast<double>(money)) break;
    // Two decimals, ties to the even digit.
    double quotient = static_cast<double>(money) / power;
    double rounded = std::nearbyint(quotient * 100.0) / 100.0;
    result = ShortestText(rounded) + kNames[v];
  }
  return result;
}
