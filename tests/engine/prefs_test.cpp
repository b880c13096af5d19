/*
 * Runs the process-wide Preferences store against real folders: values are set, flushed and loaded
 * again, and both the getters and the files on disk are compared with what was expected. The
 * fixture closes the store around each test and supplies a temporary folder, so neither memory nor
 * disk carries over. Within a test the order matters: Open, set, flush through EndOfFrame, Save or
 * Close, then Open again to read from disk. A LogCapture has to exist before the step whose
 * messages it counts. Work that could hang or needs fewer rights runs in a forked child, and the
 * parent judges the files it leaves.
 */
#include "engine/prefs/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/clock.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Values that no test stores, so a default can be told from a stored value. The int and float
// defaults differ as well, which exposes a default returned through the wrong getter.
constexpr int kIntDefault = -99;
constexpr float kFloatDefault = -99.5f;
const std::string kTextDefault = "<default>";

// A missing file reads the same as an empty one, so tests that care about the difference check for
// existence too.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes in place, unlike the store, which renames a new file over the old one. The stream closes
// on return, so the bytes can be read straight afterwards.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Follows symbolic links. If the call fails, the test is marked as failed and a zeroed struct
// comes back.
struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  // The store is static, so it is closed first in case something in this process left it open.
  // mkdtemp writes the final name into its argument, which is why the pattern is an array and not
  // a pointer to a literal.
  void SetUp() override {
    Preferences::Close();
    char pattern[] = "/tmp/vesko-prefs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Closing flushes pending values, so it has to come before the folder is removed. The error code
  // keeps a failed clean-up from throwing.
  void TearDown() override {
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path File() const { return dir_ / "prefs.json"; }
  // Imitates a quit and a new launch: the values are flushed and dropped from memory, so whatever
  // is read next was loaded from the file.
  void Restart() {
    Preferences::EndOfFrame();
    Preferences::Close();
    Preferences::Open(dir_);
  }

  fs::path dir_;
};

// What every getter gives for a key (with the defaults above).
struct Expect {
  std::string key;
  bool has;
  int asInt;
  float asFloat;
  std::string asText;
};

// Asks every getter about every key, because a value read through the getter of another kind must
// give a defined result as well, usually the default.
void CheckValues(const std::vector<Expect>& expects) {
  for (const auto& e : expects) {
    SCOPED_TRACE("key \"" + e.key + "\"");
    EXPECT_EQ(Preferences::HasKey(e.key), e.has);
    EXPECT_EQ(Preferences::GetInt(e.key, kIntDefault), e.asInt);
    // Bitwise, so -0.0 and 0.0 differ.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Preferences::GetFloat(e.key, kFloatDefault)),
              std::bit_cast<std::uint32_t>(e.asFloat))
        << Preferences::GetFloat(e.key, kFloatDefault) << " vs " << e.asFloat;
    EXPECT_EQ(Preferences::GetString(e.key, kTextDefault), e.asText);
  }
}

// An int may also be read as a float: -7 gives -7.0f, and INT_MAX gives 2147483648.0f, the nearest
// float. The conversion goes one way, as a float read as an int gives the default even when it is
// whole.
Expect Int(const std::string& key, int v) { return {key, true, v, static_cast<float>(v), kTextDefault}; }
Expect Float(const std::string& key, float v) { return {key, true, kIntDefault, v, kTextDefault}; }
// Text is not parsed on reading: "42" stored as text still gives the defaults for both numbers.
Expect Text(const std::string& key, const std::string& v) {
  return {key, true, kIntDefault, kFloatDefault, v};
}
Expect Absent(const std::string& key) { return {key, false, kIntDefault, kFloatDefault, kTextDefault}; }

struct RoundTripCase {
  const char* name;
  std::function<void()> write;
  // Checked twice, once straight after the writes and once after a restart, so memory and file
  // must agree.
  std::vector<Expect> expect;
};

