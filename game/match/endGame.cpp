/*
 * Tears the current match down and puts the game back to its idle state in one straight pass with
 * no early return. Match services and players go first, then the per-slot symbols and screen
 * settings, then the level itself, and last the camera, selection and symbol state that would
 * otherwise reach into the next map.
 */
#include "game/match/endGame.h"

#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoGlobalLight.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/eventFeed.h"
#include "game/frontend/varnFrontEndServices.h"
#include "game/match/fog.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/match/spectatorCamera.h"
#include "game/match/tutorial.h"
#include "game/online/presence.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/playerNet.h"
#include "game/player/playerRecord.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

void endGame(bool resetMapName, bool sendPresence, bool keepJournal) {
    CGameAppBase* app = getGameApp();

    // The flag covers the whole teardown, so code reached from the steps below can tell it from
    // normal play; it drops again before the presence is sent.
    endingGame = true;
    matchStateEndGameReset();
    spectatorCameraEndGameReset();
    setFortressEffectVariant(false);
    resetReceivedCommandTick();

    shotEffectsFree();
    clearReplayCommandCounters();
    eventFeedClear();
    fogClearAll();
    chatLogUpdateLayout();
    tutorialReset();
    setLevelExpReqMult(1.0f);
    // The app pointer may be null; its two resets are then skipped and the rest still runs.
    if (app != nullptr)
        app->ClearFrameSkips();
    menuEvent("EndGame");
    // Crafts are reached through their players, so they are destroyed while the players still
    // exist; destroyAllPlayers has to stay after this.
    playersDestroyCrafts();
    setMatchActive(false, false);
    destroyAllPlayers();   // the next match sets its players up afresh
    matchClockActivate();

    symSetFloat("waveProgress", 1.0f);
    for (int i = 0; i < kMaxPlayerSlots; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "pBase%d", i);
        symSetFloat(name, 1.0f);
        std::snprintf(name, sizeof(name), "P_Player%dExists", i);
        symSet(name, "0");
    }

    consoleExecute("alienfx on");
    hudWidgetReset();
    resetVoteKickCounters();   // the ping readouts' counts belong to the match
    consoleExecute("gfx set uniform filterargs 0 1 1 1 1");
    consoleExecute("gfx set uniform shadowcolor 0 0 0 100");
    consoleExecute("menucmd clearFreecam");

    clearLevel(resetMapName);
    freeAllSharedDefs();   // the level's units are gone with it

    globalLight().Reset();
    cameraFollowReset();
    releaseLevelStateController();
    if (app != nullptr)
        app->pauseLevel = 0;
    clearFloatingTexts();
    selectionRingState() = SSelectionRingState();
    resetUnitSelectionMarks();
    resetSupportSegRange();

    // These resets come before the journal is restored, so where the journal holds one of these
    // names, the value it puts back wins.
    symSet("_inNetGame_", "0");
    symSet("MatchOver", "0");
    symSet("_CTime_", "00:00.00");
    // A replay's symbol journal overwrote values: they come back now,
    // unless the caller keeps them (the map loader, whose session start has
    // just read the next replay's journal).
    if (replayHeaderPending() && !keepJournal)
        symRestoreJournal();
    // This has to follow the test above: clearing the flag first would make the test fail and
    // leave the replay's values in place.
    replayClearHeaderPending();
    endingGame = false;
    if (sendPresence)
        sendPresenceState(kPresenceOnline);
}
