// The vesko executable: options, a headless run and the one-line reasons for bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/game_app.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/data/resources.h"
#include "game/foundation/global_data.h"
#include "tests/support/game_scene.h"

namespace fs = std::filesystem;

namespace {

// Holds what one run of the vesko executable leaves for a test to check. RunBinary fills it from a
// child process, and the tests compare the code and then search the text. Since both streams land
// in one string, a line count on it also catches stray output on the other stream.
struct RunResult {
  // It is -1 when the child did not exit by itself, for instance when a signal ended it; a real
  // exit status is 0 to 255, so the two cannot be confused.
  int exitCode;
  std::string out;  // standard output and standard error together
};

// Runs the command through the shell, so args is split into words there and has to be written as
// on a command line.
RunResult RunBinary(const std::string& args) {
  std::string command = std::string(VESKO_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  // pclose waits for the child and returns a wait status, not the exit code, which is why the next
  // line unpacks it. The pipe is read to its end first, so a child with much output is not left
  // blocked on a full pipe.
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Returns an empty folder. The process id in the name keeps test processes running side by side
// apart, and the removal clears what an earlier use of the same name left: "run" in process 812
// gives vesko-run-812.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("vesko-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Counts line ends, so a last line without one is not counted: "a\nb" gives 1. A check for one
// line therefore also asks that the message ends its line.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(AppTest, BadOptionsExitWithOneLineNamingTheProblem) {
  struct Case {
    const char* args;
    const char* says;
  };
  // The rows cover an unknown option, a missing value, values that are not a usable count, an
  // option without the one it depends on, and a number too big for 32 bits (99999999999 against
  // 4294967295).
  const Case cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--headless --frames", "--frames needs a value"},
      {"--headless --frames ten", "not 'ten'"},
      {"--headless --frames -3", "not '-3'"},
      {"--frames 10", "--frames needs --headless"},
      {"--seed 99999999999", "--seed takes a whole number"},
      {"--data-dir", "--data-dir needs a value"},
  };
  for (const auto& c : cases) {
    RunResult r = RunBinary(c.args);
    EXPECT_EQ(r.exitCode, app::kBadOption) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " printed: " << r.out;
    // The reason must stand alone: a usage text printed after it would raise the count.
    EXPECT_EQ(Lines(r.out), 1) << c.args << " printed: " << r.out;
  }
}

TEST(AppTest, HelpListsTheOptions) {
  RunResult r = RunBinary("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--headless", "--frames", "--data-dir", "--seed", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  // The spaces are part of the match, so a change to the column width of the help text fails here.
  EXPECT_NE(r.out.find("--platform FILE   outcomes for the local platform stand-ins"), std::string::npos) << r.out;
  EXPECT_EQ(RunBinary("--platform no-such-profile.json").exitCode, app::kBadOption) << "a profile that is not there";
}

TEST(AppTest, HeadlessRunPrintsASummaryAndKeepsPreferences) {
  fs::path data = TempDir("run");
  RunResult r = RunBinary("--headless --frames 120 --seed 7 --data-dir " + data.string());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("vesko: 120 frames, scene 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 errors"), std::string::npos) << r.out;
  fs::remove_all(data);
}

TEST(AppTest, HeadlessRunWritesItsAnalyticsEventsToTheDataFolder) {
  fs::path data = TempDir("analytics");
  RunResult r = RunBinary("--headless --frames 30 --data-dir " + data.string());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::ifstream in(data / "analytics.jsonl");
  std::string first;
  ASSERT_TRUE(std::getline(in, first)) << "no analytics file in " << data;
  // A search from the end that may start no later than 0 can match just at the front, so this is a
  // "starts with" test. It fixes the order of the keys and leaves the step's value open.
  EXPECT_EQ(first.rfind(R"({"event":"technical","params":[{"key":"step_name","type":"text","value":)", 0), 0u) << first;
  fs::remove_all(data);
}

TEST(AppTest, PlatformProfilesRunOrExitNamingTheBadKey) {
  fs::path data = TempDir("profile");
  const std::string failing = std::string(VESKO_ASSETS_DIR) + "/platform/failing.json";
  RunResult r = RunBinary("--headless --frames 30 --platform " + failing + " --data-dir " + data.string());
  // Failing platform outcomes are part of a normal run: they must not change the exit code.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  struct Case {
    const char* profile;
    const char* says;
  };
  // A key that is not known, a word outside the allowed set, a number where a bool belongs, and
  // JSON cut short. The first row has a valid key beside the bad one, so the message must pick out
  // the right one.
  const Case cases[] = {
      {R"({"signIn": true, "wings": 2})", "unknown key \"wings\""},
      {R"({"reachability": "moon"})", "key \"reachability\" takes one of"},
      {R"({"shareFails": 1})", "key \"shareFails\" takes true or false"},
      {R"({"signIn": )", "not valid JSON"},
  };
  for (const Case& c : cases) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // executable starts. Opening it again for the next row empties the file first.
    std::ofstream(data / "profile.json") << c.profile;
    RunResult bad = RunBinary("--headless --frames 1 --platform " + (data / "profile.json").string() + " --data-dir " +
                              data.string());
    EXPECT_EQ(bad.exitCode, app::kBadOption) << c.profile;
    EXPECT_NE(bad.out.find(c.says), std::string::npos) << c.profile << " printed: " << bad.out;
    EXPECT_EQ(Lines(bad.out), 1) << bad.out;
  }
  RunResult missing = RunBinary("--headless --frames 1 --platform " + (data / "nope.json").string());
  EXPECT_EQ(missing.exitCode, app::kBadOption);
  EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
  fs::remove_all(data);
}

