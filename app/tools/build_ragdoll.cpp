// vesko_build_ragdoll: writes the active ragdoll's template from the humanoid model's, through the game's
// own builder (app/ragdoll_build.h).
//
//   vesko_build_ragdoll           writes assets/Resources/Prefabs/Ragdoll/ActiveRagdoll.json
//   vesko_build_ragdoll --check   only compares it with what is on disk (exit 1 when stale)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ragdoll_build.h"
#include "engine/data/resources.h"

int main(int argc, char** argv) {
  const bool check = argc == 2 && std::string(argv[1]) == "--check";
  if (argc > 2 || (argc == 2 && !check)) {
    std::fprintf(stderr, "usage: vesko_build_ragdoll [--check]\n");
    return 2;
  }
  std::string text, error;
  if (!app::BuildActiveRagdollText(app::kRagdollModelPath, text, error)) {
    std::fprintf(stderr, "vesko_build_ragdoll: %s\n", error.c_str());
    return 3;
  }
  const auto file = engine::Resources::FileOf(app::kActiveRagdollPath);
  if (check) {
    std::ifstream in(file);
    std::stringstream old;
    old << in.rdbuf();
    if (old.str() == text) return 0;
    std::fprintf(stderr, "vesko_build_ragdoll: %s is stale\n", file.string().c_str());
    return 1;
  }
  std::ofstream out(file);
  out << text;
  if (!out) {
    std::fprintf(stderr, "vesko_build_ragdoll: cannot write %s\n", file.string().c_str());
    return 3;
  }
  std::printf("wrote %s\n", file.string().c_str());
  return 0;
}
