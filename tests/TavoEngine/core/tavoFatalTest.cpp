/*
 * Tests how a fatal error is reported, how help page addresses are built and opened, and how
 * report dialogs are counted and shown. fatalError ends its process, so those cases run in a child
 * whose exit code and stderr are matched against a regular expression. The other tests run in the
 * test process and change state that outlives a call, such as the help site, environment variables
 * and the log of started processes. Their steps therefore depend on order, and shared settings are
 * put in place before the calls that read them.
 */
#include "TavoEngine/core/tavoFatal.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoMessageBox.h"
#include "TavoEngine/platform/tavoProcess.h"

namespace {

// Googletest runs suites whose names end in DeathTest before the others, as starting a child is
// less reliable once threads exist.
TEST(FatalDeathTest, WritesTheReportAndExitsNonZero) {
    const std::string build = std::to_string(kBuildNumber);
    // This is a regular expression: #{80} stands for eighty # signs, and values that change from
    // run to run, such as the process id, match as digits. The message appears twice, plain and
    // then percent-encoded, with each space as %20 and each quote as %27.
    const std::string report =
        "#{80}\n\n"
        "Fatal #[0-9]+ at:\ntavoFatalTest line 42\n\n"
        "Condition:\nsize <= limit\n\n"
        "Message:\nbad size 7 for 'pack'\n\n"
        "Pid: [0-9]+, Tid: [0-9]+\n\n"
        "Build: " + build + " \\([^)]+\\)\n\n"
        "Callstack \\(base: 0x[0-9a-f]+\\):\n\n\n#{80}\n\n"
        "Help page: https://help\\.ostrelgames\\.com/err/err9\\.html\\?desc=bad%20size%207%20for%20%27pack%27\n$";
    EXPECT_EXIT(fatalError("size <= limit", "tavoFatalTest", 42, kHelpFiles, "bad size %d for '%s'", 7, "pack"),
                ::testing::ExitedWithCode(kFatalExitCode), report);
}

// Null condition and source print as "(none)", and a null format leaves the message empty. The
// literal 3 pins the exit code that the test above takes from the constant.
TEST(FatalDeathTest, MissingTextsStillGiveAReport) {
    EXPECT_EXIT(fatalError(nullptr, nullptr, 0, kHelpConsole, nullptr), ::testing::ExitedWithCode(3),
                "Fatal #[0-9]+ at:\n\\(none\\) line 0\n\nCondition:\n\\(none\\)\n\nMessage:\n\n");
}

TEST(FatalDeathTest, LongMessageIsCutNotOverrun) {
    // Longer than both limits in the pattern, 2047 characters in the report and 8191 in the
    // address. The letter m needs no encoding, so the address count equals the message count.
    const std::string huge(10000, 'm');
    // The report keeps its tail after a cut message; the help page gets the
    // longer text.
    EXPECT_EXIT(fatalError("c", "s", 1, kHelpGraphics, "%s", huge.c_str()), ::testing::ExitedWithCode(3),
                "Message:\nm{2047}\n\nPid: [0-9]+, Tid: [0-9]+\n\nBuild: .*\\?desc=m{8191}\n$");
}

// [^?]* rejects any "?desc=" after the message, and the pattern ends right after the closing row,
// so no help line may follow.
TEST(FatalDeathTest, NumberWithoutAPageStillEndsTheProcess) {
    EXPECT_EXIT(fatalError("c", "s", 1, 7, "no page"), ::testing::ExitedWithCode(kFatalExitCode),
                "Message:\nno page\n[^?]*#{80}\n\n$");
}

// One address to build; an empty expected text means that the page number has no page.
struct HelpAddressCase {
    const char* label;
    int         page;
    const char* message;
    const char* expected;
};

TEST(HelpPage, AddressesCarryThePageAndTheEncodedMessage) {
    // Letters, digits and - . _ ~ stay as they are. An = or & in the message must be encoded or it
    // would read as part of the query. Byte 0xE9 must give %E9 even where char is signed and the
    // value is negative.
    const HelpAddressCase cases[] = {
        {"renderer", kHelpGraphics, "x", "https://help.ostrelgames.com/err/err0.html?desc=x"},
        {"renderer 3", 3, "x", "https://help.ostrelgames.com/err/err3.html?desc=x"},
        {"pad", kHelpInput, "", "https://help.ostrelgames.com/err/err5.html?desc="},
        {"stress", kHelpStressTest, "a b", "https://help.ostrelgames.com/err/err8.html?desc=a%20b"},
        {"console", kHelpConsole, "k=v&x", "https://help.ostrelgames.com/err/err10.html?desc=k%3Dv%26x"},
        {"kept", kHelpFiles, "Az09-._~", "https://help.ostrelgames.com/err/err9.html?desc=Az09-._~"},
        {"high byte", kHelpFiles, "\xE9/", "https://help.ostrelgames.com/err/err9.html?desc=%E9%2F"},
        {"line break", kHelpFiles, "a\nb", "https://help.ostrelgames.com/err/err9.html?desc=a%0Ab"},
        {"no page 6", 6, "x", ""},
        {"no page 7", 7, "x", ""},
        {"no page 11", 11, "x", ""},
        {"negative", -1, "x", ""},
    };
    for (const HelpAddressCase& c : cases)
        EXPECT_EQ(helpPageAddress(c.page, c.message), c.expected) << c.label;

    setHelpSiteAddress("http://localhost:8080");
    EXPECT_EQ(helpPageAddress(kHelpSound, "x"), "http://localhost:8080/err/err4.html?desc=x");
    // Null brings back the default site, which the next test expects in its addresses.
    setHelpSiteAddress(nullptr);
    EXPECT_EQ(helpSiteAddress(), kDefaultHelpSite);
}

// The browser opens only at a desktop, and the switch in the environment
// keeps it shut even there. The video layer runs on SDL's dummy driver and
// the process layer records instead of starting anything.
TEST(HelpPage, OpensOnlyWithAWindowSystemAndWithoutTheSwitch) {
    processSetRecording(true, true);
    processClearStartLog();
    // The switch may already be set in the environment the tests are run from.
    unsetenv(kNoHelpPagesSwitch);

    EXPECT_FALSE(helpPagesMayOpen());
    EXPECT_FALSE(openHelpPage("c", "s", 1, kHelpSound, "no desktop"));
    // The address is recorded even when the page isn't opened.
    EXPECT_EQ(lastHelpPageAddress(), "https://help.ostrelgames.com/err/err4.html?desc=no%20desktop");

    // SDL picks its video driver during initialisation, so the variable has to be set first.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();

    // With video running, the switch is the one thing left that can refuse.
    setenv(kNoHelpPagesSwitch, "1", 1);
    EXPECT_FALSE(openHelpPage("c", "s", 1, kHelpSound, "switched off"));
    EXPECT_TRUE(processStartLog().empty());

    unsetenv(kNoHelpPagesSwitch);
    EXPECT_TRUE(openHelpPage("c", "s", 1, kHelpSound, "device %d", 2));
    ASSERT_EQ(processStartLog().size(), 1u);
    // The address is the last argument of the recorded command.
    EXPECT_EQ(processStartLog()[0].back(), "https://help.ostrelgames.com/err/err4.html?desc=device%202");

    // A number without a page opens nothing, even at a desktop.
    EXPECT_FALSE(openHelpPage("c", "s", 1, 7, "x"));
    EXPECT_EQ(processStartLog().size(), 1u);

    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The switch is set again before recording ends, so help pages stay shut for whatever runs
    // later in this process.
    setenv(kNoHelpPagesSwitch, "1", 1);
    processClearStartLog();
    processSetRecording(false);
}

// reportDialog takes a va_list, which needs a variadic function to build it. The expected result
// is the opposite of box: false when the box was asked for.
void reportWithBox(bool box, const char* format, ...) {
    va_list args;
    va_start(args, format);
    EXPECT_EQ(reportDialog("EXCEPTION", "", "", 0, box, format, args), !box);
    va_end(args);
}

TEST(ReportDialog, CountsReportsAndShowsTheBoxWhenAsked) {
    osClearMessageBoxes();
    ::testing::internal::CaptureStderr();
    reportWithBox(false, "first %d", 1);
    reportWithBox(true, "second %s", "two");
    const std::string out = ::testing::internal::GetCapturedStderr();

    const size_t first  = out.find("EXCEPTION #");
    const size_t second = out.find("EXCEPTION #", first + 1);
    // This covers a missing first heading too: npos + 1 wraps to 0, and the second search then
    // fails as well.
    ASSERT_NE(second, std::string::npos) << out;
    // "EXCEPTION #" is 11 characters long, so atoi starts at the number and stops after its
    // digits.
    const int n1 = std::atoi(out.c_str() + first + 11);
    const int n2 = std::atoi(out.c_str() + second + 11);
    // Only the step is checked, as earlier reports in the same process may have moved the counter.
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_NE(out.find("Message:\nfirst 1\n"), std::string::npos);

    // The boxes were cleared at the start and only the second report asked for one.
    EXPECT_EQ(osLastMessageBox().shown, 1);
    EXPECT_EQ(osLastMessageBox().caption, "EXCEPTION");
    EXPECT_NE(osLastMessageBox().text.find("Message:\nsecond two\n"), std::string::npos);
    EXPECT_EQ(osLastMessageBox().icon, MessageBoxIcon::warning);
}

}  // namespace
