/*
 * Holds a single client pointer, never deleting it; a later install replaces it.
 */
#include "game/match/scriptedClient.h"

namespace {

IScriptedClient* g_client = nullptr;

}  // namespace

void installScriptedClient(IScriptedClient* client) {
    g_client = client;
}

IScriptedClient* scriptedClient() {
    return g_client;
}
