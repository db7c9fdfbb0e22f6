/*
 * Connects the engine to the game through one global CGameApp object, whose methods run start-up,
 * map loading, frames and ticks, and answer the engine's questions about the match, players,
 * pointer, HUD and store. Much of the work is forwarded to other modules, and the object keeps the
 * state between calls: the pending map request, the mouse probes, the chat mask words and the
 * pause level. A map load takes two steps: LoadMapWithOptions records a request, and a later
 * UpdatePendingMapLoad carries it out. PreTick and PostTick must bracket every tick, because they
 * open and close its replay records.
 */
#include "game/frontend/progression.h"
#include "game/match/replayInfo.h"
#include "game/match/gameApp.h"
#include "game/match/scriptedClient.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoPlayerCheck.h"
#include "TavoEngine/menus/tavoRichTextLink.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "game/online/netClient.h"
#include "game/online/party.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/frontend/hudOverlays.h"
#include "game/frontend/collection.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/minimap.h"
#include "game/frontend/preview.h"
#include "game/match/chatServices.h"
#include "game/match/endGame.h"
#include "game/match/gameTick.h"
#include "game/match/headlessMatch.h"
#include "game/match/gameValidation.h"
#include "game/match/matchClock.h"
#include "game/match/mapLoad.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/spectatorCamera.h"
#include "game/match/syncChecksum.h"
#include "game/match/tutorial.h"
#include "game/frontend/social.h"
#include "game/online/matching.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "game/online/lobby.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/rooms.h"
#include "game/online/selfPatcher.h"
#include "game/online/wallet.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "game/player/playerNet.h"
#include "game/units/fortress.h"
#include "game/units/objectFactory.h"
#include "game/units/projEffects.h"
#include "game/units/unit.h"
#include "game/units/modifierTexts.h"
#include "game/units/unlockCatalogue.h"
#include "game/units/unitTypeInfo.h"

