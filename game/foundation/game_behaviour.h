#pragma once
// Rotations toward a point, child searches, unique random draws, a material's fade mode and a hit test
// on the interface.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/drawer.h"

namespace engine {
class Canvas;
}

class GameBehaviour {
 public:
  GameBehaviour() = delete;

  // Heading from current to target on the ground plane, about the up axis; heights are ignored.
  static engine::quat LookAt(const engine::vec3& current, const engine::vec3& target);
  static engine::quat LookAt(const engine::vec3& dir);
  // Rotation about the forward axis toward target, on the x-y plane.
  static engine::quat LookAt2(const engine::vec3& current, const engine::vec3& target);

  // Direct children only, in child order, whose tag equals `tag` exactly.
  static std::vector<engine::GameObject*> FindGameObjectsWithTagInChild(engine::GameObject* parentGameObject,
                                                                        const std::string& tag);
  // First descendant named `name`, depth first in child order; logs every child it visits.
  static engine::Transform* GetChildTransform(engine::Transform* trans, const std::string& name);
  // Calls result for each match the walk reaches. A match ends its own level: neither its children nor
  // its later siblings are searched.
  static void GetTransform(engine::Transform* trans, const std::string& name,
                           const std::function<void(engine::Transform*)>& result);

  // A number in 0..maxNum-1 that is not yet in list, appended to it; -1 (logged) when none is free.
  static int UniqueRandomNumber(int maxNum, std::vector<int>& list);
  // Same, but draws even numbers 0..2*(maxNum-1). offset is not used.
  static int UniqueRandomNumber(int maxNum, int offset, std::vector<int>& list);

  // Switches a standard lit material to alpha-blended (fade) drawing.
  static void SetAlphaRendererMode(engine::Material& material);
  // Whether a tap at screenPosition (pixels) would hit one of canvas's interface graphics. No canvas:
  // false, with a log line.
  static bool IsPointerOverUIObject(engine::Canvas* canvas, const engine::vec2& screenPosition);
};
