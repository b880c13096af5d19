// Looks set from code: the body colour over every skin part of a runner and the fade mode of a material;
// and the hit test of a point on the interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/resources.h"
#include "engine/input/input.h"
#include "engine/render/drawer.h"
#include "engine/ui/graphics.h"
#include "game/foundation/game_behaviour.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_skin_view.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

namespace {

// Child indices from `root` down to `t`, to find the same part in a copy.
std::vector<int> PathOf(const engine::Transform* t, const engine::Transform* root) {
  // Each index goes in at the front, so the path reads from the root down: the second child of the
  // root's third child gives {2, 1}, and the root itself gives an empty path. The root must be an
  // ancestor of t, otherwise the walk runs on to the top of the hierarchy.
  std::vector<int> path;
  for (; t && t != root; t = t->parent()) path.insert(path.begin(), t->GetSiblingIndex());
  return path;
}

engine::Transform* At(engine::Transform* root, const std::vector<int>& path) {
  // Follows indices, not names, so it finds the matching part only where the copy keeps the
  // template's child order. An index past the last child gives null, and an empty path gives the
  // root back.
  for (int i : path) {
    if (i >= root->childCount()) return nullptr;
    root = root->GetChild(i);
  }
  return root;
}

class RunnerLooksTest : public testing_support::GameSceneTest {};

TEST_F(RunnerLooksTest, EverySkinPartOfEveryRunnerTakesItsBodyColour) {
  LoadGame();
  // The skin parts are those the template draws in the body mesh's own colour.
  engine::GameObject* source = engine::Resources::Load("Prefabs/Runner");
  ASSERT_NE(source, nullptr);
  auto* sourceSkin = source->Find<PlayerSkinView>();
  ASSERT_TRUE(sourceSkin && sourceSkin->bodyMesh);
  // This colour is the key that picks the skin parts: a drawer of the template counts as skin when
  // its material has exactly this colour. It has to come from the template, since the runners in
  // the game have already been given their own colours.
  const engine::Color skin = sourceSkin->bodyMesh->DrawnMaterial()->color();
  std::vector<std::vector<int>> parts;
  for (auto* r : source->FindAllInChildren<engine::Drawer>(true))
    if (r->DrawnMaterial() && r->DrawnMaterial()->color() == skin)
      parts.push_back(PathOf(r->transform(), source->transform()));
  ASSERT_GT(parts.size(), 1u) << "a body of several parts";

  // An empty list would let the loop below pass without checking anything, hence the assertion on
  // it.
  const auto& runners = Controller::self->playerController->playerViews;
  ASSERT_FALSE(runners.empty());
  // A runner may draw the template's own colour, and then its parts would match even if no colour
  // had been applied. At least one differing runner is needed for the comparison to prove
  // something.
  bool someOtherThanTheTemplate = false;
  for (const auto& view : runners) {
    SCOPED_TRACE(view->gameObject()->name);
    auto& look = *view->Find<PlayerSkinView>();
    const engine::Color body = look.bodyMesh->DrawnMaterial()->color();
    someOtherThanTheTemplate |= body != skin;
    for (const auto& path : parts) {
      // The path was taken relative to the template's root, so it is followed from the runner's
      // root, which stands in the same place in the copy.
      engine::Transform* part = At(view->transform(), path);
      ASSERT_NE(part, nullptr);
      SCOPED_TRACE(part->name());
      auto* r = part->Find<engine::Drawer>();
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->DrawnMaterial()->color(), body);
      // Equal colours alone would not show this: parts drawing with one shared material would
      // match too, until another runner was coloured.
      EXPECT_TRUE(r->HasOwnMaterial()) << "its own instance, so one runner's colour stays its own";
    }
  }
  EXPECT_TRUE(someOtherThanTheTemplate) << "the launch seed draws at least one colour the template does not show";
}

// ---- fade mode ----

TEST(GameBehaviourFadeTest, SetAlphaRendererModeSwitchesToAlphaBlending) {
  // The material starts out opposite to the expected result, with both other keywords on, mode 0
  // and depth writing on, so the checks cannot pass on values that were there before the call.
  engine::Material m;
  m.EnableKeyword("_ALPHATEST_ON");
  m.EnableKeyword("_ALPHAPREMULTIPLY_ON");
  m.SetFloat("_Mode", 0);
  m.SetInt("_ZWrite", 1);
  // Four different components make a swapped or overwritten channel show up, and an alpha below 1
  // shows that the switch does not reset it.
  m.SetMainColor({0.1f, 0.2f, 0.3f, 0.4f});
  const std::string shader = m.shader;
  GameBehaviour::SetAlphaRendererMode(m);

  EXPECT_EQ(m.GetFloat("_Mode"), 2);
  // With these two factors an alpha of 0.4 shows 40% of the surface and 60% of what lies behind
  // it.
  EXPECT_EQ(m.GetFloat("_SrcBlend"), 5) << "source alpha";
  EXPECT_EQ(m.GetFloat("_DstBlend"), 10) << "one minus source alpha";
  // A see-through surface that wrote depth would hide things behind it that are drawn later.
  EXPECT_EQ(m.GetFloat("_ZWrite"), 0);
  EXPECT_FALSE(m.IsKeywordEnabled("_ALPHATEST_ON"));
  EXPECT_TRUE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
  EXPECT_FALSE(m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON"));
  EXPECT_EQ(m.renderQueue, 3000);
  EXPECT_EQ(m.shader, shader) << "the shader stays";
  EXPECT_EQ(m.color(), engine::Color(0.1f, 0.2f, 0.3f, 0.4f)) << "the colour stays";
}

// ---- pointer over the interface ----

class GameBehaviourPointerTest : public testing_support::GameSceneTest {};

TEST_F(GameBehaviourPointerTest, HitsOnlyTheGivenCanvasesTapTargetsAtThatPoint) {
  // Two canvases over the whole screen: one with a panel that takes taps, one whose panel lets them by.
  auto canvasWith = [](const char* name, bool takesTaps) {
    // The two canvases are built alike and differ only in whether the panel's image takes taps, so
    // a different answer can come only from that flag.
    engine::GameObject* root = engine::GameObject::Create(name);
    auto* canvas = root->Add<engine::Canvas>();
    engine::GameObject* panel = engine::GameObject::Create(std::string(name) + "Panel");
    panel->transform()->SetParent(root->transform());
    panel->Add<engine::Image>()->raycastTarget = takesTaps;
    return canvas;
  };
  engine::Canvas* tappable = canvasWith("Tappable", true);
  engine::Canvas* passive = canvasWith("Passive", false);
  const engine::vec2 centre(engine::Screen::width / 2.0f, engine::Screen::height / 2.0f);
  struct Case {
    const char* what;
    engine::Canvas* canvas;
    engine::vec2 at;
    bool hit;
  };
  // The second case uses the same point as the first, where the tappable panel also lies, so a hit
  // there would mean that the canvas argument was ignored. The third keeps the first canvas and
  // changes only the point.
  const Case cases[] = {
      {"a tap target there", tappable, centre, true},
      {"another canvas's target does not count", passive, centre, false},
      {"off the screen", tappable, {-50, -50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GameBehaviour::IsPointerOverUIObject(c.canvas, c.at), c.hit);
  }
  // Without a canvas the answer is false and a warning is logged. The count of exactly one also
  // shows that the cases above did not log it.
  EXPECT_FALSE(GameBehaviour::IsPointerOverUIObject(nullptr, centre));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no canvas"), 1);
}

}  // namespace