namespace {

CGameApp g_gameApp;

// Between PreTick and PostTick: the tick's replay records are open.
bool g_replayTickOpen = false;

// The program may end inside a tick ("exit" runs from the tick's console
// queue) before PostTick closes the tick's records: the tick is closed and
// the replay file closed whole, so the recording stays complete.
void completeReplayOnQuit() {
    if (g_replayTickOpen)
        replayWriteEnd();
    // With the flag down, a second run of this function would not end the same tick twice.
    g_replayTickOpen = false;
    replayClose();
}

CQuitStepRegistrar g_completeReplayStep(completeReplayOnQuit);

// ---------------------------------------------------------------------------
// Stat table: (key, symbol); a key beginning with '_' is a spacer.

struct SStatRow {
    // Identifies the row to callers of GetStatKey; spacer rows share the key "_", so keys are not
    // unique across the table.
    const char* key;
    // Null means that the key is also the symbol name, which GetStatSymbol resolves: row 0 reads
    // "P_Name" for "StatUsername", while row 1 reads "StatReferredBy" for itself.
    const char* symbol;
};

// A row's position is the index that GetStatKey and GetStatSymbol take, so inserting or removing a
// row, spacers included, shifts every row after it. The row count has to be changed together with
// the table or the assertion below stops the build.
constexpr SStatRow kStatRows[] = {
    {"StatUsername", "P_Name"}, {"StatReferredBy", nullptr}, {"_", nullptr}, {"_", nullptr},
    {"StatPlaytime", nullptr}, {"StatPreferredQuorvel", "StatPrefQV"}, {"StatOnlineWins", nullptr},
    {"StatOfflineWins", nullptr}, {"StatQuestsCompleted", nullptr}, {"_", nullptr}, {"_", nullptr},
    {"_", nullptr}, {"StatMMPlay", nullptr}, {"StatMMWon", nullptr}, {"_", nullptr}, {"_", nullptr},
    {"StatMVPSurv4", nullptr}, {"StatMVPCtf3", nullptr}, {"StatMVPCoop3", nullptr}, {"StatMVPPvp3", nullptr},
    {"_", nullptr}, {"_", nullptr}, {"StatQVKills", nullptr}, {"StatKillHmQV", nullptr},
    {"StatKillHmQVEarly", nullptr}, {"StatKillHmQVInj", nullptr}, {"StatKillHmQVInt", nullptr},
    {"_", nullptr}, {"_", nullptr}, {"_", nullptr}, {"StatLostVarn", nullptr}, {"StatLostVarnInAir", nullptr},
    {"StatLostVarnOnGround", nullptr}, {"StatUKQV", nullptr}, {"StatUKU", nullptr}, {"StatUKT", nullptr},
    {"StatKillCreep", nullptr}, {"StatKillCreepWA", nullptr}, {"StatKillTanks", nullptr},
    {"StatKillTanksWA", nullptr}, {"StatKillTurrets", nullptr}, {"StatKillAAs", nullptr},
    {"StatKillMMs", nullptr}, {"StatBombKills", nullptr}, {"StatBombTurretKills", nullptr},
    {"StatMineKills", nullptr}, {"StatBoomerKills", nullptr}, {"StatGrinderKills", nullptr},
    {"StatArtilleryKills", nullptr}, {"_", nullptr}, {"_", nullptr}, {"_", nullptr},
    {"StatReclaimAll", nullptr}, {"_", nullptr}, {"StatReclaimQV", nullptr}, {"StatReclaimU", nullptr},
    {"_", nullptr}, {"_", nullptr}, {"StatVarnDamageDealt", nullptr}, {"StatQVDmgToFort", nullptr},
    {"StatQVDmgToFortSld", nullptr}, {"StatQVDmgToFortKB", nullptr}, {"StatWnrNoFD", nullptr},
    {"StatMineDisarmed", nullptr}, {"StatOspreyMD", nullptr}, {"_", nullptr}, {"_", nullptr},
    {"_", nullptr}, {"StatKillAIQV", nullptr}, {"StatKillQVWg2a", nullptr}, {"StatKillQVWa2g", nullptr},
    {"StatStrikerSwordKillsQV", nullptr}, {"StatStrikerSwordKills", nullptr}, {"StatKillQVA2A", nullptr},
    {"StatMissileKillQV", nullptr}, {"StatRocketKills", nullptr}, {"StatBomberMeleeKills", nullptr},
    {"StatAbductUnit", nullptr}, {"StatAbductSeconds", nullptr}, {"StatHealSeconds", nullptr},
    {"_", nullptr}, {"_", nullptr}, {"StatCTFScr", nullptr}, {"StatCTFRet", nullptr}, {"StatCTFFSD", nullptr},
    {"_", nullptr}, {"_", nullptr}, {"_", nullptr}, {"StatChalTT", nullptr}, {"Statmax_ChalStars", nullptr},
    {"StatCapC0T", nullptr}, {"StatCapC1T", nullptr}, {"StatDesC0T", nullptr}, {"StatDesC1T", nullptr},
    {"StatDesC2T", nullptr}, {"_", nullptr}, {"StatBestWave0", nullptr}, {"StatBestWave1", nullptr},
    {"StatBestInfWave0", nullptr}, {"_", nullptr}, {"_", nullptr}, {"_", nullptr}, {"_", nullptr},
    {"_", nullptr}, {"StatKillHmQVDev", nullptr}, {"StatKillHmQVHC", nullptr}, {"StatOnWonCB", nullptr},
    {"StatOffWonCB", nullptr}, {"StatOnWonBD", nullptr}, {"StatOffWonBD", nullptr}, {"_", nullptr},
    {"_", nullptr}, {"StatPPlay3v3m", nullptr}, {"StatPPlay2v2m", nullptr}, {"StatCakes", nullptr},
    {"StatSocialite", nullptr}, {"_", nullptr}, {"_", nullptr}, {"Statmax_TeamStyle", nullptr},
    {"Statmax_Style", nullptr}, {"Statmax_TeamHSpirit", nullptr}, {"Statmax_HSpirit", nullptr},
    {"Statmax_TeamSwifter", nullptr}, {"Statmax_Swifter", nullptr}, {"Statmax_TeamTroll", nullptr},
    {"Statmax_Troll", nullptr}, {"Statmax_TeamFoodP", nullptr}, {"Statmax_FoodP", nullptr},
    {"_", nullptr}, {"_", nullptr}, {"_", nullptr}, {"_", nullptr},
};
static_assert(sizeof(kStatRows) / sizeof(kStatRows[0]) == kStatRowCount, "the stat table has 132 rows");

// ---------------------------------------------------------------------------
// Match phases (Free-For-All), tested in this order; the first threshold
// crossed fires.

struct SMatchPhase {
    // In the same unit as the two clock values given to AnnounceMatchPhase.
    float       threshold;
    const char* trigger;
};

// The order matters where one step crosses two thresholds, since a single trigger fires per call.
// A step from 569 to 601 passes both 570 and 600; the row for 600 stands first, so "Halftime"
// fires and the thirty-second warning is dropped. The rows are therefore not sorted by time, and
// sorting them would change which trigger wins.
constexpr SMatchPhase kMatchPhases[] = {
    {300.0f, "Quarter1Complete"}, {600.0f, "Halftime"},    {570.0f, "HalftimeIn30s"},
    {900.0f, "Quarter3Complete"}, {1200.0f, "Overtime1"},  {1170.0f, "Overtime1In30s"},
    {1500.0f, "SuddenDeath"},     {1470.0f, "SuddenDeathIn30s"},
};

// ---------------------------------------------------------------------------
// Helpers

// The folder the base pack was mounted from ("" for the working folder):
// the game's own packs lie beside it.
std::string packFolder() {
    const CGameSettings* settings = getGameSettings();
    if (settings == nullptr)
        return "";
    const std::string base = settings->BasePackPath();
    // The slash stays in the result so that a pack name can be appended directly: "data/base.pak"
    // gives "data/", and a bare file name gives the empty string.
    const size_t cut = base.find_last_of('/');
    return cut == std::string::npos ? "" : base.substr(0, cut + 1);
}

bool spectatingOrReplaying() {
    return netIsSpectating() || replayIsPlaying();
}

// Where a ray meets the plane z = 0; a ray parallel to it keeps its origin.
Vec3 groundPoint(const Vec3& origin, const Vec3& direction) {
    if (direction.z == 0.0f)
        return origin;
    // Solves origin.z + t * direction.z = 0: from a height of 10 with direction.z = -0.5, t is 20.
    // A ray leading away from the plane gives a negative t and so a point behind its origin, which
    // minimapFocus rules out by testing the sign of forward.z first.
    const float t = -origin.z / direction.z;
    return origin + direction * t;
}

// A plain function that can be handed to the physics as a callback; it looks the application up at
// each call and answers false while there is none.
bool walkableUnitTest(CPhysObj* object) {
    CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsWalkableUnit(object);
}

// A slot number after a prefix ("os:3"); false when none follows.
bool slotAfter(const char* text, size_t prefix, int& slot) {
    // The end pointer tells a missing number from a real 0, as strtol returns 0 for both. Text
    // after the digits is ignored, so "os:3x" still gives 3. The range is tested on the long,
    // before it is narrowed to int. On failure the slot is left as the caller set it, and
    // ResolveHudAnchor relies on that to keep its -1.
    char* end = nullptr;
    const long value = std::strtol(text + prefix, &end, 10);
    if (end == text + prefix || value < 0 || value >= kMaxPlayerSlots)
        return false;
    slot = static_cast<int>(value);
    return true;
}

// The focus point of the minimap anchor.
Vec3 minimapFocus() {
    const CViewInfo& view = getView();
    const Vec3& forward = view.forward[kCameraBasis];
    // Three sources in rising priority: the ground point the camera looks at (or the eye itself
    // when the view does not point down), then the watched player's active craft, then the manual
    // camera point while spectating or replaying. The manual point excludes the craft, so dragging
    // the camera also moves the minimap away from the watched player.
    Vec3 focus = forward.z < 0.0f ? groundPoint(view.eye, forward) : view.eye;
    if (spectatingOrReplaying() && spectatorCamera.manualCamera) {
        focus = spectatorCamera.manualPoint;
    } else if (playerExists(watchedPlayer)) {
        if (const CVarnTitan* craft = playerAt(watchedPlayer)->GetActiveCraft())
            focus = craft->Position();
    }
    return focus;
}

bool locationPinRecent(const CPlayer& player) {
    // The comparison is strict: a pin that is exactly kLocationPinTicks ticks old has already
    // lapsed.
    return player.locPinSet && stepCounter - player.lastLocPinFrame < kLocationPinTicks;
}

}  // namespace

// ---------------------------------------------------------------------------
// Access

CGameApp& theGameApp() {
    return g_gameApp;
}

CRecord* gameDataRoot() {
    return recordDatabase();
}

void gameDataResetForTest() {
    // The world object lookup points at the root of the same database (LoadData sets both), so it
    // is detached before the database is destroyed and does not keep a dangling pointer.
    setWorldObjectRecords(nullptr);
    destroyRecordDatabase();
}

void formatVersionTexts(const char* channel, char (&full)[kVersionTextSize],
                        char (&shortText)[kVersionTextSize]) {
    // The parameters are references to arrays, so sizeof gives the whole buffer and not the size
    // of a pointer. Channel "Beta" and build 7 would give "Quorvel Win32 Beta 7" and "Beta Version
    // 7"; longer text is cut to fit and still terminated.
    std::snprintf(full, sizeof(full), "Quorvel Win32 %s %d", channel, kBuildNumber);
    std::snprintf(shortText, sizeof(shortText), "%s Version %d", channel, kBuildNumber);
}

