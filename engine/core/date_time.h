#pragma once
// Local calendar date-time counted in 100-nanosecond ticks from midnight, 1 January of year 1.
// The zero value stands for "never set". The clock behind Now() is injectable.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class DateTime {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

  constexpr DateTime() = default;
  constexpr explicit DateTime(int64_t ticks) : ticks_(ticks) {}
  // Throws std::out_of_range for a field outside the calendar.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr bool IsZero() const { return ticks_ == 0; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(ticks_ / (3600 * kTicksPerSecond) % 24); }
  int Minute() const { return static_cast<int>(ticks_ / (60 * kTicksPerSecond) % 60); }
  int Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
  int Millisecond() const { return static_cast<int>(ticks_ / 10'000 % 1000); }

  DateTime AddSeconds(double seconds) const;
  // Signed difference a - b in seconds, with fraction.
  friend double SecondsBetween(const DateTime& a, const DateTime& b) {
    return static_cast<double>(a.ticks_ - b.ticks_) / kTicksPerSecond;
  }
  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
  std::string ToString() const;  // "YYYY-MM-DD hh:mm:ss.fff", for logs

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  // The local date-time now, from the installed clock (the system's local clock by default).
  static DateTime Now();
  static void SetClock(std::function<DateTime()> clock);
  static void UseSystemClock();
  static DateTime SystemNow();

 private:
  int64_t ticks_ = 0;
};

}  // namespace engine
