// The screens of the shipped data as a logged-in player reaches them: the
// base and game packs the build makes, mounted and loaded through the
// game's own menu loader and menucmd scripts, the store fed as the backend
// feeds it.
//
// The walk starts on the home screen and follows what the player can
// press: every item's press lines of every menu reached, the menucmd
// scripts they run (through the loaded script table), the lines a menu
// runs when it loads, and the front-end commands that open dialogs from
// code ("varn", "customize", "collection"), which are run in the menu they
// were found in to see what they open. Every screen the front end has is
// reached that way, and every command and localisation key the shipped
// menus and scripts name exists.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoStartupModules.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/progression.h"
#include "game/frontend/quests.h"
#include "game/online/backendConnection.h"
#include "game/online/wallet.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/shippedDataTest.h"
#include "tests/support/walletFeed.h"

namespace {

namespace fs = std::filesystem;
using online_kit::SRanLine;

// A menu's name as the walk keeps it: no folder, no ".txt".
std::string menuName(std::string name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
    return name;
}

void collectItems(const CMenuItem* item, std::vector<const CMenuItem*>& out) {
    out.push_back(item);
    for (const CMenuItem* child : item->children) collectItems(child, out);
}

std::vector<const CMenuItem*> itemsOf(const std::string& menu) {
    std::vector<const CMenuItem*> items;
    for (const CMenuItem* root : menuList())
        if (menuName(root->menuFileName) == menu) collectItems(root, items);
    return items;
}

std::set<std::string> loadedMenus() {
    std::set<std::string> names;
    for (const CMenuItem* root : menuList()) names.insert(menuName(root->menuFileName));
    return names;
}

// The lines a player runs on an item: its press, its Return, its cancel.
std::vector<std::string> pressLines(const CMenuItem* item) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>* list : {&item->CommandPress, &item->CommandEnterKey, &item->CommandCancel})
        lines.insert(lines.end(), list->begin(), list->end());
    return lines;
}

// The line an "if" runs, or the line itself.
std::string guardedLine(const std::string& line) {
    CConsoleArgs args(line.c_str());
    if (!args.ArgIs(0, "if")) return line;
    for (int i = 1; i < args.tokenCount; ++i)
        if (args.ArgIs(i, "runNow")) return guardedLine(args.GetRestFrom(i + 1));
    return std::string();
}

// The commands that open the front end's dialogs from code.
bool opensFromCode(const CConsoleArgs& args) {
    return args.ArgIs(0, "varn") || args.ArgIs(0, "customize") || args.ArgIs(0, "collection");
}

class ShippedScreens : public CShippedTextsTest {
protected:
    void SetUp() override {
        walletFeedReset();
        ASSERT_NO_FATAL_FAILURE(CShippedTextsTest::SetUp());
        // The game data the log-in loads: the game's scripts and catalogue.
        ASSERT_TRUE(mountPack((fs::path(QUORVEL_BINARY_DIR) / "varn.tpk").string().c_str())) << lastFileError();
        reloadMenuCmdScripts();
        loadUnlockCatalogue();
        // The store as the backend gives it.
        FedStoreItem red;
        red.kudos    = 800;
        red.diamonds = 80;
        red.cash     = 299;
        feedStoreItem("SCRed", red);
        feedStoreItem("LL3", red);
        feedBundles({{"StarterPack", "", "Ranger", 1499, 0}, {"BoosterPack", "StarterPack", "Osprey", 999, 0}}, {});
        walletfeed::feed("{\"Boosts\":[{\"boosttype\":\"kudos\",\"pricediamonds\":30,\"expirationmatches\":5,"
                         "\"expirationdays\":1}]}");
        setWalletBalances(2500, 400, 0, false);
        // The account's level, as its experience gives it at the log-in
        // (an item is offered only from its level on).
        setLocalPlayerLevel(1);
        backendSetStateForTest(kBackendConnected);
        symSet("_BackendLogin_", "1");
        clearConsoleReports();
    }
    void TearDown() override {
        CShippedTextsTest::TearDown();
        unlockCatalogueResetForTest();
        questsResetForTest();
        progressionResetForTest();
        walletFeedReset();
    }