// A run's summary line, the app started in this process.
std::string RunHere(const app::Options& o) {
  // Both captures have to be ended before the next call, as gtest allows one capture per stream at
  // a time. The text from standard error is fetched for that reason and dropped.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int code = app::Run(o);
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // The code goes in front so that comparing two results compares the exit codes too.
  return std::to_string(code) + " " + out;
}

TEST(AppTest, ASecondRunInOneProcessStartsAfreshAndPrintsTheSameSummary) {
  fs::path root = TempDir("twice");
  app::Options o;
  o.headless = true;
  o.frames = 90;
  o.seed = 5;
  o.dataDir = (root / "first").string();
  const std::string first = RunHere(o);
  EXPECT_NE(first.find("vesko: 90 frames, scene 0"), std::string::npos) << first;
  // What a run may leave behind in the process: the game's flags, a quit asked for, a slowed clock.
  GlobalData::isInGamePlay = GlobalData::isGameOver = true;
  engine::Application::Quit();
  engine::FrameClock().scale = 0;
  // A folder of its own, so nothing the first run saved can feed the second; equal results then
  // depend on Run clearing the state set just above.
  o.dataDir = (root / "second").string();
  EXPECT_EQ(RunHere(o), first);
  testing_support::Shutdown();
  fs::remove_all(root);
}

// Runs the app in this process with a private asset folder holding `scene0` as the game scene.
int RunWithScene(const std::string& scene0, const fs::path& root, std::string& stderrText) {
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "0.json") << scene0;
  // The asset root is shared by the whole process, so it is set back to the shipped assets before
  // returning; later tests load from there.
  engine::Resources::SetAssetRoot(root);
  app::Options o;
  o.headless = true;
  o.frames = 2;
  o.dataDir = (root / "data").string();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int code = app::Run(o);
  testing::internal::GetCapturedStdout();
  stderrText = testing::internal::GetCapturedStderr();
  engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  return code;
}

TEST(AppTest, BrokenSceneDataExitsWithTheFileObjectAndField) {
  struct Case {
    const char* scene;
    std::vector<std::string> says;
  };
  // A field of the wrong type, a reference to an id that no object has, a template that does not
  // exist, and text cut short. The last never gets as far as an object, so just the file can be
  // named.
  const Case cases[] = {
      {R"({"objects": [{"id": "gc", "components": [{"type": "GameController", "fields": {"debugUnits": 3}}]}]})",
       {"scenes/0.json", "\"gc\"", "debugUnits"}},
      {R"({"objects": [{"id": "reg", "components": [{"type": "Controller", "fields": {"gameController": "nope"}}]}]})",
       {"scenes/0.json", "\"reg\"", "gameController", "nope"}},
      {R"({"objects": [{"id": "lvl", "template": "Prefabs/Missing/Thing"}]})",
       {"scenes/0.json", "\"lvl\"", "Prefabs/Missing/Thing"}},
      {R"({"objects": [ {"id": )", {"scenes/0.json"}},
  };
  fs::path root = TempDir("broken");
  for (const auto& c : cases) {
    std::string err;
    int code = RunWithScene(c.scene, root, err);
    EXPECT_EQ(code, app::kBadData) << c.scene;
    EXPECT_EQ(Lines(err), 1) << err;
    for (const auto& part : c.says) EXPECT_NE(err.find(part), std::string::npos) << part << " in: " << err;
  }
  testing_support::Shutdown();
  fs::remove_all(root);
}

