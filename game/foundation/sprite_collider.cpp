/*
 * Answers overlap questions in two layers: the renderer versions first turn both sprites into
 * boxes, then pass them to the box version of the same name, which does the arithmetic. The circle
 * tests take their radius from the box width alone, so height plays no part in them.
 */
#include "game/foundation/sprite_collider.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace {
float PlanarDistance(const engine::vec3& a, const engine::vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
// Both boxes, or false with a warning naming the test when a renderer is missing.
bool BothBoxes(const engine::SpriteDrawer* a, const engine::SpriteDrawer* b, const char* test, SpriteBounds& boxA,
               SpriteBounds& boxB) {
  // When both are missing, the warning names the first.
  if (!a || !b) {
    engine::Log::Warning(std::string("SpriteCollider.") + test + ": the " + (a ? "second" : "first") +
                         " sprite renderer is missing; answering false");
    return false;
  }
  boxA = SpriteCollider::BoundsOf(*a);
  boxB = SpriteCollider::BoundsOf(*b);
  return true;
}
}  // namespace

SpriteBounds SpriteCollider::BoundsOf(const engine::SpriteDrawer& spriteRenderer) {
  const engine::AxisAlignedBox box = spriteRenderer.WorldBox();
  return {box.centre, box.halfSize};
}

bool SpriteCollider::IsCollided(const engine::SpriteDrawer* sr1, const engine::SpriteDrawer* sr2) {
  SpriteBounds a, b;
  // The && stops at a missing renderer, so the zero-sized default boxes are never compared.
  return BothBoxes(sr1, sr2, "IsCollided", a, b) && IsCollided(a, b);
}

bool SpriteCollider::IsContains(const engine::SpriteDrawer* sr1, const engine::SpriteDrawer* sr2) {
  SpriteBounds a, b;
  return BothBoxes(sr1, sr2, "IsContains", a, b) && IsContains(a, b);
}

bool SpriteCollider::IsCircleOverlappedFully(const engine::SpriteDrawer* spriteRenderer1,
                                             const engine::SpriteDrawer* spriteRenderer2) {
  SpriteBounds a, b;
  return BothBoxes(spriteRenderer1, spriteRenderer2, "IsCircleOverlappedFully", a, b) && IsCircleOverlappedFully(a, b);
}

bool SpriteCollider::IsCircleInCollision(const engine::SpriteDrawer* spriteRenderer1,
                                         const engine::SpriteDrawer* spriteRenderer2) {
  SpriteBounds a, b;
  return BothBoxes(spriteRenderer1, spriteRenderer2, "IsCircleInCollision", a, b) && IsCircleInCollision(a, b);
}

bool SpriteCollider::IsBoxInCollision(const engine::SpriteDrawer* spriteRenderer1,
                                      const engine::SpriteDrawer* spriteRenderer2) {
  SpriteBounds a, b;
  return BothBoxes(spriteRenderer1, spriteRenderer2, "IsBoxInCollision", a, b) && IsBoxInCollision(a, b);
}

bool SpriteCollider::IsCollided(const SpriteBounds& sr1, const SpriteBounds& sr2) {
  const engine::vec3 min1 = sr1.min(), max1 = sr1.max();
  const engine::vec3 min2 = sr2.min(), max2 = sr2.max();
  // Depth counts: two flat boxes at z 0 and z 1 do not collide, even when they cover each other on
  // x and y.
  return min1.x <= max2.x && max1.y >= min2.y && max1.x >= min2.x && min1.y <= max2.y && max1.z >= min2.z &&
         min1.z <= max2.z;
}

bool SpriteCollider::IsContains(const SpriteBounds& sr1, const SpriteBounds& sr2) {
  // Only the centre of sr2 is tested, so a box larger than sr1 can still count as contained, and
  // swapping the arguments can change the answer.
  const engine::vec3 lo = sr1.min(), hi = sr1.max(), c = sr2.center;
  return c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y && c.z >= lo.z && c.z <= hi.z;
}

bool SpriteCollider::IsCircleOverlappedFully(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2) {
  // Half the difference in widths is the difference in radii. Widths 6 and 2 give 2, so centres up
  // to and including 2 apart pass. Circles of equal size pass only when their centres coincide on
  // x and y.
  return std::fabs(spriteRenderer1.size().x - spriteRenderer2.size().x) * 0.5f >=
         PlanarDistance(spriteRenderer1.center, spriteRenderer2.center);
}

bool SpriteCollider::IsCircleInCollision(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2) {
  // Half the summed widths is the sum of the radii: widths 6 and 2 give 4, so centres 3.9 apart
  // collide and centres 4 apart do not.
  return std::fabs(spriteRenderer1.size().x + spriteRenderer2.size().x) * 0.5f >
         PlanarDistance(spriteRenderer1.center, spriteRenderer2.center);
}

bool SpriteCollider::IsBoxInCollision(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2) {
  const engine::vec3 s1 = spriteRenderer1.size(), s2 = spriteRenderer2.size();
  // Both sides are doubled to avoid halving the sizes. With widths 4 and 2, centres 3 apart on x
  // give 6 < 6, which is false.
  return 2 * std::fabs(spriteRenderer1.center.x - spriteRenderer2.center.x) < s1.x + s2.x &&
         2 * std::fabs(spriteRenderer1.center.y - spriteRenderer2.center.y) < s1.y + s2.y;
}