TEST_F(PlayerPrefsTest, ValuesAndKindsSurviveRestart) {
  using P = Preferences;
  // The length is given because building from the literal alone would stop at the zero byte and
  // leave just "a".
  const std::string withZero("a\0b", 3);
  const std::vector<RoundTripCase> cases = {
      {"ints", [] { P::SetInt("lives", -7); P::SetInt("min", INT_MIN); P::SetInt("max", INT_MAX); },
       {Int("lives", -7), Int("min", INT_MIN), Int("max", INT_MAX)}},
      {"whole floats stay floats",
       [] { P::SetFloat("one", 1.0f); P::SetFloat("zero", -0.0f); P::SetFloat("big", 3.0e7f); },
       {Float("one", 1.0f), Float("zero", -0.0f), Float("big", 3.0e7f)}},
      {"floats are exact",
       [] {
         P::SetFloat("tenth", 0.1f);
         P::SetFloat("huge", FLT_MAX);
         // The smallest denormal float would turn into zero if the text in the file lost too much
         // precision.
         P::SetFloat("tiny", FLT_TRUE_MIN);
         P::SetFloat("neg", -1e20f);
       },
       {Float("tenth", 0.1f), Float("huge", FLT_MAX), Float("tiny", FLT_TRUE_MIN),
        Float("neg", -1e20f)}},
      {"texts",
       [&] {
         P::SetString("name", "Zo\xc3\xab \xf0\x9f\x8f\x83");
         P::SetString("empty", "");
         P::SetString("number", "42");
         P::SetString("odd", "quote\" back\\ new\nline");
         P::SetString("zero", withZero);
       },
       {Text("name", "Zo\xc3\xab \xf0\x9f\x8f\x83"), Text("empty", ""), Text("number", "42"),
        Text("odd", "quote\" back\\ new\nline"), Text("zero", withZero)}},
      {"any text is a key",
       [] { P::SetInt("", 1); P::SetInt("\xe6\x97\xa5 key.with/odd\"chars", 2); },
       {Int("", 1), Int("\xe6\x97\xa5 key.with/odd\"chars", 2)}},
      {"setting another kind replaces the value",
       [] {
         // Three changes of kind: int to text, text to float and float to int. The last write
         // decides both the value and its kind.
         P::SetInt("a", 1);
         P::SetString("a", "x");
         P::SetString("b", "x");
         P::SetFloat("b", 2.5f);
         P::SetFloat("c", 2.5f);
         P::SetInt("c", 3);
       },
       {Text("a", "x"), Float("b", 2.5f), Int("c", 3)}},
      {"missing keys give the defaults", [] { P::SetInt("here", 1); }, {Absent("gone"), Int("here", 1)}},
      {"delete key",
       [] {
         P::SetInt("a", 1);
         P::SetString("b", "x");
         P::DeleteKey("a");
         // Deleting a key that was not set does nothing and raises no error.
         P::DeleteKey("never");
       },
       {Absent("a"), Text("b", "x")}},
      {"delete all",
       [] {
         P::SetInt("a", 1);
         P::SetFloat("b", 2.0f);
         P::DeleteAll();
         P::SetString("c", "after");
       },
       {Absent("a"), Absent("b"), Text("c", "after")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::Open(dir_);
    // All cases share one folder, so the keys the case before left in the file are cleared here.
    Preferences::DeleteAll();
    c.write();
    {
      SCOPED_TRACE("in memory");
      CheckValues(c.expect);
    }
    Restart();
    {
      SCOPED_TRACE("after restart");
      CheckValues(c.expect);
    }
    Preferences::Close();
  }
}

TEST_F(PlayerPrefsTest, DeletesOfFlushedValuesReachDisk) {
  const std::vector<std::pair<const char*, std::function<void()>>> deletes = {
      {"DeleteKey", [] { Preferences::DeleteKey("a"); }},
      {"DeleteAll", Preferences::DeleteAll},
  };
  for (const auto& [name, erase] : deletes) {
    SCOPED_TRACE(name);
    Preferences::Open(dir_);
    Preferences::SetInt("a", 1);
    // The value has to be on disk before the deletion. Otherwise the test would pass even if
    // deleting did not count as a change that needs a flush.
    Preferences::EndOfFrame();
    erase();
    Restart();
    CheckValues({Absent("a")});
    Preferences::Close();
  }
}

TEST_F(PlayerPrefsTest, InMemoryWithoutFolder) {
  // Nothing has been opened, so there is no file path. Setters and getters work regardless,
  // flushing has nowhere to write, and Close forgets the values.
  EXPECT_TRUE(Preferences::FilePath().empty());
  Preferences::SetInt("a", 5);
  Preferences::EndOfFrame();
  CheckValues({Int("a", 5)});
  Preferences::Close();
  CheckValues({Absent("a")});
}

TEST_F(PlayerPrefsTest, FileKeepsEachKindAsItsJsonKind) {
  Preferences::Open(dir_);
  Preferences::SetInt("i", 3);
  // A whole number on purpose: it must be written with a fraction or exponent, or it would parse
  // as an integer and come back as the wrong kind.
  Preferences::SetFloat("f", 1.0f);
  Preferences::SetString("s", "x");
  Preferences::Save();
  EXPECT_EQ(Preferences::FilePath(), File());
  auto doc = nlohmann::json::parse(ReadFile(File()));
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.size(), 3u);
  EXPECT_TRUE(doc["i"].is_number_integer());
  EXPECT_TRUE(doc["f"].is_number_float());
  EXPECT_TRUE(doc["s"].is_string());
  Preferences::Close();

  // A file written by hand: positive integers parse as unsigned, exponents as floats.
  WriteFile(File(), R"({"pos": 12, "neg": -4, "exp": 2e2, "frac": 0.5, "s": "t"})");
  // Created after the earlier store has been closed and before the file is opened, so it holds
  // just what loading the handwritten file logs.
  LogCapture log;
  Preferences::Open(dir_);
  EXPECT_TRUE(log.Lines().empty());
  // The way a number is written decides its kind: 2e2 is a float although it is whole, so GetInt
  // gives the default for it.
  CheckValues({Int("pos", 12), Int("neg", -4), Float("exp", 200.0f), Float("frac", 0.5f),
               Text("s", "t")});
}

TEST_F(PlayerPrefsTest, MissingFileIsAnEmptyStoreWithoutWarning) {
  // Two missing levels, so Open has to create the parent folders too.
  const fs::path nested = dir_ / "a" / "b";
  LogCapture log;
  Preferences::Open(nested);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(Preferences::FilePath(), nested / "prefs.json");
  EXPECT_FALSE(Preferences::HasKey("a"));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PlayerPrefsTest, WritesReachDiskOnlyWhenFlushed) {
  const std::vector<std::pair<const char*, std::function<void()>>> flushes = {
      {"EndOfFrame", Preferences::EndOfFrame},
      {"Save", Preferences::Save},
      {"Close", Preferences::Close},
  };
  for (const auto& [name, flush] : flushes) {
    SCOPED_TRACE(name);
    // Removes the file of the round before, while the store is closed. Otherwise the check that
    // nothing is written before the flush would find that old file.
    fs::remove(File());
    Preferences::Open(dir_);
    Preferences::SetInt("a", 1);
    Preferences::SetString("b", "x");
    EXPECT_FALSE(fs::exists(File()));
    flush();
    ASSERT_TRUE(fs::exists(File()));
    // In the Close round this is a second Close in a row, which has to do nothing.
    Preferences::Close();
    Preferences::Open(dir_);
    CheckValues({Int("a", 1), Text("b", "x")});
    Preferences::Close();
  }
}

TEST_F(PlayerPrefsTest, FrameWithoutWritesLeavesFileAlone) {
  Preferences::Open(dir_);
  Preferences::SetInt("a", 1);
  Preferences::EndOfFrame();
  // Each flush renames a fresh file into place, so an unchanged inode means no rewrite.
  const auto before = StatOf(File());
  const std::string bytes = ReadFile(File());
  // Reading, asking for a missing key and deleting a missing key must not mark the store as
  // changed. The three flushes that follow then have nothing to write, not even the explicit Save.
  Preferences::GetInt("a");
  Preferences::HasKey("b");
  Preferences::DeleteKey("b");  // nothing to delete
  Preferences::EndOfFrame();
  Preferences::Save();
  Preferences::Close();
  EXPECT_EQ(StatOf(File()).st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(File()), bytes);

  // Writing the same value again is still a change.
  Preferences::Open(dir_);
  Preferences::SetInt("a", 1);
  Preferences::EndOfFrame();
  // The new file is created while the old one still holds its inode, so the two numbers cannot be
  // the same by reuse.
  EXPECT_NE(StatOf(File()).st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
}

TEST_F(PlayerPrefsTest, RefusesValuesTheFileCannotHold) {
  // JSON has no NaN or infinity, and its text must be valid UTF-8. The texts here are a lead byte
  // without its continuation, an encoded surrogate and an overlong form of '/'; \xff cannot occur
  // in UTF-8 at all.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"nan", [] { Preferences::SetFloat("k", std::nanf("")); }},
      {"infinity", [] { Preferences::SetFloat("k", -INFINITY); }},
      {"broken text", [] { Preferences::SetString("k", "ok\xc3"); }},
      {"surrogate in text", [] { Preferences::SetString("k", "\xed\xa0\x80"); }},
      {"overlong text", [] { Preferences::SetString("k", "\xc0\xaf"); }},
      {"broken key", [] { Preferences::SetInt("\xff", 1); }},
  };
  for (const auto& [name, write] : cases) {
    SCOPED_TRACE(name);
    Preferences::Open(dir_);
    // A good value is on disk first, because a refused write must leave the earlier value in place
    // and not erase it.
    Preferences::SetString("k", "old");
    Preferences::EndOfFrame();
    LogCapture log;
    write();
    EXPECT_EQ(log.Count(LogLevel::Warning, "refused"), 1);
    EXPECT_FALSE(Preferences::HasKey("\xff"));
    Restart();
    EXPECT_EQ(Preferences::GetString("k"), "old");
    // The capture is still running during the restart, so this shows that the refused data did not
    // end up in the file and spoil it for the next launch.
    EXPECT_EQ(log.Count(LogLevel::Warning, "damaged"), 0);
    Preferences::Close();
  }
}

TEST_F(PlayerPrefsTest, DamagedFileIsKeptAsideAndStoreStartsEmpty) {
  // The limits are missed by as little as possible for ints: 2147483648 is INT_MAX + 1. 1e39 fits
  // a double but not a float, while 1e400 fits neither and already fails in the parser. The
  // garbage bytes need an explicit length because they begin with a zero byte.
  const std::vector<std::tuple<const char*, std::string, const char*>> cases = {
      // name, file bytes, part of the reason in the warning
      {"garbage bytes", std::string("\x00\xff{oops", 7), "not JSON"},
      {"empty file", "", "not JSON"},
      {"cut short", R"({"a": 1, "b": "te)", "not JSON"},
      {"array", "[1, 2]", "array"},
      {"text at top level", R"("hello")", "not a JSON object"},
      {"object value", R"({"a": 1, "b": {"c": 2}})", "\"b\" is an object"},
      {"null value", R"({"a": null})", "\"a\" is null"},
      {"boolean value", R"({"a": true})", "\"a\" is a boolean"},
      {"list value", R"({"a": [1]})", "\"a\" is an array"},
      {"int too big", R"({"a": 2147483648})", "int range"},
      {"int too small", R"({"a": -2147483649})", "int range"},
      {"float too big", R"({"a": 1e39})", "float range"},
      {"number beyond a double", R"({"Level": 1e400})", "number overflow"},
      {"integer of 100000 digits", "{\"Level\": " + std::string(100000, '7') + "}", "number overflow"},
  };
  for (const auto& [name, bytes, reason] : cases) {
    SCOPED_TRACE(name);
    // A new folder for each case, so the copy set aside gets the number 1 every time.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile(File(), bytes);
    LogCapture log;
    Preferences::Open(dir_);
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    const LogLine& line = log.Lines()[0];
    EXPECT_EQ(line.level, LogLevel::Warning);
    EXPECT_NE(line.text.find(File().string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(reason), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("prefs.json.damaged-1"), std::string::npos) << line.text;
    // Several cases hold a perfectly good "a" beside the bad part. One bad value rejects the whole
    // file; nothing is loaded from it in part.
    EXPECT_FALSE(Preferences::HasKey("a"));
    // The damaged file has already been moved away by Open, and no new one appears until something
    // is written.
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.damaged-1"), bytes);

    // The store is usable and writes a sound file again.
    Preferences::SetInt("a", 9);
    Restart();
    EXPECT_EQ(Preferences::GetInt("a"), 9);
    // Still the single warning from the first Open, so the file written after the damage loaded
    // without complaint.
    EXPECT_EQ(log.Lines().size(), 1u);
    Preferences::Close();
  }
}

TEST_F(PlayerPrefsTest, LaterDamagedFileDoesNotOverwriteEarlierCopy) {
  WriteFile(File(), "first");
  {
    // Takes the expected warning about the first file, so that the capture below starts with the
    // second one.
    LogCapture quiet;
    Preferences::Open(dir_);
  }
  Preferences::Close();
  WriteFile(File(), "[\"second\"]");
  LogCapture log;
  Preferences::Open(dir_);
  // The number 1 is taken, so the next free one is used and the earlier copy stays as it was.
  EXPECT_TRUE(log.Contains("prefs.json.damaged-2"));
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.damaged-1"), "first");
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.damaged-2"), "[\"second\"]");
}

// The tests run as root, where permission bits do not stop writes, so the folder is made
// unusable by putting a plain file where it should be.
TEST_F(PlayerPrefsTest, WriteFailureKeepsValuesAndRetries) {
  const fs::path folder = dir_ / "save";
  Preferences::Open(folder);
  Preferences::SetInt("a", 1);
  Preferences::SetString("b", "x");
  // The store is open with two unsaved values when its folder is replaced by a plain file, so the
  // next flush must fail.
  fs::remove_all(folder);
  WriteFile(folder, "in the way");

  LogCapture log;
  Preferences::EndOfFrame();
  EXPECT_EQ(log.Count(LogLevel::Error, "cannot save " + (folder / "prefs.json").string() + " "), 1);
  CheckValues({Int("a", 1), Text("b", "x")});
  // The clock has not moved since the failure, so the second flush falls within the waiting time
  // and adds no second message.
  Preferences::SetInt("c", 2);
  Preferences::EndOfFrame();
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << "a failing write is reported once, not every frame";

  // Once the folder is back, the first flush a second after the failure writes everything pending.
  fs::remove(folder);
  fs::create_directory(folder);
  // Moves the engine's real-time clock forward by hand; the test does not have to sleep for a
  // second.
  FrameClock().realElapsed += 1.0;
  Preferences::EndOfFrame();
  EXPECT_TRUE(fs::exists(folder / "prefs.json"));
  Preferences::Close();
  Preferences::Open(folder);
  // "c" was set after the first failure and is saved along with the older two: pending changes add
  // up until a write succeeds.
  CheckValues({Int("a", 1), Text("b", "x"), Int("c", 2)});
}

TEST_F(PlayerPrefsTest, FolderThatCannotBeCreatedLeavesStoreInMemory) {
  WriteFile(dir_ / "file", "");
  // A folder cannot be created below a plain file, whatever rights the user has.
  const fs::path folder = dir_ / "file" / "save";
  LogCapture log;
  Preferences::Open(folder);
  EXPECT_GE(log.Count(LogLevel::Error, folder.string()), 1);
  Preferences::SetFloat("a", 1.5f);
  Preferences::EndOfFrame();
  CheckValues({Float("a", 1.5f)});
  // Clears the messages from opening and flushing, so the one found below must come from Close,
  // where the values that live only in memory are lost.
  log.Clear();
  Preferences::Close();
  EXPECT_TRUE(log.Contains("could not be written"));
}

// Runs `work` in a child process, so a call that would block or crash cannot take the test with it.
// `work` returns what went wrong, or nothing; a child still running after `seconds` is killed.
std::string InChild(const std::function<std::string()>& work, int seconds = 10) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  // The child hands its result back as text, because a failed expectation in its copy of the
  // process would not reach the parent. It leaves through _exit, so the destructors and exit
  // handlers inherited from the test runner do not run a second time.
  if (child == 0) {
    ::close(fds[0]);
    std::string problem = work();
    (void)!::write(fds[1], problem.data(), problem.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // With the parent's copy of the write end closed, the child's end of life, however it comes,
  // closes the pipe and ends the reads below.
  std::string problem;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // Worked out again in each round, so a child that keeps sending small pieces cannot push back
    // the deadline.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0 || ::poll(&p, 1, left) <= 0) {
      ::kill(child, SIGKILL);
      problem = "still running after " + std::to_string(seconds) + " s";
      break;
    }
    char buffer[512];
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    // Zero means that the child has closed its end, the normal way out. Text longer than the
    // buffer is collected over several rounds.
    if (n <= 0) break;
    problem.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child is reaped even after a kill. If it died without sending any text, for example from a
  // crash, its status is turned into a message, so an empty result means a clean exit.
  if (problem.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    problem = "the child died (status " + std::to_string(status) + ")";
  return problem;
}

// Opens the store the way a launch does, writes one value and closes; says what looked wrong in the
// log: `warnings` warnings, each naming `reason`, and no error.
std::string LaunchAndWrite(const fs::path& dir, const std::string& reason, int warnings = 1) {
  LogCapture log;
  Preferences::Open(dir);
  Preferences::SetInt("after", 1);
  Preferences::Save();
  if (Preferences::GetInt("after") != 1) return "the store lost a value in memory";
  Preferences::Close();
  std::string all;
  for (const auto& line : log.Lines()) all += line.text + "\n";
  // The total number of lines has to match too, so an unexpected message of another level or with
  // another reason fails as well.
  if (log.Count(LogLevel::Warning, reason) != warnings || log.Count(LogLevel::Error, "") != 0 ||
      static_cast<int>(log.Lines().size()) != warnings)
    return "expected " + std::to_string(warnings) + " warning(s) naming \"" + reason + "\", got:\n" + all;
  return "";
}

// As the user nobody, where permission bits apply (the tests may run as root).
bool BecomeUnprivileged() { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }

TEST_F(PlayerPrefsTest, FilesThatCannotBeReadAreSetAsideAndTheGameStarts) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* reason;
    // Gets the path of the copy set aside and tells whether it is still what was planted. A FIFO
    // or a link must have been moved as it is, not replaced by a copy of its contents.
    std::function<bool(const fs::path&)> asideIsTheOriginal;
  };
  // Valid JSON, so size is the one thing wrong with it: 1048576 letters plus 9 characters around
  // them is just over the limit.
  const std::string big = "{\"a\": \"" + std::string(1 << 20, 'x') + "\"}";
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, "not a regular file",
       [](const fs::path& a) { return fs::is_fifo(fs::symlink_status(a)); }},
      {"a link to an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       "not a regular file", [](const fs::path& a) { return fs::read_symlink(a) == "/dev/zero"; }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file",
       [](const fs::path& a) { return fs::is_directory(a); }},
      {"a file over 1 MiB", [&](const fs::path& f) { WriteFile(f, big); }, "larger than 1048576 bytes",
       [&](const fs::path& a) { return ReadFile(a) == big; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.plant(File());
    // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a careless read
    // would hang. The child's time limit turns that into a failure message.
    EXPECT_EQ(InChild([&] { return LaunchAndWrite(dir_, c.reason); }), "");
    EXPECT_TRUE(c.asideIsTheOriginal(dir_ / "prefs.json.damaged-1"));
    // The parent's store was closed when the child was forked, so this value can only have come
    // from the file the child saved.
    Preferences::Open(dir_);
    EXPECT_EQ(Preferences::GetInt("after"), 1) << "a fresh file replaces the one set aside";
    Preferences::Close();
  }
}

TEST_F(PlayerPrefsTest, AFileWithoutReadPermissionIsNeverLost) {
  const std::string good = R"({"Level": 7})";
  struct Case {
    const char* name;
    fs::perms folder;  // what the unprivileged user may do in the folder
    const char* reason;
    // Whether the file can be moved. Renaming needs write permission on the folder, not on the
    // file, so the two cases differ although the file is unreadable in both.
    bool setAside;
  };
  for (const Case& c : {Case{"writable folder", fs::perms::all, "kept it as", true},
                        Case{"read-only folder", fs::perms::owner_all | fs::perms::group_read |
                                                     fs::perms::group_exec | fs::perms::others_read |
                                                     fs::perms::others_exec,
                             "nothing is saved over it", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile(File(), good);
    fs::permissions(File(), fs::perms::none);
    fs::permissions(dir_, c.folder);
    // A rename keeps the inode and a copy does not, so comparing it later proves that this very
    // file survived.
    const ino_t inode = StatOf(File()).st_ino;
    EXPECT_EQ(InChild([&]() -> std::string {
                // Giving up the rights cannot be undone, so it happens in the child, and the
                // parent can go on to inspect the files with its own. The access check makes sure
                // that the set-up really took effect.
                if (!BecomeUnprivileged()) return "cannot drop privileges";
                if (::access(File().c_str(), R_OK) == 0) return "the file is still readable";
                // One warning and no error is expected in both cases, so in the read-only folder
                // the launch has to go on in memory without reporting a failed save.
                return LaunchAndWrite(dir_, c.reason);
              }),
              "");
    // Gives the owner back full access, so the checks, the next round and the clean-up do not
    // depend on the rights under test.
    fs::permissions(dir_, fs::perms::owner_all);
    const fs::path kept = c.setAside ? dir_ / "prefs.json.damaged-1" : File();
    EXPECT_EQ(StatOf(kept).st_ino, inode);
    EXPECT_EQ(ReadFile(kept), good);
    // In the first case this is the new file the child saved; in the second it is the original,
    // still in its place.
    EXPECT_EQ(fs::exists(File()), true);
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
  }
}

TEST_F(PlayerPrefsTest, SavingNeverWritesThroughWhatSitsUnderTheTemporaryName) {
  // Stands for any file outside the store. Opening the temporary name and writing to it would
  // follow either link and overwrite these contents.
  const fs::path victim = dir_ / "victim";
  const fs::path temp = dir_ / "prefs.json.tmp";
  const std::vector<std::pair<const char*, std::function<void()>>> plants = {
      {"a symbolic link", [&] { fs::create_symlink(victim, temp); }},
      {"a hard link", [&] { fs::create_hard_link(victim, temp); }},
      {"a file left by a crash", [&] { WriteFile(temp, "{\"half"); }},
  };
  for (const auto& [name, plant] : plants) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile(victim, "precious");
    plant();
    Preferences::Open(dir_);
    Preferences::SetInt("a", 1);
    LogCapture log;
    Preferences::Save();
    EXPECT_TRUE(log.Lines().empty());
    Preferences::Close();
    EXPECT_EQ(ReadFile(victim), "precious");
    // Looks at the name itself without following it, so a link left behind is noticed even if its
    // target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_FALSE(fs::is_symlink(File()));
    Preferences::Open(dir_);
    EXPECT_EQ(Preferences::GetInt("a"), 1);
    Preferences::Close();
  }
}

// Counted, not timed: frames of 1/60 s of real time while a folder stands where the file is renamed to.
TEST_F(PlayerPrefsTest, AFailingSaveIsRetriedAtMostOnceASecond) {
  Preferences::Open(dir_);
  Preferences::SetInt("a", 1);
  Preferences::Save();
  fs::remove(File());
  // A folder with something in it cannot be replaced by renaming a file over it, so every save
  // fails in its last step until the folder is removed.
  fs::create_directories(File() / "in the way");
  LogCapture log;
  const uint64_t before = Preferences::WriteAttempts();
  const int seconds = 10;
  for (int frame = 0; frame < seconds * 60; ++frame) {
    FrameClock().realElapsed += 1.0 / 60;
    // Makes the store dirty in every frame, so without a limit there would be 600 attempts in
    // these ten seconds.
    Preferences::SetInt("a", frame);
    Preferences::EndOfFrame();
  }
  const uint64_t attempts = Preferences::WriteAttempts() - before;
  // One attempt either way is allowed: the first may come at once, and adding 1/60 many times does
  // not land exactly on whole seconds.
  EXPECT_GE(attempts, static_cast<uint64_t>(seconds) - 1) << "it keeps trying";
  EXPECT_LE(attempts, static_cast<uint64_t>(seconds) + 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "cannot save"), 1);
  fs::remove_all(File());
  Preferences::Close();  // the last chance, whatever the interval
  Preferences::Open(dir_);
  // The last frame set 599, so the newest value is saved and not the one from the first failed
  // attempt.
  EXPECT_EQ(Preferences::GetInt("a"), seconds * 60 - 1);
}

// ---- A writer killed in the middle of a flush ----

constexpr int kCrashKeys = 32;
// 32 texts of 8 KiB make 256 KiB per generation: enough to give a flush some length, yet well
// below the 1048576 bytes above which a file is set aside. Raising either number has to respect
// that limit.
constexpr size_t kCrashTextSize = 8 * 1024;

std::string CrashKey(int i) { return "key" + std::to_string(i); }

// The text follows from the round and the key alone, so the parent can rebuild what the child
// wrote without being told. The filler letter changes with both: round 3, key 30 gives 33 % 26 =
// 7, an 'h'.
std::string CrashText(int round, int i) {
  std::string text = "round " + std::to_string(round) + " key " + std::to_string(i) + " ";
  text.resize(kCrashTextSize, static_cast<char>('a' + (round + i) % 26));
  return text;
}

void WriteGeneration(int round) {
  for (int i = 0; i < kCrashKeys; ++i) Preferences::SetString(CrashKey(i), CrashText(round, i));
  // Saved in the same flush as the texts, so the stored number says which round every one of them
  // must belong to.
  Preferences::SetInt("round", round);
  Preferences::EndOfFrame();
}

// Child side: continues from the stored generation and flushes a new one every frame until
// killed, sending a byte once loaded and after each flush.
[[noreturn]] void WriteGenerationsForever(const fs::path& dir, int progressFd) {
  Preferences::Open(dir);
  int round = Preferences::GetInt("round", -1);
  const char tick = 1;
  // The byte is sent at the top of the loop: the first one means that the store is loaded, and
  // each later one that the flush before it has finished.
  for (;;) {
    (void)!::write(progressFd, &tick, 1);
    WriteGeneration(++round);
  }
}

// What the folder holds: names, inodes and sizes. It changes when a flush starts touching the disk.
std::vector<std::tuple<std::string, ino_t, off_t>> Snapshot(const fs::path& dir) {
  std::vector<std::tuple<std::string, ino_t, off_t>> entries;
  // The writer renames files while this runs. The error code keeps a failed listing from throwing,
  // and an entry that disappears before lstat is left out.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0) {
      entries.emplace_back(entry.path().filename().string(), st.st_ino, st.st_size);
    }
  }
  // The order of a directory listing is not defined, so without sorting two equal folders could
  // compare as different.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Takes one waiting byte and returns at once if there is none. A closed pipe also counts as