const std::vector<std::string>& builtInChatMaskWords() {
    // A local static, built at the first call, because the global CGameApp copies this list from
    // its constructor while the program's statics are still being set up. A namespace-level list
    // in another source file might not exist yet at that point.
    static const std::vector<std::string> words = {
        "idiot", "moron", "imbecile", "cretin", "dimwit", "nitwit",
        "halfwit", "numbskull", "bonehead", "loser", "scrub",
    };
    return words;
}

// ---------------------------------------------------------------------------
// Construction

CGameApp::CGameApp() {
    // The interface's constructor registered this object as the application.
    chatMaskWords = builtInChatMaskWords();
}

CGameApp::~CGameApp() = default;

// ---------------------------------------------------------------------------
// Start-up (slots 1-8)

void CGameApp::GetVersionString() {
    // Returns nothing despite the name: it publishes the build number as a symbol and sets the
    // base folder of the record scripts.
    symSetInt(kVersionSymbol, kBuildNumber);
    recordSetBaseFolder(kGameScriptsFolder);
    resetSupportSegRange();
}

void CGameApp::RegisterContactCallbacks() {
    // The physics is started only once, while the walkable test below is installed at every call,
    // so calling this again is harmless to a running world.
    if (!physIsReady())
        physInit(physContactBeginToObjects, physContactToObjects);
    physSetWalkableUnitTest(walkableUnitTest);
}

void CGameApp::RunBootScripts() {
    loadMenuCmdScripts(kMenuCmdBaseFile);
    consoleExecScript(kBootScript);
    initPlayerInputActions();
    registerBackendErrorHandlers();

    char full[kVersionTextSize];
    char shortText[kVersionTextSize];
    formatVersionTexts(patchChannelName(), full, shortText);
    symSet(kVersionNumberSymbol, full);
    symSet(kVersionShortSymbol, shortText);

    // Lines the boot script queued with short delays run now, before the
    // log-in screen is loaded.
    consoleFlushPending();
}

void CGameApp::ReloadMenuCmdScripts() {
    reloadMenuCmdScripts();
}

void CGameApp::ClearMenuCmdScripts() {
    clearMenuCmdScripts();
}

void CGameApp::StartPatchCheck() {
    patchStartDownloads();
}

// This may run more than once. Packs, menu commands, texts and the tables are loaded at each call,
// but the rooms are cleared only on the first load and the record database is built only while
// there is none.
void CGameApp::LoadData() {
    // The packs are mounted before anything below reads a file, so that the scripts and texts can
    // come out of them.
    const std::string folder = packFolder();
    mountPack((folder + kGamePackName).c_str());
    mountPack((folder + kPrivatePackName).c_str());

    ReloadMenuCmdScripts();

    loadPatchNotesFile();
    loadFaqFile();

    consoleExecScript(kAutoexecScript);
    consoleFlushPending();

    // Read after the autoexec script and its queued lines have run, so a value they give the
    // symbol takes effect here. An unset or empty symbol loads no menu.
    const char* mainMenu = symGetPtr("MainMenu");
    if (mainMenu != nullptr && mainMenu[0] != '\0')
        loadMenu(mainMenu, 0.0f);

    backendRequestMessages();

    // Sampled before the base class's LoadData runs, so that it describes the state on entry.
    const bool firstLoad = !IsDataLoaded();
    CEngineApp::LoadData();
    if (firstLoad)
        roomsClear();

    if (recordDatabase() == nullptr) {
        CRecord* root = new CRecord();   // the record database: destroyed at shutdown
        // The new root is registered before the script line runs on it, so code reached from that
        // script already finds the database.
        setRecordDatabase(root);
        recordSetSelectionRoot(root);
        root->ExecLine(kGameDataScriptLine);
        // The lookup is built after the script has filled the root and before the world object
        // code is given it; records added later would not have been there when it was built.
        root->BuildQuickRecordLookup(kWorldObjectType, kWorldObjectKey);
        setWorldObjectRecords(root);
    }

    loadUnlockCatalogue();
    loadUnitTypeTable();
    loadProjectileEffects();

    persistenceInit();
    backendSetAccountDataReady(true);   // offline: the account's local defaults are in
    settingsInit();
    collectionInitSyms();
    socialRefreshLists();
    partyInitSyms();

    // The lobby request and the scripted client come last, when the data, settings and symbols
    // above have been set up.
    JoinLobbyFromCommandLine();
    if (IScriptedClient* client = scriptedClient())
        client->AfterDataLoad();
}

void CGameApp::JoinLobbyFromCommandLine() {
    // Zero stands for no lobby given.
    const uint64_t lobby = lobbyToJoin();
    if (lobby == 0)
        return;
    char line[64];
    // The cast makes the argument match %llu on platforms where uint64_t is a plain unsigned long.
    // The longest line takes 16 characters of text, 20 digits and the terminator, 37 of the 64
    // bytes.
    std::snprintf(line, sizeof(line), "steam joinlobby %llu", static_cast<unsigned long long>(lobby));
    consoleQueue(line);
}

// ---------------------------------------------------------------------------
// Frames and ticks (slots 9-12)

void CGameApp::UpdateObjects(float dt) {
    // The scripted client acts before the objects are updated, so what it does takes part in this
    // same frame. Outside a real match it is not called.
    if (IScriptedClient* client = scriptedClient(); client != nullptr && IsInMatch())
        client->FrameUpdate(stepCounter);
    gameUpdateObjects(dt);
}

void CGameApp::Tick(float dt) {
    gameTick(dt);
    // Runs after gameTick has returned, so it sees the finished state of the tick.
    headlessMatchAfterTick();
}

void CGameApp::PausedFrame() {
    enginePausedFrame();
}

void CGameApp::IdleFrame() {
    engineIdleFrame();
}

// ---------------------------------------------------------------------------
// Map loading (slots 16-18, 22)