    // The home screen up, as the start menu brings it after a log-in, and
    // the menu on it (none for the home screen itself).
    void OpenOverHome(const std::string& menu) {
        freshMenus();
        consoleCancelAll();
        consoleExecute("loadmenu mainMenu.txt");
        settle();
        ASSERT_TRUE(isMenuLoaded("home.txt"));
        if (menu != "home") {
            consoleExecute(("loadmenu Singleton " + menu).c_str());
            settle();
        }
    }

    // The walk: every menu reached from the home screen, and every line
    // that ran or is named on the way.
    struct SWalk {
        std::set<std::string>    menus;
        std::vector<std::string> lines;
        std::set<std::string>    missingScripts;
    };

    void Follow(const std::string& text, const std::string& menu, SWalk& walk, std::vector<std::string>& open,
                std::set<std::string>& scriptsSeen, std::set<std::string>& probed) {
        const std::string line = guardedLine(text);
        if (line.empty()) return;
        walk.lines.push_back(line);
        CConsoleArgs args(line.c_str());
        if (args.ArgIs(0, "menucmd") && args.tokenCount >= 2) {
            const std::string name = args.Arg(1);
            const CMenuCmdScript* script = findMenuCmdScript(name.c_str());
            if (script == nullptr) {
                walk.missingScripts.insert(name);
                return;
            }
            if (!scriptsSeen.insert(name).second) return;
            for (const auto* lines : {&script->cmdLines, &script->rcmdLines})
                for (const std::string& l : *lines) Follow(l, menu, walk, open, scriptsSeen, probed);
        } else if (args.ArgIs(0, "loadmenu") && args.tokenCount >= 2) {
            const std::string name = menuName(args.ArgIs(1, "Singleton") ? args.Arg(2) : args.Arg(1));
            if (walk.menus.insert(name).second) open.push_back(name);
        } else if (opensFromCode(args) && probed.insert(menu + "|" + line).second) {
            // Run in the menu it was found in: what does it open?
            OpenOverHome(menu);
            const std::set<std::string> before = loadedMenus();
            console_.Clear();
            consoleExecute(line.c_str());
            settle();
            for (const SRanLine& ran : console_.Ran()) walk.lines.push_back(ran.line);
            for (const std::string& name : loadedMenus())
                if (before.count(name) == 0 && walk.menus.insert(name).second) open.push_back(name);
        }
    }

    SWalk Walk() {
        SWalk walk;
        std::set<std::string> scriptsSeen, probed;
        std::vector<std::string> open = {"home"};
        walk.menus.insert("home");
        while (!open.empty()) {
            const std::string menu = open.back();
            open.pop_back();
            console_.Clear();
            OpenOverHome(menu);
            for (const SRanLine& ran : console_.Ran()) walk.lines.push_back(ran.line);
            std::vector<std::string> lines;
            for (const CMenuItem* item : itemsOf(menu))
                for (const std::string& line : pressLines(item)) lines.push_back(line);
            for (const std::string& line : lines) Follow(line, menu, walk, open, scriptsSeen, probed);
        }
        return walk;
    }

    static bool Named(const SWalk& walk, const std::string& start) {
        for (const std::string& line : walk.lines)
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }
};

