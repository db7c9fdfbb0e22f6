// The HUD menu choice, the team colour table and the spectator's keys
// (hudServices.h).

#include <cstdio>
#include <initializer_list>
#include <string>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/playerHudServices.h"
#include "game/player/playerInput.h"
#include "game/player/playerMatch.h"

namespace {

// ---------------------------------------------------------------------------
// Team colours

constexpr uint32_t kPackedRed     = 0xbf3e30ffu;
// The bytes run red, green, blue, alpha from the top down, the order in which unpack takes them
// apart.
constexpr uint32_t kPackedGreen   = 0x4abe3bffu;
constexpr uint32_t kPackedYellow  = 0xb68838ffu;
constexpr uint32_t kPackedBlue    = 0x3e5ea4ffu;   // every other first letter
constexpr uint32_t kPackedEnemy   = 0xbf3e30ffu;

// Filled on demand: teamColorRGBA builds the table when built is false, and
// teamColorTableInvalidate only lowers that flag, so the old colours stay in place until the next
// lookup.
struct STeamColorTable {
    Color team[kTeamColorEntries] = {};
    Color enemy                   = {};
    Color own                     = {1.0f, 1.0f, 1.0f, 1.0f};
    bool  built                   = false;
};

STeamColorTable& colorTable() {
    static STeamColorTable table;
    return table;
}

// Each byte is divided by 255, so 0xff gives exactly 1 and 0xbf about 0.749.
Color unpack(uint32_t packed) {
    return Color{static_cast<float>((packed >> 24) & 0xffu) / 255.0f,
                 static_cast<float>((packed >> 16) & 0xffu) / 255.0f,
                 static_cast<float>((packed >> 8) & 0xffu) / 255.0f,
                 static_cast<float>(packed & 0xffu) / 255.0f};
}

// Only the first letter counts, and only as a capital: "Red" gives red, while "red", an empty name
// and null all give blue.
uint32_t packedForName(const char* name) {
    switch (name != nullptr ? name[0] : '\0') {
        case 'R': return kPackedRed;
        case 'G': return kPackedGreen;
        case 'Y': return kPackedYellow;
        default:  return kPackedBlue;
    }
}

bool spectatingOrReplaying() {
    return netIsSpectating() || replayIsPlaying();
}

// A line longer than 95 characters is cut at its end before it runs.
void runWithName(const char* command, const char* name) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %s", command, name);
    consoleExecute(line);
}

void publishTeamColor(const char* symbol, int index) {
    std::string colour;
    teamColorFor(colour, index, false);
    symSetStr(symbol, colour);
}

// ---------------------------------------------------------------------------
// The spectator's keys

struct SSpectatorKeys {
    // What was held at the last update, kept here because the CPlayerInput in spectatorKeysUpdate
    // is built anew on each call.
    uint64_t previousBits = 0;
    // Whether the close-zoom key has the spectator menu cleared; a menu command is sent only when
    // this changes.
    bool     hidden       = false;
};

SSpectatorKeys& spectatorKeys() {
    static SSpectatorKeys keys;
    return keys;
}

struct SSpectatorAction {
    EPlayerAction action;
    const char*   line;      // null: the action is handled in code
};

// The first pressed action of this list acts.
const SSpectatorAction kSpectatorActions[] = {
    {kActSpecP1, "camera watch 0"},
    {kActSpecP2, "camera watch 1"},
    {kActSpecP3, "camera watch 2"},
    {kActSpecP4, "camera watch 3"},
    {kActSpecP5, "camera watch 4"},
    {kActSpecP6, "camera watch 5"},
    {kActSpecT1, "camera teamMode 0"},
    {kActSpecT2, "camera teamMode 1"},
    {kActSpecNext, "camera watch next"},
    {kActSpecNearAlly, "camera watch nearestAlly"},
    {kActSpecNearEnemy, "camera watch nearestEnemy"},
    {kActSpecPause, nullptr},
    {kActToggleGameUI, nullptr},
};

// Unlike the actions above, these lines run on every update while their key is held, and several
// can run in one update, so left and up together scroll diagonally.
struct SScrollKey {
    EPlayerAction action;
    const char*   line;
};

const SScrollKey kScrollKeys[] = {
    {kActMoveLeft, "camera specScroll -0.4 0"},
    {kActMoveRight, "camera specScroll 0.4 0"},
    {kActMoveUp, "camera specScroll 0 0.4"},
    {kActMoveDown, "camera specScroll 0 -0.4"},
};

}  // namespace

// ---------------------------------------------------------------------------
// Team colours

void initTeamColorTable() {
    // The names come from the symbols "TC0", "TC1" and so on, so a change to them shows only after
    // the table is invalidated and read again.
    STeamColorTable& table = colorTable();
    char name[8];
    for (int team = 0; team < kTeamColorEntries; ++team) {
        std::snprintf(name, sizeof name, "TC%d", team);
        table.team[team] = unpack(packedForName(symGetPtr(name)));
    }
    table.enemy = unpack(kPackedEnemy);
    table.own = Color{1.0f, 1.0f, 1.0f, 1.0f};
    table.built = true;
}

