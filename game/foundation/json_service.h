#pragma once
// Values kept as JSON files in the data folder, one file per key ("<key>.json"), and conversions
// between values and JSON text. Keys are plain names of letters, digits, '_' and '-' (1 to 64), so a
// key can never reach outside the folder; any other key is refused with a log line and nothing is read
// or written. The log names keys, paths and sizes, never what a record holds.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class JSONService {
 public:
  JSONService() = delete;

  // Writes `data` as JSON under `key`, replacing what was there. Errors of the file system are thrown.
  template <class T>
  static void Save(const T& data, const std::string& key) {
    std::optional<std::filesystem::path> path = PathOf(key, "Save");
    if (!path) return;
    WriteText(*path, key, nlohmann::json(data).dump());
  }

  // The value stored under `key`, or T's default value: for a key never saved, a refused key, or a
  // record that does not read as T (logged with its key).
  template <class T>
  static T Get(const std::string& key) {
    std::optional<std::filesystem::path> path = PathOf(key, "Get");
    if (!path) return T{};
    std::optional<std::string> text = ReadText(*path);
    if (!text) return T{};
    std::optional<T> value = TryFromJson<T>(*text);
    if (!value) {
      LogDamaged(key);
      return T{};
    }
    return std::move(*value);
  }

  template <class T>
  static T Read(const std::string& json) {
    return FromJson<T>(json);
  }

  // `json` as T, or T's default value when the text is not JSON or does not convert to T.
  template <class T>
  static T FromJson(const std::string& json) {
    std::optional<T> value = TryFromJson<T>(json);
    return value ? std::move(*value) : T{};
  }

  // {"Notes": [...]} holding the array; indented when `prettyPrint`.
  template <class T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
    nlohmann::json wrapper = {{"Notes", nlohmann::json(array)}};
    if (array.empty()) wrapper["Notes"] = nlohmann::json::array();
    return prettyPrint ? wrapper.dump(4) : wrapper.dump();
  }

  static bool IsValidKey(const std::string& key);

 private:
  template <class T>
  static std::optional<T> TryFromJson(const std::string& json) {
    try {
      return nlohmann::json::parse(json).get<T>();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  }
  // The key's file, or nothing (logged) for a refused key or a missing data folder.
  static std::optional<std::filesystem::path> PathOf(const std::string& key, const char* operation);
  static void WriteText(const std::filesystem::path& path, const std::string& key, const std::string& text);
  static std::optional<std::string> ReadText(const std::filesystem::path& path);
  static void LogDamaged(const std::string& key);
};
