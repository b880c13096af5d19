#pragma once
// Data files read and written whole as JSON: for the readers of file formats of their own (materials,
// animators) and the writer of objects.
#include <filesystem>
#include <string>

#include "engine/core/registry_codec.h"

namespace engine {

// Reads a data file as JSON (comments allowed, a key twice in one object refused); throws DataError
// naming `shownName`.
Json ReadJsonFile(const std::filesystem::path& path, const std::string& shownName);

// A hierarchy of objects in the loader's format, as engine/data/writer.h writes it as text.
Json WriteObjects(GameObject* root);

}  // namespace engine