void CGameApp::UpdatePendingMapLoad() {
    // A request is carried out whole in this frame; nothing else happens
    // here then.
    if (loadPending) {
        // The request fields are read here and not copied, so LoadMapWithOptions has to have
        // filled them all. The tutorial script is loaded after the map, and an empty name is
        // passed on when none was asked for.
        loadMapFile(requestedMapName.c_str(), requestedLoadFlags, requestedPreGameSeconds);
        tutorialLoad(requestedTutorialScript.c_str());
        netResetLockstep();
        // The flag stays up for the whole load, so code running inside it still sees a load
        // pending. It is down before headlessMatchAfterLoad, so a request made from there stands
        // and is carried out in a later frame.
        loadPending = false;
        headlessMatchAfterLoad();
        return;
    }
    // A replay given at start waits until the log-in is authorized and the account data is ready,
    // and this is asked again each frame until then.
    if (options.replayFile.empty() || backendAuthState() != kBackendAuthAuthorized ||
        !backendAccountDataReady())
        return;
    // Counts frames only after the conditions above hold: a delay of 3 lets three frames pass, and
    // the replay is resolved in the fourth.
    if (autoLoadDelayFrames > 0) {
        --autoLoadDelayFrames;
        return;
    }
    // A name of the replay folder or a replay file anywhere; the map name
    // that plays it is handed over as one token.
    std::string mapName;
    std::string why;
    if (replayResolveGiven(options.replayFile, mapName, why)) {
        std::string line = "loadmap \"" + mapName + "\"";
        consoleQueue(line.c_str(), 1.0f);
    } else {
        gameMessage(kMsgGameLog, "Replay %s cannot be played: %s", options.replayFile.c_str(), why.c_str());
    }
    // Cleared whether the replay was resolved or not; otherwise the same load line or error
    // message would be repeated every frame.
    options.replayFile.clear();
}

void CGameApp::LoadMapWithOptions(const char* mapName, const CConsoleArgs& args) {
    const char* name = mapName != nullptr ? mapName : "";
    publishMapSymbols(name);
    // Only a request is recorded here. Every field is reset before the options are read, so a
    // second request made before the load replaces the first completely and inherits none of its
    // options.
    loadPending = true;
    requestedMapName = name;
    requestedTutorialScript.clear();
    requestedLoadFlags = kDefaultLoadFlags;
    requestedPreGameSeconds = 0.0f;
    symSet("IsInNetGame", "0");

    // Tokens 0 and 1 are the command and the map name, so options start at 2.
    for (int i = 2; i < args.tokenCount; ++i) {
        // An option that needs a value but stands last on the line fails its test and ends up in
        // the unknown-flag branch, so nothing is read past the last token.
        const bool hasValue = i + 1 < args.tokenCount;
        if (args.ArgIs(i, "netgame")) {
            requestedLoadFlags |= kSessionNetGame;
            symSet("IsInNetGame", "1");
            symSet("MenuPlayChallenge", "0");
        } else if (args.ArgIs(i, "coop")) {
            requestedLoadFlags |= kSessionCoop;
        } else if (args.ArgIs(i, "nowait")) {
            requestedLoadFlags |= kSessionNoWait;
        } else if (args.ArgIs(i, "nodraw")) {
            requestedLoadFlags |= kSessionNoDraw;
        } else if (args.ArgIs(i, "prep") && hasValue) {
            requestedLoadFlags |= kSessionPrep;
            // The increment consumes the value, so the loop does not take it for an option of its
            // own.
            requestedPreGameSeconds = args.ArgFloat(++i);
        } else if (args.ArgIs(i, "pmask") && hasValue) {
            // Only the low eight bits are used, one per player slot, and they replace the default
            // slot bits instead of adding to them. A value of 3 selects slots 0 and 1; 259 (0x103)
            // is cut to the same 3.
            const uint32_t mask = static_cast<uint32_t>(args.ArgInt(++i)) & 0xFFu;
            requestedLoadFlags = (requestedLoadFlags & ~kSessionSlotMask) | (mask << kSessionSlotShift);
        } else if (args.ArgIs(i, "/tutScript") && hasValue) {
            requestedTutorialScript = args.Arg(++i);
        } else if (args.ArgIs(i, "/noReplaySave")) {
            requestedLoadFlags |= kSessionNoReplay;
        } else if (args.ArgIs(i, "/winChallenge")) {
            requestedLoadFlags |= kSessionWinChallenge;
        } else {
            args.UnknownArg(i, "unknown loadmap flag");
        }
    }
}

void CGameApp::RemovePlayerSlot(int slot) {
    if (slot < 0 || slot >= kMaxPlayerSlots)
        return;   // no such bit: nothing to clear
    // The range test above also keeps this shift within the slot bits, so a bad slot number cannot
    // clear some other load flag.
    const uint32_t bit = 1u << (kSessionSlotShift + slot);
    // The slot leaves both the recorded request and the running session: if only the session's bit
    // were cleared, a load still pending would use the old mask and include the slot again.
    requestedLoadFlags &= ~bit;
    clearSessionFlagBits(bit);
    if (playerExists(slot))
        playerAt(slot)->SetExists(false);
}

void CGameApp::ClearMap(bool resetName) {
    // The replay is closed and the probes are emptied before the game ends, because mouseHitObject
    // is a bare pointer to an object of the world being taken down.
    closeSessionReplay();
    ClearMouseProbes();
    endGame(resetName, true, false);
}

void CGameApp::ClearMouseProbes() {
    mouseHitPoint = {0.0f, 0.0f, 0.0f};
    mouseHitObject = nullptr;
    mouseSampleHitPoint = {0.0f, 0.0f, 0.0f};
    mouseHitValid = false;
    mouseSampleHitValid = false;
}

// ---------------------------------------------------------------------------
// Chat word masks (slots 19-21)

void CGameApp::AddChatMaskWord(const char* word) {
    // Null and empty words are skipped, as they name nothing to mask.
    if (word != nullptr && word[0] != '\0')
        chatMaskWords.emplace_back(word);
}

void CGameApp::ClearChatMaskWords() {
    // Removes the built-in words too, since the constructor copied them into this same list;
    // nothing here puts them back.
    chatMaskWords.clear();
}

const std::vector<std::string>& CGameApp::GetChatMaskWords() const {
    return chatMaskWords;
}

// ---------------------------------------------------------------------------
// Match state (slots 23-26, 79-84)

bool CGameApp::IsEndingGame() const   { return endingGame; }
bool CGameApp::IsLoadingMap() const   { return loadingMap; }
bool CGameApp::IsMatchOver() const    { return matchOver; }
bool CGameApp::IsMatchOverToo() const { return matchOver; }

void CGameApp::AnnounceMatchPhase(float previous, float now) {
    if (GameMode != kGameModeFreeForAll)
        return;
    // The start is recognised by the clock leaving exactly zero. It returns at once, so the first
    // step never announces a phase, however long it is.
    if (previous == 0.0f && now > 0.0f) {
        FireTrigger(isPreGameTimerRunning() ? "PreGameStart" : "GameStart");
        return;
    }
    for (const SMatchPhase& phase : kMatchPhases) {
        // Crossing is tested over a half-open step, so a threshold fires once when each call's
        // previous value is the last call's current one: 299.9 to 300.0 fires "Quarter1Complete",
        // and 300.0 to 300.1 does not, because the previous value is no longer below 300.
        if (previous < phase.threshold && now >= phase.threshold) {
            FireTrigger(phase.trigger);
            return;
        }
    }
}

