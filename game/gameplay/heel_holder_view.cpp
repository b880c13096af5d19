/*
 * Keeps a stack of spawned pieces whose next free place is lastY. AddHeel puts each piece at lastY
 * and raises it by one step; Remove detaches pieces from the end of the list and lowers it again.
 * From lastY 0, three pieces sit at 0, 0.464 and 0.928, and removing two brings lastY from 1.392
 * back to 0.464.
 */
#include "game/gameplay/heel_holder_view.h"

#include <string>

#include "engine/core/log.h"
#include "game/services/sound_manager.h"

VESKO_REGISTER(HeelHolderView, "HeelHolderView", [](auto& t) {
  t.Field("prefab", &HeelHolderView::prefab);
  t.Field("trailPrefab", &HeelHolderView::trailPrefab);
  t.Field("root", &HeelHolderView::root);
  t.Field("lastY", &HeelHolderView::lastY);
  t.Field("heels", &HeelHolderView::heels);
  t.Field("height", &HeelHolderView::height);
})

namespace {
constexpr float kPieceStep = 0.464f;
}

void HeelHolderView::AddHeel(int height) {
  if (height <= 0) return;
  if (!prefab || !root) {
    Report(engine::LogLevel::Error, std::string("no ") + (prefab ? "root" : "prefab") + "; no heel pieces shown");
    return;
  }
  for (int i = 0; i < height; ++i) {
    engine::GameObject* piece = engine::Spawn(prefab.Get());
    // Placed by its local values just below, so the world placement it had need not be worked out.
    piece->transform()->SetParent(root.Get(), false);
    // The parameter, a count of pieces, hides the field of the same name, which is a distance;
    // Remove later subtracts the field.
    this->height = kPieceStep;
    piece->transform()->SetLocalPosition({0, lastY, 0});
    piece->transform()->SetLocalRotation(engine::quat(1, 0, 0, 0));
    piece->transform()->SetLocalScale(engine::vec3(1));
    lastY += kPieceStep;
    heels.emplace_back(piece);
  }
}

void HeelHolderView::Remove(int value) {
  engine::Log::Info("RM Heel " + std::to_string(value));
  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->HapticLight();
  for (int i = 0; i < value && !heels.empty(); ++i) {
    // Released pieces stay where they are and mark the runner's path over the gap.
    if (engine::GameObject* piece = heels.back().TryGet()) piece->transform()->SetParent(nullptr);
    // An entry whose piece no longer resolves is still dropped and lowers lastY, keeping the list
    // and the next place in step.
    heels.pop_back();
    lastY -= height;
  }
}

void HeelHolderView::SafeRemove() {}

void HeelHolderView::ResetTransform() {
  engine::Transform* t = transform();
  t->SetLocalPosition(engine::vec3(0));
  t->SetLocalRotation(engine::quat(1, 0, 0, 0));
  t->SetLocalScale(engine::vec3(1));
}
