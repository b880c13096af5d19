/*
 * Stateless helpers over engine objects: headings from arctangents, child walks, draws without
 * repeats, material state and an interface hit test. For the draws, the caller's list is the only
 * record of what is taken, so the same list must be passed each time. The child searches throw on
 * a null start, while the draws and the hit test log and return a failure value.
 */
#include "game/foundation/game_behaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"

namespace {

const engine::vec3 kUp{0, 1, 0};
const engine::vec3 kForward{0, 0, 1};

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// True when some k in 0..maxNum-1 gives a value k * step that the list does not hold yet. A list
// shorter than maxNum always leaves one, so the scan only runs on a list that might be full.
bool HasFreeCandidate(int maxNum, int step, const std::vector<int>& list) {
  if (maxNum <= 0) return false;
  if (list.size() < static_cast<size_t>(maxNum)) return true;
  // Duplicates or out-of-range entries can fill the list without using up candidates: {0, 1, 1}
  // with maxNum 3 still leaves 2.
  for (int k = 0; k < maxNum; ++k)
    if (!Contains(list, k * step)) return true;
  return false;
}

void Require(const void* p, const char* what) {
  if (!p) throw engine::MissingReference(std::string("GameBehaviour: ") + what + " is missing");
}

}  // namespace

engine::quat GameBehaviour::LookAt(const engine::vec3& current, const engine::vec3& target) {
  return LookAt(target - current);
}

engine::quat GameBehaviour::LookAt(const engine::vec3& dir) {
  // Taking x first measures the angle from the z axis: (1, 0, 0) gives 90 degrees, and a zero
  // direction gives 0.
  return engine::math::AngleAxis(std::atan2(dir.x, dir.z) * engine::kRad2Deg, kUp);
}

engine::quat GameBehaviour::LookAt2(const engine::vec3& current, const engine::vec3& target) {
  // With x negated, a target to the left gives 0 degrees, one straight above 90 and one to the
  // right 180.
  const float angle = std::atan2(target.y - current.y, -(target.x - current.x)) * engine::kRad2Deg;
  return engine::math::AngleAxis(angle, kForward);
}

std::vector<engine::GameObject*> GameBehaviour::FindGameObjectsWithTagInChild(engine::GameObject* parentGameObject,
                                                                              const std::string& tag) {
  Require(parentGameObject, "parent object");
  std::vector<engine::GameObject*> found;
  for (engine::Transform* child : parentGameObject->transform()->children())
    if (child->gameObject()->tag == tag) found.push_back(child->gameObject());
  return found;
}

engine::Transform* GameBehaviour::GetChildTransform(engine::Transform* trans, const std::string& name) {
  Require(trans, "transform");
  for (engine::Transform* child : trans->children()) {
    engine::Log::Info(child->name());
    if (child->name() == name) return child;
    if (child->childCount() > 0)
      if (engine::Transform* found = GetChildTransform(child, name)) return found;
  }
  return nullptr;
}

void GameBehaviour::GetTransform(engine::Transform* trans, const std::string& name,
                                 const std::function<void(engine::Transform*)>& result) {
  Require(trans, "transform");
  for (engine::Transform* child : trans->children()) {
    if (child->name() == name) {
      result(child);
      return;
    }
    if (child->childCount() > 0) GetTransform(child, name, result);
  }
}

int GameBehaviour::UniqueRandomNumber(int maxNum, std::vector<int>& list) {
  // Checked before drawing, since the loop below would never end once every number is taken.
  if (!HasFreeCandidate(maxNum, 1, list)) {
    engine::Log::Warning("UniqueRandomNumber: no free number below " + std::to_string(maxNum));
    return -1;
  }
  int n;
  // Redraws until the number is new, so a nearly full list costs many draws: with 9 of 10 taken,
  // about ten on average.
  do n = engine::Random::Range(0, maxNum);
  while (Contains(list, n));
  list.push_back(n);
  return n;
}

// With a 32-bit int the cap is 1073741824, so the largest possible draw is 2 * 1073741823 =
// 2147483646.
int GameBehaviour::UniqueRandomNumber(int maxNum, int offset, std::vector<int>& list) {
  // Doubling must stay within int.
  maxNum = std::min(maxNum, std::numeric_limits<int>::max() / 2 + 1);
  // Step 2 matches the doubling: maxNum 5 offers 0, 2, 4, 6 and 8, and odd entries in the list
  // block none of them.
  if (!HasFreeCandidate(maxNum, 2, list)) {
    engine::Log::Warning("UniqueRandomNumber: no free even number below " +
                         std::to_string(2 * static_cast<int64_t>(maxNum)));
    return -1;
  }
  int n;
  do n = engine::Random::Range(0, maxNum) * 2;
  while (Contains(list, n));
  list.push_back(n);
  return n;
}

void GameBehaviour::SetAlphaRendererMode(engine::Material& material) {
  material.SetFloat("_Mode", 2);
  material.SetInt("_SrcBlend", 5);   // source alpha
  material.SetInt("_DstBlend", 10);  // one minus source alpha
  material.SetInt("_ZWrite", 0);
  // All three keywords are set explicitly, so whichever mode the material came from, only blending
  // stays on.
  material.DisableKeyword("_ALPHATEST_ON");
  material.EnableKeyword("_ALPHABLEND_ON");
  material.DisableKeyword("_ALPHAPREMULTIPLY_ON");
  material.renderQueue = 3000;
}

bool GameBehaviour::IsPointerOverUIObject(engine::Canvas* canvas, const engine::vec2& screenPosition) {
  if (!canvas) {
    engine::Log::Warning("IsPointerOverUIObject: no canvas to test against; nothing is hit");
    return false;
  }
  // The event system's own hit test at that point, narrowed to this canvas's graphics (nested canvases
  // included), so a point other than the live pointer's can be asked about too.
  for (engine::Graphic* g : engine::EventSystem::RaycastAll(screenPosition))
    if (g->transform()->IsChildOf(canvas->transform())) return true;
  return false;
}
