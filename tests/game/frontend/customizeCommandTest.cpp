// The "customize" command's dispatcher and its drawer sub-commands: token
// counts and usage reports, list keywords, the drawer row rule of both
// drawers with their refreshes, drawer cells in every shop state, the class
// filter, the army slots, the loadout summary, and the refusal of remote
// lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeDrawer.h"
#include "game/frontend/frontEndCommands.h"
#include "game/online/backendConnection.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"

namespace {

using online_kit::catalogueRecord;
using online_kit::ShopState;
using script_test::sym;

// Runs "customize" console lines and checks what they leave behind: symbols, the drawer's offset,
// entry count and class filter, queued lines and console reports. A test first feeds the wallet,
// then Load mounts the catalogue text with a small menu and opens it, and Run executes the line
// under test. The menu's one item raises "Refreshes" whenever it is created, which is how a drawer
// refresh is counted. Catalogue, wallet, drawer and symbols are global, so Reset runs around each
// test and again inside loops that load a new catalogue per case. The helpers here turn the kit's
// records into catalogue text.
const char* categoryOf(int kind) {
    switch (kind) {
    case 0: return "Pilot";
    case 1: return "Color";
    case 6: return "Item";
    case 8: return "Flair";
    case 9: return "Pet";
    case 10: return "PartPrimary";
    case 11: return "PartEngine";
    case 12: return "PartStructural";
    case 13: return "PartSpecial";
    case 14: return "PartCore";
    case 15: return "Misc";
    default: return "None";
    }
}

// The catalogue block of a record built by the kit, so that the catalogue
// holds what the kit set the wallet up for.
std::string blockOf(const CUnlockInfo& record, const std::string& extra = "") {
    std::string text = "unlockType " + record.name + " {\n\tcategory " + categoryOf(record.kind) + "\n";
    text += "\tpath icons/" + record.name + "\n";
    // A record gets either the variant line or a description symbol, not both. The description
    // name, "Kit9_0Desc" for example, is what the tip of an owned cell is expected to show.
    if (record.variant) text += "\tvariantCfg\n";
    else text += "\tdescSymbol " + record.name + "Desc\n";
    if (!record.requiredItem.empty()) text += "\tneedToUnlock " + record.requiredItem + "\n";
    // The extra text lands before the closing brace, so it must consist of whole lines with their
    // own tab and newline, as DisabledCheck passes them.
    return text + extra + "}\n";
}

// `count` owned pets, "Pet0", "Pet1", ...
std::string ownedPets(int count) {
    // The wallet is fed as a side effect while the text is built. Since Reset clears the wallet, a
    // call has to come after Reset, and the text still has to be passed to Load. A count of 0
    // feeds nothing and gives an empty text.
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Pet" + std::to_string(i);
        feedUnlockedItem(name);
        text += "unlockType " + name + " {\n\tcategory Pet\n}\n";
    }
    return text;
}

class CustomizeCommand : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Clears each store the tests write to. Wallet feeds and kit records made before this call are
    // lost, so a loop that calls it must feed again afterwards.
    static void Reset() {
        clearMenuList();
        menuRecordsResetForTest();
        recordScriptReset();
        unmountAllPacks();
        unlockCatalogueResetForTest();
        walletFeedReset();
        resetDrawerState();
        floatSymResetForTest();
        localizationResetForTest();
        symTableReset();
        script_test::drainPending();
        backendResetForTest();
        clearConsoleReports();
    }

    // The catalogue text as the game's catalogue file, and a drawer menu
    // whose item counts its refreshes in "Refreshes".
    static void Load(const std::string& catalogue) {
        test_packs::Members members =
            menu_records::members(
            "add MenuObject\nset Name Drawer FilterName CustomDrawer CommandOnCreate \"sym inc Refreshes\"\n");
        members.push_back({"data/menus/drawer.txt", "MO Drawer {\n}\n"});
        // The text goes in under the game's own catalogue file name, which is where
        // loadUnlockCatalogue looks for it.
        members.push_back({kUnlockCatalogueFile, catalogue});
        // A failed ASSERT only returns from Load and does not stop the calling test. Callers
        // therefore wrap Load in ASSERT_NO_FATAL_FAILURE as well.
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
        loadUnlockCatalogue();
        loadMenu("drawer.txt", 0.0f);
        ASSERT_EQ(menuList().size(), 1u);
        // Set after the menu is open, because creating the item on opening runs the counting
        // command too. From here the number stands for refreshes caused by the test.
        symSet("Refreshes", "0");
        // Drops whatever the loading reported, so that a later report belongs to the line under
        // test.
        clearConsoleReports();
    }

    static int Refreshes() { return symGetInt("Refreshes"); }

    static void Run(const std::string& line) { consoleExecute(line.c_str()); }

    // Copies the texts of the lines waiting to run. swapArmySlots leaves its menu refresh here,
    // while a drawer refresh has already been counted when Run returns.
    static std::vector<std::string> Queued() {
        std::vector<std::string> lines;
        for (const auto& p : script_test::pendingLines()) lines.push_back(p.text);
        return lines;
    }
};

