#pragma once
// Development log: levelled lines to standard error, or to a capture while a test holds one.
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(const std::string& text) { Write(LogLevel::Info, text); }
  static void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
  static void Error(const std::string& text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, const std::string& text);

  // Lines below this level are dropped (headless runs keep the console quiet).
  static void SetMinimumLevel(LogLevel level);
  // Error lines written since start (captured ones included); headless runs fail on any.
  static int ErrorCount();
  static const std::string& FirstError();
  static void ResetErrorCount();
};

// Collects every log line while it lives (innermost capture wins); lines are not printed.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  // Number of lines whose text contains `part` (at any level, or only at `level`).
  int Count(const std::string& part) const;
  int Count(LogLevel level, const std::string& part) const;
  bool Contains(const std::string& part) const { return Count(part) > 0; }
  void Clear() { lines_.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> lines_;
  LogCapture* outer_;
};

}  // namespace engine
