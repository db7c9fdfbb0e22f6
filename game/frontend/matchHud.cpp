#include "game/frontend/matchHud.h"

#include <cstdio>

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"

namespace {

CMatchHudLog g_log;

constexpr int kArmySaleSlots = 8;

}  // namespace

void matchStateUpdate(float dt) {
    ++g_log.matchStateUpdates;
    if (!inGame || !inRealMatch) {
        matchOver = false;
        return;
    }
    if (preGameSeconds <= 0.0f)
        return;
    preGameSeconds -= dt;
    if (preGameSeconds < 0.0f) {
        consoleExecute("clearmenu hudPreGame.txt");
        for (int i = 0; i < kArmySaleSlots; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "ArmySale%d", i);
            symSet(name, "0");
        }
        if (CGameAppBase* app = getGameApp())
            app->FireTrigger("GameStart");
    } else {
        symSetInt("_PreGameTimer", static_cast<int>(preGameSeconds + 0.5f));
    }
}

void lobbyFrameUpdate(float) {
    ++g_log.lobbyUpdates;
}

void menuEntered(const char* name) {
    g_log.lastMenuEntered = name != nullptr ? name : "";
}

const CMatchHudLog& matchHudLog() {
    return g_log;
}

void matchHudResetForTest() {
    g_log = CMatchHudLog();
}
