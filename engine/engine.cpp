#include "engine/engine.h"

#include "engine/anim/animator.h"
#include "engine/core/clock.h"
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

void Launch() {
  Preferences::Close();  // what the last frame wrote reaches the file, as when the game quits
  World& world = World::Get();
  world.Launch();
  Physics::Start();
  world.SetStep("physics", [] { Physics::Simulate(FrameClock().physicsStep); });
  // Platform answers first: what they change is seen by this frame's input and per-frame work.
  world.SetStep("input", [] {
    Platform::DeliverDueAnswers();
    Input::BeginFrame();
  });
  // Groups are placed before the hit test, so a tap lands where the frame will draw the elements.
  world.SetStep("interface", [] {
    LayoutGroup::LayoutAll();
    EventSystem::Process();
  });
  world.SetStep("tweens", [] { Tweens::Advance(FrameClock().frameTime, FrameClock().unscaledFrameTime); });
  world.SetStep("navigation", [] { NavMesh::MoveAgents(); });
  world.SetStep("animation", [] { Animator::AdvanceAll(); });
  // Groups changed by this frame's code are drawn placed.
  world.SetStep("layout", [] { LayoutGroup::LayoutAll(); });
  world.SetStep("preference flush", [] { Preferences::EndOfFrame(); });
  // The press and the selection belong to the scene they were made in.
  world.sceneLoaded.Add([](int) { EventSystem::Reset(); });
}

}  // namespace engine
