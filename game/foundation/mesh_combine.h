#pragma once
// Merges the meshes of its object and of its active descendants into one, in its first frame: the pieces
// are hidden and its own mesh renderer stands in for all of them, drawing the merged pieces in place of
// its own mesh. Its object needs a mesh renderer of its own to take the merged mesh. The pieces are
// placed relative to this object, so the merged mesh moves with it.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/drawer.h"

class MeshCombine : public engine::Component {
  VESKO_COMPONENT(MeshCombine, engine::Component)
 public:
  // A piece: its mesh, its placement in this object's space and its material.
  using Part = engine::MeshDrawer::MergedPiece;

  void OnFirstFrame() override;

  // The merged mesh, in the order the pieces were found (this object first, then depth first).
  const std::vector<Part>& parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};
