#include "game/gameplay/bot_view.h"

VESKO_REGISTER(BotView, "BotView", [](auto& t) { t.Method("OnHit", &BotView::OnHit); })

void BotView::OnHit() {}
