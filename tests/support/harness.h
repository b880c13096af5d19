#pragma once
// What the reliability harnesses share: their size and seed (short in the test run, long on demand
// through scripts/soak), a figure line for the record, the process's resident memory, and seeded
// mutations of a text.
#include <cstdint>
#include <random>
#include <string>

namespace testing_support {

// The number in the environment variable `name`, or `fallback` when it is unset or not a number.
long long HarnessSize(const char* name, long long fallback);
// VESKO_HARNESS_SEED, or a fixed seed, so a failing run can be repeated.
uint32_t HarnessSeed();
// Prints "harness <name>: <figures>" to standard output, where scripts/soak collects it.
void HarnessFigures(const std::string& name, const std::string& figures);
// Resident memory of this process in KiB (from /proc/self/statm), or -1.
long long ResidentKiB();

// A copy of `text` changed by a few seeded edits: bytes flipped, inserted, dropped or repeated, and
// fragments that parsers find hard (huge numbers, deep nesting, broken escapes, quotes, brackets).
std::string Mutate(const std::string& text, std::mt19937& rng);

}  // namespace testing_support
