// The log-in screen as the shipped data builds it: the base pack the build
// makes, its boot script and menucmd scripts, in this process. The panel
// comes up only with a backend; its buttons and labels draw the texts of
// their symbols; its password field is masked and writes the secret
// symbol; the remember box and the sign-out run what the log-in command
// expects; the log-in's messages and the connection failure show their
// texts. (The log-in itself, end to end, is in loginMilestoneTest.)

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoAsyncWait.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSettings.h"
#include "game/match/gameApp.h"
#include "game/online/backendConnection.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/shippedDataTest.h"

namespace {

class LoginScreenData : public CShippedDataTest {
protected:
    void SetUp() override {
        CShippedDataTest::SetUp();
        ++stepCounter;   // a tick of its own: "MP_LoadLogin" runs once a tick
    }
};

TEST_F(LoginScreenData, ThePanelComesUpOnlyWithABackend) {
    EXPECT_EQ(sym("_CltLogout_"), "0") << "the boot data marks no sign-out";
    const struct {
        const char* name;
        int         state;
        bool        panel;
    } cases[] = {
        {"offline", kBackendOffline, false},
        {"signed out", kBackendSignedOut, true},
        {"a stored ticket, not yet accepted", kBackendTicketLoaded, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshMenus();
        ++stepCounter;
        backendSetStateForTest(c.state);
        consoleExecute("menucmd MP_LoadLogin");
        settle();
        EXPECT_EQ(online_kit::CRecordingMenus::IsLoaded("loginPanel.txt"), c.panel);
        EXPECT_EQ(sym("_LoginShown_"), "1");
        EXPECT_TRUE(console_.RanLine("varn autoLogin")) << "the command line's log-in is taken up";
        consoleExecute("menucmd MP_UnloadLogin");
        EXPECT_FALSE(online_kit::CRecordingMenus::IsLoaded("loginPanel.txt"));
        EXPECT_EQ(sym("_LoginShown_"), "0");
        console_.Clear();
    }
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

TEST_F(LoginScreenData, TheFieldsWriteTheLogInSymbolsAndThePasswordIsMasked) {
    backendSetStateForTest(kBackendSignedOut);
    consoleExecute("menucmd MP_LoadLogin");
    settle();
    const CMenuItem* email = findMenuItemByName("LoginEmailField");
    const CMenuItem* password = findMenuItemByName("LoginPasswordField");
    ASSERT_NE(email, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(email->RenderCB_Text, "OstrelLogin");
    EXPECT_GT(email->TextEditableMaxLen, 0);
    EXPECT_EQ(email->TextEditableMasked, 0);
    EXPECT_EQ(password->RenderCB_Text, "OstrelPassword");
    EXPECT_GT(password->TextEditableMaxLen, 0);
    EXPECT_EQ(password->TextEditableMasked, 1);
    EXPECT_TRUE(symIsSecret(password->RenderCB_Text.c_str()));
    for (const char* button : {"LoginSignIn", "LoginBrowser", "LoginQuit", "LoginRememberBox"})
        EXPECT_NE(findMenuItemByName(button), nullptr) << button;
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The panel as a frame draws it: every button and label shows the value of
// the text symbol it names (upper-cased on the buttons), never the
// reference itself.
TEST_F(LoginScreenData, ThePanelDrawsTheTextsOfItsSymbols) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;   // fonts and textures of this run of the render layer go with it
    setScreenSize(1920, 1080);
    backendSetStateForTest(kBackendSignedOut);
    consoleExecute("menucmd MP_LoadLogin");
    settle();

    const struct {
        const char* item;
        const char* symbol;
        bool        allCaps;
    } cases[] = {
        {"LoginSignIn", "LoginSignInText", true},
        {"LoginBrowser", "LoginBrowserText", true},
        {"LoginQuit", "LoginQuitText", true},
        {"LoginEmailLabel", "LoginEmailText", false},
        {"LoginPasswordLabel", "LoginPasswordText", false},
        {"LoginRememberLabel", "LoginRememberText", false},
    };
    std::vector<std::string> drawn;
    auto drawFrame = [&] {
        setMenuDrawLogging(true);
        drawMenus();
        drawn.clear();
        for (const MenuTextRun& run : menuDrawLog().runs) {
            std::string text;
            for (char16_t c : run.text) text.push_back(static_cast<char>(c));
            drawn.push_back(text);
        }
        setMenuDrawLogging(false);
    };
    auto wasDrawn = [&](const std::string& text) {
        return std::find(drawn.begin(), drawn.end(), text) != drawn.end();
    };
    drawFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(findMenuItemByName(c.item), nullptr);
        std::string expected = sym(c.symbol);
        ASSERT_FALSE(expected.empty());
        if (c.allCaps)
            for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(wasDrawn(expected)) << "\"" << expected << "\" is not among the drawn texts";
    }
    for (const std::string& text : drawn)
        EXPECT_EQ(text.find('$'), std::string::npos) << text;

    // The remember box shows the choice as it stands, after a toggle too.
    ASSERT_EQ(sym("_LoginRememberMark"), "No");
    EXPECT_TRUE(wasDrawn("NO"));
    consoleExecute("menucmd LoginRememberToggle");
    settle();
    drawFrame();
    EXPECT_TRUE(wasDrawn("YES"));
    EXPECT_FALSE(wasDrawn("NO"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The box shows the log-in's choice and flips it with "backend setremember".
TEST_F(LoginScreenData, TheRememberBoxRunsSetRemember) {
    backendSetStateForTest(kBackendSignedOut);
    symSet("OstrelLoginForget", "1");
    consoleExecute("menucmd MP_LoadLogin");
    settle();
    EXPECT_EQ(sym("_LoginRememberMark"), "No");
    console_.Clear();
    consoleExecute("menucmd LoginRememberToggle");
    EXPECT_TRUE(console_.RanLine("backend setremember 1"));
    EXPECT_EQ(sym("_LoginRememberMark"), "Yes");
    console_.Clear();
    consoleExecute("menucmd LoginRememberToggle");
    EXPECT_TRUE(console_.RanLine("backend setremember 0"));
    EXPECT_FALSE(console_.RanLine("backend setremember 1"));
    EXPECT_EQ(sym("_LoginRememberMark"), "No");
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// Sign-in sends the two symbols' names, never their values; sign-out marks
// the player's own choice before it signs out. (No backend answers here:
// the log-in itself reports that.)
TEST_F(LoginScreenData, SignInAndSignOutRunTheBackendCommand) {
    backendSetStateForTest(kBackendSignedOut);
    consoleExecute("menucmd DoLogin");
    EXPECT_TRUE(console_.RanLine("backend login OstrelLogin OstrelPassword"));
    EXPECT_TRUE(online_kit::CRecordingMenus::IsLoaded("AsyncNoticeDialog.txt"));

    console_.Clear();
    consoleExecute("menucmd SignOut");
    const std::vector<online_kit::SRanLine>& ran = console_.Ran();
    size_t mark = ran.size(), signout = ran.size();
    for (size_t i = 0; i < ran.size(); ++i) {
        if (ran[i].line == "sym set _CltLogout_ 1") mark = i;
        if (ran[i].line == "backend signout") signout = i;
    }
    ASSERT_LT(signout, ran.size());
    EXPECT_LT(mark, signout) << "\"_CltLogout_\" is set before the sign-out";
}

TEST_F(LoginScreenData, MessagesShowTheirTexts) {
    symSet("SuspendedTime", "90 minutes");
    const struct {
        const char* script;
        const char* menu;
        const char* titleSymbol;
        const char* title;
        const char* textSymbol;
        const char* text;     // null: any non-empty text
    } cases[] = {
        {"LoginFailure", "LoginMessageDialog.txt", "LoginMsgTitle", "Sign-in failed", "LoginMsgText", nullptr},
        {"MF_NeedVerify", "LoginMessageDialog.txt", "LoginMsgTitle", "Check your e-mail", "LoginMsgText", nullptr},
        {"MF_Suspended", "LoginMessageDialog.txt", "LoginMsgTitle", "Account suspended", "LoginMsgText", nullptr},
        {"MF_TempSuspended", "LoginMessageDialog.txt", "LoginMsgTitle", "Suspended for", "LoginMsgText", "90 minutes"},
        {"MF_GoogleLoginPC", "LoginMessageDialog.txt", "LoginMsgTitle", "Sign in with the browser", "LoginMsgText",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        freshMenus();
        consoleExecute((std::string("menucmd ") + c.script).c_str());
        settle();
        EXPECT_TRUE(online_kit::CRecordingMenus::IsLoaded(c.menu));
        EXPECT_EQ(sym(c.titleSymbol), c.title);
        if (c.text != nullptr) EXPECT_EQ(sym(c.textSymbol), c.text);
        else                   EXPECT_FALSE(sym(c.textSymbol).empty());
        consoleExecute("menucmd LoginMessageClose");
        EXPECT_FALSE(online_kit::CRecordingMenus::IsLoaded(c.menu));
    }
    // The browser log-in's notice: its OK cancels the log-in.
    console_.Clear();
    consoleExecute("menucmd MF_GoogleLoginPC");
    consoleExecute("menucmd LoginMessageClose");
    EXPECT_TRUE(console_.RanLine("mongoose cancelGoogleLogin"));
    // ... whose own notice (queued by the cancel) does not cancel again.
    console_.Clear();
    consoleExecute("menucmd MF_OpenidCancelled");
    settle();
    EXPECT_EQ(sym("LoginMsgTitle"), "Sign-in cancelled");
    EXPECT_FALSE(console_.RanLine("mongoose cancelGoogleLogin"));
    consoleExecute("menucmd LoginMessageClose");
    EXPECT_FALSE(console_.RanLine("mongoose cancelGoogleLogin"));

    // The backend cannot be reached: the failure notice, and OK closes it.
    freshMenus();
    consoleExecute("loadmenu NetFailDialog.txt");
    settle();
    EXPECT_TRUE(online_kit::CRecordingMenus::IsLoaded("NetFailDialog.txt"));
    EXPECT_EQ(sym("NetFailTitle"), "No connection");
    consoleExecute("menucmd NetFailClose");
    EXPECT_FALSE(online_kit::CRecordingMenus::IsLoaded("NetFailDialog.txt"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The backend that cannot be reached again and again (each new try fails
// too) shows one failure notice, not one more for every failure: OK closes
// it at once, and the next failure after that shows it again.
TEST_F(LoginScreenData, RepeatedConnectionFailuresShowOneNotice) {
    struct CBackendAuth : INetServices {
        int state = kBackendAuthPending;
        int BackendAuthState() const override { return state; }
    } backend;
    INetServices& before = netServices();
    installNetServices(&backend);
    struct SRestore {
        INetServices* services;
        ~SRestore() {
            installNetServices(services);
            resetClockForTest();
        }
    } restore{&before};
    resetClockForTest();
    const auto noticeRoots = [] {
        int n = 0;
        for (const CMenuItem* root : menuList())
            if (strcasecmp(root->menuFileName.c_str(), "NetFailDialog.txt") == 0) ++n;
        return n;
    };
    const auto fail = [&] {
        for (const int state : {kBackendAuthPending, kBackendAuthNotAvailable}) {
            backend.state = state;
            netStateWatch(0.0f);
            settle();
        }
    };
    fail();
    const int shown = noticeRoots();
    ASSERT_GT(shown, 0) << "a failure shows the notice";
    fail();
    fail();
    EXPECT_EQ(noticeRoots(), shown) << "further failures add no copies";
    consoleExecute("menucmd NetFailClose");
    settle();
    EXPECT_EQ(noticeRoots(), 0) << "one OK closes it";
    fail();
    EXPECT_EQ(noticeRoots(), shown) << "a failure after OK shows it again";
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

}  // namespace
