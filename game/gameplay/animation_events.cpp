/*
 * Turns the attack clip's event into one Hit on the runner while playerToHit is pending, then
 * clears it, so a repeated event does nothing.
 */
#include "game/gameplay/animation_events.h"

#include "engine/core/log.h"
#include "game/gameplay/player_view.h"
#include "game/services/sound_manager.h"

VESKO_REGISTER(AnimationEvents, "AnimationEvents", [](auto& t) {
  t.Field("playerView", &AnimationEvents::playerView);
  t.Method("Hit", &AnimationEvents::Hit);
})

void AnimationEvents::Hit() {
  PlayerView* view = playerView.TryGet();
  if (!view) {
    ReportOnce("no runner", engine::LogLevel::Warning, "no playerView; the blow lands nowhere");
    return;
  }
  if (!view->playerToHit) return;
  // The sound manager is optional; the blow lands without it.
  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->HapticMedium();
  view->Hit();
  view->playerToHit.Reset();
}
