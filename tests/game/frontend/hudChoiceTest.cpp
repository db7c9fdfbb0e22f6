// The in-match HUD: which HUD menu is shown, the team colours as RGBA, the
// build tabs' places, a build entry's trimmed name and the spectator's
// keys. The HUD menus and their records are the game's own data files,
// packed and mounted; the keys are those of the game's binding file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "game/online/netClient.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/eventFeed.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// The three whole HUDs and the six build tabs. SetUp packs exactly these menu files, so a test
// that loads another HUD menu has to add it here.
const char* const kHudMenus[] = {"hudMain.txt",      "hudSpectate.txt",  "hudChallenge.txt", "hudBuildTab0.txt",
                                 "hudBuildTab1.txt", "hudBuildTab2.txt", "hudBuildTab3.txt", "hudBuildTab4.txt",
                                 "hudBuildTab5.txt"};

// A symbol that does not exist gives "<missing>". A null pointer must not be turned into a
// std::string, and the marker makes a failed comparison easy to read.
std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// Red goes to the high byte and alpha to the low one, each rounded to the nearest value. Channels
// must lie between 0 and 1, as nothing is clamped.
uint32_t packed(const Color& c) {
    auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

// The roots of one menu file, in list order.
std::vector<const CMenuItem*> rootsOf(const char* file) {
    std::vector<const CMenuItem*> out;
    for (const CMenuItem* root : menuList())
        if (root->menuFileName == file) out.push_back(root);
    return out;
}

// Searches depth first, the item itself before its children, and returns the first match or null.
// The item passed in must not be null.
const CMenuItem* findItem(const CMenuItem* item, const char* name) {
    if (item->Name == name) return item;
    for (const CMenuItem* child : item->children)
        if (const CMenuItem* found = findItem(child, name)) return found;
    return nullptr;
}

// Mounts the HUD's menus, their records and the key bindings as one pack and loads them for each
// test. Menus, players, keys and network state live in globals, so Reset() clears them both before
// and after a test.
class HudChoice : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        // Both "Tank" and "Tank_" are in the catalogue, so a lookup made with the untrimmed name
        // would find a type as well, but the wrong one. "Ghost" is left out on purpose for the
        // case of an unknown type.
        test_units::loadCatalogueText(test_units::typeBlock("Tank", 1) + test_units::typeBlock("Tank_", 1) +
                                      test_units::typeBlock("Bike", 1));
        test_packs::Members members = menu_records::base();
        members.push_back({"data/gameScripts/MenuObjects/hud.txt",
                           test_packs::sourceText("data/gameScripts/MenuObjects/hud.txt")});
        for (const char* menu : kHudMenus) {
            const std::string path = std::string("data/menus/") + menu;
            members.push_back({path, test_packs::sourceText(path)});
        }
        members.push_back({kBindingsFile, test_packs::sourceText(kBindingsFile)});
        // The pack must be mounted before the records and bindings below are loaded, because both
        // are read from it. The base folder is set ahead of the records for the same reason.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members, "hud"));
        recordSetBaseFolder("data/gameScripts");
        ASSERT_NE(loadMenuObjectRecords(), nullptr);
        ASSERT_TRUE(loadInputActions(kBindingsFile));
        // Comes after loadInputActions, so that the player's actions are set up with the bindings
        // already loaded.
        initPlayerInputActions();
        const char* names[] = {"Blue", "Red", "Green", "Yellow", "Purple", "Orange"};
        for (int i = 0; i < 6; ++i) symSet(("TC" + std::to_string(i)).c_str(), names[i]);
    }
    void TearDown() override {
        Reset();
        unmountAllPacks();
        unitTypeTableResetForTest();
        menuRecordsResetForTest();
        inputActionsResetForTest();
    }
    // Also called between the cases of one test. It clears the running state but leaves the
    // mounted pack, the records and the bindings in place, so menus can be loaded again right
    // after it.
    static void Reset() {
        clearMenuList();
        mapMenuStateReset();
        spectatorKeysResetForTest();
        destroyAllPlayers();
        matchStateReset();
        setNetConnectionState(false, false);
        setNetLocalPlayerIndex(0);
        setSessionFlags(0);
        keyStatesResetForTest();
    }
    static void Players(int count) {
        // The argument is the last slot wanted, not the number of players: four players ask for
        // slot 3.
        ensurePlayerCount(count - 1);
        for (int slot = 0; slot < count; ++slot) {
            CPlayer& p = *playerAt(slot);
            p.index = slot;
            // Teams alternate by slot, so slots 0 and 2 are on team 0 and slots 1 and 3 on team 1.
            p.team = slot & 1;
            p.SetExists(true);
        }
    }
    // The last argument of setKeyBits is true for a released key, hence the negation. The new
    // state has no effect until spectatorKeysUpdate() runs.
    static void Key(const char* name, bool down) { setKeyBits(0, keyCodeByName(name), !down); }
};

