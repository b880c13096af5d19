#pragma once
// Data files read whole as JSON, for the readers of file formats of their own (materials, animators).
#include <filesystem>
#include <string>

#include "engine/core/registry_codec.h"

namespace engine {

// Reads a data file as JSON (comments allowed, a key twice in one object refused); throws DataError
// naming `shownName`.
Json ReadJsonFile(const std::filesystem::path& path, const std::string& shownName);

}  // namespace engine
