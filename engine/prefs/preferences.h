#pragma once
// Player preferences: small typed values (int, float, text) kept under text keys in one file.
//
// Game code reads and writes freely; writes reach the disk at the end of the frame in which they
// happen (EndOfFrame), or at once with Save. The file is replaced atomically, so a crash loses at
// most the writes of the frame it happens in and never leaves a broken file behind. Without an
// opened folder the store lives in memory only.
//
// A file that cannot be used (damaged, unreadable, not a regular file, over 1 MiB) is set aside as
// "prefs.json.damaged-<n>" and the store starts empty; when it cannot be set aside, the store runs
// in memory for that launch and writes nothing over it. After a failed write the next attempt
// waits a second of real time (FrameClock().realElapsed); closing always tries once more.
//
// Each key holds one kind; setting another kind replaces it. Reading a key as another kind gives
// the default, except that GetFloat on an int key gives the int as a float.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class Preferences {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  // A value that is not finite is refused with a warning: the file could not hold it.
  static void SetFloat(const std::string& key, float value);
  // A key or text that is not valid UTF-8 is refused with a warning, for the same reason.
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Flushes now if anything changed since the last flush.
  static void Save();

  // Engine side.
  // Loads folder/"prefs.json", creating the folder if needed, and replaces the in-memory state.
  // A store that was already opened is closed (flushed) first.
  static void Open(const std::filesystem::path& folder);
  // Flushes, then forgets the folder: the store becomes in-memory only and empty.
  static void Close();
  // Called by the schedule once per frame: flushes if anything changed.
  static void EndOfFrame();
  // How often the store has tried to write its file since the process started (for cost checks).
  static uint64_t WriteAttempts();
  // folder/"prefs.json", or empty when no folder is opened.
  static std::filesystem::path FilePath();
};

}  // namespace engine