// ---------------------------------------------------------------------------
// The HUD menu

TEST_F(HudChoice, TheHudFollowsTheModeAndTheWatchedPlayer) {
    struct Case {
        const char* name;
        int         mode;
        bool        spectating;
        int         slot;
        const char* menu;
        const char* varnIndex;
        const char* other;
        const char* ownColour;
    };
    const Case cases[] = {
        {"a player of a free-for-all", kGameModeFreeForAll, false, 3, "hudMain.txt", "3", "0", "Yellow"},
        {"slot 0", kGameModeFreeForAll, false, 0, "hudMain.txt", "0", "1", "Blue"},
        {"a spectator sees sides 0 and 1", kGameModeFreeForAll, true, 3, "hudSpectate.txt", "0", "1", "Blue"},
        {"a challenge", 3, false, 0, "hudChallenge.txt", "0", "1", "Blue"},
        {"the win challenge is a full match", 6, false, 1, "hudMain.txt", "1", "0", "Red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        GameMode = c.mode;
        setNetConnectionState(c.spectating, c.spectating);
        hudSelectForPlayer(c.slot);
        hudSelectForPlayer(c.slot);   // chosen again: still one copy of every HUD item
        EXPECT_EQ(sym("VarnIndex"), c.varnIndex);
        EXPECT_EQ(sym("VarnIndexOther"), c.other);
        EXPECT_EQ(sym("TC_LocalPlayer"), c.ownColour);
        // Checks the loaded flag and the item list separately, since a menu marked as dropped
        // could still have items left in the list.
        for (const char* menu : {"hudMain.txt", "hudSpectate.txt", "hudChallenge.txt"}) {
            const bool shown = std::string(menu) == c.menu;
            EXPECT_EQ(isMenuLoaded(menu), shown) << menu;
            EXPECT_EQ(rootsOf(menu).empty(), !shown) << menu;
        }
        // The three files have 7, 6 and 5 roots, and the sum over all of them must equal the one
        // shown. A second copy from the repeated call would double it, for example to 14 for
        // hudMain.
        EXPECT_EQ(rootsOf("hudMain.txt").size() + rootsOf("hudSpectate.txt").size() +
                      rootsOf("hudChallenge.txt").size(),
                  std::string(c.menu) == "hudMain.txt" ? 7u : std::string(c.menu) == "hudSpectate.txt" ? 6u : 5u);
    }
    // The team colour symbols every HUD element reads (of slot 1, chosen
    // last).
    EXPECT_EQ(sym("TeamColor"), "Red");
    EXPECT_EQ(sym("TeamColor5"), "Orange");
    EXPECT_EQ(sym("TC_SurvivalHorde"), "");
}

// The item names hold no player number, but the console symbols they read must: for slot 1 the
// credits item reads "Credits1" and the second ability "Varn1AB2". A HUD left on slot 0 would show
// another player's values.
TEST_F(HudChoice, TheMainHudReadsTheFollowedPlayersSymbols) {
    hudSelectForPlayer(1);
    const std::vector<const CMenuItem*> roots = rootsOf("hudMain.txt");
    const CMenuItem* credits = nullptr;
    const CMenuItem* ability = nullptr;
    // An item may sit at any depth under any root, so every root is searched and the first hit is
    // kept.
    for (const CMenuItem* root : roots) {
        if (credits == nullptr) credits = findItem(root, "HudCredits");
        if (ability == nullptr) ability = findItem(root, "HudAbility2");
    }
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->RenderCB_ConsoleSymbol, "Credits1");
    ASSERT_NE(ability, nullptr);
    // Fatal, because the lines below index the children directly.
    ASSERT_EQ(ability->children.size(), 4u);
    EXPECT_EQ(ability->children[0]->RenderCB_ConsoleSymbol, "Varn1AB2");
    EXPECT_EQ(ability->children[1]->RenderCB_ConsoleSymbol, "Varn1ABLvl2");
    EXPECT_EQ(ability->children[2]->RenderCB_ConsoleSymbol, "Varn1AB2CDT");
}

