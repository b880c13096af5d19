/*
 * Keeps the first panel that wakes as the shared instance, and hides a panel by deactivating its
 * whole game object.
 */
#include "game/ui/ui_game_info.h"

VESKO_REGISTER(UIGameInfo, "UIGameInfo", [](auto& t) { t.Method("Hide", &UIGameInfo::Hide); })

VESKO_REGISTER(UICategoryView, "UICategoryView",
               [](auto& t) { t.Field("objectToActive", &UICategoryView::objectToActive); })

void UIGameInfo::OnWake() {
  if (!Instance) Instance = this;
}

void UIGameInfo::Hide() { gameObject()->Activate(false); }