// readable, but the read then gives 0 bytes and the result is false.
bool TickArrived(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char tick;
  return ::read(fd, &tick, 1) == 1;
}

TEST_F(PlayerPrefsTest, KilledWriterLeavesOneWholeGeneration) {
  // Start from a complete generation so every check below has a file to judge.
  Preferences::Open(dir_);
  WriteGeneration(0);
  Preferences::Close();

  const unsigned seed = std::random_device{}();
  // The seed appears in any failure message, so the same random delays can be tried again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  int lastRound = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The store is closed in the parent at this point, so the child inherits no open store and
    // loads the folder itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      WriteGenerationsForever(dir_, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    const int progress = pipeFds[0];
    // Most of a flush is spent building the text; the file system is touched only at its end.
    // So watch the folder: for the first flush, time how long it is busy with the disk; in the
    // second, kill at a random point of that stretch. The timing only aims the kills.
    char tick;
    (void)!::read(progress, &tick, 1);
    std::chrono::steady_clock::duration busy{};
    for (int flush = 0; flush < 2; ++flush) {
      const auto before = Snapshot(dir_);
      bool done = false;
      // Ends at the first change in the folder, or when the flush finished before a change was
      // seen.
      while (!(done = TickArrived(progress)) && Snapshot(dir_) == before) {
      }
      const auto start = std::chrono::steady_clock::now();
      if (flush == 0) {
        // Waits for the byte that ends the first flush, so at least one complete generation is on
        // disk before the kill. If the byte was already taken, the busy time is close to zero.
        if (!done) (void)!::read(progress, &tick, 1);
        busy = std::chrono::steady_clock::now() - start;
      } else {
        std::uniform_int_distribution<long long> delay(0, busy.count());
        std::this_thread::sleep_for(std::chrono::steady_clock::duration(delay(rng)));
      }
    }
    ::kill(child, SIGKILL);
    ::close(progress);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Rules out a writer that crashed or exited by itself, which would make the file checks below
    // prove nothing about the kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended by itself";

    LogCapture log;
    Preferences::Open(dir_);
    // Any warning would mean that the file was found damaged, or that a half-written one had taken
    // its place.
    ASSERT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
    const int round = Preferences::GetInt("round", -1);
    // If round 4 was stored, the child finished 5 before it was killed during a later flush, so 5
    // or more must be found. Going back to 4 would mean that a completed flush was lost.
    EXPECT_GT(round, lastRound) << "the first flush of the writer is missing";
    for (int i = 0; i < kCrashKeys; ++i) {
      // A single text from another round means that two generations were mixed. The first mismatch
      // ends the loop, to keep the report short.
      if (Preferences::GetString(CrashKey(i)) != CrashText(round, i)) {
        ADD_FAILURE() << CrashKey(i) << " is not from round " << round;
        break;
      }
    }
    lastRound = round;
    Preferences::Close();
  }
}

}  // namespace
}  // namespace engine
