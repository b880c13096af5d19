#include "game/foundation/c_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A number rounded to a fixed count of decimals, as digit texts.
struct Decimal {
  bool negative = false;
  std::string whole = "0";
  std::string fraction;  // exactly `decimals` digits
};

// Rounds like ordinary number formatting: first to 15 significant digits, then half away from zero at
// the wanted decimal place. Going through the digits (not through the binary value) makes 12.35 round to
// 12.4 as it reads, although the double is a hair below it.
Decimal RoundDecimal(double num, int decimals) {
  Decimal out;
  out.fraction.assign(decimals, '0');
  const double magnitude = std::fabs(num);
  if (magnitude == 0) return out;

  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", magnitude);  // d.dddddddddddddde+XX
  std::string digits(1, buf[0]);
  digits.append(buf + 2, 14);
  int point = std::atoi(std::strchr(buf, 'e') + 1) + 1;  // digits before the decimal point

  const int keep = point + decimals;
  if (keep < 0) return out;
  if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++point;
      } else {
        ++digits[i];
      }
    }
  }
  const size_t wanted = static_cast<size_t>(point + decimals);
  if (digits.size() < wanted) digits.append(wanted - digits.size(), '0');

  if (point > 0) {
    out.whole = digits.substr(0, point);
    out.fraction = digits.substr(point);
  } else {
    out.fraction = std::string(-point, '0') + digits;
  }
  out.negative = num < 0 && digits.find_first_not_of('0') != std::string::npos;
  return out;
}

// "#,0": whole number with "," between groups of three.
std::string FormatGrouped(double num) {
  const Decimal d = RoundDecimal(num, 0);
  std::string text;
  const size_t n = d.whole.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) text += ',';
    text += d.whole[i];
  }
  return d.negative ? "-" + text : text;
}

// "0.#": at most one decimal, left out when it is zero.
std::string FormatOneDecimal(double num) {
  const Decimal d = RoundDecimal(num, 1);
  std::string text = d.whole;
  if (d.fraction != "0") text += "." + d.fraction;
  return d.negative ? "-" + text : text;
}

}  // namespace

float CMath::GetAngle(const engine::vec3& angle1, const engine::vec3& angel2) {
  // In double precision: arccos loses about half the digits of its argument near 0 and 180 degrees, so in
  // single precision the result would be off by hundredths of a degree there.
  const double ax = angle1.x, ay = angle1.y, az = angle1.z;
  const double bx = angel2.x, by = angel2.y, bz = angel2.z;
  const double root = std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
  double angle = 0;
  if (root >= 1e-15) {
    const double cosine = std::clamp((ax * bx + ay * by + az * bz) / root, -1.0, 1.0);
    angle = std::acos(cosine) * static_cast<double>(engine::kRad2Deg);
  }
  if (az * bx - ax * bz < 0) angle = -angle;
  return static_cast<float>(angle);
}

float CMath::GetPercentage(float number) { return 100 / number; }

int CMath::GetPercentage(int value, int percentageValue) {
  // Wraps on overflow like the 32-bit arithmetic it stands for, without signed-overflow trouble.
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(percentageValue));
  return product / 100;
}

std::string CMath::FormatNumberWithK(double num) {
  // An infinity would otherwise divide by 1000 forever.
  if (std::isnan(num)) return "NaN";
  if (std::isinf(num)) return num > 0 ? "\u221E" : "-\u221E";
  if (num >= 100000) return FormatNumberWithK(num / 1000) + "K";
  if (num >= 10000) return FormatOneDecimal(num / 1000) + "K";
  return FormatGrouped(num);
}

std::string CMath::GetIndexPostFix(int index) {
  switch (index) {
    case 1:
      return "1st";
    case 2:
      return "2nd";
    case 3:
      return "3rd";
    default:
      return std::to_string(index) + "th";
  }
}
