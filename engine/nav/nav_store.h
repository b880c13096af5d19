#pragma once
// Baked navigation meshes kept on disk between launches, one file per source (a level template path).
//
// A file holds everything the bake read (layer mask, settings, the boxes' triangles) next to Detour's tile
// data, and a CRC-32 of the whole. A mesh is taken from a file only when that input matches the new bake's
// input byte for byte, so a file can never stand in for other boxes or settings: a hash of the input would
// be as good only up to its collisions, and the comparison costs no more than hashing would. A file that is
// damaged or was made from other input is passed over with a warning, and the fresh bake replaces it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::nav_detail {

// What a bake reads: equal inputs bake equal meshes.
struct BakeInput {
  int32_t layerMask = -1;
  float settings[6] = {};  // agent radius, agent height, max slope, step height, cell size, cell height
  std::vector<float> verts;
  std::vector<int> tris;
  bool operator==(const BakeInput& other) const;
};

struct StoredMesh {
  std::vector<unsigned char> data;  // Detour's tile data
  int polygons = 0;
  int boxes = 0;
};

// The file `key` is kept in under `folder`: the key's letters and digits, its other characters as '_', and
// a short hash of the whole key so that keys differing only in those characters get files of their own.
std::filesystem::path StoreFile(const std::filesystem::path& folder, const std::string& key);

enum class StoreRead { Taken, Missing, Damaged, OtherInput };
// Reads the mesh kept for `input` in `file`; `why` says what was wrong with a damaged file.
StoreRead ReadStoredMesh(const std::filesystem::path& file, const BakeInput& input, StoredMesh& out, std::string& why);
// Writes `mesh` for `input` through a temporary file renamed over `file`, so a reader never sees half a
// file. A cache, so not synced: one torn by a crash fails its check and is baked again. False, with the
// reason in `why`, when it cannot be written.
bool WriteStoredMesh(const std::filesystem::path& file, const BakeInput& input, const StoredMesh& mesh, std::string& why);

}  // namespace engine::nav_detail
