/*
 * Forwards the check to the platform's application object and keeps no state.
 */
#include "game/foundation/c_network.h"

#include "engine/platform/ports.h"

bool CNetwork::HasInternet() { return engine::Platform::Application().ProbeInternet(); }