// Hiding must remove the HUD and its build tabs, and showing it again must bring back both. The
// tabs are made from the player's build queue, which is why an entry is queued first.
TEST_F(HudChoice, ToggleGameUiSwitchesTheHudAndItsBuildTabs) {
    Players(1);
    CBuildEntry entry;
    entry.name = "Tank";
    entry.remaining = entry.total = 4.0f;
    playerAt(0)->buildQueue.push_back(entry);
    consoleExecute("loadmenu hudMain");   // (choosing the HUD would drop a player without a craft)
    ASSERT_TRUE(isMenuLoaded("hudMain"));
    hudSwitchMenu();
    EXPECT_FALSE(isMenuLoaded("hudMain"));
    EXPECT_TRUE(rootsOf("hudMain.txt").empty());
    EXPECT_TRUE(rootsOf("hudBuildTab0.txt").empty());
    // The HUD was first loaded by a plain loadmenu, so the build tab found below is one that this
    // second switch created.
    hudSwitchMenu();
    EXPECT_TRUE(isMenuLoaded("hudMain"));
    EXPECT_EQ(rootsOf("hudMain.txt").size(), 7u);
    EXPECT_EQ(rootsOf("hudBuildTab0.txt").size(), 1u) << "the watched player's tabs come back";
}

// ---------------------------------------------------------------------------
// Team colours

TEST_F(HudChoice, TeamColoursAsRgbaForPlayersAndSpectators) {
    symSet("TC0", "blue");
    symSet("TC2", "Yellow");
    symSet("TC3", "Violet");
    struct Case {
        const char* name;
        bool        spectating;
        int         local;
        int         team;
        bool        victim;
        uint32_t    rgba;
    };
    // For a player the result depends on whether the side asked for is his own. Local player 3 is
    // on team 1, so with team 1 as the attacker the colour is the enemy's red, and with team 0 it
    // is white.
    const Case cases[] = {
        {"a lower-case b is the fourth colour", true, 0, 0, true, 0x3e5ea4ffu},
        {"Red", true, 0, 1, true, 0xbf3e30ffu},
        {"Yellow", true, 0, 2, true, 0xb68838ffu},
        {"any other letter", true, 0, 3, true, 0x3e5ea4ffu},
        {"team 4 has its own entry, not team 0's", true, 0, 4, true, 0xbf3e30ffu},   // "Red"
        {"team 5 has its own entry", true, 0, 5, true, 0x3e5ea4ffu},                 // "Orange"
        {"the attacker side of team 0 is team 1", true, 0, 0, false, 0xbf3e30ffu},
        {"the attacker side of team 2 is team 0", true, 0, 2, false, 0x3e5ea4ffu},
        {"a team outside the table", true, 0, 9, true, 0xbf3e30ffu},
        {"own side as the victim: white", false, 2, 0, true, 0xffffffffu},
        {"the other side as the victim: the enemy", false, 2, 1, true, 0xbf3e30ffu},
        {"own side as the attacker: the enemy", false, 3, 1, false, 0xbf3e30ffu},
        {"the other side as the attacker: white", false, 3, 0, false, 0xffffffffu},
    };
    // Has to be set before the loop asks for the first colour, because the table is filled from
    // the symbols once and then kept.
    symSet("TC4", "Red");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNetConnectionState(c.spectating, c.spectating);
        setNetLocalPlayerIndex(c.local);
        EXPECT_EQ(packed(teamColorRGBA(c.team, c.victim)), c.rgba);
    }
}

