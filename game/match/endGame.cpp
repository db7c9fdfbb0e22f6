#include "game/match/endGame.h"

#include <cstdio>

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/match/matchState.h"
#include "game/player/player.h"

namespace {

void destroyCraft(CVarnTitan*& craft) {
    if (craft != nullptr && craft->IsAlive() && !craft->IsDead())
        destroyPlacedObject(craft);
    craft = nullptr;
}

}  // namespace

void endGame(bool resetMapName, bool /*sendPresence*/, bool /*keepJournal*/) {
    endingGame = true;
    matchStateEndGameReset();
    spectatorCamera.previousWatched = -1;
    spectatorCamera.switchBlend = 0.0f;
    spectatorCamera.manualCamera = false;
    spectatorCamera.teamCamera = false;

    for (int slot = 0; slot < playerCount(); ++slot) {
        destroyCraft(playerAt(slot)->primaryCraft);
        destroyCraft(playerAt(slot)->secondCraft);
    }

    symSetFloat("waveProgress", 1.0f);
    for (int i = 0; i < kMaxPlayerSlots; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "pBase%d", i);
        symSetFloat(name, 1.0f);
        std::snprintf(name, sizeof(name), "P_Player%dExists", i);
        symSet(name, "0");
    }

    clearLevel(resetMapName);

    if (CGameAppBase* app = getGameApp())
        app->pauseLevel = 0;
    selectionRingState() = SSelectionRingState();
    resetSupportSegRange();

    symSet("_inNetGame_", "0");
    symSet("MatchOver", "0");
    symSet("_CTime_", "00:00.00");
    endingGame = false;
}
