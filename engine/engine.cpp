#include "engine/engine.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/platform/ports.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout_group.h"

namespace engine {

void InstallSystems() {
  World& world = World::Get();
  world.ClearSystems();
  // Platform answers first: what they change is seen by this frame's input and per-frame work.
  world.AddSystem(Phase::Input, [] { Platform::DeliverDueAnswers(); });
  Input::Install();
  // Right after the input snapshot: places the layout groups, then hits and sends the taps; forgets
  // the press and selection on every scene load.
  EventSystem::Install();
  Physics::Install();
  Tweens::Install();
  NavMesh::Install();
  Animator::Install();
  // Before the renderer (installed after these): groups changed by this frame's code are drawn placed.
  world.AddSystem(Phase::Render, [] { LayoutGroup::LayoutAll(); });
  world.AddSystem(Phase::EndOfFrame, [] { Preferences::EndOfFrame(); });
}

}  // namespace engine
