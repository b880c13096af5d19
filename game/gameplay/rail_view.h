#pragma once
// A rail of a level: RailView holds the path its riders follow; each entry trigger (layer 11) carries a
// RailColliderView naming the rail it starts.
#include "engine/core/registry.h"
#include "engine/spline/spline.h"

class RailView : public engine::Component {
  VESKO_COMPONENT(RailView, engine::Component)
 public:
  engine::Ref<engine::Spline> spline;
};

class RailColliderView : public engine::Component {
  VESKO_COMPONENT(RailColliderView, engine::Component)
 public:
  engine::Ref<::RailView> railView;
};