// Ties the table's life to the feed: a new symbol value is ignored while the table stands, and
// eventFeedClear() makes the next request read it. Code that changes a team's colour during a
// match has to clear the feed before the change is seen.
TEST_F(HudChoice, TheColourTableIsReadAgainOnlyAfterTheFeedIsCleared) {
    setNetConnectionState(true, true);
    EXPECT_EQ(packed(teamColorRGBA(1, true)), 0xbf3e30ffu);
    symSet("TC1", "Green");
    EXPECT_EQ(packed(teamColorRGBA(1, true)), 0xbf3e30ffu) << "built once";
    eventFeedClear();
    EXPECT_EQ(packed(teamColorRGBA(1, true)), 0x4abe3bffu);
}

// ---------------------------------------------------------------------------
// Build tabs

TEST_F(HudChoice, BuildTabsStackDownwardNinetyApart) {
    for (const bool survival : {false, true}) {
        SCOPED_TRACE(survival ? "Survival" : "free-for-all");
        Reset();
        GameMode = survival ? kGameModeSurvival : kGameModeFreeForAll;
        // Must follow Reset(), which destroys all players.
        Players(1);
        for (int tab : {2, 0, 4}) {   // tabs in any slot order: placed in queue order
            CBuildEntry entry;
            entry.name = "Tank";
            entry.tab = tab;
            playerAt(0)->buildQueue.push_back(entry);
        }
        hudShowBuildTabs(0, 0);
        const int first = survival ? 260 : 215;
        const int expected[][2] = {{2, first}, {0, first + 90}, {4, first + 180}};
        for (const auto& e : expected) {
            const std::string file = "hudBuildTab" + std::to_string(e[0]) + ".txt";
            const std::vector<const CMenuItem*> roots = rootsOf(file.c_str());
            ASSERT_EQ(roots.size(), 1u) << file;
            // The tab's number is part of the item's name, so this also shows that each file was
            // loaded for its own tab.
            EXPECT_EQ(roots[0]->Name, "HudBuildTab__" + std::to_string(e[0]));
            EXPECT_EQ(roots[0]->Y, e[1]) << file;
            EXPECT_EQ(roots[0]->X, -8) << file;
        }
    }
}

