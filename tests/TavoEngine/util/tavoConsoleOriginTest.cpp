// The backend's and the game server's lists: the interface lines every
// backend answer may carry pass from the backend, the game server's
// vocabulary (symbol sets, room and match state, chat, map loads) from the
// game server, and everything beside them (other sub-commands, scripts and
// menus off the list, and what no peer may run) is refused.
#include "TavoEngine/util/tavoConsoleOrigin.h"

#include <gtest/gtest.h>

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

TEST(RemoteAllowLists, EachPeerRunsOnlyItsVocabulary) {
    struct Case {
        const char* line;
        bool        backend;      // permitted from the backend
        bool        gameServer;   // permitted from the game server
    };
    const Case cases[] = {
        {"sym set X 1", true, true},
        {"sym setNSet 3 Row_ 0", true, true},
        {"sym initNSet 3 Row_ 0", true, true},
        {"sym save", false, false},
        {"echo hello there", true, true},
        {"playsound UI_Click", true, true},
        {"menucmd MP_LoadLogin", true, false},
        {"MenuCmd mp_loadlogin", true, false},
        {"menucmd StartQuit", false, false},
        {"menucmd", false, false},
        {"loadmenu AsyncNoticeDialog.txt", true, false},
        {"loadmenu Singleton AsyncNoticeDialog", true, false},
        {"loadmenu mainMenu", false, false},
        {"clearmenu AsyncNoticeDialog.txt", true, false},
        {"clearMenu AsyncNoticeDialog", true, false},
        {"clearmenu", false, false},   // every menu at once
        {"clearmenu mainMenu", false, false},
        {"gameUI refreshFilterName NetGameRoom", true, true},
        {"gameui ignoreInputTime 2", false, false},
        {"timer setAsyncWait 1", true, true},
        {"timer clearAsyncWait", true, true},
        {"timer reset", false, false},
        {"gamemsg chat hi", true, true},
        {"gmsg a 600 Ann:hi", false, true},
        {"varn gi 1 2 3", false, true},
        {"varn p 0 1 2", false, true},
        {"varn roomUpdate a", false, true},
        {"varn roomHost 1", false, true},
        {"varn spectators 2", false, true},
        {"varn downTime 5", true, true},
        {"varn settingsInit", true, false},
        {"varn notifyWalletUpdated", true, false},
        {"menucmd LoginFailure", true, false},
        {"menucmd MF_NeedTerms", true, false},
        {"backend result 131", true, false},
        {"backend loadNewLoadouts {}", true, false},
        {"BACKEND loadsettings {}", true, false},
        {"backend login a b", false, false},
        {"backend signup", false, false},
        {"backend save", false, false},
        {"net joined Room 42", true, false},
        {"net connect 127.0.0.1 1234 5", true, false},
        {"net connect_no_wait 127.0.0.1 1234 5", true, false},
        {"net openlink x", false, false},
        {"net disconnect", false, false},
        {"varn UpdateRoomStateInfo", false, false},
        {"loadmap Arena.lvl netgame nowait", false, true},
        {"exec boot.txt", false, false},
        {"net download a b", false, false},
        {"patch x y z", false, false},
        {"exit", false, false},
        {"screenshot", false, false},
        {"friends request bob", true, false},
        {"friends requestAccepted bob", true, false},
        {"friends updateState bob online", true, false},
        {"friends flushState", true, false},
        {"friends max 50", true, false},
        {"friends add x", false, false},
        {"friends remove x", false, false},
        {"friends accept x", false, false},
        {"friends ignore x", false, false},
        {"party request bob", true, false},
        {"party left", true, false},
        {"party members a b", true, false},
        {"party leave", false, false},
        {"party promote x", false, false},
        {"party accept x", false, false},
        {"party focusChat", false, false},
        {"social ignorePlayer x", false, false},
        {"menucmd FriendRequest", true, false},
        {"menucmd FriendRequestAccepted", true, false},
        {"menucmd PartyRequest", true, false},
        {"loadmenu DialogFriendRequest", true, false},
        {"loadmenu DialogPartyRequest.txt", true, false},
        {"loadmenu DialogFriend", false, false},
        {"matching joinGroup 5 0 0 100 2", true, false},
        {"matching JOINEDGROUP Bo 7 0 0 120", true, false},
        {"matching config Bo {}", true, false},
        {"matching connect 127.0.0.1 5000 7", true, false},
        {"matching elos 1500", true, false},
        {"matching join pvp 2", false, false},
        {"matching toggleReady", false, false},
        {"matching disconnect", false, false},
    };
    for (const Case& c : cases) {
        const CConsoleArgs line(c.line);
        EXPECT_EQ(consoleOriginPermits(ConsoleOrigin::backend, line), c.backend) << c.line;
        EXPECT_EQ(consoleOriginPermits(ConsoleOrigin::gameServer, line), c.gameServer) << c.line;
        // The news pages get none of the backend's interface lines.
        if (!CConsoleArgs(c.line).ArgIs(0, "gamemsg")) {
            EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::news, line)) << c.line;
        }
    }
}

// The symbols each peer's "sym" lines may write: the backend any (the
// protected names are the command's own refusal), the game server the
// room's settings and the players' slots, news pages and replays none.
TEST(RemoteAllowLists, EachPeerSetsOnlyItsSymbols) {
    struct Case {
        const char* name;
        bool        backend;
        bool        gameServer;
    };
    const Case cases[] = {
        {"P_AccessLevel", true, false},
        {"P_Name", true, false},          // the player's own account name
        {"P_Kudos", true, false},
        {"max_players", true, true},
        {"NetMode", true, true},
        {"netmode", true, false},         // names are exact
        {"DisconnectReason", true, true},
        {"P_Name0", true, true},
        {"P_Rdy15", true, true},
        {"P_Ext1", true, true},           // a slot's customisation texts
        {"P_Pets3", true, true},
        {"P_Name123", true, false},       // a slot number has one or two digits
        {"P_NameX", true, false},
        {"P_Name1x", true, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(consoleOriginMaySetSymbol(ConsoleOrigin::backend, c.name), c.backend) << c.name;
        EXPECT_EQ(consoleOriginMaySetSymbol(ConsoleOrigin::gameServer, c.name), c.gameServer) << c.name;
        EXPECT_FALSE(consoleOriginMaySetSymbol(ConsoleOrigin::news, c.name)) << c.name;
        EXPECT_FALSE(consoleOriginMaySetSymbol(ConsoleOrigin::replay, c.name)) << c.name;
        EXPECT_TRUE(consoleOriginMaySetSymbol(ConsoleOrigin::local, c.name)) << c.name;
    }
}

// A news page fills the news ticker and does nothing else.
TEST(RemoteAllowLists, NewsPagesOnlyFillTheTicker) {
    struct Case {
        const char* line;
        bool        news;
    };
    const Case cases[] = {
        {"news clear", true},
        {"NEWS addMsg hello", true},
        {"news addlink Notes https://127.0.0.1/n", true},
        {"news request https://127.0.0.1/more.txt", false},
        {"news", false},
        {"sym set X 1", false},
        {"exec boot.txt", false},
        {"menucmd MP_LoadLogin", false},
        {"faq update", false},
        {"patchnotes clear", false},
    };
    for (const Case& c : cases) {
        const CConsoleArgs line(c.line);
        EXPECT_EQ(consoleOriginPermits(ConsoleOrigin::news, line), c.news) << c.line;
        if (line.ArgIs(0, "news")) {
            EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::backend, line)) << c.line;
            EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::gameServer, line)) << c.line;
        }
    }
}

}  // namespace
