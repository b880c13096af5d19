/*
 * Turns a stored index into the environment on show. Initialise builds a template path from the
 * index, spawns the template and sets the two progress pictures. The EnvironmentView on the
 * spawned object then, in its own first frame, writes its colours into the materials held by the
 * controller and sets the sky. Increase only moves the stored index on, so its effect shows at the
 * next Initialise and not in the environment already spawned.
 */
#include "game/gameplay/environment_controller.h"

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/graphics.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/environment_view.h"
#include "game/gameplay/level_view.h"

VESKO_REGISTER(EnvironmentView, "EnvironmentView", [](auto& t) {
  t.Field("color1", &EnvironmentView::color1);
  t.Field("color2", &EnvironmentView::color2);
  t.Field("color3", &EnvironmentView::color3);
  t.Field("color2Texture", &EnvironmentView::color2Texture);
  t.Field("skyboxTexture", &EnvironmentView::skyboxTexture);
  t.Field("skyboxColor", &EnvironmentView::skyboxColor);
})

VESKO_REGISTER(EnvironmentController, "EnvironmentController", [](auto& t) {
  t.Field("max", &EnvironmentController::max);
  t.Field("debugEnv", &EnvironmentController::debugEnv);
  t.Field("postProccessing", &EnvironmentController::postProccessing);
  t.Field("worldColor1", &EnvironmentController::worldColor1);
  t.Field("worldColor2", &EnvironmentController::worldColor2);
  t.Field("worldColor3", &EnvironmentController::worldColor3);
  t.Field("environmentImages", &EnvironmentController::environmentImages);
  t.Field("levelInfoView", &EnvironmentController::levelInfoView);
})

namespace {
const char* const kEnvironmentKey = "Environment";
}

void EnvironmentView::OnFirstFrame() {
  // The world materials are shared: every object drawn with them changes at once.
  EnvironmentController* environment = Controller::self ? Controller::self->environmentController.Get() : nullptr;
  if (!environment) {
    engine::Log::Warning("EnvironmentView: no environment controller to recolour the world materials");
  } else {
    const engine::MaterialRef* materials[] = {&environment->worldColor1, &environment->worldColor2,
                                              &environment->worldColor3};
    const engine::Color colors[] = {color1, color2, color3};
    for (int i = 0; i < 3; ++i) {
      if (*materials[i]) (*materials[i])->SetColor("_BaseColor", colors[i]);
      else engine::Log::Warning("EnvironmentView: worldColor" + std::to_string(i + 1) + " is not set");
    }
    // Only the second material takes a texture; the other two change colour alone.
    if (environment->worldColor2) environment->worldColor2->SetTexture("_BaseMap", color2Texture);
  }
  // Outside the branch above, so the sky is set even when no controller was found.
  ApplyEnvironmentSky(skyboxColor, skyboxTexture);
}

int EnvironmentController::GetCurrentIndex() {
  int e = engine::Preferences::GetInt(kEnvironmentKey, 0);
  // With max 3 the accepted values are 0, 1 and 2. A stored 3 is read as 0, but the preference
  // itself is left as it was.
  if (e < 0 || e >= max) {
    engine::Log::Warning("stored \"Environment\" " + std::to_string(e) + " is outside 0.." + std::to_string(max - 1) +
                         "; using 0");
    return 0;
  }
  return e;
}

void EnvironmentController::Increase() {
  int next = GetCurrentIndex() + 1;
  // With max 3 the index runs 0, 1, 2 and back to 0. A stored value out of range counts as 0
  // first, so 7 is replaced by 1.
  engine::Preferences::SetInt(kEnvironmentKey, next < max ? next : 0);
}

void EnvironmentController::CheckToUnlock(int levelNo) {
  // Levels 5, 10 and 15 move the environment on; level 0 does too, since 0 % 5 is 0.
  if (levelNo % 5 == 0) Increase();
}

void EnvironmentController::Initialise() {
  // A debugEnv of 0 or more takes the place of the stored index without changing it; the default
  // -1 leaves the stored one in use.
  int e = debugEnv >= 0 ? debugEnv : GetCurrentIndex();
  std::string path = "Prefabs/Environments/Environment" + std::to_string(e);
  if (engine::GameObject* source = engine::Resources::Load(path)) {
    engine::GameObject* environment = engine::Spawn(source);
    current = environment->Find<EnvironmentView>();
    environment->Activate(true);
  } else {
    engine::Log::Error("EnvironmentController: no environment template \"" + path + "\"");
  }

  if (!levelInfoView) {
    Report(engine::LogLevel::Error, "no levelInfoView for the pictures");
    return;
  }
  // Wraps the same way as Increase, so the second picture matches the environment that comes next:
  // with max 3, e = 2 gives 0.
  int next = e + 1 < max ? e + 1 : 0;
  int count = static_cast<int>(environmentImages.size());
  if (e >= count || next >= count) {
    engine::Log::Warning("EnvironmentController: " + std::to_string(count) + " environment pictures, environment " +
                         std::to_string(e) + " and next " + std::to_string(next) + " need one each");
  }
  // Each picture has its own guard: with two pictures and e = 1, next is 2, so the current one is
  // set and the next keeps its sprite.
  if (e < count) levelInfoView->currentLevelImage->sprite = environmentImages[e];
  if (next < count) levelInfoView->nextLevelImage->sprite = environmentImages[next];
}
