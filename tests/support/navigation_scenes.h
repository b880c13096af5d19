#pragma once
// Small stand-in scenes for scene-change tests: each holds only a navigation whose fade panel starts
// opaque with its canvas on, as every real scene's does, and the builder records what the old scene's
// panel showed at the moment of the load.
#include <vector>

namespace testing_support {

class NavigationScenes {
 protected:
  // Makes scenes 0 .. count - 1 the world's build.
  void UseNavigationScenes(int count = 3);

  int builds = 0;             // scenes built so far
  std::vector<int> loaded;    // their indices, in order
  float alphaAtLoad = -1;     // the old panel's alpha when the last one was built
  bool canvasOnAtLoad = false;
};

}  // namespace testing_support