void teamColorTableInvalidate() {
    colorTable().built = false;
}

// With victimSide true the result is the team's own side, with false the opposing side. A watcher
// sees the table's colours, a player sees white for their own team and the enemy colour for the
// other.
Color teamColorRGBA(int team, bool victimSide) {
    STeamColorTable& table = colorTable();
    if (!table.built)
        initTeamColorTable();
    // With victimSide false, team 0 takes entry 1 and every other team entry 0, so the range check
    // matters only for a team passed straight through.
    if (spectatingOrReplaying()) {
        // A free-for-all's teams 4 and 5 have entries of their own; a team
        // outside the table shows as the enemy.
        const int entry = victimSide ? team : (team == 0 ? 1 : 0);
        return entry >= 0 && entry < kTeamColorEntries ? table.team[entry] : table.enemy;
    }
    // The lowest bit of the player index is the team: players 0, 2 and 4 are team 0. For local
    // player 3, team 1 gives white with victimSide true and the enemy colour with false.
    const bool own = team == (netLocalPlayerIndex() & 1);
    if (victimSide)
        return own ? table.own : table.enemy;
    return own ? table.enemy : table.own;
}

// ---------------------------------------------------------------------------
// The HUD menu

void hudSelectForPlayer(int slot) {
    // The symbols are all set before the menu is loaded at the end, so a menu that reads them
    // while loading finds the new values.
    publishTeamColor("TeamColor", slot);

    const bool watching = spectatingOrReplaying();
    const int own = watching ? 0 : slot;
    // The opposite parity of the slot: slot 2 gives 1 and slot 3 gives 0. A watcher has no side,
    // so the pair is fixed at 0 and 1.
    const int other = watching ? 1 : (~slot & 1);
    publishTeamColor("TC_LocalPlayer", own);
    publishTeamColor("TC_LocalPlayersEnemy", other);
    publishTeamColor("TC_SurvivalHorde", 6);
    symSetInt("VarnIndex", own);
    symSetInt("VarnIndexOther", other);
    char name[16];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "TeamColor%d", i);
        publishTeamColor(name, i);
    }

    // All three are cleared, whichever was up, so none of them stays beneath the one hudMenuName
    // picks.
    for (const char* menu : {"hudMain.txt", "hudSpectate.txt", "hudChallenge.txt"})
        runWithName("clearmenu", menu);
    dropPlayersWithoutCraft();
    runWithName("loadmenu", hudMenuName());
}

// A toggle that asks isMenuLoaded each time instead of keeping a flag, so it stays right when
// another path loaded or cleared the menu. The build tabs go and come with the menu.
void hudSwitchMenu() {
    const char* name = hudMenuName();
    if (isMenuLoaded(name)) {
        runWithName("clearmenu", name);
        clearBuildTabMenus();
    } else {
        runWithName("loadmenu", name);
        hudShowBuildTabs(watchedPlayer, watchedPlayer);
    }
}

// ---------------------------------------------------------------------------
// The spectator's keys

void spectatorKeysUpdate() {
    // Leaves the stored keys as they are; hudWidgetReset is what clears them.
    if (!spectatingOrReplaying())
        return;
    SSpectatorKeys& keys = spectatorKeys();
    CPlayerInput input;
    // Bindings and pad sticks are merged into one set of bits, so the code below treats both
    // alike.
    const uint64_t bits = samplePlayerBindingBits(0) | input.PollPadSticks(0);
    input.Update(bits);
    // SetChanged needs the bits of the update before, so it must come ahead of the line that
    // overwrites them; otherwise the new state would be compared with itself.
    input.SetChanged(keys.previousBits);
    keys.previousBits = input.held;

    for (const SScrollKey& key : kScrollKeys)
        if (input.IsHeld(key.action))
            consoleExecute(key.line);

    // Switching to the manual or team camera while the key is still held also ends the hiding, and
    // the menu is loaded again.
    const bool hide = input.IsHeld(kActCloseZoom) && !spectatorCamera.manualCamera && !spectatorCamera.teamCamera;
    if (hide != keys.hidden) {
        keys.hidden = hide;
        runWithName(hide ? "clearmenu" : "loadmenu", "hudSpectate");
    }

    // The list's order is a priority: if the first player's key and pause go down in the same
    // update, only "camera watch 0" runs.
    for (const SSpectatorAction& entry : kSpectatorActions) {
        if (!input.IsPressed(entry.action))
            continue;
        if (entry.line != nullptr)
            consoleExecute(entry.line);
        else if (entry.action == kActSpecPause)
            netToggleSpectatorPause();
        else
            hudSwitchMenu();
        break;
    }
}

// Forgets both the held bits and the hidden flag, so a key already down at the next update counts
// as a change.
void hudWidgetReset() {
    spectatorKeys() = SSpectatorKeys();
}

// The fresh table has built false, so the next colour lookup reads the symbols again.
void spectatorKeysResetForTest() {
    hudWidgetReset();
    colorTable() = STeamColorTable();
}
