#include "game/player/playerNet.h"

namespace {
bool g_handlers = false;
bool g_actions  = false;
}

void registerPlayerNetHandlers()   { g_handlers = true; }
bool playerNetHandlersRegistered() { return g_handlers; }
void initPlayerInputActions()      { g_actions = true; }
bool playerInputActionsReady()     { return g_actions; }
