/*
 * Brings a map into play and decides which player slots take part in it. loadMapFile starts the
 * session, opens the level file and reads it; the registered quorvel reader then turns start lines
 * into craft and extent lines into minimap bounds. The slot rules decide which start lines count,
 * and they depend on the net mode flags, so readNetMode has to run before the level is read. A
 * replay may replace the name, flags and pre-game seconds at the session start, so the later steps
 * work from those changed copies. Settings come in and results go out largely as named symbols.
 */
#include "game/match/mapLoad.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/online/netClient.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/matchHud.h"
#include "game/frontend/minimap.h"
#include "game/match/endGame.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/presence.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/armySlots.h"

namespace {

// The fallback for "max_players" depends on who asks: 8 when a slot is checked for being allowed,
// 6 when computer slots are worked out.
constexpr int kDefaultMaxPlayersForSlots  = 8;
constexpr int kDefaultMaxPlayersForAi     = 6;
constexpr int kDefaultNetPlayers          = 6;
// 63 has bits 0 to 5 set, one for each of the first six slots.
constexpr int kDefaultAiMask              = 63;
constexpr size_t kNetModeLength           = 15;

const char* const kGameModeNames[] = {
    "Free-For-All",       "Survival",        "Tutorial",       "Challenge: Capture", "Challenge: Destroy",
    "Challenge: Move",    "Challenge: Win",  "Challenge: Build", "menu",
};

// Ally table: three allies per slot 0-5; pve column first.
constexpr int kAlliesPve[kAllySlots][kAlliesPerSlot] = {
    {1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
};
// -1 means no third ally. Allies here share the slot's parity: slot 0 gets 2 and 4, slot 3 gets 1
// and 5.
constexpr int kAlliesTeams[kAllySlots][kAlliesPerSlot] = {
    {2, 4, -1}, {3, 5, -1}, {0, 4, -1}, {1, 5, -1}, {0, 2, -1}, {1, 3, -1},
};

struct SMapLoadState {
    Vec3 extentMin = {0.0f, 0.0f, 0.0f};
    Vec3 extentMax = {0.0f, 0.0f, 0.0f};
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
SMapLoadState& mapState() {
    static SMapLoadState s;
    return s;
}

// Ties the block's name to readQuorvelBlock, which loadMapFile does not call by name.
CLevelSectionRegistrar g_quorvelSection(kLevelSectionQuorvel, readQuorvelBlock);

bool validSlot(int slot) {
    return slot >= 0 && slot < kMaxPlayerSlots;
}

// The game's defaults create the seat settings empty (so that a replay's
// journal can carry them into playback): an empty one reads as one never
// set.
int symIntOr(const char* name, int fallback) {
    return symHasValue(name) ? symGetInt(name) : fallback;
}

// A boolean setting: a missing symbol is false (the symbol table's own
// truth test counts a missing symbol as true).
bool symFlag(const char* name) {
    return symHasValue(name) && symIsTrue(name);
}

// Bit `slot` of a mask; slots beyond the word are clear.
bool maskBit(int mask, int slot) {
    // The range test comes first because shifting a 32-bit word by 32 or more, or by a negative
    // count, is undefined.
    return slot >= 0 && slot < 32 && ((static_cast<uint32_t>(mask) >> slot) & 1u) != 0;
}

// The mask of bits 0 .. n-1 (n clamped to 0..31).
int lowBits(int n) {
    if (n <= 0)
        return 0;
    if (n >= 31)
        return 0x7FFFFFFF;
    // For n = 2 this is 4 - 1 = 3, bits 0 and 1. The two tests above keep the shift defined and
    // the result from turning negative.
    return static_cast<int>((1u << n) - 1u);
}

Vec3 argVec3(const CConsoleArgs& args, int first) {
    return {args.ArgFloat(first), args.ArgFloat(first + 1), args.ArgFloat(first + 2)};
}

// Sends both corners after either one changes, so between the two extent lines the other corner
// still has its earlier value.
void publishExtents() {
    setMinimapExtents(mapState().extentMin, mapState().extentMax);
}

// "P_START" slot x y z.
void readPlayerStart(const CConsoleArgs& args) {
    const int slot = args.ArgInt(1);
    const Vec3 position = argVec3(args, 2);
    // The start is stored before the slot rules are asked, so a slot refused below still has its
    // position recorded.
    if (!setPlayerStart(slot, position))
        return;   // slots outside 0-7 have no start and no player
    // In a net game computer slots get their craft from "AISTART" lines instead, so one slot is
    // not filled by both kinds of line.
    if (!playerSlotAllowed(slot) || (isNetGame() && isComputerSlot(slot)))
        return;
    // Has to come before playerAt(slot), which needs the slot to be there.
    ensurePlayerCount(slot);
    playerAt(slot)->SetExists(true);   // a start brings its slot into the match
    spawnPlayerCraft(playerStart(slot).position, slot, false);
    // The local player gets a second craft, made with the last argument true, when commands are
    // delayed by more than one tick and the secondary physics world exists. Playback and
    // spectating do without it.
    if (slot == netLocalPlayerIndex() && !replayIsPlaying() && !netIsSpectating() &&
        getCommandDelayTicks() > 1 && physWorldExists(kPhysWorldSecondary))
        spawnPlayerCraft(playerStart(slot).position, slot, true);
}

// "AISTART" slot x y z [settings] [craft].
void readComputerStart(const CConsoleArgs& args) {
    const int slot = args.ArgInt(1);
    // Offline, an allowed slot other than the local one is taken without asking isComputerSlot; in
    // a net game that rule must agree too.
    if (!validSlot(slot) || !playerSlotAllowed(slot) || slot == netLocalPlayerIndex() ||
        (isNetGame() && !isComputerSlot(slot)))
        return;
    CPlayerStart start;
    start.position = argVec3(args, 2);
    start.set = true;
    // Both trailing arguments are optional; an empty one is passed on as a null pointer.
    const std::string settings = args.GetArgString(5);
    const std::string craft = args.GetArgString(6);
    ensurePlayerCount(slot);
    playerAt(slot)->SetupAI(start.position, settings.empty() ? nullptr : settings.c_str(),
                            craft.empty() ? nullptr : craft.c_str(), false);
    playerAt(slot)->SetExists(true);
    spawnPlayerCraft(start.position, slot, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// The session start and the loader

void startMapSession(char* nameBuffer, uint32_t& flags, float& preGameSeconds) {
    beginSession(nameBuffer, flags);
    // Record a new replay or play the one the name names; playback replaces
    // the name, the flags and the pre-game seconds with the recorded ones.
    replaySessionStart(nameBuffer, flags, preGameSeconds);
    resetPads();
    clearKeyStates();
    if (CGameAppBase* app = getGameApp())
        app->ResetPlayerInputs();
    // Reads the flags after replaySessionStart, so in playback the clock follows the recorded
    // session and not the caller's flags.
    resetClock((flags & kSessionNetGame) != 0);
    clearMenuCmdFrameBlocks();
    // Last, so nothing above can have drawn from the fresh lanes.
    lockstepRandomReseed();
}

bool loadMapFile(const char* mapName, uint32_t flags, float preGameSeconds) {
    // Every client reads the map alike right after the lockstep reseed: what
    // the level's objects start belongs to the simulation.
    const CSimulationScope simulation;
    // Both ways out of this function must clear the flag: headlessMatchAfterTick ignores ticks
    // while it is set.
    loadingMap = true;
    const char* given = mapName != nullptr ? mapName : "";
    char name[kMapNameBufferSize] = {};
    // A writable copy of fixed size, because the session start may put a replay's map name in it.
    // A longer name is cut to fit.
    std::snprintf(name, sizeof(name), "%s", given);

    startMapSession(name, flags, preGameSeconds);

    std::string path;
    CScriptFile file;
    if (!levelFilePath(name, path) || !file.Open(path.c_str(), 0)) {
        // An empty path means no file was found to name, so one is put together for the log line;
        // it is not opened.
        if (path.empty()) {
            path = std::string("data/levels/") + name;
            if (path.size() > static_cast<size_t>(kLevelPathMax))
                path.resize(kLevelPathMax);
        }
        consoleDebugLogf("** failed to open map file %s ** ", path.c_str());
        loadingMap = false;
        return false;
    }

    sendMapStartStats();
    // Set once the file is open, so a failed load leaves the current map name unchanged, although
    // the session has already been restarted.
    setCurrentMapName(name);
    endGame(false, false, true);
    replayMarkHeaderPending();
    readNetMode();
    sendPresenceState(isNetGame() ? kPresenceInMultiplayer : kPresenceInSinglePlayer);

    const char* tc0 = symGetPtr("TC0");
    const char* tc1 = symGetPtr("TC1");
    const std::string team0 = tc0 != nullptr ? tc0 : "";
    // Two equal team colours would make the sides look alike, so the second changes: Red and Red
    // become Red and Blue, Green and Green become Green and Red. Two missing colours also count as
    // equal, and "TC1" becomes Red.
    if (team0 == (tc1 != nullptr ? tc1 : ""))
        symSet("TC1", team0 == "Red" ? "Blue" : "Red");

    LevelObjectList signalObjects;
    LevelObjectList childObjects;
    readLevelFile(file, signalObjects, childObjects);
    // Links wait until the whole file is read, so an object may refer to one that comes later in
    // it.
    resolveLevelObjectLinks(signalObjects, childObjects);

    // The level has set its mode: the pause menu names it.
    symSet("_Mode_", gameModeName());
    startPreGame(preGameSeconds);
    hudSelectForPlayer(netLocalPlayerIndex());
    setMatchActive(true, GameMode != kGameModeMenu);
    applyTeamColorsToAll();
    consoleDebugLogf("** map loaded: %s", path.c_str());
    // Has to follow the level read, because the start lines there are what give slots their craft.
    dropPlayersWithoutCraft();
    publishArmySlotStatBars();
    symSet("_LoadingMap_", given);
    runMenuCmdScript("OnLoadMap", 0);
    if (CGameAppBase* app = getGameApp())
        app->pauseLevel = 0;
    menuEntered("_inGame_");
    // Read a second time so that a "NetMode" changed since the first read, for instance by the
    // "OnLoadMap" script, takes effect.
    readNetMode();
    symSet("_inNetGame_", netIsConnected() ? "1" : "0");
    loadingMap = false;
    return true;
}

void applyTeamColorsToAll() {
    CObjectList& list = objectList(kListAllObjects);
    // The count is taken once, so objects added during the loop are not visited, while the second
    // test stops the loop early if the list shrinks.
    const int count = list.Count();
    for (int i = 0; i < count && i < list.Count(); ++i)
        list.At(i)->ApplyTeamColors(nullptr);
}

// ---------------------------------------------------------------------------
// The "quorvel" block

bool readQuorvelBlock(CScriptFile& file) {
    // False means the line does not open this block, and nothing has been consumed. Once inside,
    // an unknown setting is reported and the reading goes on; the end of the file closes the block
    // as a brace does.
    if (!file.args.ArgIs(0, "quorvel") || !file.args.EndsWithOpenBrace())
        return false;
    while (file.NextLine()) {
        if (file.args.EndsWithCloseBrace())
            break;
        if (!readMapSetting(file))
            file.args.UnknownArg(0, "expecting quorvel setting");
    }
    return true;
}

bool readMapSetting(const CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    // Argument counts include the keyword, so slot, x, y and z make 5. A known keyword with a
    // wrong count falls through to false and is reported as unknown.
    if (args.ArgIs(0, "P_START") && args.NumArgsIs(5)) {
        readPlayerStart(args);
        return true;
    }
    if (args.ArgIs(0, "AISTART") && args.HasArgs(5)) {
        readComputerStart(args);
        return true;
    }
    if (args.ArgIs(0, "MAPEXTMIN") && args.NumArgsIs(4)) {
        mapState().extentMin = argVec3(args, 1);
        publishExtents();
        return true;
    }
    if (args.ArgIs(0, "MAPEXTMAX") && args.NumArgsIs(4)) {
        mapState().extentMax = argVec3(args, 1);
        publishExtents();
        return true;
    }
    return false;
}

Vec3 mapExtentMin() {
    return mapState().extentMin;
}

Vec3 mapExtentMax() {
    return mapState().extentMax;
}

void mapLoadResetForTest() {
    mapState() = SMapLoadState();
}

// ---------------------------------------------------------------------------
// Slot rules

bool playerSlotAllowed(int slot) {
    if (slot == netLocalPlayerIndex())
        return true;
    if (isNetGame() && symHasValue("net_players")) {
        if (GameMode == kGameModeSurvival) {
            // In Survival a set bit refuses the slot: mask 60 (bits 2 to 5) lets slots 0 and 1 in
            // and turns 2 to 5 away.
            if (!maskBit(symIntOr("ai_mask", kDefaultAiMask), slot))
                return true;
            if (CGameAppBase* app = getGameApp())
                app->RemovePlayerSlot(slot);
            return false;
        }
        if (coopMode)
            return ((slot & 1) != 0 && symFlag("ai_fullteam")) || slot < 2 * symGetInt("net_players");
    }
    return slot >= 0 && slot < symIntOr("max_players", kDefaultMaxPlayersForSlots);
}

bool isComputerSlot(int slot) {
    if (GameMode == kGameModeSurvival || slot == netLocalPlayerIndex())
        return false;
    const int n = symIntOr("net_players", kDefaultNetPlayers);
    const int m = symIntOr("max_players", kDefaultMaxPlayersForAi);
    // Without a mask, the slots after the human ones are the computer's: for n = 2 this is 63
    // without bits 0 and 1, which is 60, so slots 2 to 5.
    const int mask = symIntOr("ai_mask", kDefaultAiMask & ~lowBits(n));
    if (isNetGame()) {
        if (!coopMode)
            return maskBit(mask, slot);
        const bool odd = (slot & 1) != 0;
        // In coop the odd slots are the computer's side; those from 2 * m upwards count only with
        // "ai_fullteam".
        if (slot < 2 * m)
            return odd;
        return odd && symFlag("ai_fullteam");
    }
    // Offline the computer takes the slots from n up to m - 1: n = 1 and m = 6 give 1 to 5, while
    // the two defaults, both 6, give none.
    return n <= slot && slot < m;
}

// ---------------------------------------------------------------------------
// Net mode, game modes, room symbols

void readNetMode() {
    const char* value = symGetPtr("NetMode");
    char mode[kNetModeLength + 1] = {};
    std::snprintf(mode, sizeof(mode), "%s", value != nullptr ? value : "");
    coopMode = strcasecmp(mode, "coop") == 0;
    ctfMode = strcasecmp(mode, "ctf") == 0;
    pveMode = strcasecmp(mode, "pve") == 0;
}

const char* gameModeName(int mode) {
    const int count = static_cast<int>(sizeof(kGameModeNames) / sizeof(kGameModeNames[0]));
    return mode >= 0 && mode < count ? kGameModeNames[mode] : "unknown";
}

const char* gameModeName() {
    return gameModeName(GameMode);
}

// Fills all three entries whatever the slot; one outside the table gets -1 in each.
void allySlots(int slot, bool pve, int (&allies)[kAlliesPerSlot]) {
    for (int i = 0; i < kAlliesPerSlot; ++i)
        allies[i] = slot >= 0 && slot < kAllySlots ? (pve ? kAlliesPve : kAlliesTeams)[slot][i] : -1;
}

// Refreshes the net mode first, because pveMode picks the ally table.
void setLocalPlayerSyms() {
    readNetMode();
    const int local = netLocalPlayerIndex();
    symSetInt("MyId", local);
    int allies[kAlliesPerSlot];
    allySlots(local, pveMode, allies);
    for (int i = 0; i < kAlliesPerSlot; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "Ally%dId", i + 1);
        symSetInt(name, allies[i]);
    }
    for (int i = 0; i < kArmySlots; ++i) {
        char source[32];
        std::snprintf(source, sizeof(source), "ArmySlot%dCustom%d", i, 0);
        const char* value = symGetPtr(source);
        // A missing source gives an empty text, which still overwrites the target, so no earlier
        // unit name stays behind.
        std::string unit(value != nullptr ? value : "");
        if (unit.size() > static_cast<size_t>(kArmyNameLength))
            unit.resize(kArmyNameLength);
        // Trimmed after the cut to length, so the marker is looked for at the end of the shortened
        // name.
        trimTrailingUMarker(unit);
        char target[32];
        // Army slot 3 of local player 1 is written to "AS3P1".
        std::snprintf(target, sizeof(target), "AS%dP%d", i, local);
        symSet(target, unit.c_str());
    }
    char name[32];
    std::snprintf(name, sizeof(name), "P_BoostKd%d", local);
    symSetInt(name, isKudosBoostActive() ? 1 : 0);
    std::snprintf(name, sizeof(name), "P_BoostXp%d", local);
    symSetInt(name, isXpBoostActive() ? 1 : 0);
}
