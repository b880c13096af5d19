#include <gtest/gtest.h>

#include "engine/core/log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests capture what they check; the rest of the log would only drown the report.
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  return RUN_ALL_TESTS();
}
