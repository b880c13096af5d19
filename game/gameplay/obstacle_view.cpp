/*
 * Keeps held runners on their side of a wall by correcting their position after each frame. Hold
 * records which face of the box the runner stands at, and OnAfterFrame pushes it back out of that
 * face for as long as the record exists. Both work in the box's local space, relative to its
 * centre, so a rotated wall needs no special case. Release ends the hold, and records of runners
 * that no longer exist are dropped.
 */
#include "game/gameplay/obstacle_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/gameplay/player_view.h"

VESKO_REGISTER(ObstacleView, "ObstacleView", [](auto& t) { t.Field("heightNeeded", &ObstacleView::heightNeeded); })

namespace {
engine::BoxCollider* SolidBox(const engine::GameObject* o) {
  for (engine::BoxCollider* box : o->FindAll<engine::BoxCollider>())
    if (!box->isTrigger) return box;
  return nullptr;
}

// How far the runner's body reaches out from its root, sideways.
float BodyRadius(const PlayerView& runner) {
  // The larger horizontal scale is used, so an unevenly scaled runner is kept out by its widest
  // extent. With neither collider the radius is 0 and the root itself stops at the face.
  engine::vec3 s = glm::abs(runner.transform()->lossyScale());
  float scale = std::max(s.x, s.z);
  if (auto* capsule = runner.Find<engine::CapsuleCollider>()) return capsule->radius * scale;
  if (auto* sphere = runner.Find<engine::SphereCollider>()) return sphere->radius * scale;
  return 0;
}
}  // namespace

void ObstacleView::Hold(PlayerView* runner) {
  if (!runner || IsHolding(runner)) return;
  engine::BoxCollider* box = SolidBox(gameObject());
  if (!box) {
    ReportOnce("no box", engine::LogLevel::Error, "no solid BoxCollider; it holds no runner up");
    return;
  }
  // The side is the face the runner is outside of by the most: the one it ran into.
  engine::vec3 local = transform()->InverseTransformPoint(runner->transform()->position()) - box->center;
  engine::vec3 scale = glm::abs(transform()->lossyScale());
  // Multiplying by the scale makes the two axes comparable in world units. With size (4, 2, 1),
  // scale 1 and local (0.5, 0, -0.9), x gives -1.5 and z gives 0.4, so the axis is 2 and the side
  // -1.
  auto outside = [&](int axis) { return (std::fabs(local[axis]) - box->size[axis] / 2) * scale[axis]; };
  int axis = outside(0) > outside(2) ? 0 : 2;
  held_.push_back({engine::Ref<PlayerView>(runner), axis, local[axis] >= 0 ? 1.0f : -1.0f});
}

void ObstacleView::Release(PlayerView* runner) {
  held_.erase(std::remove_if(held_.begin(), held_.end(), [runner](const Held& h) { return h.runner == runner; }),
              held_.end());
}

bool ObstacleView::IsHolding(const PlayerView* runner) const {
  return std::any_of(held_.begin(), held_.end(), [runner](const Held& h) { return h.runner == runner; });
}

void ObstacleView::OnAfterFrame() {
  // Must come first, since the loop below dereferences every runner left in the list.
  held_.erase(std::remove_if(held_.begin(), held_.end(), [](const Held& h) { return !h.runner; }), held_.end());
  if (held_.empty()) return;
  engine::BoxCollider* box = SolidBox(gameObject());
  engine::vec3 scale = glm::abs(transform()->lossyScale());
  // The scale is a divisor below, so a flattened wall holds no one.
  if (!box || scale.x <= 0 || scale.y <= 0 || scale.z <= 0) return;
  const engine::vec3 half = box->size / 2.0f;
  for (const Held& h : held_) {
    engine::Transform* root = h.runner->transform();
    engine::vec3 local = transform()->InverseTransformPoint(root->position()) - box->center;
    const float radius = BodyRadius(*h.runner);
    // Swaps 0 and 2, giving the horizontal axis that runs along the held face.
    const int across = 2 - h.axis;
    // Only while it is in front of the wall: not past its end, nor above its top.
    if (std::fabs(local[across]) > half[across] + radius / scale[across]) continue;
    if (local.y >= half.y) continue;
    // The radius is in world units and the box in local ones: half 0.5, radius 0.5 and scale 2
    // give 0.5 + 0.25 = 0.75.
    const float limit = half[h.axis] + radius / scale[h.axis];
    // Multiplying by the side lets one test serve both faces. A runner already through the wall
    // gives a negative product and is put back where it came from.
    if (h.side * local[h.axis] >= limit) continue;
    // Only this axis changes, so the runner can still slide along the wall.
    local[h.axis] = h.side * limit;
    root->SetPosition(transform()->TransformPoint(local + box->center));
  }
}
