#include "engine/engine.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/prefs/player_prefs.h"
#include "engine/tween/tween.h"

namespace engine {

void InstallSystems() {
  World& world = World::Get();
  world.ClearSystems();
  Input::Install();
  Physics::Install();
  Tweens::Install();
  NavMesh::Install();
  Animator::Install();
  world.AddSystem(Phase::EndOfFrame, [] { PlayerPrefs::EndOfFrame(); });
}

}  // namespace engine