// ---------------------------------------------------------------------------
// The dispatcher

// Wrong counts and unknown words end in the command's usage report; a
// sub-command that accepts the count runs even with odd arguments.
TEST_F(CustomizeCommand, TokenCountsAndUsageReports) {
    ASSERT_NO_FATAL_FAILURE(Load(ownedPets(3)));
    // Two kinds of refusal are told apart by the key. slotCheck without the last word has a wrong
    // count and ends in the general "ccmd.customize"; with "pad" added the count is right, and the
    // unknown list "cats" ends in "ccmd.customize.slotCheck".
    const struct {
        const char* line;
        const char* report;   // the usage key in the last report, or "" for none
    } cases[] = {
        {"customize", ""},
        {"customize nothing", "ccmd.customize"},
        {"customize slotUnlock k pets 0", "ccmd.customize"},
        {"customize slotUnlock k pets 0 _R extra", "ccmd.customize"},
        {"customize slotTrial pets", "ccmd.customize"},
        {"customize slotCheck pets 0 _I _P _D _G _H _K _Dm", "ccmd.customize"},
        {"customize scrollCfg", "ccmd.customize"},
        {"customize scrollCfg pets extra", "ccmd.customize"},
        {"customize scrollUpdateLobby 6", "ccmd.customize"},
        {"customize swapArmySlots 1", "ccmd.customize"},
        {"customize gatherLoadoutStats Key", "ccmd.customize"},
        {"customize scrollUpdate any number of words", ""},
        {"customize SCROLLRESET", ""},
        {"customize scrollCfg cats", "ccmd.customize.scrollCfg"},
        {"customize scrollCfgLobby cats", "ccmd.customize.scrollCfg"},
        {"customize disabledCheck cats 0 _R", "ccmd.customize.disabledCheck"},
        {"customize slotCheck cats 0 _I _P _D _G _H _K _Dm pad", "ccmd.customize.slotCheck"},
        {"customize slotExecClass cats 0", "ccmd.customize.slotExecClass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        clearConsoleReports();
        // True for refused lines too: the command was found, and the refusal shows in the report
        // alone.
        EXPECT_TRUE(consoleExecute(c.line));
        if (c.report[0] == '\0') {
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        } else {
            // The closing bracket belongs to the search. Without it "ccmd.customize" would also
            // match the longer keys of the sub-commands.
            EXPECT_NE(lastConsoleReport().find(std::string("[msg: ") + c.report + "]"), std::string::npos)
                << lastConsoleReport();
        }
    }
    // Checked once after the whole table, so it covers the accepted lines as well: scrollUpdate
    // and scrollReset have nothing to move while offset and count are zero.
    EXPECT_EQ(Refreshes(), 0) << "no refused line refreshed the drawer";
    EXPECT_EQ(drawerEntryCount(), 0) << "no refused line counted entries";
}

TEST_F(CustomizeCommand, ListKeywordsAndTheirSlotSymbols) {
    // A digit at the end picks the slot and leaves the kind alone: "flair2" and "flairs" are both
    // kind 8, but only the first writes "2" to _FlairSelSlot. "pet4" is no known slot and gives
    // -1, not the pet list.
    const struct {
        const char* word;
        int         kind;
        const char* flairSlot;
        const char* petSlot;
    } cases[] = {
        {"pilots", 0, "<missing>", "<missing>"}, {"Colors", 1, "<missing>", "<missing>"},
        {"varns", 2, "<missing>", "<missing>"},  {"units", 4, "<missing>", "<missing>"},
        {"boost", 5, "<missing>", "<missing>"},  {"items", 6, "<missing>", "<missing>"},
        {"bundle", 7, "<missing>", "<missing>"}, {"flair2", 8, "2", "<missing>"},
        {"FLAIR3", 8, "3", "<missing>"},         {"flairs", 8, "<missing>", "<missing>"},
        {"pet1", 9, "<missing>", "1"},           {"pets", 9, "<missing>", "<missing>"},
        {"partprimary", 10, "<missing>", "<missing>"}, {"partcore", 14, "<missing>", "<missing>"},
        {"misc", 15, "<missing>", "<missing>"},  {"rebuy", 16, "<missing>", "<missing>"},
        {"pet4", -1, "<missing>", "<missing>"},  {"", -1, "<missing>", "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // A slot symbol stays until it is overwritten, so without this "flairs" would still see
        // the 3 written by "FLAIR3".
        symTableReset();
        EXPECT_EQ(customizeListKind(c.word), c.kind);
        EXPECT_EQ(sym("_FlairSelSlot"), c.flairSlot);
        EXPECT_EQ(sym("_PetSelSlot"), c.petSlot);
    }

    // Read through a sub-command the keyword has its side effect too.
    ASSERT_NO_FATAL_FAILURE(Load(""));
    // The slot symbol is written even though the catalogue is empty and the drawer has nothing to
    // show.
    Run("customize scrollCfg flair2");
    EXPECT_EQ(sym("_FlairSelSlot"), "2");
}

// ---------------------------------------------------------------------------
// The drawers

TEST_F(CustomizeCommand, ScrollCfgCountsTheDrawerAndShowsTheBarAbove24) {
    const struct {
        int         pets;
        const char* hidden;
    } cases[] = {{0, "1"}, {24, "1"}, {25, "0"}};
    // 24 cells fill the drawer exactly, so the bar appears with the 25th entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pets);
        // Must come before ownedPets, which feeds the wallet that this clears.
        Reset();
        ASSERT_NO_FATAL_FAILURE(Load(ownedPets(c.pets)));
        // Offset and bar position start away from zero, so the zeros checked below prove that
        // scrollCfg wrote them.
        setDrawerOffset(12);
        floatSymSet("customDrawerPos", 0.7f);
        Run("customize scrollCfg pets");
        EXPECT_EQ(drawerEntryCount(), c.pets);
        EXPECT_EQ(sym("HideCustomDrawerScrollBar"), c.hidden);
        EXPECT_EQ(drawerOffset(), 0);
        float pos = -1.0f;
        EXPECT_TRUE(floatSymGet("customDrawerPos", pos));
        EXPECT_EQ(pos, 0.0f);
        EXPECT_EQ(Refreshes(), 1);
    }
}

// Four rows of six; the offset moves in whole rows and refreshes the drawer
// only when it changes.
TEST_F(CustomizeCommand, ScrollUpdateFollowsTheBarInWholeRows) {
    // The offset is 6 times the rounded product of the bar position and the rows beyond the four
    // shown. 31 entries make 6 rows, 2 of them beyond: position 0.5 gives 1 row and offset 6,
    // position 1 gives 2 rows and offset 12. At 0.25 the product is 0.5, which rounds down to 0.
    // Positions outside 0 to 1 act like the nearer end, so 3.0 also gives 12.
    const struct {
        const char* name;
        int         entries;
        float       pos;
        int         before;
        int         offset;
        int         refreshes;
    } cases[] = {
        {"25 at the bottom: one row beyond", 25, 1.0f, 0, 6, 1},
        {"31 half way: x R = 1", 31, 0.5f, 0, 6, 1},
        {"31 at a quarter: an exact half rounds down", 31, 0.25f, 0, 0, 0},
        {"31 at the bottom: two rows", 31, 1.0f, 0, 12, 1},
        {"31 past the bottom", 31, 3.0f, 6, 12, 1},
        {"31 at the top", 31, 0.0f, 6, 0, 1},
        {"31 above the top", 31, -0.5f, 6, 0, 1},
        {"unchanged: no refresh", 31, 0.5f, 6, 6, 0},
        {"24 at the bottom stays at 0", 24, 1.0f, 0, 0, 0},
        {"24 with a stale offset goes back to 0", 24, 1.0f, 6, 0, 1},
        {"no entries", 0, 0.5f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(Load(ownedPets(c.entries)));
        // Counts the entries that scrollUpdate works from. It also zeroes offset and position and
        // refreshes once, so the counter, the starting offset and the bar position can only be set
        // after it.
        Run("customize scrollCfg pets");
        symSet("Refreshes", "0");
        setDrawerOffset(c.before);
        floatSymSet("customDrawerPos", c.pos);
        Run("customize scrollUpdate");
        EXPECT_EQ(drawerOffset(), c.offset);
        EXPECT_EQ(Refreshes(), c.refreshes);
    }
}

TEST_F(CustomizeCommand, TheLobbyDrawer) {
    ASSERT_NO_FATAL_FAILURE(Load(ownedPets(36)));
    // The reset of the closing dialogs: nothing refreshed.
    setDrawerOffset(12);
    // A count that does not match the 36 loaded pets, so the 0 below shows that the line without a
    // list clears it.
    setDrawerEntryCount(40);
    floatSymSet("customDrawerPosLobby", 0.5f);
    Run("customize scrollCfgLobby");
    EXPECT_EQ(drawerEntryCount(), 0);
    EXPECT_EQ(drawerOffset(), 0);
    EXPECT_EQ(sym("HideLobbyScrollBar"), "1");
    float pos = -1.0f;
    EXPECT_TRUE(floatSymGet("customDrawerPosLobby", pos));
    EXPECT_EQ(pos, 0.0f);
    EXPECT_EQ(Refreshes(), 0);

    // The optional last word is the number of cells the menu shows. The bar is hidden once all 36
    // entries fit, so 36 and 40 hide it and 12 does not. The entry count stays 36 either way.
    const struct {
        const char* line;
        const char* hidden;
    } configs[] = {
        {"customize scrollCfgLobby pets", "0"},      // 35 visible of 36
        {"customize scrollCfgLobby pets 36", "1"},
        {"customize scrollCfgLobby pets 40", "1"},
        {"customize scrollCfgLobby pets 12", "0"},
    };
    for (const auto& c : configs) {
        SCOPED_TRACE(c.line);
        symSet("Refreshes", "0");
        // A non-zero start, so that the return to 0 is visible for each line.
        setDrawerOffset(6);
        Run(c.line);
        EXPECT_EQ(drawerEntryCount(), 36);
        EXPECT_EQ(sym("HideLobbyScrollBar"), c.hidden);
        EXPECT_EQ(drawerOffset(), 0);
        EXPECT_EQ(Refreshes(), 1);
    }

    // Rows of the menu's width: 36 entries in rows of 4, 3 rows shown, so
    // 6 rows lie beyond.
    const struct {
        // The words after the sub-command are the row width and the rows shown. 36 / 4 = 9 rows
        // less 3 shown leaves 6: position 0.5 gives 3 rows and offset 12, and 0.25 gives 1.5, cut
        // to 1 row and offset 4. A width of 0 or a negative row count leaves the offset at 0.
        const char* line;
        float       pos;
        int         offset;
    } updates[] = {
        {"customize scrollUpdateLobby 4 3", 1.0f, 24},
        {"customize scrollUpdateLobby 4 3", 0.5f, 12},
        {"customize scrollUpdateLobby 4 3", 0.25f, 4},     // 1.5 rounds down
        {"customize scrollUpdateLobby 6 6", 1.0f, 0},      // all 36 shown
        {"customize scrollUpdateLobby 0 3", 1.0f, 0},      // no row width
        {"customize scrollUpdateLobby 4 -3", 1.0f, 0},
    };
    // These lines carry no list, so they rely on the 36 entries counted by the last scrollCfgLobby
    // above.
    for (const auto& u : updates) {
        SCOPED_TRACE(std::string(u.line) + " at " + std::to_string(u.pos));
        // Starting from 0 makes the refresh check simple: a refresh is due just when the expected
        // offset is not 0.
        setDrawerOffset(0);
        symSet("Refreshes", "0");
        floatSymSet("customDrawerPosLobby", u.pos);
        Run(u.line);
        EXPECT_EQ(drawerOffset(), u.offset);
        EXPECT_EQ(Refreshes(), u.offset != 0 ? 1 : 0);
    }
}

TEST_F(CustomizeCommand, ScrollResetAndTheClassFilter) {
    std::string catalogue = ownedPets(0);
    // The order of the blocks matters for the lookups by index further down: Heavy is the first
    // pilot and Scout the second. Heavy names a class through classFilter, while Scout has only
    // its own inFilter.
    for (const char* block : {"unlockType Heavy {\n\tcategory Pilot\n\tclassFilter Tank\n}\n",
                              "unlockType Scout {\n\tcategory Pilot\n\tinFilter Fast\n}\n",
                              "unlockType Tank1 {\n\tcategory Flair\n\tinFilter Tank\n}\n",
                              "unlockType Fast1 {\n\tcategory Flair\n\tinFilter Fast\n}\n"}) {
        catalogue += block;
    }
    for (const char* name : {"Heavy", "Scout", "Tank1", "Fast1"}) feedUnlockedItem(name);
    ASSERT_NO_FATAL_FAILURE(Load(catalogue));

    Run("customize slotExecClass pilots Heavy");
    EXPECT_EQ(drawerClassFilter(), "Tank");
    // Both flairs are owned, but the filter is still "Tank" from the line before, which leaves
    // Tank1 and drops Fast1.
    Run("customize scrollCfg flairs");
    EXPECT_EQ(drawerEntryCount(), 1) << "only the class's entries";
    Run("customize slotExecClass pilots Scout");
    EXPECT_EQ(drawerClassFilter(), "Fast") << "without a class, the item's own";
    Run("customize clearClassFilter");
    EXPECT_EQ(drawerClassFilter(), "");
    // By index in the class drawer (offset added): the first with a class.
    setDrawerOffset(0);
    // The filter was just cleared, so "Tank" can only come from entry 0, Heavy.
    Run("customize slotExecClass pilots 0");
    EXPECT_EQ(drawerClassFilter(), "Tank");
    // There are two pilots, so index 5 finds nothing. The filter is kept and not emptied.
    Run("customize slotExecClass pilots 5");
    EXPECT_EQ(drawerClassFilter(), "Tank") << "no entry: the filter stays";

    // Offset, both bar positions and the filter left at "Tank" are all away from their rest values
    // now, so the checks below show that scrollReset puts each of them back.
    setDrawerOffset(6);
    floatSymSet("customDrawerPos", 0.5f);
    floatSymSet("customDrawerPosLobby", 0.5f);
    Run("customize scrollReset");
    EXPECT_EQ(drawerOffset(), 0);
    EXPECT_EQ(drawerClassFilter(), "");
    float pos = -1.0f;
    EXPECT_TRUE(floatSymGet("customDrawerPos", pos));
    EXPECT_EQ(pos, 0.0f);
    EXPECT_TRUE(floatSymGet("customDrawerPosLobby", pos));
    EXPECT_EQ(pos, 0.0f);
}

// ---------------------------------------------------------------------------
// Drawer cells

struct SCell {
    // The order matters: the case tables and cellSymbols fill these fields by position, following
    // the order of the symbol names in kCellArgs.
    std::string icon, path, disabled, greyed, hideCost, kudos, diamonds, tip;
};

SCell cellSymbols(int index) {
    // The first seven are the symbols whose names the command line supplies. The tip has no such
    // name: it is stored under a fixed prefix plus the cell's position in the visible drawer.
    return {sym("_I"),  sym("_P"), sym("_D"), sym("_G"), sym("_H"),
            sym("_K"),  sym("_Dm"), sym(("_CustomDrawerTip" + std::to_string(index)).c_str())};
}

// Seven symbol names and one more word. The last word is needed for the count, since slotCheck
// without it is refused. The leading space lets the text follow the index directly.
constexpr const char* kCellArgs = " _I _P _D _G _H _K _Dm pad";

// Every shop state of the kit, for a pet in a drawer of one.
TEST_F(CustomizeCommand, SlotCheckPublishesTheCellOfEachShopState) {
    // "<missing>" stands for a symbol that was not written at all. An owned pet has no price
    // written, and neither has one whose requirement is unmet, although an offer is fed for it
    // below.
    const struct {
        ShopState   state;
        SCell       cell;
        const char* hideTrial;
        const char* hideCount;
    } cases[] = {
        {online_kit::kShopOwned,
         {"Kit9_0Icon", "icons/Kit9_0", "0", "0", "1", "<missing>", "<missing>", "Kit9_0Desc"}, "1", "0"},
        {online_kit::kShopAvailable,
         {"Kit9_1Icon", "icons/Kit9_1", "0", "0", "0", "1,500", "20", "MF_CustomTip_Locked"}, "1", "1"},
        {online_kit::kShopOnTrial,
         {"Kit9_2Icon", "icons/Kit9_2", "0", "0", "1", "100", "0", "MF_CustomTip_OnTrial"}, "0", "1"},
        {online_kit::kShopRequirement,
         {"Kit9_3Icon", "icons/Kit9_3", "0", "1", "1", "<missing>", "<missing>", "MF_CustomTip_ItemUnavailable"}, "1", "1"},
        {online_kit::kShopLastDrop,
         {"Kit9_4Icon", "icons/Kit9_4", "0", "0", "0", "<missing>", "<missing>", "Kit9_4Desc"}, "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        Reset();
        // Sets up the wallet for the state as well as returning the record, so it has to follow
        // Reset.
        const CUnlockInfo record = catalogueRecord(9, c.state);
        if (c.state == online_kit::kShopAvailable || c.state == online_kit::kShopRequirement ||
            c.state == online_kit::kShopLastDrop) {
            FedStoreItem offer;
            // Published with a thousands separator, as "1,500" in the cell of the available pet.
            offer.kudos    = 1500;
            offer.diamonds = 20;
            feedStoreItem(record.name, offer);
        }
        // An inventory count is what makes the count visible: _CustomHideCount is "0" for this
        // state alone, and _CustomShowCount gives the 3.
        if (c.state == online_kit::kShopOwned) feedInventory(record.name, 3);
        ASSERT_NO_FATAL_FAILURE(Load(blockOf(record)));
        Run(std::string("customize slotCheck pets 0") + kCellArgs);
        const SCell got = cellSymbols(0);
        EXPECT_EQ(got.icon, c.cell.icon);
        EXPECT_EQ(got.path, c.cell.path);
        EXPECT_EQ(got.disabled, c.cell.disabled);
        EXPECT_EQ(got.greyed, c.cell.greyed);
        EXPECT_EQ(got.hideCost, c.cell.hideCost);
        EXPECT_EQ(got.kudos, c.cell.kudos);
        EXPECT_EQ(got.diamonds, c.cell.diamonds);
        EXPECT_EQ(got.tip, c.cell.tip);
        EXPECT_EQ(sym("_CustomHideTrial"), c.hideTrial);
        EXPECT_EQ(sym("_CustomHideCount"), c.hideCount);
        EXPECT_EQ(sym("_SlotCheckUnlockName_"), record.name);
        if (c.state == online_kit::kShopOwned) {
            EXPECT_EQ(sym("_CustomShowCount"), "3");
        }
        if (c.state == online_kit::kShopRequirement) {
            EXPECT_EQ(sym("UnlockLvl"), "0") << "zeros are written too";
            EXPECT_EQ(sym("PartPntsReq"), "0");
            EXPECT_EQ(sym("_CustomHideBlockSlash"), "1");
        }
    }
}

// The index is of the visible drawer: the offset is added for the lookup,
// not for the tip; a cell past the end is the unknown icon, disabled.
TEST_F(CustomizeCommand, SlotCheckAddsTheOffsetButTipsThePosition) {
    ASSERT_NO_FATAL_FAILURE(Load(ownedPets(15)));
    symSet("_P", "stale");
    // With 15 pets and offset 12, cell 2 is entry 14, the last one, and cell 3 would be entry 15,
    // one past the end.
    setDrawerOffset(12);
    Run(std::string("customize slotCheck pets 2") + kCellArgs);
    EXPECT_EQ(sym("_SlotCheckUnlockName_"), "Pet14");
    EXPECT_EQ(sym("_CustomDrawerTip2"), "");   // the fixture's pets have no description
    EXPECT_EQ(sym("_CustomDrawerTip14"), "<missing>");
    EXPECT_EQ(sym("_D"), "0");

    symSet("_P", "stale");
    Run(std::string("customize slotCheck pets 3") + kCellArgs);
    EXPECT_EQ(sym("_I"), "menus/IconUnknown");
    EXPECT_EQ(sym("_D"), "1");
    EXPECT_EQ(sym("_P"), "") << "the cell is reset first";

    // An unknown keyword still resets the cell, then stops.
    symSet("_P", "stale");
    symSet("_I", "kept");
    // The icon symbol keeps its old value, so it is not part of the reset; a cell past the end
    // gets its unknown icon written separately.
    Run(std::string("customize slotCheck cats 0") + kCellArgs);
    EXPECT_EQ(sym("_P"), "");
    EXPECT_EQ(sym("_I"), "kept");
}

// Index tokens: digits only, no sign, within reach.
TEST_F(CustomizeCommand, SlotCheckIndexTokens) {
    ASSERT_NO_FATAL_FAILURE(Load(ownedPets(3)));
    // "002" is read as 2. "1-1" is refused as a whole and not read as 1 or 0, and a number of
    // twenty digits must not wrap round to an existing entry. "Pet1" fails although such an entry
    // exists: slotCheck takes an index, while disabledCheck also takes names.
    const struct {
        const char* index;
        const char* entry;   // "_SlotCheckUnlockName_", or null for the unknown cell
    } cases[] = {
        {"2", "Pet2"},        {"002", "Pet2"},        {"-1", nullptr},        {"1-1", nullptr},
        {"--1", nullptr},     {"3", nullptr},         {"99999999999999999999", nullptr},
        {"Pet1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Removes the entry name of the case before, which would otherwise hide a cell that found
        // nothing.
        symTableReset();
        Run(std::string("customize slotCheck pets ") + c.index + kCellArgs);
        EXPECT_EQ(sym("_SlotCheckUnlockName_"), c.entry != nullptr ? c.entry : "<missing>");
        EXPECT_EQ(sym("_D"), c.entry != nullptr ? "0" : "1");
    }
}

TEST_F(CustomizeCommand, SlotCheckPartPoints) {
    std::string catalogue =
        "unlockType Gun {\n\tpartCfg PartPrimary\n\tpartPoints 3\n}\n"
        "unlockType BigGun {\n\tpartCfg PartPrimary\n\tpartPoints 9\n}\n";
    // Gun is owned and BigGun is only offered for sale. The catalogue order makes them cells 0 and
    // 1.
    feedUnlockedItem("Gun");
    FedStoreItem offer;
    offer.kudos = 10;
    feedStoreItem("BigGun", offer);
    ASSERT_NO_FATAL_FAILURE(Load(catalogue));
    // The craft's limit lies between the two parts: 3 points fit into 5, 9 do not.
    symSet("VarnLocal_PartMaxPoints", "5");
    symSet("TopMenuShop", "0");

    Run(std::string("customize slotCheck partprimary 0") + kCellArgs);
    EXPECT_EQ(sym("PartPntsDisp"), "3");
    EXPECT_EQ(sym("_CustomHidePartPnts"), "0");
    EXPECT_EQ(sym("_G"), "0");

    Run(std::string("customize slotCheck partprimary 1") + kCellArgs);
    EXPECT_EQ(sym("_G"), "1") << "more points than the craft has";
    EXPECT_EQ(sym("PartPntsReq"), "9");
    EXPECT_EQ(sym("_CustomHideBlockSlash"), "0");
}

TEST_F(CustomizeCommand, DisabledCheck) {
    std::string catalogue;
    // The order of the states fixes the indexes used in the table: owned is 0, available 1, on
    // trial 2 and requirement 3.
    for (const ShopState state : {online_kit::kShopOwned, online_kit::kShopAvailable, online_kit::kShopOnTrial,
                                  online_kit::kShopRequirement}) {
        const CUnlockInfo record = catalogueRecord(0, state);
        if (state != online_kit::kShopOwned && state != online_kit::kShopOnTrial) {
            FedStoreItem offer;
            offer.kudos = 5;
            feedStoreItem(record.name, offer);
        }
        catalogue += blockOf(record, "\tclassFilter C" + record.name + "\n");
    }
    ASSERT_NO_FATAL_FAILURE(Load(catalogue));
    // An entry can be given by name or by index, and both give the same answer. Owned and on-trial
    // items are enabled, "0"; what still has to be bought or unlocked is disabled. An unknown name
    // and an index past the end, such as 9 with four entries, count as disabled too.
    const struct {
        const char* entry;
        const char* result;
    } cases[] = {
        {"Kit0_0", "0"}, {"Kit0_1", "1"}, {"Kit0_2", "0"}, {"Kit0_3", "1"}, {"Nobody", "1"},
        {"0", "0"},      {"1", "1"},      {"2", "0"},      {"9", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // A value the command does not write, so a line that left the symbol alone would fail the
        // check.
        symSet("_R", "x");
        Run(std::string("customize disabledCheck pilots ") + c.entry + " _R");
        EXPECT_EQ(sym("_R"), c.result);
    }
    // A bad keyword differs from a bad entry: the entry gives "1", the keyword leaves the symbol
    // as it was, so a caller sees its old value.
    symSet("_R", "x");
    Run("customize disabledCheck cats Kit0_0 _R");
    EXPECT_EQ(sym("_R"), "x") << "an unknown keyword changes nothing";
}

// ---------------------------------------------------------------------------
// Army slots, counts, locked slots and the loadout summary

TEST_F(CustomizeCommand, SwapArmySlots) {
    // Swapping a slot with itself changes neither value but still queues the refresh.
    const struct {
        const char* line;
        const char* slot1;
        const char* slot2;
    } cases[] = {
        {"customize swapArmySlots 1 2", "Jeep", "Tank"},
        {"customize swapArmySlots 2 2", "Tank", "Jeep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The check below compares the whole queue, so the refresh line of the case before must be
        // gone.
        script_test::drainPending();
        symSet("ArmySlot1Custom0", "Tank");
        symSet("ArmySlot2Custom0", "Jeep");
        Run(c.line);
        EXPECT_EQ(sym("ArmySlot1Custom0"), c.slot1);
        EXPECT_EQ(sym("ArmySlot2Custom0"), c.slot2);
        EXPECT_EQ(Queued(), std::vector<std::string>{"menuCmd MC_CustomRefresh local"});
    }
    // A value longer than 63 characters moves cut to 63.
    symSet("ArmySlot1Custom0", std::string(80, 'u').c_str());
    symSet("ArmySlot2Custom0", "Jeep");
    Run("customize swapArmySlots 1 2");
    // Only 63 of the 80 characters arrive in slot 2, so a longer name does not survive a swap
    // unchanged.
    EXPECT_EQ(sym("ArmySlot2Custom0"), std::string(63, 'u'));
}

TEST_F(CustomizeCommand, SlotLookupCountAndLockedSlots) {
    // A count of -1 is shown like no count at all: the text is empty and the field hidden, the
    // same as for an item that is not held.
    feedInventory("Potion", 4);
    feedInventory("Endless", -1);
    const struct {
        const char* value;   // null: the symbol is missing
        const char* shown;
        const char* hidden;
    } cases[] = {
        {"Potion", "4", "0"}, {"Endless", "", "1"}, {"Nothing", "", "1"}, {nullptr, "", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(missing)");
        // Needed for the last case, where _Item must really be absent and not left over from the
        // case before.
        symTableReset();
        if (c.value != nullptr) symSet("_Item", c.value);
        Run("customize slotLookupCount _Item");
        EXPECT_EQ(sym("_CustomShowCount"), c.shown);
        EXPECT_EQ(sym("_CustomHideCount"), c.hidden);
    }
    // A name longer than 31 characters is read cut to 31.
    feedInventory(std::string(31, 'p'), 2);
    // Forty characters cut to 31 match the item fed above, so its 2 is found. The uncut name is
    // not in the inventory.
    symSet("_Item", std::string(40, 'p').c_str());
    Run("customize slotLookupCount _Item");
    EXPECT_EQ(sym("_CustomShowCount"), "2");

    feedUnlockedItem("LL4");
    feedUnlockedItem("LL8");
    // LL5 is not owned. Its old "1" must turn to "0", which shows that each slot is rewritten and
    // not only the owned ones.
    symSet("LL5", "1");
    Run("customize reinitLockedSlotItemState");
    // Entry 0 belongs to slot 3, so the two ones stand for LL4 and LL8, the items fed above.
    const char* expected[] = {"0", "1", "0", "0", "0", "1"};
    for (int slot = 3; slot <= 8; ++slot)
        EXPECT_EQ(sym(("LL" + std::to_string(slot)).c_str()), expected[slot - 3]) << slot;
}

TEST_F(CustomizeCommand, GatherLoadoutStatsSumsTheNamedItems) {
    ASSERT_NO_FATAL_FAILURE(Load("unlockType Fang {\n\tcategory Pet\n\tproperty HitPointsMod 5\n}\n"
                                 "unlockType Wing {\n\tcategory Flair\n\tproperty HitPointsMod 7\n}\n"));
    symSet("Pet1Local", "Fang");
    symSet("Flair1Local", "Wing");
    // Neither this item, which the catalogue does not hold, nor the symbol "Missing", which is not
    // set, stops the sum or adds to it.
    symSet("ItemLocal", "NoItem");
    // The first word names both the symbol that gets the result flag and the localized string that
    // gets the text. The words after it are symbols holding item names, not the names themselves.
    Run("customize gatherLoadoutStats Mod_LoadoutStats Pet1Local Flair1Local ItemLocal Missing");
    EXPECT_EQ(sym("Mod_LoadoutStats"), "1");
    std::u16string text;
    ASSERT_TRUE(getLocalizedString(nameHash("Mod_LoadoutStats"), text));
    // Fang's 5 and Wing's 7 share one property and are added to 12. Only the number is looked for,
    // so the wording around it can change. Copying the characters one by one to a narrow string is
    // enough for digits.
    EXPECT_NE(std::string(text.begin(), text.end()).find("12"), std::string::npos);

    symSet("Pet1Local", "Nobody");
    // With no known item there is no stat to show, and the flag goes to "0" where the run before
    // had left "1".
    Run("customize gatherLoadoutStats Mod_LoadoutStats Pet1Local");
    EXPECT_EQ(sym("Mod_LoadoutStats"), "0");
}

// ---------------------------------------------------------------------------
// Remote lines

// The backend's pushed lines never reach the command, however well formed.
TEST_F(CustomizeCommand, APushedLineIsRefused) {
    // Records the lines that get executed, so it has to exist before the first line is received.
    online_kit::CRecordingConsole console;
    backendSetStateForTest(kBackendConnected);
    setDrawerOffset(6);
    // Both sub-commands are known ones, so the refusal rests on where the line comes from and not
    // on a bad word.
    for (const char* pushed : {"CON customize slotUnlock 0 k\n", "CON customize scrollReset\n"}) {
        SCOPED_TRACE(pushed);
        clearConsoleReports();
        backendReceive(reinterpret_cast<const uint8_t*>(pushed), std::strlen(pushed));
        // Runs what is still waiting. Without it a line that was merely queued would escape the
        // checks below.
        consoleFlushPending();
        EXPECT_NE(lastConsoleReport().find("refused 'customize'"), std::string::npos) << lastConsoleReport();
    }
    EXPECT_TRUE(console.Ran().empty());
    // scrollReset would have set the offset to 0, so the 6 shows that it had no effect.
    EXPECT_EQ(drawerOffset(), 6);
}

}  // namespace
