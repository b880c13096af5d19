/*
 * Exposes the walk-on point to the engine by name; no logic here.
 */
#include "game/gameplay/bonus_end_point_view.h"

VESKO_REGISTER(BonusEndPointView, "BonusEndPointView", [](auto& t) {
  t.Field("lastPointToWalk", &BonusEndPointView::lastPointToWalk);
})
