#include "game/foundation/mesh_combine.h"

#include <typeinfo>

#include "engine/core/log.h"

VESKO_REGISTER(MeshCombine, "MeshCombine", [](auto&) {})

using engine::GameObject;
using engine::MeshRenderer;

namespace {
// A mesh filter in the sense of the merge: a plain mesh renderer, not one that bends with bones.
bool IsPlainMesh(const MeshRenderer* r) { return r && typeid(*r) == typeid(MeshRenderer); }

MeshRenderer* OwnFilter(GameObject* go) {
  for (MeshRenderer* r : go->GetComponents<MeshRenderer>())
    if (IsPlainMesh(r)) return r;
  return nullptr;
}
}  // namespace

void MeshCombine::Start() {
  GameObject* self = gameObject();
  // Checked before any piece is touched: without a mesh of its own to receive the merge, hiding the
  // pieces would only make them vanish.
  engine::Ref<MeshRenderer> own(OwnFilter(self));
  if (!own) {
    engine::Log::Error("MeshCombine on '" + self->name + "' has no mesh renderer of its own to merge into; nothing merged");
    return;
  }

  std::vector<MeshRenderer*> filters;
  for (MeshRenderer* r : self->GetComponentsInChildren<MeshRenderer>())
    if (IsPlainMesh(r)) filters.push_back(r);
  engine::Log::Info("Total mesh found " + std::to_string(filters.size()));

  const engine::Matrix4 toLocal = transform()->worldToLocalMatrix();
  std::vector<engine::Ref<GameObject>> hide;
  parts_.clear();
  for (MeshRenderer* r : filters) {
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
    if (go) go->SetActive(false);
  if (own) own->mesh.clear();
  self->SetActive(true);
}
