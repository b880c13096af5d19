/*
 * Installs a scene builder that first notes the fade state of the navigation still alive, then
 * returns a new canvas and navigation. The builder writes into this object, so the object must
 * outlive every load that uses it.
 */
#include "tests/support/navigation_scenes.h"

#include "engine/core/world.h"
#include "engine/ui/graphics.h"
#include "game/ui/navigation.h"

namespace testing_support {

void NavigationScenes::UseNavigationScenes(int count) {
  using engine::GameObject;
  engine::World::Get().SetSceneBuilder(
      [this](int index) {
        ++builds;
        // With no navigation alive, both recorded values stay as they were.
        if (Navigation* old = Navigation::Instance.TryGet()) {
          alphaAtLoad = old->panel->color.a;
          canvasOnAtLoad = old->canvas->gameObject()->IsActivated();
        }
        GameObject* canvas = engine::World::NewDetached("FadeCanvas");
        GameObject* nav = engine::World::NewDetached("Navigation");
        auto* n = nav->Add<Navigation>();
        n->canvas = canvas->Add<engine::Canvas>();
        n->panel = canvas->Add<engine::Image>();
        n->panel->color = {0, 0, 0, 1};
        loaded.push_back(index);
        return std::vector<GameObject*>{canvas, nav};
      },
      count);
}

}  // namespace testing_support
