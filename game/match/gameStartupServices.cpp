// The game's steps of the program's start-up (app/tavoStartupServices.h):
// the network settings, the browser log-in's web server and its pages, the unit lists, the player's network
// message handlers and the version file request. Installed statically, at
// start-up, before `engineRun`.

#include "TavoEngine/app/tavoStartupServices.h"
#include "game/online/browserLogin.h"
#include "game/online/netSettings.h"
#include "game/online/selfPatcher.h"
#include "game/player/playerNet.h"
#include "game/units/unitLists.h"

namespace {

class CGameStartupServices : public IStartupServices {
public:
    void ReadSettings() override            { netSettingsReadAtEntry(); }
    void StartLoginServer() override        { oauthServerStart(); }
    void BasePackMounted() override         { browserLoginLoadPages(); }
    void PrepareGameTables() override       { createUnitLists(); }
    void RegisterMessageHandlers() override { registerPlayerNetHandlers(); }
    void RequestVersion() override          { patchStartVersionQuery(); }
};

CGameStartupServices g_startup;

const bool g_installed = [] {
    installStartupServices(&g_startup);
    return true;
}();

}  // namespace
