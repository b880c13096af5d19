/*
 * Converts between calendar fields and a single tick count, and supplies the current local time.
 * The constructor checks the fields and adds up whole days and the time of day; Year, Month, Day
 * and ToString go back through SplitDays. Now asks the installed clock, or SystemNow when there is
 * none.
 */
#include "engine/core/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "engine/core/launch.h"

namespace engine {
namespace {
std::function<DateTime()> g_clock;
const LaunchReset kLaunchClock{[] { g_clock = nullptr; }};  // a launch reads the system's clock

// Days before each month, for common and leap years. The 13th entry lets DaysInMonth subtract for
// December too: 365 - 334 = 31.
constexpr int kCumulativeDays[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// Whole years before this one, plus their leap days: for 2001 that is 730000 + 500 - 20 + 5 =
// 730485.
int64_t DaysBeforeYear(int year) {
  int64_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// Splits a day number (0 = 1 January of year 1) into year, month, day.
void SplitDays(int64_t days, int& year, int& month, int& day) {
  int64_t n400 = days / 146097;
  days %= 146097;
  int64_t n100 = days / 36524;
  // The last day of a 400-year cycle, 146096, divides to 4 centuries, one too many. Capped at 3,
  // it stays 31 December of year 400. The cap on n1 does the same for the last day of a leap year.
  if (n100 == 4) n100 = 3;
  days -= n100 * 36524;
  int64_t n4 = days / 1461;
  days %= 1461;
  int64_t n1 = days / 365;
  if (n1 == 4) n1 = 3;
  days -= n1 * 365;
  year = static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
  const int* cum = kCumulativeDays[DateTime::IsLeapYear(year) ? 1 : 0];
  month = 1;
  while (days >= cum[month]) ++month;
  day = static_cast<int>(days - cum[month - 1] + 1);
}
}  // namespace

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) throw std::out_of_range("month out of range");
  const int* cum = kCumulativeDays[IsLeapYear(year) ? 1 : 0];
  return cum[month] - cum[month - 1];
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    throw std::out_of_range("date-time field out of range");
  int64_t days = DaysBeforeYear(year) + kCumulativeDays[IsLeapYear(year) ? 1 : 0][month - 1] + (day - 1);
  ticks_ = days * kTicksPerDay + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond + millisecond * 10'000LL;
}

int DateTime::Year() const {
  int y, m, d;
  SplitDays(ticks_ / kTicksPerDay, y, m, d);
  return y;
}
int DateTime::Month() const {
  int y, m, d;
  SplitDays(ticks_ / kTicksPerDay, y, m, d);
  return m;
}
int DateTime::Day() const {
  int y, m, d;
  SplitDays(ticks_ / kTicksPerDay, y, m, d);
  return d;
}

DateTime DateTime::AddSeconds(double seconds) const {
  return DateTime(ticks_ + static_cast<int64_t>(std::llround(seconds * kTicksPerSecond)));
}

std::string DateTime::ToString() const {
  int y, m, d;
  SplitDays(ticks_ / kTicksPerDay, y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, Hour(), Minute(), Second(),
                Millisecond());
  return buf;
}

DateTime DateTime::SystemNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  auto sub = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1'000'000;
  if (sub < 0) sub += 1'000'000;
  // tm counts years from 1900 and months from 0. A leap second, 60, is lowered to 59 because the
  // constructor would throw.
  DateTime base(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                std::min(local.tm_sec, 59));
  // A microsecond is 10 ticks, so 250,000 of them add 2,500,000 ticks, a quarter of a second.
  return DateTime(base.Ticks() + sub * 10);
}

DateTime DateTime::Now() { return g_clock ? g_clock() : SystemNow(); }
void DateTime::SetClock(std::function<DateTime()> clock) { g_clock = std::move(clock); }
void DateTime::UseSystemClock() { g_clock = nullptr; }

}  // namespace engine
