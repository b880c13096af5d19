#pragma once
// The trigger box (layer 16) that offers its shortcut to a bot running through it.
#include "engine/core/registry.h"
#include "game/gameplay/bot_short_cut_point_view.h"

class BotShortcutCheckColliderView : public engine::Component {
  VESKO_COMPONENT(BotShortcutCheckColliderView, engine::Component)
 public:
  // The member keeps the name the level data uses, so the type is spelt qualified here.
  engine::Ref<::BotShortCutPointView> BotShortCutPointView;
};
