#pragma once
// Merges the meshes of its object and of its active descendants into one, in its first frame: the pieces
// are hidden and its own mesh renderer stands in for all of them. Its object needs a mesh renderer of its
// own to take the merged mesh.
//
// For the renderer: once `parts` is filled, the object's own MeshDrawer has an empty `mesh` and draws
// nothing itself; while that renderer is enabled and the object active, draw every part's primitive mesh
// with the object's localToWorldMatrix() * part.matrix and the part's material. The matrices are relative
// to this object, so the merged mesh moves with it.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/drawer.h"

class MeshCombine : public engine::Component {
  VESKO_COMPONENT(MeshCombine, engine::Component)
 public:
  struct Part {
    std::string mesh;
    engine::mat4 matrix{1};  // the piece's placement in this object's space
    engine::MaterialRef material;
  };

  void OnFirstFrame() override;

  // The merged mesh, in the order the pieces were found (this object first, then depth first).
  const std::vector<Part>& parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};
