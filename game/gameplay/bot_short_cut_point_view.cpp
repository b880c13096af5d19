/*
 * Registers a shortcut's data by field name. The component has no logic: BotView reads these
 * fields when it weighs the offer and walks it.
 */
#include "game/gameplay/bot_short_cut_point_view.h"

// shortcutType is stored as its number: 0 rail, 1 box.
VESKO_REGISTER(BotShortCutPointView, "BotShortCutPointView", [](auto& t) {
  t.Field("shortcutType", &BotShortCutPointView::shortcutType);
  t.Field("start", &BotShortCutPointView::start);
  t.Field("end", &BotShortCutPointView::end);
  t.Field("randomPosition", &BotShortCutPointView::randomPosition);
  t.Field("heelsRequired", &BotShortCutPointView::heelsRequired);
})