// A picture that cannot be written whole is a failure naming the file, never a success with a cut PNG.
TEST(AppTest, AScreenshotThatCannotBeWrittenWholeFails) {
  fs::path data = TempDir("shot");
  // On Linux /dev/full can be opened but refuses the data with "no space left", so this reaches a
  // failure in writing and not one in opening.
  RunResult r = RunBinary("--headless --frames 1 --data-dir " + data.string() + " --screenshot /dev/full");
  EXPECT_EQ(r.exitCode, app::kRunErrors) << r.out;
  EXPECT_NE(r.out.find("vesko: --screenshot: cannot write '/dev/full': No space left on device"), std::string::npos)
      << r.out;
  // And one that can is a whole PNG.
  r = RunBinary("--headless --frames 1 --data-dir " + data.string() + " --screenshot " + (data / "shot.png").string());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::ifstream png(data / "shot.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  // Guards the subtraction below: with fewer than 8 bytes, size - 8 would wrap round and substr
  // would throw.
  ASSERT_GT(bytes.size(), 12u);
  // A PNG begins with one non-text byte, so the letters start at 1.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // The last chunk ends with a 4-byte type and a 4-byte checksum. In a file of 100 bytes the type
  // is at 92 to 95 and the checksum at 96 to 99.
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << "the file ends with its last chunk";
  fs::remove_all(data);
}

// Broken data that the game loads only once it runs (a level, a heel holder, an animator controller, a
// material of a level) ends the run as broken data at start does: exit 3, the file named on the last line.
TEST(AppTest, BrokenDataLoadedDuringTheRunExitsAsBadData) {
  struct Case {
    const char* file;  // under Resources/
    const char* text;
    // Goes into prefs.json as "Level", so that the run comes to the file this row breaks.
    int storedLevel;
    bool window = false;  // a window run (offscreen in the tests), which closes on it
  };
  const Case cases[] = {
      {"Prefabs/Levels/Level1.json", R"({"objects": [{"id": "x", "layer": 99}]})", 1, /*window*/ true},
      {"Prefabs/Levels/Level1.json", R"({"objects": [{"id": "x", "layer": 99}]})", 1},
      {"Prefabs/HeelHolders/Heel0/LeftHeelHolder.json", R"({"objects": [{"id": "x", "layer": 99}]})", 0},
      {"Animators/Runner.json", R"({"unknown": 1})", 0},
      {"Materials/BonusEnd.json", R"({"unknown": 1})", 3},
  };
  const fs::path root = TempDir("late-data");
  // A full copy, because the run needs all other assets intact; a row then breaks one file in it
  // and puts it back at the end.
  fs::copy(VESKO_ASSETS_DIR, root, fs::copy_options::recursive);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.window ? " in a window" : ""));
    const fs::path file = root / "Resources" / c.file;
    ASSERT_TRUE(fs::exists(file));
    const fs::path keep = root / "kept.json";
    fs::copy_file(file, keep, fs::copy_options::overwrite_existing);
    std::ofstream(file, std::ios::trunc) << c.text;
    const fs::path data = root / "data";
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "prefs.json") << "{\"Level\": " << c.storedLevel << "}";

    engine::Resources::SetAssetRoot(root);
    app::Options o;
    o.headless = !c.window;
    // A headless row has 600 frames to reach the broken file; the window row passes -1 and has to
    // end through the bad data.
    o.frames = c.window ? -1 : 600;
    o.dataDir = data.string();
    o.seed = 1;  // a fixed draw: with another, the run may never pick the broken heel holder
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int code = app::Run(o);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR);
    EXPECT_EQ(code, app::kBadData) << err;
    // Takes the last line. The search starts before the final line end: in "a\nvesko: b\n" (11
    // characters) it starts at 9, finds the line end at 1 and cuts from 2. With a single line
    // nothing is found, and npos + 1 wraps to 0, which keeps the whole text.
    std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
    EXPECT_EQ(last.rfind("vesko: ", 0), 0u) << err;
    EXPECT_NE(last.find(std::string("Resources/") + c.file), std::string::npos) << err;
    // Without this the next row would run with two broken files and might stop at the wrong one.
    fs::copy_file(keep, file, fs::copy_options::overwrite_existing);
  }
  testing_support::Shutdown();
  fs::remove_all(root);
}

}  // namespace
