#pragma once
// What the two snap lists (the carousel and the strip) share: where an item sits as the layout sees it,
// the on-screen test, and the first-order lags that grow the items and ease the content. Each lag takes a
// rate per second and moves a share clamp(frame time x rate, 0, 1) of the way, so it is frame-rate
// dependent and never overshoots.
#include <vector>

#include "engine/core/game_object.h"

namespace SnapList {

// The position of a rectangle as the layout sees it: its anchored position and its transform's offset
// together (a drag moves the first, the layout the second).
float Anchored(const engine::GameObject* go, int axis);
void SetAnchored(engine::GameObject* go, int axis, float value);

// The share of the way a lag at `rate` per second moves in this frame.
float Share(float rate);
// Moves the anchored place toward `target` by share t.
void EaseAnchored(engine::GameObject* go, int axis, float target, float t);
// Moves each axis of the local scale toward `target` by share t.
void EaseScale(engine::GameObject* item, float target, float t);

// Whether the item's screen x lies more than `margin` pixels left of the window or right of it.
bool IsOutOfScreen(const engine::GameObject* item, float margin);
// The distance from one item to the next along `axis`, in whole units (truncated toward zero).
int ItemStep(const engine::GameObject* first, const engine::GameObject* second, int axis);
// The smallest distance, 0 for none.
float Nearest(const std::vector<float>& distance);

}  // namespace SnapList
