/*
 * Sends each log line to the current capture if there is one, otherwise to stderr when it reaches
 * the minimum level, and keeps an error count with the first error's text.
 */
#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/launch.h"

namespace engine {
namespace {
LogCapture* g_capture = nullptr;  // scoped: each capture is owned by its maker and outlives no launch of its own
LogLevel g_minimum = LogLevel::Info;
int g_errors = 0;
std::string g_firstError;
// g_capture is left out because LogCapture's constructor and destructor set and restore it.
const LaunchReset kLaunchValues{[] {
  g_minimum = LogLevel::Info;
  g_errors = 0;
  g_firstError.clear();
}};

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

void Log::Write(LogLevel level, const std::string& text) {
  // Runs before the capture and level checks, so captured errors count too; text is stored only
  // when the count was 0.
  if (level == LogLevel::Error && g_errors++ == 0) g_firstError = text;
  if (g_capture) {
    g_capture->lines_.push_back({level, text});
    return;
  }
  if (level < g_minimum) return;
  std::fprintf(stderr, "[%s] %s\n", LevelName(level), text.c_str());
}

void Log::SetMinimumLevel(LogLevel level) { g_minimum = level; }
int Log::ErrorCount() { return g_errors; }
const std::string& Log::FirstError() { return g_firstError; }
void Log::ResetErrorCount() {
  g_errors = 0;
  g_firstError.clear();
}

// Captures nest: with A then B alive, only B receives lines until its destructor reinstates A, so
// they must end in reverse order.
LogCapture::LogCapture() : outer_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = outer_; }

int LogCapture::Count(const std::string& part) const {
  int n = 0;
  // Adds 1 per matching line, however often `part` occurs in it; an empty `part` matches every
  // line.
  for (const auto& line : lines_) n += line.text.find(part) != std::string::npos;
  return n;
}

int LogCapture::Count(LogLevel level, const std::string& part) const {
  int n = 0;
  for (const auto& line : lines_) n += line.level == level && line.text.find(part) != std::string::npos;
  return n;
}

}  // namespace engine