bool CGameApp::MatchesGameMode(int mode) const { return mode == 0; }
// A menu map is a loaded game without a real match; the two flags together separate menu map,
// match and nothing loaded.
bool CGameApp::IsInMenuMap() const      { return inGame && !inRealMatch; }
bool CGameApp::IsInGame() const         { return inGame; }
bool CGameApp::IsTutorial() const       { return GameMode == kGameModeTutorial; }
bool CGameApp::IsInMatch() const        { return inGame && inRealMatch; }
// Unlike IsInMatch, this turns false once the match is over while its map is still loaded.
bool CGameApp::IsMatchRunning() const   { return inGame && inRealMatch && !matchOver; }
bool CGameApp::SpectatorPlaybackReady() const { return inGame && inRealMatch && !matchOver; }
// The player's toggle applies only in a match; elsewhere the tool-tips are on whatever it says.
bool CGameApp::ShowGameToolTips() const { return IsInMatch() ? matchToggles.gameToolTips : true; }

// ---------------------------------------------------------------------------
// Editing settings (slots 28-30)

float CGameApp::GetEditSnapGrid() {
    const CEngineSettings* s = getEngineSettings();
    return s != nullptr ? s->editSnapGrid : CEngineSettings::kDefaultSnapGrid;
}

float CGameApp::GetEditSnapRotate() {
    const CEngineSettings* s = getEngineSettings();
    return s != nullptr ? s->editSnapRotate : CEngineSettings::kDefaultSnapRotate;
}

const Vec3* CGameApp::GetEditScaleScalar() {
    const CEngineSettings* s = getEngineSettings();
    // Returns a pointer into the live settings object, so a caller sees later edits and must not
    // keep the pointer longer than the settings exist.
    return s != nullptr ? &s->editScaleScalar : CGameAppBase::GetEditScaleScalar();
}

bool CGameApp::GetTextScrollEnabled() {
    const CEngineSettings* s = getEngineSettings();
    return s != nullptr ? s->gfxTextScrollEnabled : CEngineSettings::kDefaultTextScroll;
}

// ---------------------------------------------------------------------------
// Drawing and the mouse (slots 31, 35, 37, 65)

bool CGameApp::DrawMinimap(const char* name, float x, float y, MenuTextBlock& block) {
    return hudDrawGameItem(name, x, y, block);
}

void CGameApp::OnMouseMove(int x, int y) {
    // The spectator drags the manual camera over the ground.
    // Not while the pointer is over a menu item with a tool-tip or drag
    // lists: the press belongs to the menu.
    if (!spectatingOrReplaying() || !inputFlagSet(1u) || !selectionRingState().pressOnWorld ||
        toolTipState().itemHasLists)
        return;
    int oldX = 0;
    int oldY = 0;
    getMousePosition(oldX, oldY);   // the menus still hold the previous position
    Vec3 origin;
    Vec3 direction;
    // Both rays are cast with the camera as it stands now, so the two ground points differ by the
    // pointer's movement alone, and cameraDrag gets that movement in world units.
    screenToWorldRay(static_cast<float>(oldX), static_cast<float>(oldY), origin, direction);
    const Vec3 before = groundPoint(origin, direction);
    screenToWorldRay(static_cast<float>(x), static_cast<float>(y), origin, direction);
    const Vec3 after = groundPoint(origin, direction);

    cameraDrag(before, after);
}

// The menus, then the HUD's overlays over them.
// The 3-D preview of the menus stands in the scene, before the world.
void CGameApp::BeginSceneDraw() {
    previewDraw();
}

void CGameApp::EndSceneDraw() {
    drawMenus();
    hudOverlayPass();
}

void CGameApp::UpdateMousePick(float) {
    if (!physIsReady()) {
        // No world: nothing can be under the pointer.
        SSelectionRingState& pointer = selectionRingState();
        pointer.overGround = false;
        pointer.secondValid = false;
        pointer.pointerObject = nullptr;
        return;
    }
    // A session that draws nothing has no pointer on the screen and nothing
    // that shows what lies under it: its probes stay empty instead of
    // casting rays through the world every tick. The match never reads them.
    if (sessionDrawsNothing()) {
        ClearMouseProbes();
        return;
    }
    // Looked up at the first call that gets past the tests above, when the physics is ready, and
    // then kept for the rest of the program.
    static const uint32_t mask = physGroupMaskByName("MouseCheckSeg");
    int x = 0;
    int y = 0;
    getMousePosition(x, y);
    Vec3 origin;
    Vec3 direction;
    screenToWorldRay(static_cast<float>(x), static_cast<float>(y), origin, direction);
    // The pick is a segment of limited length, so something farther away than its end counts as no
    // hit.
    const Vec3 end = origin + direction * kMousePickLength;

    Vec3 point = {0.0f, 0.0f, 0.0f};
    float fraction = 0.0f;
    CPhysObj* object = nullptr;
    // Two independent probes share the segment: this one finds physics objects, and the one below
    // finds the sampled ground map. Either can hit without the other, and the result of a miss is
    // reset to zero so that no old point survives.
    mouseHitValid = physRayTest(origin, end, mask, &point, &fraction, nullptr, &object);
    mouseHitPoint = mouseHitValid ? point : Vec3{0.0f, 0.0f, 0.0f};
    // A dead object is dropped but the hit and its point stay valid, so a valid hit does not
    // promise an object and users of the pointer must test it for null.
    mouseHitObject = mouseHitValid && object != nullptr && !object->IsDead() ? object : nullptr;

    Vec3 ground = {0.0f, 0.0f, 0.0f};
    mouseSampleHitValid = sampleMapSegmentHit(origin, end, ground);
    mouseSampleHitPoint = mouseSampleHitValid ? ground : Vec3{0.0f, 0.0f, 0.0f};
    mouseProbeScratch = 0.0f;

    // The pointer the mouse steering reads.
    SSelectionRingState& pointer = selectionRingState();
    // True for a hit on anything in the pick mask, so the pointer may be over a unit as well as
    // over ground.
    pointer.overGround    = mouseHitValid;
    pointer.groundPoint   = mouseHitPoint;
    pointer.pointerObject = mouseHitObject;
    pointer.secondValid   = mouseSampleHitValid;
    pointer.secondPoint   = mouseSampleHitPoint;
}

// ---------------------------------------------------------------------------
// Players (slots 38, 48-59, 64)

void CGameApp::ResetPlayerInputs() {
    resetAllPlayerInputs();
}

int CGameApp::PlayerCount() const {
    return playerCount();
}

bool CGameApp::IsPlayerInPlay(int slot) const {
    return slot >= 0 && slot < playerCount() && !playerAt(slot)->dead;
}

bool CGameApp::IsPlayerFortressStanding(int slot) const {
    return slot >= 0 && slot < playerCount() && playerAt(slot)->IsFortressStanding();
}

