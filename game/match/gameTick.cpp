/*
 * Advances the simulation by one tick and, separately, updates what changes once per drawn frame.
 * `gameTick` calls the local helpers and the other systems in a fixed sequence. The helpers pass
 * no results to one another: they read and change shared match state, so the place of a call
 * decides which values it sees. The only value kept here from one tick to the next is the last
 * room-list period.
 */
#include "game/match/gameTick.h"

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoGlobalLight.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/matchHud.h"
#include "game/frontend/preview.h"
#include "game/match/fog.h"
#include "game/match/gameValidation.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/tutorial.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/outpost.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

// The level controller's trigger of every tick, hashed once.
constexpr uint32_t kTickHash = nameHashConst("Tick");

int g_roomListPeriod = 0;   // the period of the last refresh tick

void updateUnits(float dt) {
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        const int count = unitListSize(slot);
        for (int i = 0; i < count; ++i) {
            CUnit* unit = unitListAt(slot, i);
            // A null entry ends this list only; the outer loop still goes on to the next one.
            if (unit == nullptr)
                break;   // the list shrank
            if (unit->IsDead())
                continue;
            unit->MovementTick(dt);
            unit->OrientToGround();
        }
    }
}

// An empty entry is skipped and the loop goes on, unlike in `updateUnits`, where it ends the list.
void resetOutpostClaims() {
    const int count = outpostCount();
    for (int i = 0; i < count; ++i) {
        if (COutpost* outpost = outpostAt(i))
            outpost->ResetCaptureClaims();
    }
}

bool roomListShown() {
    return inGame && !netIsConnected() && !replayIsPlaying() && !netIsSpectating() &&
           matchToggles.showJoinTabs &&
           (GameMode == kGameModeFreeForAll || GameMode == kGameModeSurvival || GameMode == kGameModeMenu);
}

void refreshRoomList() {
    if (!roomListShown())
        return;
    // The cast drops the fraction: at 12.4 s, 12.4 / 5 = 2.48 gives period 2, which lasts until 15
    // s.
    const int period = static_cast<int>(clockGameTime() / kRoomListPeriod);
    if (period == g_roomListPeriod)
        return;
    // Stored before the range test, so a period queues at most one line however many ticks fall
    // into it. Periods from 7 on are stored too but queue nothing.
    g_roomListPeriod = period;
    if (period >= 1 && period <= kRoomListLastAsk)
        consoleQueue("rooms requestListNoClear");
    else if (period == kRoomListClearAt)
        consoleQueue("rooms clear");
}

// During the pre-game countdown both the update and the "Tick" trigger are held back, so level
// scripts see no ticks until it ends.
void updateLevelStateController(float dt) {
    if (levelStateController == nullptr || isPreGameTimerRunning())
        return;
    levelStateController->Update(dt, nullptr);
    // The update may have released it (a line that changed the level's
    // controller): ask again.
    if (levelStateController != nullptr)
        levelStateController->Trigger("Tick", kTickHash, nullptr, nullptr);
}

void publishQuarterFraction() {
    // At a matchTime of 450, 450 / 300 = 1.5 leaves 0.5, half of the second quarter. A negative
    // remainder is published as 0.
    float part = mFmod(matchTime / kQuarterSeconds, 1.0f);
    if (part < 0.0f)
        part = 0.0f;
    if (part > 1.0f)
        part = 1.0f;
    symSetFloat("pQuarter", part);
}

}  // namespace

void gameTick(float dt) {
    // Must stay a named local: it lives until the function returns and so spans every step below,
    // while an unnamed temporary would end on this line.
    const CSimulationScope simulation;
    navUpdate(dt);
    fogUpdateTick();
    // With dt 0 only the unit step is left out; the other steps still run.
    if (dt != 0.0f)
        updateUnits(dt);
    resetOutpostClaims();
    engineWorldTick(dt);
    refreshRoomList();
    updateAllPlayers(dt);
    shotEffectsUpdate(dt);
    updateLevelStateController(dt);
    tutorialTick();
    lobbyFrameUpdate(dt);
    publishQuarterFraction();
    engineTickEnd(dt);
}

void gameUpdateObjects(float dt) {
    craftsFrameFollowUp(dt);
    globalLight().UpdateFunctions(dt);
    if (netIsSpectating() || replayIsPlaying())
        spectatorKeysUpdate();
    previewUpdate(dt);
}

void gameTickResetForTest() {
    g_roomListPeriod = 0;
}