// Each screen of the front end, by the menu that shows it and a line that
// shows it does its work (a prefix of a line run or named on the way).
TEST_F(ShippedScreens, EveryScreenIsReachedFromTheHomeScreen) {
    const SWalk walk = Walk();
    const struct {
        const char* screen;
        const char* menu;   // null: no menu of its own
        const char* line;   // null: the menu is enough
    } cases[] = {
        {"the store: bundles, boosters, diamonds, boosts and VIP", "Store", "varn initBundlesPriceSymbols"},
        {"the store's boosters", "Store", "varn initBoostPriceSymbols"},
        {"the store's diamond packages", "Store", "varn initDiamondPriceSymbols"},
        {"the boosts and VIP state", "Store", "varn initBoostInfo"},
        {"a bundle's, a booster's or an item's buy dialog", "UnlockDialog", "varn buyBundle"},
        {"a booster's buy dialog", "UnlockDialog", "varn buyBoost"},
        {"an item's buy dialog from its tile", "UnlockDialog", "customize slotInspectOrExec colors SCRed"},
        {"a loadout slot's buy dialog", "UnlockDialog", "varn buyLoadoutSlot"},
        {"a bundle's inspect dialog", "InspectDialog", "varn inspectBundle"},
        {"the collection and shop", "CollectionUI", "collection scrollUpdate"},
        {"the loadout", "Customize", "customize gatherLoadoutStats"},
        {"the customize drawer", "CustomizeDrawer", "customize scrollCfg"},
        {"the presets: load", nullptr, "varn loadPreset"},
        {"the presets: save", nullptr, "varn savePreset"},
        {"the 3-D preview", nullptr, "varnMenus previewInit"},
        {"the quests", "QuestPanel", "quests update"},
        {"the quests' rewards", nullptr, "wallet redeemQuest"},
        {"the stats page", "StatsPage", "varn updateAllStats"},
        {"the FAQ", "NewsPages", "faq update"},
        {"the patch notes", "NewsPages", "patchnotes update"},
        {"the social panel", "socialPanel", "social scrollUpdate"},
        {"the room browser", "roomBrowser", "rooms request"},
        {"the match-making lobby", "LobbyMatch", "matching join"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        if (c.menu != nullptr) {
            EXPECT_TRUE(walk.menus.count(c.menu)) << "no way from the home screen to " << c.menu;
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(Named(walk, c.line)) << "nothing on the way runs " << c.line;
        }
    }
    EXPECT_TRUE(walk.missingScripts.empty()) << "a button runs a menucmd script that does not exist: "
                                             << *walk.missingScripts.begin();
}

// The home screen's tiles, pressed: each opens its screen, and the red
// colour's and the booster pack's dialogs show the prices the store gave
// and buy with the currency pressed.
TEST_F(ShippedScreens, TheTilesOpenTheirScreensWithTheStoresPrices) {
    const struct {
        const char*              tile;
        const char*              menu;
        std::vector<std::string> shown;   // symbol, value
        const char*              buy;     // the dialog's button pressed (null: none)
        const char*              bought;  // a line that runs then
    } cases[] = {
        {"HomeTileRed", "UnlockDialog", {"UnlockDialogDisplayCostKudos", "800", "UnlockDialogDisplayCostDiamonds", "80"},
         "UnlockDialogBuyKudos", "customize slotUnlock k colors SCRed"},
        {"HomeTileRed", "UnlockDialog", {"UnlockDialogSpendDiamondsHidden", "0"}, "UnlockDialogBuyDiamonds",
         "customize slotUnlock d colors SCRed"},
        {"HomeStoreBooster", "UnlockDialog", {"_UnlockMode", "bundle"}, "UnlockDialogBuyCash",
         "wallet purchaseBundle"},
        {"HomeTileVip", "Store", {}, nullptr, nullptr},
        {"HomeTileOffers", "CollectionUI", {}, nullptr, nullptr},
    };
    const auto press = [](const char* name) {
        ASSERT_NE(findMenuItemByName(name), nullptr) << name;
        consoleExecute((std::string("gameui directPushName ") + name).c_str());
        settle();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + (c.buy != nullptr ? std::string(" ") + c.buy : std::string()));
        ASSERT_NO_FATAL_FAILURE(OpenOverHome("home"));
        console_.Clear();
        ASSERT_NO_FATAL_FAILURE(press(c.tile));
        EXPECT_TRUE(loadedMenus().count(c.menu)) << "no " << c.menu;
        for (size_t i = 0; i + 1 < c.shown.size(); i += 2) EXPECT_EQ(sym(c.shown[i].c_str()), c.shown[i + 1]);
        if (c.buy == nullptr) continue;
        ASSERT_NO_FATAL_FAILURE(press(c.buy));
        bool ran = false;
        for (const SRanLine& line : console_.Ran()) ran = ran || line.line.rfind(c.bought, 0) == 0;
        EXPECT_TRUE(ran) << "nothing ran " << c.bought;
        EXPECT_FALSE(loadedMenus().count(c.menu)) << "the dialog closes";
    }
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// Every shipped menu, loaded: the first word of every line its items and
// the scripts they run name is a console command, every menucmd script
// they name exists, and every localisation key an item draws, a notice
// shows or a screen lists (the stats page's rows, the quests) has its
// English text.
TEST_F(ShippedScreens, EveryCommandAndKeyTheMenusNameExists) {
    // What the menus expect the screens that open them to have set.
    symSet("_BackendLogin_", "0");
    symSet("CustomDrawerList", "pets");
    symSet("_UnlockMode", "default");
    symSet("_BTSlideOut", "0");
    std::vector<std::string> menus;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "data" / "menus"))
        menus.push_back(menuName(entry.path().filename().string()));
    ASSERT_GT(menus.size(), 40u);

    std::set<std::string> keys, lines;
    for (const std::string& menu : menus) {
        SCOPED_TRACE(menu);
        freshMenus();
        consoleCancelAll();
        consoleExecute(("loadmenu " + menu).c_str());
        settle();
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        clearConsoleReports();
        const std::vector<const CMenuItem*> items = itemsOf(menu);
        EXPECT_FALSE(items.empty());
        for (const CMenuItem* item : items) {
            for (const std::string& line : pressLines(item)) lines.insert(line);
            for (const std::vector<std::string>* list : {&item->CommandOnMouseDrag, &item->unloadRunLines,
                                                         &item->unloadQueueLines})
                lines.insert(list->begin(), list->end());
            const bool localised = item->RenderCB.find("UText") != std::string::npos ||
                                   item->RenderCB == "_DrawPatchNotes" || item->RenderCB == "_DrawFAQ";
            const std::string& text = item->RenderCB_Text;
            if (localised && item->RenderCB_ConsoleSymbol.empty() && !text.empty() &&
                text.find_first_of("$@") == std::string::npos)
                keys.insert(text);
        }
    }
    // The scripts the lines run, and theirs.
    std::set<std::string> scripts;
    std::vector<std::string> open(lines.begin(), lines.end());
    while (!open.empty()) {
        const std::string line = guardedLine(open.back());
        open.pop_back();
        if (line.empty()) continue;
        lines.insert(line);
        CConsoleArgs args(line.c_str());
        if (args.ArgIs(0, "gamemsg") && args.ArgIs(1, "addF_U") && args.tokenCount >= 3) keys.insert(args.Arg(2));
        if (!args.ArgIs(0, "menucmd") || args.tokenCount < 2) continue;
        const CMenuCmdScript* script = findMenuCmdScript(args.Arg(1));
        EXPECT_NE(script, nullptr) << "no menucmd script " << args.Arg(1) << " (" << line << ")";
        if (script == nullptr || !scripts.insert(args.Arg(1)).second) continue;
        for (const auto* list : {&script->cmdLines, &script->rcmdLines}) open.insert(open.end(), list->begin(), list->end());
    }
    EXPECT_TRUE(scripts.count("StoreShow") && scripts.count("CustomDrawerPick")) << "the walk reached the scripts";
    // The commands registered in this process, and those the program's
    // start-up registers.
    std::set<std::string> startup;
    size_t count = 0;
    const CStartupCommand* commands = startupCommands(count);
    for (size_t i = 0; i < count; ++i) startup.insert(commands[i].name);
    for (const std::string& text : lines) {
        const std::string line = guardedLine(text);
        if (line.empty()) continue;
        CConsoleArgs args(line.c_str());
        EXPECT_TRUE(consoleFindWord(args.Arg(0)) != nullptr || startup.count(args.Arg(0)))
            << "no console command " << args.Arg(0) << " (" << line << ")";
    }

    // The stats page lists the game's stat rows; the quest panel the quests.
    for (int i = 0; i < app_.GetStatCount(); ++i)
        if (app_.GetStatKey(i)[0] != '_') keys.insert(app_.GetStatKey(i));
    questsInit();
    ASSERT_FALSE(questsList().empty());
    for (const QuestRecord& quest : questsList()) keys.insert(quest.name);

    for (const std::string& key : keys) {
        std::u16string text;
        EXPECT_TRUE(getLocalizedString(nameHash(key.c_str()), text)) << "no text for " << key;
    }
}

}  // namespace
