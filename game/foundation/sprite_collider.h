#pragma once
// Overlap tests between two sprites' world-space bounding boxes: on two sprite renderers, whose boxes
// are read as their objects place them now, or on two boxes.
#include "engine/core/math.h"
#include "engine/render/drawer.h"

// A world-space axis-aligned box: centre and half sizes.
struct SpriteBounds {
  engine::vec3 center{0};
  engine::vec3 extents{0};

  engine::vec3 min() const { return center - extents; }
  engine::vec3 max() const { return center + extents; }
  engine::vec3 size() const { return extents * 2.0f; }
};

class SpriteCollider {
 public:
  SpriteCollider() = delete;

  // Overlapping or touching on all three axes.
  static bool IsCollided(const SpriteBounds& sr1, const SpriteBounds& sr2);
  // sr2's centre inside sr1's box; a centre on the boundary counts as inside.
  static bool IsContains(const SpriteBounds& sr1, const SpriteBounds& sr2);
  // Taken as circles of radius extents.x on the x-y plane: the second lies wholly within the first, or
  // the first within the second.
  static bool IsCircleOverlappedFully(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2);
  // The circles overlap; touching does not count.
  static bool IsCircleInCollision(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2);
  // The boxes overlap on x and y; touching does not count, z is ignored.
  static bool IsBoxInCollision(const SpriteBounds& spriteRenderer1, const SpriteBounds& spriteRenderer2);

  // The same tests on two sprite renderers. A missing renderer (none, or destroyed) makes the answer
  // false, with a warning.
  static bool IsCollided(const engine::SpriteDrawer* sr1, const engine::SpriteDrawer* sr2);
  static bool IsContains(const engine::SpriteDrawer* sr1, const engine::SpriteDrawer* sr2);
  static bool IsCircleOverlappedFully(const engine::SpriteDrawer* spriteRenderer1,
                                      const engine::SpriteDrawer* spriteRenderer2);
  static bool IsCircleInCollision(const engine::SpriteDrawer* spriteRenderer1,
                                  const engine::SpriteDrawer* spriteRenderer2);
  static bool IsBoxInCollision(const engine::SpriteDrawer* spriteRenderer1,
                               const engine::SpriteDrawer* spriteRenderer2);

  // A sprite renderer's world box.
  static SpriteBounds BoundsOf(const engine::SpriteDrawer& spriteRenderer);
};
