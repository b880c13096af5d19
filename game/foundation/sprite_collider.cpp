#include "game/foundation/sprite_collider.h"

#include <cmath>

namespace {
float PlanarDistance(const engine::vec3& a, const engine::vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

bool SpriteCollider::IsCollided(const SpriteBounds& sr1, const SpriteBounds& sr2) {
  const engine::vec3 min1 = sr1.min(), max1 = sr1.max();
  const engine::vec3 min2 = sr2.min(), max2 = sr2.max();
  return min1.x <= max2.x && max1.y >= min2.y && max1.x >= min2.x && min1.y <= max2.y && max1.z >= min2.z &&
         min1.z <= max2.z;
}

bool SpriteCollider::IsContains(const SpriteBounds& sr1, const SpriteBounds& sr2) {
  const engine::vec3 lo = sr1.min(), hi = sr1.max(), c = sr2.center;
  return c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y && c.z >= lo.z && c.z <= hi.z;
}

bool SpriteCollider::IsCircleOverlappedFully(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2) {
  return std::fabs(spriteRenderer1.size().x - spriteRenderer2.size().x) * 0.5f >=
         PlanarDistance(spriteRenderer1.center, spriteRenderer2.center);
}

bool SpriteCollider::IsCircleInCollision(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2) {
  return std::fabs(spriteRenderer1.size().x + spriteRenderer2.size().x) * 0.5f >
         PlanarDistance(spriteRenderer1.center, spriteRenderer2.center);
}

bool SpriteCollider::IsBoxInCollision(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2) {
  const engine::vec3 s1 = spriteRenderer1.size(), s2 = spriteRenderer2.size();
  return 2 * std::fabs(spriteRenderer1.center.x - spriteRenderer2.center.x) < s1.x + s2.x &&
         2 * std::fabs(spriteRenderer1.center.y - spriteRenderer2.center.y) < s1.y + s2.y;
}
