// The match's HUD menus as the shipped data builds them: each places the
// panels the game draws for it (the hull bar, the fog of war under the
// minimaps, the spectator's map, the quarter and elapsed clocks) for the
// player the HUD follows ("VarnIndex"), and the ability rows show the
// cooldowns and the points to spend from that player's symbols.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/shippedDataTest.h"

namespace {

void collectItems(const CMenuItem* item, std::vector<const CMenuItem*>& out) {
    out.push_back(item);
    for (const CMenuItem* child : item->children) collectItems(child, out);
}

std::vector<const CMenuItem*> loadedItems() {
    std::vector<const CMenuItem*> items;
    for (const CMenuItem* root : menuList()) collectItems(root, items);
    return items;
}

const CMenuItem* drawnBy(const std::vector<const CMenuItem*>& items, const std::string& draw) {
    for (const CMenuItem* item : items)
        if (item->RenderCB == draw) return item;
    return nullptr;
}

using HudPanels = CShippedTextsTest;

TEST_F(HudPanels, EachHudPlacesTheGamesPanelsForTheFollowedPlayer) {
    const struct {
        const char*              menu;
        std::vector<std::string> draws;   // the game's draw functions its items name
        std::vector<std::string> queries; // the bars' queries of the followed player
    } cases[] = {
        {"hudMain", {"_Draw_G3x3_HealthBar", "_HudMiniMapMeshFOW", "_HudMiniMap", "_GameTime"},
         {"checkvarn 1 fuel", "checkvarn 1 exp"}},
        {"hudSpectate", {"_Draw_G3x3_HealthBar", "_HudMiniMapMeshFOWSpec", "_HudMiniMapSM", "_GameTime"},
         {"checkvarn 1 fuel", "checkvarn 1 exp"}},
        {"hudChallenge", {"_Draw_G3x3_HealthBar", "_MapPlayTime"}, {"checkvarn 1 fuel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        freshMenus();
        symSet("VarnIndex", "1");
        consoleExecute((std::string("loadmenu ") + c.menu).c_str());
        settle();
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        const std::vector<const CMenuItem*> items = loadedItems();
        for (const std::string& draw : c.draws) {
            const CMenuItem* item = drawnBy(items, draw);
            ASSERT_NE(item, nullptr) << "no item draws " << draw;
            if (draw == "_Draw_G3x3_HealthBar") {
                EXPECT_EQ(item->RenderCB_IntArg, 1) << "the followed player's hull";
            }
            // The fog lies over the picture of the item's texture.
            if (draw.find("FOW") != std::string::npos) {
                EXPECT_NE(item->material, nullptr);
            }
        }
        std::set<std::string> queries;
        for (const CMenuItem* item : items) queries.insert(item->CoordsInterpolantCommand);
        for (const std::string& query : c.queries) EXPECT_TRUE(queries.count(query)) << query;
        for (const CMenuItem* item : items) EXPECT_EQ(item->Focus, -1) << item->Name << " takes the focus";
    }
}

TEST_F(HudPanels, TheAbilitiesShowTheirCooldownsAndThePointsToSpend) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1920, 1080);
    symSet("VarnIndex", "1");
    for (int i = 0; i < 5; ++i) {
        symSet(("Varn1AB" + std::to_string(i)).c_str(), ("Ability" + std::to_string(i)).c_str());
        symSet(("Varn1AB" + std::to_string(i) + "CD").c_str(), "0");
        symSet(("Varn1ABUpg" + std::to_string(i)).c_str(), "1");
    }
    symSet("Varn1HasABPoints", "0");
    symSet("HeldUnitHidden01", "1");
    consoleExecute("loadmenu hudMain");
    settle();

    const struct {
        const char* name;
        const char* symbol;
        const char* value;
        const char* shown;   // drawn while the symbol holds the value, not before
    } cases[] = {
        {"ability 2 cools down", "Varn1AB2CD", "1", "|7.5|"},
        {"a point may go to ability 3", "Varn1ABUpg3", "0", "|+|"},
        {"points to spend", "Varn1HasABPoints", "1", "Ability point to spend"},
        {"a unit carried", "HeldUnitHidden01", "0", "|Tank|"},
    };
    symSet("Varn1AB2CDT", "7.5");
    symSet("HeldUnitName01", "Tank");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawnMenuTexts().find(c.shown), std::string::npos);
        symSet(c.symbol, c.value);
        const std::string drawn = drawnMenuTexts();
        EXPECT_NE(drawn.find(c.shown), std::string::npos) << drawn;
    }
    // Player 0's symbols are not the followed player's.
    symSet("Varn0AB1CD", "1");
    symSet("Varn0AB1CDT", "9.9");
    EXPECT_EQ(drawnMenuTexts().find("9.9"), std::string::npos);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

}  // namespace
