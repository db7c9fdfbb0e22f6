// "cfg": the backend's game data with its digest and follow-up menu
// command, the server's start-up lines and the VIP diamonds as backend
// lines, and the command's own reports. A test stands in for the backend by
// answering the waiting request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendConnection.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/quitGuard.h"

namespace {

using script_test::Pending;
using script_test::pendingLines;
using script_test::sym;

// The console queue, symbols, reports, game data and backend requests outlive a single test, so
// the fixture clears them both before and after each one.
class CfgCommand : public testing::Test {
protected:
    void SetUp() override {
        quit_guard::install();
        reset();
    }
    void TearDown() override { reset(); }
    // Also called between the cases of a table, where a symbol left by one case could pass or fail
    // the next.
    static void reset() {
        script_test::drainPending();
        symTableReset();
        clearConsoleReports();
        serverGameDataResetForTest();
        backendEndpointsResetForTest();
        backendResetForTest();
    }
    // Text and origin are joined as "menucmd Next (local)", so one comparison checks wording,
    // order and origin together. The lines stay queued and can still be run afterwards.
    static std::vector<std::string> queued() {
        std::vector<std::string> lines;
        for (const Pending& p : pendingLines())
            lines.push_back(p.text + " (" + consoleOriginName(p.origin) + ")");
        return lines;
    }
};

TEST_F(CfgCommand, UpdateGameDataSendsTheDigestAndQueuesTheFollowUp) {
    const std::string data = "Units Cost\nScout 7\n";
    struct Step {
        const char*              name;
        const char*              line;
        std::string              answer;
        const char*              form;       // what the request sent
        std::vector<std::string> queued;
        const char*              got;        // "_GotGameData_"
        size_t                   rows;       // of the units table afterwards
    };
    // The steps build on each other, with no reset between them. Nothing is held at first, so the
    // first form is a bare "hash=". An empty answer keeps the tables and the digest, which is why
    // the fourth step still sends the digest of the first answer. That step's answer has a heading
    // but no unit line, so the rows go from 1 to 0.
    const Step steps[] = {
        {"first request, no follow-up", "cfg updateGameData", data, "hash=", {}, "1", 1},
        {"the digest goes with the next one; empty answer, follow-up queued",
         "cfg updateGameData MP_GameDataReady", "",
         "hash=3b2458f608806eec32d5067d64531342", {"menucmd MP_GameDataReady (local)"}, "1", 1},
        {"a request without a follow-up forgets the earlier one", "CFG UPDATEGAMEDATA", "",
         "hash=3b2458f608806eec32d5067d64531342", {}, "1", 1},
        {"a new answer replaces the tables", "cfg updateGameData Next", "Units Cost\n",
         "hash=3b2458f608806eec32d5067d64531342", {"menucmd Next (local)"}, "1", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Removes the follow-up queued by the step before. Otherwise the second step's "menucmd
        // MP_GameDataReady" would still be waiting in the third, which expects an empty queue.
        script_test::drainPending();
        ASSERT_TRUE(consoleExecute(s.line));
        EXPECT_EQ(backendLastFormForTest("gameData"), s.form);
        EXPECT_EQ(backendLastDiscardedForTest(), "gameData");
        ASSERT_TRUE(backendAnswerForTest("gameData", s.answer));
        EXPECT_EQ(queued(), s.queued);
        EXPECT_EQ(sym("_GotGameData_"), s.got);
        EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), s.rows);
    }
    // The loop answered each of its requests, so none is left waiting and a further answer is
    // turned down.
    EXPECT_FALSE(backendAnswerForTest("gameData", data)) << "each answer completes one request";
}

