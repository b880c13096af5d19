#include "game/foundation/mesh_combine.h"

#include <typeinfo>

#include "engine/core/log.h"

VESKO_REGISTER(MeshCombine, "MeshCombine", [](auto&) {})

using engine::GameObject;
using engine::MeshDrawer;

namespace {
// A mesh filter in the sense of the merge: a plain mesh renderer, not one that bends with bones.
bool IsPlainMesh(const MeshDrawer* r) { return r && typeid(*r) == typeid(MeshDrawer); }

MeshDrawer* OwnFilter(GameObject* go) {
  for (MeshDrawer* r : go->FindAll<MeshDrawer>())
    if (IsPlainMesh(r)) return r;
  return nullptr;
}
}  // namespace

void MeshCombine::OnFirstFrame() {
  GameObject* self = gameObject();
  // Checked before any piece is touched: without a mesh of its own to receive the merge, hiding the
  // pieces would only make them vanish.
  engine::Ref<MeshDrawer> own(OwnFilter(self));
  if (!own) {
    engine::Log::Error("MeshCombine on '" + self->name + "' has no mesh renderer of its own to merge into; nothing merged");
    return;
  }

  std::vector<MeshDrawer*> filters;
  for (MeshDrawer* r : self->FindAllInChildren<MeshDrawer>())
    if (IsPlainMesh(r)) filters.push_back(r);
  engine::Log::Info("Total mesh found " + std::to_string(filters.size()));

  const engine::mat4 toLocal = transform()->worldToLocalMatrix();
  std::vector<engine::Ref<GameObject>> hide;
  parts_.clear();
  for (MeshDrawer* r : filters) {
    if (r->mesh.empty()) {
      engine::Log::Warning("MeshCombine on '" + self->name + "': '" + r->gameObject()->name + "' has no mesh; left out");
    } else {
      // A piece's own material instance is copied as it is now; a shared one stays shared.
      engine::MaterialRef material =
          r->HasOwnMaterial() ? std::make_shared<engine::Material>(*r->DrawnMaterial()) : r->sharedMaterial;
      parts_.push_back(Part{r->mesh, toLocal * r->transform()->localToWorldMatrix(), material});
    }
    hide.emplace_back(r->gameObject());
  }
  // Read everything first: hiding a piece runs callbacks that might move or remove the others.
  for (const auto& go : hide)
    if (go) go->Activate(false);
  if (own) {
    own->mesh.clear();
    own->mergedPieces = parts_;
  }
  self->Activate(true);
}
