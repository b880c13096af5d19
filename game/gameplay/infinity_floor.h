#pragma once
// An endless floor of nine square tiles in a 3 x 3 grid that follows an object. Grid position [i, j]
// lies (i - 1) * size along +x and (j - 1) * size along -z from the centre tile [1, 1]; a tile's position
// is its corner of least x and z. When the object stands on a tile other than the centre one, the grid
// is turned cyclically so that tile becomes the centre and the others are laid out around it again:
// the far row or column jumps ahead of the object.
#include <array>
#include <vector>

#include "engine/core/registry.h"

class InfinityView;

class InfinityFloor : public engine::Component {
  VESKO_COMPONENT(InfinityFloor, engine::Component)
 public:
  engine::Ref<engine::GameObject> PlayerObject;
  std::vector<engine::Ref<InfinityView>> floorViews;  // nine tiles, row-major: [i, j] is 3 * i + j
  float size = 0;
  std::array<std::array<engine::Ref<InfinityView>, 3>, 3> _terrainGrid{};

  // Places the eight outer tiles around the centre tile, which stays, and cancels pending reports.
  void UpdateTerrainPositionsAndNeighbors();

  void OnFirstFrame() override;
  void OnFrame() override;
};