int CGameApp::GetPlayerIndex(const CPlayer* player) const {
    // -1 stands for no player.
    return player != nullptr ? player->index : -1;
}

CPlayer* CGameApp::GetPlayer(int slot) const {
    return playerExists(slot) ? playerAt(slot) : nullptr;
}

bool CGameApp::PlayerExists(int slot) const {
    return playerExists(slot);
}

bool CGameApp::IsPlayerAI(int slot) const {
    return playerExists(slot) && playerAt(slot)->computerPlayer;
}

bool CGameApp::IsIdleTeammate(int slot) const {
    // Needs both the asked slot and the local one to exist. The local player passes the team test
    // as well, so asking about the local slot tells whether the local player is idle.
    const int local = netLocalPlayerIndex();
    if (!playerExists(slot) || !playerExists(local))
        return false;
    const CPlayer& player = *playerAt(slot);
    return !player.computerPlayer && player.team == playerAt(local)->team && player.IsIdle();
}

bool CGameApp::IsPlayerLagging(int slot) const {
    return playerExists(slot) && !playerAt(slot)->computerPlayer && playerAt(slot)->remoteState;
}

void CGameApp::GetPlayerStartPosition(Vec3& out, int slot) const {
    // For a slot out of range the output is left as the caller set it, and nothing reports this.
    if (slot >= 0 && slot < playerCount())
        out = playerAt(slot)->aiStartPosition;
}

void CGameApp::MakePlayerAI(int slot, const Vec3& position) {
    if (slot < 0 || slot >= kMaxPlayerSlots)
        return;
    // Has to come before playerAt, as the slot may lie beyond the current player count.
    ensurePlayerCount(slot);
    playerAt(slot)->SetupAI(position, nullptr, nullptr, false);
}

// ---------------------------------------------------------------------------
// Camera (slots 60-63, 67)

bool CGameApp::CameraFollowsGame() {
    return !isFreeCam() && !spectatorCamera.manualCamera;
}

bool CGameApp::GetPlayerCraftPosition(int slot, Vec3& out) {
    // -1 means the watched player. It is translated before the existence test, which would
    // otherwise see the placeholder itself.
    if (slot == -1)
        slot = watchedPlayer;
    if (!playerExists(slot))
        return false;
    const CVarnTitan* craft = playerAt(slot)->GetActiveCraft();
    if (craft == nullptr)
        return false;
    out = craft->Position();
    return true;
}

bool CGameApp::GetPlayerCraftScreenPos(int slot, Vec3& out) {
    if (slot == -1)
        slot = watchedPlayer;
    if (!playerExists(slot))
        return false;
    CVarnTitan* craft = playerAt(slot)->GetActiveCraft();
    if (craft == nullptr || craft->IsInactive() || !craft->WasVisibleRecently())
        return false;
    // The position is written even when the craft is off screen; the result tells whether it may
    // be used. On the earlier returns the output is untouched.
    out = {craft->screenPos[0], craft->screenPos[1], 0.0f};
    return craft->onScreen != 0;
}

bool CGameApp::ResolveHudAnchor(const char* anchor, float& x, float& y) {
    // The result tells whether the item is to be shown. A missing or unknown anchor, or one that
    // cannot be worked out for lack of a local player or a map size, keeps the given position and
    // still answers true.
    if (anchor == nullptr)
        return true;
    // The two matched letters guarantee that the third character can be read, if only as the
    // terminator. Just one digit counts, so "bt12" means tab 1.
    if (strncasecmp(anchor, "bt", 2) == 0 && anchor[2] >= '0' && anchor[2] <= '9') {
        const int local = netLocalPlayerIndex();
        if (!playerExists(local))
            return true;
        return playerAt(local)->AdjustBuildTabY(anchor[2] - '0', x, y);
    }
    const bool offScreenMarker = strncasecmp(anchor, "os:", 3) == 0;
    const bool pin = strncasecmp(anchor, "pn:", 3) == 0;
    if (offScreenMarker || pin) {
        int slot = -1;
        // The number is parsed first and only a good one is looked up. Otherwise slot stays -1 and
        // there is no craft and no recent pin, so both kinds of anchor hide their item.
        const bool known = slotAfter(anchor, 3, slot) && playerExists(slot);
        const CVarnTitan* craft = known ? playerAt(slot)->GetActiveCraft() : nullptr;
        const bool recent = craft != nullptr && locationPinRecent(*playerAt(slot));
        char pinSymbol[32];
        std::snprintf(pinSymbol, sizeof(pinSymbol), "P_LocPin%d", slot);
        if (pin) {
            // A pin needs both a recent time stamp and its symbol switched on. The time is tested
            // first, so the symbol name built from slot -1 is never looked up.
            if (!recent || !symIsTrue(pinSymbol))
                return false;
            x = craft->markerScreenPos[0];
            y = craft->markerScreenPos[1];
            return craft->onScreen != 0;
        }
        if (!recent) {
            // Asking about a marker also tidies up: when the pin has lapsed or the player has no
            // active craft, both of the slot's symbols are switched off, which also hides the
            // "pn:" item. The test keeps symbols with a negative number from being set.
            if (slot >= 0) {
                char locSymbol[32];
                std::snprintf(locSymbol, sizeof(locSymbol), "P_Loc%d", slot);
                symSet(pinSymbol, "0");
                symSet(locSymbol, "0");
            }
            return false;
        }
        x = craft->markerScreenPos[0];
        y = craft->markerScreenPos[1];
        return craft->markerVisible != 0;
    }
    if (strncasecmp(anchor, "mm:", 3) == 0) {
        // One number serves as both width and height of the map frame: "mm:200" is a frame of 200
        // by 200.
        const float size = static_cast<float>(std::atof(anchor + 3));
        float u = 0.0f;
        float v = 0.0f;
        if (!minimapWorldToMap(size, size, minimapFocus(), u, v, 1.0f))
            return true;   // a map frame without width or height places nothing
        int width = 0;
        int height = 0;
        getScreenSize(width, height);
        // Converts from the menu canvas to screen pixels: an offset of 100 on a canvas 960 wide
        // becomes 200 on a screen 1920 wide. It is added to the item's own position, whereas the
        // marker anchors above replace the position.
        x += u * static_cast<float>(width) / gameUi().canvasWidthF;
        y += v * static_cast<float>(height) / gameUi().canvasHeightF;
        return true;
    }
    return true;
}

bool CGameApp::UpdateGameCamera(CGameCameraPose& pose) {
    return updateGameCamera(pose);
}

void CGameApp::GetTeamColorName(std::string& out, int team, bool flag) {
    teamColorFor(out, team, flag);
}

// ---------------------------------------------------------------------------
// Statistics (slots 39-41)

int CGameApp::GetStatCount() const {
    return kStatRowCount;
}