TEST_F(CfgCommand, ClearEmptiesTheTablesAndOtherWordsAreReported) {
    const std::string data = "Units Cost\nScout 7\n";
    // Fills the units table directly, without a request, so that the clear has a row to remove.
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    ASSERT_TRUE(consoleExecute("cfg Clear"));
    EXPECT_TRUE(gameDataTable(kGameDataUnits).rows.empty());

    struct Case {
        const char* line;
        int         reports;
    };
    // The word must match in full: "updateGame" is only the beginning of a known word and is
    // reported like "foo". A bare "cfg" passes without a report.
    const Case cases[] = {{"cfg foo", 1}, {"cfg", 0}, {"cfg updateGame", 1}};
    for (const Case& c : cases) {
        clearConsoleReports();
        // True even for an unknown word, so the result alone can't tell a good argument from a bad
        // one; the report count does.
        ASSERT_TRUE(consoleExecute(c.line)) << c.line;
        EXPECT_EQ(consoleReportCount(), c.reports) << c.line;
        if (c.reports > 0) {
            EXPECT_NE(lastConsoleReport().find(" - unknown Arg [1]"), std::string::npos) << lastConsoleReport();
        }
        EXPECT_EQ(static_cast<int>(backendDiscardLog().requests.size()), 0) << c.line;
    }
}

// The answers are the backend's lines: they run what the backend may run,
// and nothing else.
TEST_F(CfgCommand, TheServersScriptsRunAsBackendLines) {
    struct Case {
        const char*              name;
        const char*              line;
        const char*              endpoint;
        std::string              answer;
        std::vector<std::string> queued;
        const char*              gotAutoExec;
    };
    // The two answers with text differ in line ends, "\n" against "\r\n" with none after the last
    // line, yet must queue the same two lines. An empty answer to "reqAutoExecSrv" still sets
    // "_GotAutoExecSrv_", while the VIP answer leaves it unset.
    const Case cases[] = {
        {"autoExecSrv", "cfg reqAutoExecSrv", "autoExecSrv", "exec boot.txt\nsym set X 1\n",
         {"exec boot.txt (backend)", "sym set X 1 (backend)"}, "1"},
        {"autoExecSrv, empty answer", "cfg reqAutoExecSrv", "autoExecSrv", "", {}, "1"},
        {"VIP diamonds", "cfg redeemVIPDiamonds", "redeemVIPDiamonds", "exec boot.txt\r\nsym set X 1",
         {"exec boot.txt (backend)", "sym set X 1 (backend)"}, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the "1" from the autoExecSrv cases would remain and the VIP case could not
        // find "<missing>".
        reset();
        ASSERT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(backendLastFormForTest(c.endpoint), "");
        ASSERT_TRUE(backendAnswerForTest(c.endpoint, c.answer));
        EXPECT_EQ(queued(), c.queued);
        EXPECT_EQ(sym("_GotAutoExecSrv_"), c.gotAutoExec);
        // Cleared just before the queue runs, so the report checked below comes from these lines.
        clearConsoleReports();
        consoleRunPending(0.0f);
        if (c.queued.empty())
            continue;
        // The refused "exec" stands ahead of this "sym set", so X being set shows that a refusal
        // doesn't stop the lines after it.
        EXPECT_EQ(sym("X"), "1");
        EXPECT_EQ(lastConsoleReport(), "console: refused 'exec' from backend");
    }
}

TEST_F(CfgCommand, NoRemoteOriginRunsIt) {
    const std::string data = "Units Cost\nScout 7\n";
    for (ConsoleOrigin origin : {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news,
                                 ConsoleOrigin::replay}) {
        SCOPED_TRACE(consoleOriginName(origin));
        ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
        // A refused origin gives false, unlike an unknown word, which gives true and a report.
        EXPECT_FALSE(consoleExecute("cfg clear", nullptr, origin));
        EXPECT_FALSE(consoleExecute("cfg updateGameData", nullptr, origin));
        // Still the one Scout row, so the refused "clear" did not touch the table.
        EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);
        EXPECT_EQ(static_cast<int>(backendDiscardLog().requests.size()), 0);
    }
}

}  // namespace