// TrimName() drops a trailing underscore and then looks the type up again by the shortened name.
// If no such type exists the name is still shortened but the id is left as it was.
TEST_F(HudChoice, ABuildEntryShowsItsNameWithoutTheTrailingUnderscore) {
    struct Case {
        const char* name;
        const char* shown;
        const char* typeOf;   // null: the id given stays
    };
    const Case cases[] = {
        {"Tank_", "Tank", "Tank"},
        {"Bike", "Bike", "Bike"},
        {"Ghost_", "Ghost", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBuildEntry entry;
        entry.name = c.name;
        // An id set beforehand, so that one which was kept can be told from one that was looked
        // up. "Bike" has no underscore, yet its id is still replaced.
        entry.typeId = 77;
        entry.order = 0;
        entry.TrimName();
        EXPECT_EQ(entry.name, c.shown);
        EXPECT_EQ(entry.typeId, c.typeOf != nullptr ? unitTypeIdByName(c.typeOf) : 77);
    }
}

// ---------------------------------------------------------------------------
// The spectator's keys

TEST_F(HudChoice, TheSpectatorsKeysRunCameraAndHudCommands) {
    Players(4);
    setNetConnectionState(true, true);
    consoleExecute("loadmenu hudSpectate");

    // Move Left and Move Up held together scroll by both lines, frame by
    // frame.
    const Vec3 start = spectatorCamera.manualTarget;
    Key("A", true);
    Key("W", true);
    spectatorKeysUpdate();
    spectatorKeysUpdate();
    // Scrolling goes on for as long as the keys are held: two updates of 0.4 each give 0.8 along
    // both axes, left being negative x and up positive y.
    EXPECT_NEAR(spectatorCamera.manualTarget.x - start.x, -0.8f, 1e-4f);
    EXPECT_NEAR(spectatorCamera.manualTarget.y - start.y, 0.8f, 1e-4f);
    Key("A", false);
    Key("W", false);
    spectatorKeysUpdate();

    // SpecP3 and SpecNext pressed in one frame: only "camera watch 2".
    consoleExecute("camera watch 0");
    Key("3", true);
    Key("Space", true);
    spectatorKeysUpdate();
    // Key 3 stands for the third player, which is slot 2, counted from 0.
    EXPECT_EQ(watchedPlayer, 2);
    spectatorKeysUpdate();   // still held: not pressed again
    EXPECT_EQ(watchedPlayer, 2);
    Key("3", false);
    Key("Space", false);
    spectatorKeysUpdate();

    // Close Zoom hides the HUD while it is held on a single player.
    Key("Z", true);
    spectatorKeysUpdate();
    EXPECT_FALSE(isMenuLoaded("hudSpectate"));
    // A second update with the key still down must leave the HUD hidden; a command run on every
    // frame would switch it back on.
    spectatorKeysUpdate();
    EXPECT_FALSE(isMenuLoaded("hudSpectate"));
    Key("Z", false);
    spectatorKeysUpdate();
    EXPECT_TRUE(isMenuLoaded("hudSpectate"));
    // Six roots are one copy of the menu, so hiding and showing have not piled up items.
    EXPECT_EQ(rootsOf("hudSpectate.txt").size(), 6u);

    // The pause key and Toggle Game UI.
    Key("P", true);
    spectatorKeysUpdate();
    EXPECT_TRUE(netSpectatorPaused());
    // Releasing P and pressing F9 are seen by the same update. The release must not end the pause,
    // which is checked again after the HUD has been switched off.
    Key("P", false);
    Key("F9", true);
    spectatorKeysUpdate();
    EXPECT_FALSE(isMenuLoaded("hudSpectate"));
    EXPECT_TRUE(netSpectatorPaused());

    // A player's client leaves the keys alone.
    Key("F9", false);
    // With the spectating state off, the update must run no spectator command, even for a key that
    // has just gone down.
    setNetConnectionState(false, false);
    Key("3", true);
    spectatorKeysUpdate();
    EXPECT_EQ(watchedPlayer, 2);
}

// A match ends while "Close Zoom" hides the spectator's HUD; the next
// match's HUD choice loads it again, and the key still held hides it again.
TEST_F(HudChoice, TheHudWidgetResetForgetsTheKeysOfTheMatchBefore) {
    Players(2);
    setNetConnectionState(true, true);
    consoleExecute("camera watch 0");
    consoleExecute("loadmenu hudSpectate");
    Key("Z", true);
    spectatorKeysUpdate();
    // Fatal, since the rest means nothing unless the held key has hidden the HUD first.
    ASSERT_FALSE(isMenuLoaded("hudSpectate"));

    hudWidgetReset();
    consoleExecute("loadmenu hudSpectate");
    spectatorKeysUpdate();
    EXPECT_FALSE(isMenuLoaded("hudSpectate")) << "the held key hides the new match's HUD";
    Key("Z", false);
    // The release brings back the HUD that was hidden after the reset. The root count then shows
    // that the hiding from the old match did not add a second copy.
    spectatorKeysUpdate();
    EXPECT_TRUE(isMenuLoaded("hudSpectate"));
    EXPECT_EQ(rootsOf("hudSpectate.txt").size(), 6u) << "loaded once";
}

}  // namespace
