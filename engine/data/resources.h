#pragma once
// Templates by path: "<asset root>/Resources/<path>.json", built once and kept (detached, never active)
// until Clear. A template file holds exactly one root object; that object is the template.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/game_object.h"
#include "engine/data/data_error.h"

namespace engine {

class Resources {
 public:
  // The template, or nullptr: a missing file is a warning, a broken one an error (both logged).
  static GameObject* Load(const std::string& path);
  // The template; throws DataError when it is missing or broken, or when templates refer to each
  // other in a cycle.
  static GameObject* LoadOrThrow(const std::string& path);

  // Paths come from data files, so a path with a ".." part or an absolute one is refused.
  static std::filesystem::path FileOf(const std::string& path);  // throws DataError

  // Defaults to the build's asset folder; a launch keeps it. Setting it drops the cache.
  static void SetAssetRoot(const std::filesystem::path& root);
  static const std::filesystem::path& AssetRoot();
  // A file under the asset root as messages show it: "assets/scenes/0.json".
  static std::string DisplayName(const std::filesystem::path& file);

  // Drops every cached template (tests; references to them go dead).
  static void Clear();
  // Bumped by Clear and by every launch (which drops the templates with the rest of the launch state);
  // caches built on top of templates compare it to know when to rebuild.
  static uint64_t Generation();
};

}  // namespace engine
