#include "game/monetisation/store_manager.h"

VESKO_REGISTER(StoreManager, "StoreManager", [](auto&) {})

void StoreManager::OnWake() { instance = this; }
