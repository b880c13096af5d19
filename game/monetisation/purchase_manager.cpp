/*
 * Registers the manager without fields, as it holds only static events.
 */
#include "game/monetisation/purchase_manager.h"

VESKO_REGISTER(PurchaseManager, "PurchaseManager", [](auto&) {})
