// The lobby's answers to a dropped game-server connection: the saved team
// colour comes back once, and the spectator's menus hear that the game is
// gone; both also through the lobby state the engine sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyCommands.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

// Checks two reactions to a lost game connection, each called directly and through lobbyState(),
// which must give the same result. The saved colour, the queue of pending console lines and the
// symbol table are global, so the fixture clears all three around each test. Results are read back
// from the TeamColor symbol or, by way of pending(), as the texts of the queued lines.
class LobbyCommands : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // A null colour means none is saved.
        savePendingTeamColor(nullptr);
        script_test::drainPending();
        symTableReset();
    }
    static std::vector<std::string> pending() {
        std::vector<std::string> lines;
        for (const auto& p : script_test::pendingLines())
            lines.push_back(p.text);
        return lines;
    }
};

TEST_F(LobbyCommands, TheSavedTeamColorComesBackOnce) {
    struct Case { const char* what; const char* saved; const char* teamColorAfter; };
    // An empty colour counts as none saved, so TeamColor keeps Red and is not blanked.
    const Case cases[] = {
        {"a saved colour",   "Purple", "Purple"},
        {"none saved",       nullptr,  "Red"},
        {"an empty colour",  "",       "Red"},
    };
    for (bool throughEngine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (throughEngine ? " (lobby state)" : ""));
            symSet("TeamColor", "Red");
            savePendingTeamColor(c.saved);
            if (throughEngine)
                lobbyState().ApplyPendingTeamColor();
            else
                applyPendingTeamColor();
            EXPECT_STREQ(symGetPtr("TeamColor"), c.teamColorAfter);
            EXPECT_EQ(pendingTeamColor(), "");
            // A second drop puts nothing back.
            symSet("TeamColor", "Red");
            // Called directly even when the first call went through the lobby state, since both
            // use up the same saved colour.
            applyPendingTeamColor();
            EXPECT_STREQ(symGetPtr("TeamColor"), "Red");
        }
    }
}

TEST_F(LobbyCommands, ASpectatorsDroppedGameReachesTheMenus) {
    notifySpectatorDisconnect();
    EXPECT_EQ(pending(), std::vector<std::string>{"menuCmd OnSpectatorGameDisconnect"});
    // Without this the first notice would still be queued, and the second check would find two
    // lines.
    script_test::drainPending();
    lobbyState().NotifySpectatorDisconnect();
    EXPECT_EQ(pending(), std::vector<std::string>{"menuCmd OnSpectatorGameDisconnect"});
}

}  // namespace
