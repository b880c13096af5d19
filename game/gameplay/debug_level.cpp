/*
 * Cuts a line-up of opponents down to at most one when the component wakes. A first pass
 * deactivates the listed objects that still resolve; a second walks the flags in a fixed order and
 * activates the object at the matching position. With no flag set, the listed objects stay hidden.
 * Missing entries are logged and passed over, so a gap in the list does not stop the pass.
 */
#include "game/gameplay/debug_level.h"

#include <iterator>
#include <string>

#include "engine/core/log.h"

VESKO_REGISTER(DebugLevel, "DebugLevel", [](auto& t) {
  t.Field("activeShiledman", &DebugLevel::activeShiledman);
  t.Field("activeClubber", &DebugLevel::activeClubber);
  t.Field("activeStoner", &DebugLevel::activeStoner);
  t.Field("activePotionseller", &DebugLevel::activePotionseller);
  t.Field("activeMage", &DebugLevel::activeMage);
  t.Field("activeArcher", &DebugLevel::activeArcher);
  t.Field("activeSamurai", &DebugLevel::activeSamurai);
  t.Field("activeSpearman", &DebugLevel::activeSpearman);
  t.Field("activeBalloonShooter", &DebugLevel::activeBalloonShooter);
  t.Field("activeBerserker", &DebugLevel::activeBerserker);
  t.Field("activeBombCarrier", &DebugLevel::activeBombCarrier);
  t.Field("activeBoarRider", &DebugLevel::activeBoarRider);
  t.Field("activeSlenderman", &DebugLevel::activeSlenderman);
  t.Field("opponents", &DebugLevel::opponents);
})

void DebugLevel::OnWake() {
  const std::string where = "DebugLevel on '" + gameObject()->name + "': ";
  for (size_t k = 0; k < opponents.size(); ++k) {
    if (engine::GameObject* opponent = opponents[k].TryGet())
      opponent->Activate(false);
    else
      engine::Log::Warning(where + "opponents[" + std::to_string(k) + "] is missing");
  }
  // The order here ties each flag to a place in opponents: activeMage is fifth, so it picks
  // opponents[4]. Moving an entry changes which object its flag shows.
  const bool flags[] = {activeShiledman, activeClubber,   activeStoner,         activePotionseller, activeMage,
                        activeArcher,    activeSamurai,   activeSpearman,       activeBalloonShooter,
                        activeBerserker, activeBombCarrier, activeBoarRider,    activeSlenderman};
  for (size_t k = 0; k < std::size(flags); ++k) {
    if (!flags[k]) continue;
    if (engine::GameObject* chosen = k < opponents.size() ? opponents[k].TryGet() : nullptr)
      chosen->Activate(true);
    else
      engine::Log::Warning(where + "flag " + std::to_string(k) + " is set but opponents has no object at " +
                           std::to_string(k) + "; none is shown");
    // The first flag set ends the search even if its object is missing, so with activeClubber and
    // activeMage both set only opponents[1] is tried.
    return;
  }
}
