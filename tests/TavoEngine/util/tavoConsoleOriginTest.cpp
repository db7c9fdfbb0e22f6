// The backend's own list: the interface lines every backend answer may
// carry pass, and everything beside them (other sub-commands, scripts and
// menus off the list, and what no peer may run) is refused.
#include "TavoEngine/util/tavoConsoleOrigin.h"

#include <gtest/gtest.h>

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

TEST(BackendAllowList, InterfaceLinesPassAndTheRestIsRefused) {
    struct Case {
        const char* line;
        bool        backend;   // permitted from the backend
    };
    const Case cases[] = {
        {"sym set X 1", true},
        {"sym setNSet 3 Row_ 0", true},
        {"sym initNSet 3 Row_ 0", true},
        {"sym save", false},
        {"echo hello there", true},
        {"playsound UI_Click", true},
        {"menucmd MP_LoadLogin", true},
        {"MenuCmd mp_loadlogin", true},
        {"menucmd StartQuit", false},
        {"menucmd", false},
        {"loadmenu AsyncNoticeDialog.txt", true},
        {"loadmenu Singleton AsyncNoticeDialog", true},
        {"loadmenu mainMenu", false},
        {"clearmenu AsyncNoticeDialog.txt", true},
        {"clearMenu AsyncNoticeDialog", true},
        {"clearmenu", false},   // every menu at once
        {"clearmenu mainMenu", false},
        {"gameUI refreshFilterName NetGameRoom", true},
        {"gameui ignoreInputTime 2", false},
        {"timer setAsyncWait 1", true},
        {"timer clearAsyncWait", true},
        {"timer reset", false},
        {"gamemsg chat hi", true},
        {"exec boot.txt", false},
        {"net download a b", false},
        {"patch x y z", false},
        {"exit", false},
        {"screenshot", false},
    };
    for (const Case& c : cases) {
        const CConsoleArgs line(c.line);
        EXPECT_EQ(consoleOriginPermits(ConsoleOrigin::backend, line), c.backend) << c.line;
        // The game server and the news pages get none of the backend's interface lines.
        if (!CConsoleArgs(c.line).ArgIs(0, "gamemsg")) {
            EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::news, line)) << c.line;
        }
    }
    EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::gameServer, CConsoleArgs("timer setAsyncWait 1")));
    EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::gameServer, CConsoleArgs("sym set X 1")));
}

}  // namespace
