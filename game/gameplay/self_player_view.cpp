#include "game/gameplay/self_player_view.h"

VESKO_REGISTER(SelfPlayerView, "SelfPlayerView", [](auto& t) { t.Method("ShowPopUp", &SelfPlayerView::ShowPopUp); })

void SelfPlayerView::ShowPopUp(int) {}