const char* CGameApp::GetStatKey(int index) const {
    if (index < 0 || index >= kStatRowCount)
        return "";
    return kStatRows[index].key;
}

const char* CGameApp::GetStatSymbol(int index) const {
    if (index < 0 || index >= kStatRowCount)
        return "";
    return kStatRows[index].symbol != nullptr ? kStatRows[index].symbol : kStatRows[index].key;
}

// ---------------------------------------------------------------------------
// Objects (slots 42, 43, 89, 90, 92, 112)

CPhysObj* CGameApp::CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                                      const std::vector<std::string>& configLines, int team,
                                      const std::vector<std::string>& animNames,
                                      const std::vector<float>& animRates,
                                      const std::vector<float>& animStarts) {
    return createWorldObject(recordName, transform, scale, configLines, team, animNames, animRates, animStarts);
}

CPhysObj* CGameApp::CreateObjectByClassName(const char* className, const CRecord* record, const Vec3& scale,
                                            const std::vector<std::string>& configLines) {
    return createObjectByClassName(className, record, scale, configLines);
}

CPhysObj* CGameApp::ObjectById(uint16_t id) {
    CBaseObject* object = objectById(id);
    return object != nullptr ? object->AsPhysObj() : nullptr;
}

void CGameApp::FireTrigger(const char* trigger) {
    // A trigger fired while no level state controller exists is dropped, not kept for later.
    if (levelStateController != nullptr && trigger != nullptr)
        levelStateController->Trigger(trigger, nullptr, nullptr);
}

CPhysObj* CGameApp::FindNamedGameObject(const char* name) {
    // The only names known here are "pBase" in any letter case followed by exactly one digit, the
    // team number: "pBase1" finds the first fortress of team 1, and "pBase12" finds nothing.
    if (name == nullptr || strncasecmp(name, "pBase", 5) != 0)
        return nullptr;
    const char digit = name[5];
    if (digit < '0' || digit > '9' || name[6] != '\0')
        return nullptr;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (fortress->team + '0' == digit)
            return fortress;
    }
    return nullptr;
}

bool CGameApp::IsWalkableUnit(CPhysObj* object) {
    // The kind is tested before the cast below, which is unchecked and would misread any other
    // kind of object.
    if (object == nullptr || object->GetKind() != kUnitKind)
        return false;
    const CUnitTypeInfo* type = unitTypeByIndex(static_cast<CUnit*>(object)->typeId);
    return type != nullptr && type->category == kUnitCategoryEnvironmental;
}

// ---------------------------------------------------------------------------
// Replays (slots 44, 45, 110)

void CGameApp::PreTick() {
    if (IScriptedClient* client = scriptedClient(); client != nullptr && IsInMatch())
        client->TickStart(stepCounter, frameDriverState().sendValue);
    // Raised before the replay commands are read, so that a quit from here on closes the tick's
    // records.
    g_replayTickOpen = true;
    // Recorded commands are read ahead of the tick, so they are in place when the simulation step
    // runs.
    if (replayIsReading())
        readReplayCommands();
}

void CGameApp::PostTick() {
    // The records are closed before the flag goes down and before the scripted client hears of the
    // tick's end, so whatever the client does then lies outside this tick's records.
    replayWriteEnd();
    g_replayTickOpen = false;
    if (IScriptedClient* client = scriptedClient(); client != nullptr && IsInMatch())
        client->TickEnd(stepCounter);
}

void CGameApp::EndReplay() {
    replayClose();
    hudSelectForPlayer(netLocalPlayerIndex());
    headlessMatchReplayEnded();
}

uint32_t CGameApp::ComputeSyncChecksum() {
    return computeSyncChecksum();
}

// ---------------------------------------------------------------------------
// Conditions (slots 70, 93)

bool CGameApp::CheckGameValidation(const char* condition) {
    // No condition counts as fulfilled.
    if (condition == nullptr)
        return true;
    bool answer = false;
    // The engine's conditions come first and are found by a hash of the name that ignores case.
    // The return value says only whether the engine knows the name; the verdict is in answer. A
    // game condition with the same name as an engine one is therefore never reached.
    if (CheckEngineCondition(nameHashNoCase(condition), answer))
        return answer;
    return checkGameValidation(condition);
}

