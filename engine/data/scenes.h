#pragma once
// Scenes by build index: "<asset root>/scenes/0.json", "1.json", ... (consecutive from 0).
#include <filesystem>

namespace engine {

// Counts the scene files and hands the world a builder for them. Each file is read and built once;
// every load after that gets a fresh copy, so a reload is cheap. A broken scene file makes the load
// throw DataError. Calling it again forgets the built scenes.
void InstallScenes();

std::filesystem::path SceneFile(int buildIndex);

}  // namespace engine
