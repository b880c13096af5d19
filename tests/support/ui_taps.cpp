/*
 * Finds interface objects by path, checks that a tap would reach them, and drives taps and drags
 * through scripted input. Tap relies on Tappable, and TapPlayAndRace on Tap, so a failure message
 * travels up unchanged to the test. Input is queued first and takes effect only as frames are
 * stepped, which is why these helpers step the world themselves.
 */
#include "tests/support/ui_taps.h"

#include <sstream>

#include "engine/core/world.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_walker.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

namespace testing_support {

namespace {

std::string PathOf(const engine::GameObject* object) {
  std::string path = object->name;
  for (const engine::Transform* t = object->transform()->parent(); t; t = t->parent())
    path = t->gameObject()->name + "/" + path;
  return path;
}

}  // namespace

engine::GameObject* FindPath(const std::string& path) {
  // "UI/Menu/Home/PlayButton" splits into the root "UI" and the rest "Menu/Home/PlayButton"; a
  // path without a slash is all root.
  const std::string rootName = path.substr(0, path.find('/'));
  const std::string rest = path.size() > rootName.size() ? path.substr(rootName.size() + 1) : "";
  for (const auto& object : engine::World::Get().Objects()) {
    engine::GameObject* go = object.get();
    if (go->transform()->parent() || go->name != rootName || go->SceneId() == 0) continue;
    if (rest.empty()) return go;
    // A root of the right name that lacks the rest does not end the search, since another root may
    // share its name.
    if (engine::Transform* t = go->transform()->Find(rest)) return t->gameObject();
  }
  return nullptr;
}

engine::vec3 ScreenCentre(const engine::GameObject* object) {
  engine::vec2 c = engine::ScreenRectOf(object).center();
  return {c.x, c.y, 0};
}

::testing::AssertionResult Tappable(const std::string& path) {
  engine::GameObject* object = FindPath(path);
  if (!object) return ::testing::AssertionFailure() << "\"" << path << "\" is not in the scene";
  if (!object->IsActive()) {
    const engine::GameObject* off = object;
    // Climbs all the way up without stopping, so the outermost switched-off object is reported: if
    // both Menu and Home are off, the message names "UI/Menu".
    for (const engine::Transform* t = object->transform(); t; t = t->parent())
      if (!t->gameObject()->IsActivated()) off = t->gameObject();
    return ::testing::AssertionFailure() << "\"" << path << "\" is hidden (\"" << PathOf(off) << "\" is off)";
  }
  engine::Rect r = engine::ScreenRectOf(object);
  if (r.width <= 0 || r.height <= 0)
    return ::testing::AssertionFailure() << "\"" << path << "\" has no area on screen";
  engine::vec2 at = r.center();
  std::vector<engine::Graphic*> hits = engine::EventSystem::RaycastAll(at);
  if (hits.empty())
    return ::testing::AssertionFailure() << "nothing at the centre of \"" << path << "\" (" << at.x << ", " << at.y
                                         << ") takes taps";
  const engine::GameObject* top = hits.front()->gameObject();
  // A label or icon inside a button may be the graphic that is hit, and that still counts as
  // reaching the button.
  if (!top->transform()->IsChildOf(object->transform()))
    return ::testing::AssertionFailure() << "\"" << path << "\" is covered by \"" << PathOf(top) << "\"";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Tap(const std::string& path) {
  if (auto ok = Tappable(path); !ok) return ok;
  // The lookup cannot come back null here, because Tappable has just found the object and no frame
  // has run since.
  engine::vec3 at = ScreenCentre(FindPath(path));
  engine::ScriptedInput input;
  input.PressAt(at);
  input.Release();
  Step(2);
  if (!input.Done()) return ::testing::AssertionFailure() << "the tap on \"" << path << "\" was not delivered";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TapPlayAndRace() {
  if (auto ok = Tap("UI/Menu/Home/PlayButton"); !ok) return ok;
  if (!StepUntil([] { return GlobalData::isInGamePlay; }, 300))
    return ::testing::AssertionFailure() << "the countdown did not start the race";
  return ::testing::AssertionSuccess();
}

// Sets the speed on both the view and its walker, where it has one, so the two agree. Empty
// entries and the player's own view are skipped.
void SlowBots(float speed) {
  for (const auto& view : Controller::self->playerController->playerViews)
    if (view && !view->self) {
      view->moveSpeed = speed;
      if (auto* agent = view->Find<engine::NavWalker>()) agent->speed = speed;
    }
}

void SwerveOffTheHeels() {
  engine::ScriptedInput input;
  const engine::vec3 centre(engine::Screen::width / 2.0f, engine::Screen::height / 3.0f, 0);
  // Both drags, right and then left, are queued before any frame runs. The input object has to
  // stay alive while they play out, so the function steps until the script is done, for at most
  // 200 frames.
  for (float dx : {140.0f, -140.0f}) {
    input.PressAt(centre);
    input.DragTo(centre + engine::vec3(dx, 0, 0), 10);
    input.Release();
    input.Wait(40);
  }
  StepUntil([&] { return input.Done(); }, 200);
}

// Converts seconds to frames at the default step of 1/60 s, so 1.5 becomes 90. The null check lets
// it wait through frames that have no controller.
bool RaceToResult(double seconds) {
  return StepUntil([] { return Controller::self && Controller::self->gameController->GameOverDone(); },
                   static_cast<int>(seconds * 60));
}

}  // namespace testing_support