bool CGameApp::HudConditionHolds(int kind) {
    // The checks of the "VarnPlayerCheck" value map (TavoEngine/menus/tavoPlayerCheck.h).
    if (kind <= 0 || kind >= kPlayerCheckCount)
        return false;
    const EPlayerCheck check = static_cast<EPlayerCheck>(kind);
    const int local = netLocalPlayerIndex();
    // The checks are answered in three stages, each with more preconditions: these need no
    // particular input device, the next group needs mouse and keyboard, and the last also needs an
    // existing player. A new check belongs in the earliest stage whose conditions it can do
    // without.
    switch (check) {
    case EPlayerCheck::ModeAsyncWait:
        return isAsyncWaitActive();
    case EPlayerCheck::BadPing:
        return isConnectionSlow();
    case EPlayerCheck::LobbyReady: {
        if (!playerExists(local))
            return false;
        char name[32];
        std::snprintf(name, sizeof(name), "P_Rdy%d", local);
        return symExists(name) && symIsTrue(name);
    }
    default:
        break;
    }
    if (!inputUsingMouseKeyboard())
        return false;

    const bool toolTipShown = !toolTipState().text.empty();
    // While spectating or replaying, the checks describe the watched player instead of the local
    // one.
    const int slot = spectatingOrReplaying() ? watchedPlayer : local;
    const CPlayer* player = playerExists(slot) ? playerAt(slot) : nullptr;
    switch (check) {
    case EPlayerCheck::ToolTipVisible:
        return toolTipShown;
    case EPlayerCheck::ModeActiveRegion:
        return mouseOverClickable();
    case EPlayerCheck::ModeDefault:
        // Without a player the default pointer gives way only to a tool-tip; with one it depends
        // on the build tabs alone.
        if (player == nullptr)
            return !toolTipShown;
        return player->BuildTabCount() == 0;
    default:
        break;
    }
    if (player == nullptr)
        return false;
    const CVarnTitan* craft = player->craft;
    const bool carries = craft != nullptr && craft->IsCarrying();
    switch (check) {
    case EPlayerCheck::CarryingUnit:
        return carries;
    case EPlayerCheck::NotCarryingUnit:
        // Not simply the opposite of the case above: without a craft both answers are false.
        return craft != nullptr && !craft->IsCarrying();
    case EPlayerCheck::ReadyToPickupUnit:
        return inputFlagSet(4u) && mouseHitObject != nullptr && mouseHitObject->GetKind() == kUnitKind &&
               mouseHitObject->team == player->index;
    case EPlayerCheck::ReadyToDropUnit:
        return inputFlagSet(4u) && carries;
    case EPlayerCheck::ModeUnitBuilding:
        // The tab count is tested first because it vouches for entry 0 of the queue. This case and
        // the next split at zero, so a remaining time of exactly 0 is ready and the two never hold
        // together.
        return player->BuildTabCount() > 0 && player->buildQueue[0].remaining > 0.0f;
    case EPlayerCheck::ModeUnitReady:
        return player->BuildTabCount() > 0 && player->buildQueue[0].remaining <= 0.0f;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Pause and menus (slots 94-96, 100)

void CGameApp::RequestPause(bool push) {
    // Without a local player both directions are ignored, so the level stays as it was.
    if (!playerExists(netLocalPlayerIndex()))
        return;
    // Pauses nest: two pushes need two pops before the level is back at its old value. A surplus
    // pop stops at zero, so it cannot cancel out a later pause.
    if (push)
        ++pauseLevel;
    else if (pauseLevel > 0)
        --pauseLevel;
}

bool CGameApp::InSessionMasterMenu() const {
    return inSessionMasterMenu();
}

bool CGameApp::ChatShowsInGame() const {
    return IsMatchRunning() && !inSessionMasterMenu() && !inLobbyMatchMenu();
}

bool CGameApp::ShowSpectatorChat() const {
    return matchToggles.spectatorChat;
}

// ---------------------------------------------------------------------------
// Game data and store (slots 97, 103, 106-108)

void CGameApp::OnGameDataUpdated() {
    recomputeUnitTypeDerived();
    recomputeCraftStats();
}

void CGameApp::OnWalletUpdated() {
    updateStoreTileSyms();
    int replaced = 0;
    // Replaces the item named by a symbol with the fallback when the account has not unlocked it,
    // and counts the replacements. A locked unit in "ArmySlot2Custom0", for example, becomes
    // "NoUnit", while an unlocked one stays.
    const auto lockedFallback = [&replaced](const char* symbol, const char* fallback) {
        const char* value = symGetPtr(symbol);
        // An empty value or the fallback itself names no item.
        if (value == nullptr || value[0] == '\0' || std::strcmp(value, fallback) == 0)
            return;
        if (!isItemUnlockedByName(value)) {
            symSet(symbol, fallback);
            ++replaced;
        }
    };
    lockedFallback("ItemLocal", "NoItem");
    for (int i = 0; i < kArmySlots; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "ArmySlot%dCustom0", i);
        lockedFallback(name, "NoUnit");
    }
    // The customize screen is refreshed only if a choice really changed, and not during a match;
    // the two lines after it are queued at every wallet update.
    if (replaced > 0 && !IsInMatch())
        consoleQueue("gameui refreshFilterName Customize");
    // The presets' loadout slots the account now holds.
    consoleQueue("customize reinitLockedSlotItemState");
    consoleQueue("collection scrollUpdate paged");
}

void CGameApp::CollectionScrollUpdate() {
    consoleQueue("collection scrollUpdate");
}

void CGameApp::OnPricesReceived() {
    // The symbol makes these announcements happen once: later prices only rebuild the odds texts,
    // until ClearPricesReceived arms it again.
    if (!symIsTrue("_GotPrices_")) {
        consoleQueue("gamelog whatsnew");
        consoleQueue("gamelog timeLimited");
        consoleQueue("gamelog onsale");
        symSet("_GotPrices_", "1");
        consoleQueue("varn initBoostPriceSymbols");
    }
    rebuildUnlockOddsTexts();
}

void CGameApp::ClearPricesReceived() {
    symSet("_GotPrices_", "0");
}

// ---------------------------------------------------------------------------
// Chat (slots 101, 102, 104, 105, 109; chatServices.h)

void CGameApp::OpenNamedLink(const CRichTextLink* link) {
    if (link != nullptr)
        openChatReference(*link);
}

void CGameApp::DecorateChatText(std::string& text, bool skipSender) {
    // The filter toggle and the word list are passed at each call, so a change to either applies
    // to the next text without any further step.
    decorateChatText(text, skipSender, matchToggles.badLanguageFilter, chatMaskWords);
}

void CGameApp::HandleChatCommand(const char* line) {
    handleChatCommand(line, chatMaskWords);
}

void CGameApp::SendLobbyChat(const char* text) {
    sendLobbyChat(text, chatMaskWords);
}

bool CGameApp::IsIgnoredSender(const char* text) {
    return socialIsIgnored(text);
}

bool CGameApp::IsChatFromIgnored(const char* text) {
    return chatIsFromIgnored(text);
}

// ---------------------------------------------------------------------------
// Rooms and loadouts (slots 111, 113, 114)

bool CGameApp::CheckRoomRestrictions() {
    const int level = localPlayerLevel();
    const int rating = playerElo();
    // Both values are published before the limits are looked at, so menus can show them even when
    // the room has no restrictions or turns the player away.
    symSetInt("_mylvl_", level);
    symSetInt("_myelo_", rating);

    bool ok = true;
    if (symIsTrue("RoomRestrictLevel")) {
        const int minimum = symGetInt("RoomLevelMin");
        const int maximum = symGetInt("RoomLevelMax");
        // Both limits are inclusive: level 12 passes 10 to 20, and so do 10 and 20 themselves. A
        // negative limit or a maximum below the minimum fails everyone, so a badly configured room
        // is refused instead of being treated as open.
        ok = minimum >= 0 && maximum >= 0 && maximum >= minimum && minimum <= level && level <= maximum;
    }
    if (ok && symIsTrue("RoomRestrictRank")) {
        const int minimum = symGetInt("RoomRankMin");
        const int maximum = symGetInt("RoomRankMax");
        // The level rule in negated form: with limits 1200 and 1800 a rating of 1500 makes every
        // term false and passes, while 1900 fails on the second. It is skipped when the level has
        // already failed.
        ok = !(rating < minimum || rating > maximum || minimum < 0 || maximum < 0 || maximum < minimum);
    }
    // One menu command covers every failure, so the player is not told here which limit was
    // missed.
    if (!ok)
        consoleQueue("menucmd MF_NetGameSessionActivateBadCfg");
    return ok;
}

bool CGameApp::ReadLoadoutJson(const char* text, int length) {
    return readLoadoutJson(text, length);
}

void CGameApp::WriteLoadoutsJson(std::string& out) {
    writeAllLoadoutsJson(out);
}

void CGameApp::RunPendingDestructionEffects() {
    runPendingDestructionEffects();
}

bool CGameApp::WriteReplayInfo(const char* path, const char* mapName) {
    return writeReplayInfo(path, mapName);
}

// ---------------------------------------------------------------------------
// Shadows (slot 32)

bool CGameApp::ShadowFollowsDistance() const {
    // A menu map answers false, although a game is loaded there.
    return IsInMatch();
}
