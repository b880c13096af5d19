/*
 * Registers the link from a trigger box to its shortcut.
 */
#include "game/gameplay/bot_shortcut_check_collider_view.h"

VESKO_REGISTER(BotShortcutCheckColliderView, "BotShortcutCheckColliderView", [](auto& t) {
  t.Field("BotShortCutPointView", &BotShortcutCheckColliderView::BotShortCutPointView);
})
