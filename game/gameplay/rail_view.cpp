/*
 * Registers the two rail components with the one reference each holds.
 */
#include "game/gameplay/rail_view.h"

VESKO_REGISTER(RailView, "RailView", [](auto& t) { t.Field("spline", &RailView::spline); })

VESKO_REGISTER(RailColliderView, "RailColliderView", [](auto& t) { t.Field("railView", &RailColliderView::railView); })
