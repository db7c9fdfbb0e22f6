/*
 * Runs the console's loadmenu, clearmenu and loadPrefab commands as text lines and checks what
 * each leaves behind in the engine. Small menu files are mounted in a test pack; the menu tests
 * then pass their lines to run(), which compares the menu list before and after and returns the
 * differences as strings. isMenuLoaded() is checked beside that, because the commands keep a
 * record of menus apart from the list. The prefab test calls the console directly and reads the
 * prefab log instead. This state outlives a single test, so the fixture resets it before and after
 * each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoPrefab.h"
#include "tests/support/testPacks.h"

namespace {

using Calls = std::vector<std::string>;

class MenuCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        reset();
        // One root per menu file; its record is not needed.
        const std::string menu = "MO Bare {\n}\n";
        test_packs::mountMembers({{"data/menus/Main.txt", menu},
                                  {"data/menus/hud.mnu", menu},
                                  {"data/menus/Pop.txt", menu},
                                  {"data/menus/dialogs/Quit.txt", menu}});
        setMenuObjectRecordsForTest(&records_);
    }
    void TearDown() override {
        // Comes first, while the packs and menu records are still in place, because it runs a
        // console command and empties the menu list.
        reset();
        unmountAllPacks();
        menuRecordsResetForTest();
    }

    static void reset() {
        consoleExecute("clearmenu");          // forgets every menu the commands recorded
        clearMenuList();
        menuServicesResetForTest();
        mapMenuStateReset();
        prefabResetForTest();
        // Last, so that a report made by the steps above is not counted against the first line a
        // test runs.
        clearConsoleReports();
    }

    // What the line did to the menu list ("load <file> <fade-in>",
    // "fadeout <file> <seconds>", "unload <file>"), then the focus id it
    // gave ("focusId <id>"; none while no item holds the focus before).
    static Calls run(const std::string& line) {
        // The file name and fade-out are copied because the line may unload the item. Afterwards
        // the old pointer is only compared with those still in the list, and fields are read
        // through the listed one.
        struct Root {
            const CMenuItem* item;
            std::string      file;
            float            fadeOut;
        };
        std::vector<Root> before;
        for (const CMenuItem* root : menuList())
            before.push_back({root, root->menuFileName, root->fadeOutLength});
        // Back to -1, which the end of this function reads as no focus, so an id left by an
        // earlier line is not taken for this one's.
        resetFocusId();
        consoleExecute(line.c_str());
        Calls calls;
        char text[160];
        for (const Root& old : before) {
            const CMenuItem* now = nullptr;
            for (const CMenuItem* root : menuList())
                if (root == old.item) now = root;
            if (now == nullptr) {
                // A fade-out shows only as a changed length on an item still in the list. Six
                // digits of %g hide float rounding, so 0.1f prints as 0.1.
                calls.push_back("unload " + old.file);
            } else if (now->fadeOutLength != old.fadeOut) {
                std::snprintf(text, sizeof text, "fadeout %s %g", old.file.c_str(),
                              static_cast<double>(now->fadeOutLength));
                calls.push_back(text);
            }
        }
        // Items are told apart by address, not by file, so a second Main beside a loaded one still
        // counts as a load.
        for (const CMenuItem* root : menuList()) {
            bool known = false;
            for (const Root& old : before) known = known || old.item == root;
            if (known) continue;
            std::snprintf(text, sizeof text, "load %s %g", root->menuFileName.c_str(),
                          static_cast<double>(root->fadeInLength));
            calls.push_back(text);
        }
        if (getFocusId() != -1) calls.push_back("focusId " + std::to_string(getFocusId()));
        return calls;
    }

    // SetUp hands over its address, so it must outlive the use of the menu records; as a member it
    // lasts until TearDown is done.
    CRecord records_;
};

TEST_F(MenuCommandsTest, LoadMenuForms) {
    struct Case {
        const char* name;
        const char* line;
        Calls       calls;
        const char* report;       // part of the last report, "" for none
    };
    const Case cases[] = {
        {"no name", "loadmenu", {}, ""},
        {"plain", "loadmenu Main", {"load Main.txt 0"}, ""},
        {"a name with a dot is the file name", "LOADMENU hud.mnu", {"load hud.mnu 0"}, ""},
        {"fade-in and focus id in any order", "loadmenu Main /fadein 0.5 /focus 12",
         {"load Main.txt 0.5", "focusId 12"}, ""},
        {"negative focus id", "loadmenu Main /focus -3 /fadein 1", {"load Main.txt 1", "focusId -3"}, ""},
        {"focus by name, no such item", "loadmenu Main /focus PlayButton", {"load Main.txt 0"}, ""},
        {"unknown option is reported and skipped", "loadmenu Main /bogus /fadein 2", {"load Main.txt 2"},
         "unknown option to 'loadmenu' command"},
        {"option without its value", "loadmenu Main /focus", {"load Main.txt 0"},
         "unknown option to 'loadmenu' command"},
        {"singleton without a name", "loadmenu Singleton", {}, ""},
        {"a folder inside the menus is fine", "loadmenu dialogs/Quit", {"load dialogs/Quit.txt 0"}, ""},
    };
    // Menus pile up from case to case, as the list is not cleared here. That does no harm, since
    // run() returns only what its own line changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        EXPECT_EQ(run(c.line), c.calls);
        if (c.report[0] == '\0')
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        else
            EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
    }
    // The lookup takes the name with or without .txt and in another letter case.
    EXPECT_TRUE(isMenuLoaded("Main"));
    EXPECT_TRUE(isMenuLoaded("main.txt"));
    EXPECT_TRUE(isMenuLoaded("hud.mnu"));
}

TEST_F(MenuCommandsTest, FocusByNameGivesTheItemsFocusId) {
    auto* named = new CMenuItem(nullptr, "PlayButton", 0, 0, 0);   // the list owns it
    named->Name  = "PlayButton";
    named->Focus = 42;
    menuRoots().push_back(named);
    EXPECT_EQ(run("loadmenu Main /focus PlayButton"), (Calls{"load Main.txt 0", "focusId 42"}));
    named->Focus = -1;   // an item without a focus id leaves the focus as it is
    EXPECT_EQ(run("loadmenu Main /focus PlayButton"), (Calls{"load Main.txt 0"}));
}

TEST_F(MenuCommandsTest, SingletonIsNotLoadedTwice) {
    EXPECT_EQ(run("loadmenu Singleton Pop /fadein 1"), (Calls{"load Pop.txt 1"}));
    EXPECT_TRUE(isMenuLoaded("Pop"));
    // The focus option is dropped along with the load: focusId 2 would otherwise appear in the
    // result.
    EXPECT_EQ(run("loadmenu Singleton pop.txt /focus 2"), Calls{});   // same file, same hash
    EXPECT_EQ(run("loadmenu Pop"), (Calls{"load Pop.txt 0"}));         // without Singleton: again
    // Clearing also removes the record that Singleton checks, so the next line loads the menu
    // again.
    run("clearmenu Pop");
    EXPECT_EQ(run("loadmenu Singleton Pop"), (Calls{"load Pop.txt 0"}));
}

TEST_F(MenuCommandsTest, ClearMenuForms) {
    struct Case {
        const char* name;
        const char* line;
        Calls       calls;
    };
    // Options are read in pairs from token 2. With "x y /fadeout 1" the pairs are (x, y) and
    // (/fadeout, 1), so the fade is found; with "x /fadeout 1" the first pair is (x, /fadeout),
    // the option is never seen as a name, and the menu goes at once.
    const Case cases[] = {
        {"at once", "clearmenu Main", {"unload Main.txt"}},
        {"fading", "clearmenu Main /fadeout 0.1", {"fadeout Main.txt 0.1"}},
        {"fade-out without seconds: at once", "clearmenu Main /fadeout", {"unload Main.txt"}},
        {"the last pair wins", "clearmenu Main /fadeout 0.2 /fadeout 0", {"unload Main.txt"}},
        {"pairs from token 2", "clearmenu Main x y /fadeout 1", {"fadeout Main.txt 1"}},
        {"out of step with the pairs", "clearmenu Main x /fadeout 1", {"unload Main.txt"}},
        {"negative seconds: at once", "clearmenu Main /fadeout -1", {"unload Main.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fading menu stays in the list, so without this the Main of the fading case would still
        // be there in the next one.
        clearMenuList();
        run("loadmenu Main");
        ASSERT_TRUE(isMenuLoaded("Main"));
        EXPECT_EQ(run(c.line), c.calls);
        // Holds for the fading cases too: a menu stops counting as loaded when its fade begins,
        // though its item is still listed.
        EXPECT_FALSE(isMenuLoaded("Main"));
    }
}

TEST_F(MenuCommandsTest, ClearMenuWithoutNameForgetsEveryMenu) {
    run("loadmenu Main");
    run("loadmenu Singleton Pop");
    // The unloads come in list order, which here is the order of loading.
    EXPECT_EQ(run("clearmenu"), (Calls{"unload Main.txt", "unload Pop.txt"}));
    EXPECT_FALSE(isMenuLoaded("Main"));
    EXPECT_FALSE(isMenuLoaded("Pop"));
    EXPECT_EQ(run("loadmenu Singleton Pop"), (Calls{"load Pop.txt 0"}));
}

// Menu names come from data and from peers.
TEST_F(MenuCommandsTest, UnsafeMenuNamesAreRefused) {
    const char* names[] = {"../Main", "/etc/Main", "a/../../b", "\"Ma\tin\"", "C:Main", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Each form is used as a printf format below and must keep exactly one %s.
        for (const char* form : {"loadmenu %s", "loadmenu Singleton %s", "clearmenu %s /fadeout 1"}) {
            char line[128];
            // An empty name is written as a pair of quotes, so the command gets an empty token.
            // With no token at all it would stay silent, as the "no name" case of loadmenu shows,
            // and the one report expected here would not come.
            std::snprintf(line, sizeof line, form, name[0] != '\0' ? name : "\"\"");
            clearConsoleReports();
            EXPECT_EQ(run(line), Calls{}) << line;
            EXPECT_EQ(consoleReportCount(), 1) << line;
        }
        EXPECT_FALSE(isMenuLoaded(name));
    }
}

// ---------------------------------------------------------------- loadPrefab

TEST_F(MenuCommandsTest, LoadPrefab) {
    test_packs::mountMembers({{"data/prefabs/tower.pfb", "objects {\n}\n"}});
    struct Case {
        const char* name;
        const char* line;
        bool        requested;
        bool        found;
        const char* report;
    };
    // A request is logged even when the file cannot be opened, with found false; only a line
    // without a name logs nothing.
    const Case cases[] = {
        {"no name", "loadPrefab", false, false, ""},
        {"a prefab on its own", "loadprefab tower.pfb", true, true, ""},
        {"missing file", "loadPrefab nothing.pfb", true, false,
         "** failed to open prefab file data/prefabs/nothing.pfb ** "},
        {"outside the prefab folder", "loadPrefab ../levels/x.lvl", true, false, "failed to open prefab file"},
        {"absolute", "loadPrefab /tmp/x", true, false, "failed to open prefab file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the log, so that requests[0] below belongs to this case.
        prefabResetForTest();
        clearConsoleReports();
        consoleExecute(c.line);
        const std::vector<CPrefabRequest>& requests = prefabLog().requests;
        // Must stop the test on a mismatch, because requests[0] is read next.
        ASSERT_EQ(requests.size(), c.requested ? 1u : 0u);
        if (c.requested) {
            EXPECT_EQ(requests[0].found, c.found);
            EXPECT_FALSE(requests[0].hasPosition);
        }
        if (c.report[0] == '\0')
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        else
            EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
    }

    // A peer never loads a prefab (it would clear the map).
    prefabResetForTest();
    // The same file loads from the console in the table above, so the refusal here comes from the
    // origin alone.
    EXPECT_FALSE(consoleExecute("loadPrefab tower.pfb", nullptr, ConsoleOrigin::backend));
    EXPECT_TRUE(prefabLog().requests.empty());
}

}  // namespace
