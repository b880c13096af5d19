#include "game/gameplay/infinity_floor.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "game/gameplay/infinity_view.h"

VESKO_REGISTER(InfinityFloor, "InfinityFloor", [](auto& t) {
  t.Field("PlayerObject", &InfinityFloor::PlayerObject);
  t.Field("floorViews", &InfinityFloor::floorViews);
  t.Field("size", &InfinityFloor::size);
})

namespace {
// a mod 3 in 0..2, also for negative a.
int Wrap3(int a) { return ((a % 3) + 3) % 3; }
}  // namespace

void InfinityFloor::OnFirstFrame() {
  auto fail = [&](const std::string& problem) {
    Report(engine::LogLevel::Error, std::string(problem) + "; the floor stays as it is");
    SetEnabled(false);
  };
  if (!PlayerObject) return fail("no PlayerObject");
  if (floorViews.size() != 9) return fail("floorViews has " + std::to_string(floorViews.size()) + " tiles, not 9");
  for (size_t k = 0; k < floorViews.size(); ++k)
    if (!floorViews[k]) return fail("floorViews[" + std::to_string(k) + "] is missing");
  if (!(size > 0) || !std::isfinite(size)) return fail("size " + std::to_string(size) + " is not a positive length");

  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) _terrainGrid[i][j] = floorViews[3 * i + j];
  UpdateTerrainPositionsAndNeighbors();
}

void InfinityFloor::UpdateTerrainPositionsAndNeighbors() {
  engine::vec3 c = _terrainGrid[1][1]->transform()->position();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      _terrainGrid[i][j]->transform()->SetPosition({c.x + (i - 1) * size, c.y, c.z - (j - 1) * size});
    }
  }
  for (auto& row : _terrainGrid)
    for (auto& tile : row) tile->Check();
}

void InfinityFloor::OnFrame() {
  engine::vec3 p = PlayerObject->transform()->position();
  // Bounds inclusive: on an edge shared by two tiles the one of the lower grid index wins. Off every
  // tile the search gives the centre, and the grid is laid out again as it is.
  int foundI = 1, foundJ = 1;
  bool found = false;
  for (int i = 0; i < 3 && !found; ++i) {
    for (int j = 0; j < 3 && !found; ++j) {
      engine::vec3 tile = _terrainGrid[i][j]->transform()->position();
      if (tile.x <= p.x && p.x <= tile.x + size && tile.z <= p.z && p.z <= tile.z + size) {
        found = true;
        foundI = i;
        foundJ = j;
      }
    }
  }
  if (found && foundI == 1 && foundJ == 1) return;

  // The found tile becomes the centre, the others keep their cyclic order. Laying out cancels every
  // pending report, so off the floor no tile ever reports.
  std::array<std::array<engine::Ref<InfinityView>, 3>, 3> next{};
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s) next[Wrap3(r + 1 - foundI)][Wrap3(s + 1 - foundJ)] = _terrainGrid[r][s];
  _terrainGrid = next;
  UpdateTerrainPositionsAndNeighbors();
}
