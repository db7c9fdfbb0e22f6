// Match-making: the queue answers and the connect line they may build, the
// "matching" command's group state and lobby symbols, the set-up objects
// sent and received; and, against the mock backend, both flows ending on
// the in-process relay and the pushes the backend may not send.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"
#include "game/online/serverLocations.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/lockstepRelay/lockstepRelay.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/mockBackend/mockMatching.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// Tells a symbol that was never set, which reads "<missing>", from one set to the empty string,
// which reads "". Several tests below depend on that difference, for example a fourth flair that
// must not be stored at all.
std::string symText(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// Takes names put together at run time, such as "P_Rdy" + std::to_string(slot).
std::string symText(const std::string& name) { return symText(name.c_str()); }

// The queued lines as text alone, in queue order. Origin, delay and the expanded mark are dropped,
// so a test that cares about those reads CRecordingConsole::Queued() itself.
std::vector<std::string> queuedTexts() {
    std::vector<std::string> lines;
    for (const SQueuedLine& q : CRecordingConsole::Queued()) lines.push_back(q.line);
    return lines;
}

// Hands a reply straight to a completion handler, with no request and no connection behind it. The
// length leaves out the closing NUL, and the user pointer is null.
void answer(void (*completion)(const char*, int, void*), const std::string& body) {
    completion(body.c_str(), static_cast<int>(body.size()), nullptr);
}

// Runs a line with consoleExecute's default origin. Tests of pushed lines call consoleExecute
// themselves and pass ConsoleOrigin::backend.
void run(const char* line) { consoleExecute(line); }

// Symbols, console queue, reports and match-making state belong to the process and not to the
// fixture, so they are reset both before and after a test. Reset() is static and is also called
// inside the case loops, so that a row does not see what the row before it left.
class Matching : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        symTableReset();
        consoleCancelAll();
        clearConsoleReports();
        backendResetForTest();
        backendEndpointsResetForTest();
        matchingResetForTest();
    }
};

// ---------------------------------------------------------------------------
// Queue flow

TEST_F(Matching, QueueJoinAnswerTakesTheIdAndPollsIt) {
    // The id may come as a number or as a string, and its key in any case. Id 0 means "not
    // queued", the same as an answer without an id, and then no poll goes out.
    struct Case {
        const char* name;
        const char* answer;
        int         id;
        const char* poll;   // the "queuestatus" form; "" none
    } const cases[] = {
        {"a number", "{\"id\":12}", 12, "id=12"},
        {"the key in any case, the value a string", "{\"ID\":\"13\"}", 13, "id=13"},
        {"no id", "{\"queue\":\"usca\"}", 0, ""},
        {"id 0", "{\"id\":0}", 0, ""},
        {"not JSON", "id=12", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        answer(onQueueJoinAnswer, c.answer);
        EXPECT_EQ(matchingContext().queueId, c.id);
        EXPECT_EQ(matchingIsQueued(), c.id != 0);
        // An empty form stands for "no request was sent", so this one comparison covers both the
        // rows that poll and those that must not.
        EXPECT_EQ(backendLastFormForTest("queuestatus"), c.poll);
    }
}

TEST_F(Matching, QueueStatusAnswersMoveTheQueue) {
    // Each row starts in queue 7. A row that ends with id 7 and no poll was ignored; one that ends
    // with id 0 has left the queue, whether or not a connect line came of it. An empty ticket
    // leaves the queue without a line and without a report, while a malformed host, port or ticket
    // also leaves a report.
    struct Case {
        const char*              name;
        const char*              answer;
        int                      id;        // afterwards (it was 7)
        const char*              poll;      // "" none
        std::vector<std::string> lines;     // queued
        bool                     refused;   // a log line tells
    } const cases[] = {
        {"retry polls the same id", "{\"cmd\":\"retry\"}", 7, "id=7", {}, false},
        {"retry in any case", "{\"CMD\":\"Retry\"}", 7, "id=7", {}, false},
        {"closed", "{\"cmd\":\"closed\"}", 0, "", {"echo left queue"}, false},
        {"change to another id", "{\"cmd\":\"change\",\"qid\":\"9\"}", 9, "id=9", {}, false},
        {"change to 0", "{\"cmd\":\"change\",\"qid\":\"0\"}", 0, "", {"echo left queue"}, false},
        {"change without qid", "{\"cmd\":\"change\"}", 0, "", {"echo left queue"}, false},
        {"join", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 5000\",\"ticket\":\"77\"}", 0, "",
         {"net connect 127.0.0.1 5000 77 false"}, false},
        {"join to a host name", "{\"cmd\":\"join\",\"host\":\"relay.local 5000\",\"TICKET\":77}", 0, "",
         {"net connect relay.local 5000 77 false"}, false},
        {"join with an empty ticket", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 5000\",\"ticket\":\"\"}", 0, "", {},
         false},
        {"join with a port 80x", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 80x\",\"ticket\":\"77\"}", 0, "", {}, true},
        {"join with no port", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1\",\"ticket\":\"77\"}", 0, "", {}, true},
        {"join with a quote in the host", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1\\\" 5000\",\"ticket\":\"77\"}", 0,
         "", {}, true},
        {"join with port 0", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 0\",\"ticket\":\"77\"}", 0, "", {}, true},
        {"join with a ticket that is no number", "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 5000\",\"ticket\":\"7;quit\"}",
         0, "", {}, true},
        // An escaped NUL ends the text a C string check sees, but not the
        // line: what follows it must not ride along.
        {"join with a NUL in the ticket",
         "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 5000\",\"ticket\":\"77\\u0000;quit\"}", 0, "", {}, true},
        {"join with a NUL in the host",
         "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 5000\\u0000;quit\",\"ticket\":\"77\"}", 0, "", {}, true},
        {"no cmd", "{\"qid\":\"9\"}", 7, "", {}, false},
        {"an unlisted cmd", "{\"cmd\":\"wait\"}", 7, "", {}, false},
        {"not JSON", "cmd=retry", 7, "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Puts the client into queue 7 by the normal way in, which also sends a poll "id=7".
        answer(onQueueJoinAnswer, "{\"id\":7}");
        // Forgets that first poll. Without this the "closed" row would still find "id=7" as the
        // last form and could not tell that the answer itself sent nothing.
        backendEndpointsResetForTest();
        answer(onQueueStatusAnswer, c.answer);
        EXPECT_EQ(matchingContext().queueId, c.id);
        EXPECT_EQ(backendLastFormForTest("queuestatus"), c.poll);
        EXPECT_EQ(queuedTexts(), c.lines);
        // Checked in both directions: a refused line must be reported, and an ordinary answer,
        // even an ignored one, must not be.
        EXPECT_EQ(consoleReportCount() > 0, c.refused) << lastConsoleReport();
    }
}

TEST_F(Matching, TheQueuesConnectLineIsTheBackendsAndAlreadyExpanded) {
    // A status answer is acted on even though no join answer came before it, so the test needs no
    // queue id first.
    answer(onQueueStatusAnswer, "{\"cmd\":\"join\",\"Host\":\"127.0.0.1 5000\",\"ticket\":\"77\"}");
    const std::vector<SQueuedLine> queued = CRecordingConsole::Queued();
    ASSERT_EQ(queued.size(), 1u);
    // The line keeps the backend as its origin although the client put it together, and it is
    // marked as expanded, so the host and ticket text taken from the answer is not handled as a
    // line still to be expanded.
    EXPECT_EQ(queued[0].origin, ConsoleOrigin::backend);
    EXPECT_TRUE(queued[0].expanded);
    EXPECT_EQ(queued[0].delay, 0.0f);
}

TEST_F(Matching, HostAndPortText) {
    // The rule is a host, exactly one space and a port from 1 to 65535, with nothing behind it. So
    // 65535 passes and 65536 fails, two spaces fail, and so do an empty host and a host with a
    // slash.
    struct Case {
        const char* text;
        bool        ok;
    } const cases[] = {
        {"127.0.0.1 5000", true}, {"relay.local 1", true},  {"127.0.0.1 65535", true},
        {"127.0.0.1 65536", false}, {"127.0.0.1", false},   {"127.0.0.1  5000", false},
        {" 5000", false},          {"127.0.0.1 5000 1", false}, {"a/b 5000", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchingIsHostAndPort(c.text), c.ok) << c.text;
    // Null stands outside the table because the loop prints c.text when a row fails.
    EXPECT_FALSE(matchingIsHostAndPort(nullptr));
}

// ---------------------------------------------------------------------------
// Group flow

TEST_F(Matching, JoinSendsTheGroupRequestWithTheSetUpEscaped) {
    symSet("PilotLocal", "A\"ce\\");
    symSet("VarnLocal", "Hornet");
    // Part symbols count from 1 and the "Parts" array from 0, so Part3Local is expected as the
    // third of the eight entries. Symbols that are not set still take their place as "", which
    // keeps the positions fixed.
    symSet("Part3Local", "Wing\nU");
    run("matching join coop 3");
    EXPECT_EQ(matchingContext().groupSize, 3);
    const std::string setup = backendCraftSetupBody(true);
    EXPECT_EQ(setup,
              "{\"Pilot\":\"A\\\"ce\\\\\",\"Varn\":\"Hornet\",\"Color\":\"\",\"Item\":\"\","
              "\"Flair\":[\"\",\"\",\"\"],\"Pets\":[\"\",\"\",\"\"],"
              "\"Parts\":[\"\",\"\",\"Wing\\u000aU\",\"\",\"\",\"\",\"\",\"\"],"
              "\"Units\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}");
    // The same set-up body is embedded as "Loadout", so the expected request is built around the
    // string checked above and the location mask in use.
    EXPECT_EQ(backendLastFormForTest("mm/join"), "{\"Mode\":\"coop\",\"Players\":3,\"Servers\":" +
                                                     std::to_string(serverLocationMask()) + ",\"Loadout\":" + setup +
                                                     "}");
    // Without arguments the mode falls back to pvp and the size to 2, not to the coop and 3 of the
    // join before.
    run("matching join");
    EXPECT_EQ(matchingContext().groupSize, 2);
    // rfind with position 0 is a prefix test; what follows the player count was compared in full
    // above.
    EXPECT_EQ(backendLastFormForTest("mm/join").rfind("{\"Mode\":\"pvp\",\"Players\":2,", 0), 0u);
}

TEST_F(Matching, JoinGroupOpensTheSlotsBelowTheMemberCount) {
    // In the mode digits 1 is an open slot and 4 a closed one. The member count includes the
    // player in slot 0, so a size of 3 opens slots 1 and 2 and gives "114", and a count of 4 opens
    // all three. The count is the fifth value of joinGroup; with four values or none, the size
    // from the earlier join counts.
    struct Case {
        const char* name;
        const char* before;
        const char* line;
        const char* modes;   // Ally1Mode..Ally3Mode
    } const cases[] = {
        {"the group size of the join", "matching join pvp 3", "matching joinGroup", "114"},
        {"the member count given", "matching join pvp 3", "matching joinGroup 5 1 2 300 4", "111"},
        {"no join before", "", "matching joinGroup", "444"},
        {"values without a count", "matching join pvp 2", "matching joinGroup 5 1 2 300", "144"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        symSet("P_Name", "Me");
        // Leftovers of an earlier group: joinGroup has to clear the old name in slot 2 and take
        // back the ready mark.
        symSet("P_Name2", "Old");
        symSet("LocalPlayerIsReady", "1");
        run(c.before);
        run(c.line);
        std::string modes;
        for (int slot = 1; slot <= 3; ++slot) modes += symText("Ally" + std::to_string(slot) + "Mode");
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(symText("P_Name2"), "");
        EXPECT_EQ(symText("LocalPlayerIsReady"), "0");
        EXPECT_EQ(symText("MM_ReadyEnabled"), "0");
        EXPECT_TRUE(inMatchmakingGroup());
        // A new group holds just the local player, entered under the value of P_Name.
        EXPECT_EQ(matchingContext().members.size(), 1u);
        EXPECT_EQ(matchingContext().members.count("Me"), 1u);
    }
    // These read what the last row of the table left behind, its values 5 1 2 300 for slot 0. A
    // new row at the end of the table would change what is expected here.
    EXPECT_EQ(symText("P_Level0"), "5");
    EXPECT_EQ(symText("P_BoostKd0"), "1");
    EXPECT_EQ(symText("P_BoostXp0"), "2");
    EXPECT_EQ(symText("P_RankScore0"), "300");
}

TEST_F(Matching, MembersJoinAndLeaveTheFreeSlots) {
    CRecordingConsole console;
    symSet("P_Name", "Me");
    // No join came before, so the three slots start in mode 4. Members are seated in them all the
    // same, and a seated slot goes to mode 2.
    run("matching joinGroup");
    // Four names for three slots: Ann, Bob and Cy fill slots 1 to 3 in the order they arrive, and
    // Dee is left over.
    for (const char* name : {"Ann", "Bob", "Cy", "Dee"}) {
        const std::string line = std::string("matching joinedGroup ") + name + " 7 1 2 120";
        run(line.c_str());
    }
    EXPECT_EQ(symText("P_Name1"), "Ann");
    EXPECT_EQ(symText("P_Name2"), "Bob");
    EXPECT_EQ(symText("P_Name3"), "Cy");
    EXPECT_EQ(symText("Ally1Mode"), "2");
    EXPECT_EQ(symText("P_Level2"), "7");
    EXPECT_EQ(symText("P_BoostKd2"), "1");
    EXPECT_EQ(symText("P_BoostXp2"), "2");
    EXPECT_EQ(symText("P_RankScore2"), "120");
    EXPECT_EQ(matchingContext().members.size(), 4u);   // "Dee" found no slot
    EXPECT_EQ(matchingContext().members.count("Dee"), 0u);
    const std::vector<std::string> joined = queuedTexts();
    // The sound is queued for each of the four lines, even for Dee who got no slot, while the menu
    // script stands in the queue just once.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), "playsound $MenuPlayerJoined"), 4);
    EXPECT_EQ(std::count(joined.begin(), joined.end(), "menucmd MatchTeammateJoin"), 1);

    consoleCancelAll();
    // Leaving ignores the case of the name, unlike "config" and "ready", which compare it exactly.
    // A name that is not in the group changes no slot but still queues the sound, hence two sounds
    // for one member gone.
    run("matching leftGroup BOB");
    run("matching leftGroup Nobody");
    EXPECT_EQ(symText("P_Name2"), "");
    EXPECT_EQ(symText("Ally2Mode"), "1");
    EXPECT_EQ(matchingContext().members.size(), 3u);
    EXPECT_EQ(queuedTexts(), (std::vector<std::string>{"playsound $MenuPlayerLeft", "playsound $MenuPlayerLeft"}));
    // The first free slot is taken, so Eve gets Bob's slot 2 and not a place behind Cy.
    run("matching joinedGroup Eve 1 0 0 0");
    EXPECT_EQ(symText("P_Name2"), "Eve");

    consoleCancelAll();
    run("matching leaveGroup");
    EXPECT_FALSE(inMatchmakingGroup());
    EXPECT_TRUE(matchingContext().members.empty());
    EXPECT_EQ(queuedTexts(), std::vector<std::string>{"menucmd ExitMatchmaking"});
}

TEST_F(Matching, PushedNamesAreStoredAsPeerValues) {
    run("matching joinGroup");
    // The quotes make "Ann Lee" one argument. The symbol must keep the space and carry the
    // one-token mark, and so must the level that came with the name.
    consoleExecute("matching joinedGroup \"Ann Lee\" 7 1 2 120", nullptr, ConsoleOrigin::backend);
    EXPECT_EQ(symText("P_Name1"), "Ann Lee");
    EXPECT_TRUE(symIsOneToken("P_Name1"));
    EXPECT_TRUE(symIsOneToken("P_Level1"));
}

TEST_F(Matching, MemberSetUpsFollowTheUltimateRuleOfTheLobby) {
    // A trailing U survives only when LobbyLabelMode is exactly "Coop" or "Survival"; otherwise it
    // is cut, and AceU becomes Ace. u_gameDetect is 1 when a U was found and kept, be it on the
    // pilot or on a part. The "Pilot" key is matched with its case, while "parts" is accepted in
    // lower case.
    struct Case {
        const char* name;
        const char* mode;     // "LobbyLabelMode"; null: missing
        const char* setup;
        const char* pilot;    // PilotCustom1
        const char* detect;   // u_gameDetect
    } const cases[] = {
        {"Coop keeps the U", "Coop", "{\"Pilot\":\"AceU\"}", "AceU", "1"},
        {"Survival keeps the U", "Survival", "{\"Pilot\":\"AceU\"}", "AceU", "1"},
        {"another lobby drops it", "Ranked", "{\"Pilot\":\"AceU\"}", "Ace", "0"},
        {"no lobby mode", nullptr, "{\"Pilot\":\"AceU\"}", "Ace", "0"},
        {"the mode's case counts", "coop", "{\"Pilot\":\"AceU\"}", "Ace", "0"},
        {"Coop without a U", "Coop", "{\"Pilot\":\"Ace\"}", "Ace", "0"},
        {"a part's U counts", "Coop", "{\"Pilot\":\"Ace\",\"parts\":[\"x\",\"WingU\"]}", "Ace", "1"},
        {"the key's case counts for Pilot", "Coop", "{\"pilot\":\"AceU\"}", "<missing>", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        if (c.mode != nullptr) symSet("LobbyLabelMode", c.mode);
        applySlotSetup(c.setup, 1);
        EXPECT_EQ(symText("PilotCustom1"), c.pilot);
        EXPECT_EQ(symText("u_gameDetect"), c.detect);
    }
}

TEST_F(Matching, AMemberSetUpFillsTheSlotSymbols) {
    // Ranked is a lobby that drops the U, so this one set-up shows which fields the cut applies
    // to: the varn, parts and units lose it, while the item and the flairs keep it as ordinary
    // text.
    symSet("LobbyLabelMode", "Ranked");
    applySlotSetup("{\"Pilot\":\"Ace\",\"Varn\":\"HornetU\",\"Color\":\"3\",\"Item\":\"ShieldU\","
                   "\"Flair\":[\"a\",\"bU\",\"c\",\"d\"],\"Pets\":[\"p\"],"
                   "\"Parts\":[\"p1U\",\"p2\",\"\",\"\",\"\",\"\",\"\",\"\",\"p9\"],"
                   "\"UNITS\":[\"Grunt\",\"Tank\\\"U\"]}",
                   2);
    // Entries past the end of a slot's range, the fourth flair and the ninth part, create no
    // symbol, and the pets are not written to one either. The unit Tank"U ends as Tank, with
    // neither the quote nor the U.
    const struct {
        const char* symbol;
        const char* value;
    } expected[] = {
        {"PilotCustom2", "Ace"}, {"PlayerVarn2", "Hornet"}, {"ItemCustom2", "ShieldU"},
        {"Flair1Custom2", "a"},  {"Flair2Custom2", "bU"},   {"Flair3Custom2", "c"},
        {"Flair4Custom2", "<missing>"}, {"QVP0P2", "p1"},   {"QVP1P2", "p2"},
        {"QVP8P2", "<missing>"}, {"AS0P2", "Grunt"},       {"AS1P2", "Tank"},
        {"Pet1Custom2", "<missing>"}, {"u_gameDetect", "0"},
    };
    for (const auto& e : expected) EXPECT_EQ(symText(e.symbol), e.value) << e.symbol;
    // The slot's flag records that the set-up contained a U, even though the lobby cut it and
    // u_gameDetect stayed 0.
    EXPECT_TRUE(matchingContext().ultimate[2]);

    applySlotSetup("{\"Pilot\":\"Ace\"}", 2);   // a new set-up clears the slot's flag
    EXPECT_FALSE(matchingContext().ultimate[2]);
}

TEST_F(Matching, ConfigAppliesTheMembersSetUp) {
    symSet("P_Name", "Me");
    run("matching joinGroup");
    run("matching joinedGroup Ann 7 1 2 120");
    // The set-up is JSON inside a console line, so its quotes must outlive the splitting into
    // arguments. Values that begin with # or $ are stored as plain text and not looked up as
    // references.
    consoleExecute("matching config Ann {\"Pilot\":\"Ace\",\"Flair\":[\"#x\",\"$y\"]}", nullptr,
                   ConsoleOrigin::backend);
    EXPECT_EQ(symText("PilotCustom1"), "Ace");
    EXPECT_EQ(symText("Flair1Custom1"), "#x");
    EXPECT_EQ(symText("Flair2Custom1"), "$y");
}

// "config" and "ready" name a member of the group: a name the group does
// not hold (the case of a name counts) changes no slot and is not entered
// into the group.
TEST_F(Matching, LinesForANameOutsideTheGroupChangeNothing) {
    symSet("P_Name", "Me");
    run("matching joinGroup");
    run("matching joinedGroup Ann 7 1 2 120");
    // Gives P_Rdy0 to P_Rdy3 a definite "0", so that a wrongly set mark shows up in the check
    // below.
    run("matching clearReady");
    // A mark in the player's own slot: a failed name search that fell back to slot 0 would
    // overwrite it.
    symSet("PilotCustom0", "Mine");
    const char* const lines[] = {
        "matching config Stranger {\"Pilot\":\"Zed\"}",
        "matching config ann {\"Pilot\":\"Zed\"}",
        "matching ready Stranger true",
        "matching ready ann true",
    };
    // Repeated because a look-up that enters the unknown name into the group would change nothing
    // visible on the first pass, but would find the name as a member on the next.
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const char* line : lines) consoleExecute(line, nullptr, ConsoleOrigin::backend);
    EXPECT_EQ(symText("PilotCustom0"), "Mine");
    EXPECT_EQ(symText("PilotCustom1"), "<missing>");
    for (int slot = 0; slot <= 3; ++slot) EXPECT_EQ(symText("P_Rdy" + std::to_string(slot)), "0") << slot;
    EXPECT_EQ(matchingContext().members.size(), 2u);
}

TEST_F(Matching, ReadyStates) {
    symSet("P_Name", "Me");
    run("matching joinGroup");
    run("matching joinedGroup Ann 7 1 2 120");
    run("matching waitingForTeam");
    EXPECT_EQ(symText("MM_CustomizeOk"), "1");
    EXPECT_EQ(symText("MM_ReadyEnabled"), "1");
    // The game is about to start: slots 0 to 4 all count as ready, and the player can no longer
    // change the set-up or the ready state.
    run("matching waitingForGame");
    for (int slot = 0; slot <= 4; ++slot) EXPECT_EQ(symText("P_Rdy" + std::to_string(slot)), "1") << slot;
    EXPECT_EQ(symText("LocalPlayerIsReady"), "1");
    EXPECT_EQ(symText("MM_ReadyEnabled"), "0");
    EXPECT_EQ(symText("MM_CustomizeOk"), "0");
    run("matching clearReady");
    for (int slot = 0; slot <= 3; ++slot) EXPECT_EQ(symText("P_Rdy" + std::to_string(slot)), "0") << slot;
    // clearReady covers slots 0 to 3, so the fifth mark keeps the value waitingForGame gave it.
    EXPECT_EQ(symText("P_Rdy4"), "1");
    EXPECT_EQ(symText("LocalPlayerIsReady"), "0");
    EXPECT_EQ(symText("MM_CustomizeOk"), "1");
    run("matching ready Ann true");
    EXPECT_EQ(symText("P_Rdy1"), "1");
    run("matching ready Me true");
    EXPECT_EQ(symText("P_Rdy0"), "1");

    // toggleReady does not flip the symbol. It reports the value the symbol already has, going by
    // its first character, so "1x" is sent as ready=1. Outside a group it sends nothing and puts
    // the symbol back to 0.
    struct Case {
        const char* name;
        bool        inGroup;
        const char* ready;
        const char* form;    // "mm/ready"; "" none
        const char* after;   // LocalPlayerIsReady
    } const cases[] = {
        {"ready in a group", true, "1", "ready=1", "1"},
        {"not ready in a group", true, "0", "ready=0", "0"},
        {"a text beginning with 1", true, "1x", "ready=1", "1x"},
        {"outside a group", false, "1", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        if (c.inGroup) run("matching joinGroup");
        // Set after joinGroup, which itself resets LocalPlayerIsReady to 0 and would wipe out the
        // row's value.
        symSet("LocalPlayerIsReady", c.ready);
        run("matching toggleReady");
        EXPECT_EQ(backendLastFormForTest("mm/ready"), c.form);
        EXPECT_EQ(symText("LocalPlayerIsReady"), c.after);
    }
}

TEST_F(Matching, ConnectSendsTheClientToTheGameServerWhenItsTokensAreSound) {
    // A sound line brings up the wait menu first and then queues the connect; the additional token
    // 9 does not travel along. Bad tokens queue nothing and leave a report, while a line that is
    // too short is dropped without one.
    struct Case {
        const char*              name;
        const char*              line;
        std::vector<std::string> lines;
        bool                     refused;
    } const cases[] = {
        {"sound", "matching connect 127.0.0.1 5000 77 9",
         {"loadmenu Singleton MM_Wait.txt", "net connect 127.0.0.1 5000 77 0 1"}, false},
        {"a port 80x", "matching connect 127.0.0.1 80x 77", {}, true},
        {"a ticket that is no number", "matching connect 127.0.0.1 5000 -77", {}, true},
        {"a host with a slash", "matching connect a/b 5000 77", {}, true},
        {"too few tokens", "matching connect 127.0.0.1 5000", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        run("matching joinGroup");
        run("matching joinedGroup Ann 7 1 2 120");
        // Joining the group has queued lines of its own; they are dropped so that the comparison
        // sees those of the connect alone.
        consoleCancelAll();
        run(c.line);
        EXPECT_EQ(queuedTexts(), c.lines);
        EXPECT_EQ(consoleReportCount() > 0, c.refused) << lastConsoleReport();
        // A connect that goes out ends the group and empties its member list. One that does not
        // must leave the player in the group, as if the line had not come.
        const bool sent = !c.lines.empty();
        EXPECT_EQ(isMatchmakingConnecting(), sent);
        EXPECT_EQ(inMatchmakingGroup(), !sent);
        EXPECT_EQ(matchingContext().members.empty(), sent);
        if (sent) {
            const SQueuedLine connect = CRecordingConsole::Queued().back();
            EXPECT_EQ(connect.origin, ConsoleOrigin::backend);
            EXPECT_TRUE(connect.expanded);
        }
    }
    run("matching joinGroup");
    EXPECT_FALSE(isMatchmakingConnecting());
}

TEST_F(Matching, DisconnectLeavesTheServiceAndTellsTheChatOnlyWhenThereWasAGroup) {
    struct Case {
        const char* name;
        const char* before;
        bool        told;
    } const cases[] = {
        {"in a group", "matching joinGroup", true},
        {"connecting", "matching connect 127.0.0.1 5000 77", true},
        {"idle", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        run(c.before);
        // Clears what the first command queued, so that the chat line can be compared as the whole
        // queue.
        consoleCancelAll();
        run("matching disconnect");
        // The request has no body, and an empty form is also what "not sent" looks like. The proof
        // that it went out is therefore that it can be answered, while a name that was not
        // requested cannot.
        EXPECT_EQ(backendLastFormForTest("mm/disconnect"), "");
        EXPECT_FALSE(backendAnswerForTest("nothing", ""));
        EXPECT_TRUE(backendAnswerForTest("mm/disconnect", ""));
        EXPECT_EQ(queuedTexts() == std::vector<std::string>{"gamemsg tchat Leaving Matchmaking..."}, c.told);
        EXPECT_FALSE(inMatchmakingGroup());
        EXPECT_FALSE(isMatchmakingConnecting());
    }
}

TEST_F(Matching, TimerAndRatings) {
    // A timer of 0 or less clears the symbol instead of showing a number. P_MaxElo is the largest
    // of the values given, 1500 for 1200 1500 900, and does not fall below 0.
    struct Case {
        const char* line;
        const char* symbol;
        const char* value;
    } const cases[] = {
        {"matching timer 30", "_PreGameTimer", "30"},
        {"matching timer 0", "_PreGameTimer", ""},
        {"matching timer -4", "_PreGameTimer", ""},
        {"matching elos 1200 1500 900", "P_MaxElo", "1500"},
        {"matching elos", "P_MaxElo", "0"},
        {"matching elos -5 x", "P_MaxElo", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both symbols first get a value that no row expects, so a line that did nothing at all
        // would fail its row.
        run("matching timer 10");
        run("matching elos 2000");
        run(c.line);
        EXPECT_EQ(symText(c.symbol), c.value);
    }
    run("matching timer 45");
    EXPECT_EQ(matchingPreGameSeconds(), 45.0f);
    run("matching elos 1300 1250");
    EXPECT_EQ(playerElo(), 1300);
}

TEST_F(Matching, TheLocalSetUpGoesToSlotZeroOutsideAGroup) {
    CRecordingConsole console;
    symSet("VarnLocal", "Hornet");
    // Forty characters, of which 31 are kept: three times 0 to 9 and one more 0. The name counts
    // from 1 and the target from 0, so Part8Local lands in QVP7P0, while the army slots count from
    // 0 on both sides.
    symSet("Part8Local", "0123456789012345678901234567890123456789");
    symSet("ArmySlot7Custom0", "Tank");
    publishLocalSetup();
    EXPECT_EQ(symText("PlayerVarn0"), "Hornet");
    EXPECT_EQ(symText("QVP7P0"), "0123456789012345678901234567890");   // 31 characters
    EXPECT_EQ(symText("AS7P0"), "Tank");
    EXPECT_EQ(queuedTexts(), std::vector<std::string>{"gameUI refreshFilterName NetGameRoom"});

    // The second call finds the same set-up and the third just a new name. The name is stored, but
    // the lobby refresh is queued only for a changed set-up.
    consoleCancelAll();
    publishLocalSetup();
    symSet("P_Name", "Me");
    publishLocalSetup();
    EXPECT_EQ(symText("P_Name0"), "Me");
    EXPECT_TRUE(queuedTexts().empty());   // nothing of the set-up changed

    // Inside a group the set-up goes to the backend as the same body a join carries, and no
    // refresh of the room is queued.
    run("matching joinGroup");
    publishLocalSetup();
    EXPECT_EQ(backendLastFormForTest("mm/configure"), backendCraftSetupBody(true));
    EXPECT_TRUE(queuedTexts().empty());
}

TEST_F(Matching, ResetAtNetworkStartUp) {
    symSet("P_Name", "Me");
    answer(onQueueJoinAnswer, "{\"id\":7}");
    // The rating is the one value here that must outlive matchingReset(); the group, its members
    // and the slots' U flags must not.
    run("matching elos 1400");
    run("matching joinGroup");
    symSet("LobbyLabelMode", "Coop");
    applySlotSetup("{\"Pilot\":\"AceU\"}", 1);
    matchingReset();
    EXPECT_FALSE(inMatchmakingGroup());
    EXPECT_TRUE(matchingContext().members.empty());
    EXPECT_FALSE(matchingContext().ultimate[1]);
    EXPECT_EQ(symText("MM_ReadyEnabled"), "0");
    EXPECT_EQ(playerElo(), 1400);
    symSet("MM_ReadyEnabled", "1");
    matchingReset();
    EXPECT_EQ(symText("MM_ReadyEnabled"), "1");   // created only when missing
}

// ---------------------------------------------------------------------------
// Against the mock backend and the relay

constexpr const char* kToken  = "tok-86";
// One number for both servers: the relay admits this ticket, and the mock backend hands it to the
// client as text.
constexpr uint64_t    kTicket = 86;

// Runs the real client against two servers in this process, a mock backend and a relay, each
// served by a thread of its own. The backend's answers name the relay's port and ticket, so a flow
// counts as finished when the relay itself logs the player.
class MatchingFlows : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        matchingResetForTest();
        backendEndpointsResetForTest();
        scratch_ = peer_harness::testScratch();
        SRelayScript script;
        // The ticket is bound to slot 0 under the name Ann, which is the text JoinedAsPlayer()
        // looks for in the relay's log.
        script.tickets.push_back({kTicket, 0, "Ann", false, -1});
        script.autoStart = false;
        script.pingMs = 0;
        std::string error;
        ASSERT_TRUE(relay_.Start(script, SLockstepRelayOptions(), &error)) << error;
        relayThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        // The relay has to be running by now, since its port is read from it. The game and the
        // handlers are set before the mock's thread starts, so nothing is changed under a thread
        // that is already serving.
        matching_.SetGame("127.0.0.1", relay_.Ports().at(0), std::to_string(kTicket));
        matching_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        // The tests send their requests at once, so the log-in must have been accepted before any
        // of them begins.
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; }));
    }
    void TearDown() override {
        // The client leaves while the relay is still being served; after that both threads are
        // stopped before the servers they use are destroyed.
        netClient().Disconnect(0);
        mockThread_.Stop();
        relayThread_.Stop();
        backend_mock::disconnectClient();
        matchingResetForTest();
        symTableReset();
    }
    bool JoinedAsPlayer() {
        // Asks the relay and not the client, so a true result means that the ticket arrived and
        // was given its slot.
        for (const std::string& l : relay_.LogLines())
            if (l.find("slot 0 (Ann) joined") != std::string::npos) return true;
        return false;
    }
    // Pushes the line and a marker behind it; true when the line ran.
    bool Push(const std::string& line) { return backend_mock::pushAndRun(mock_, console_, line); }

    CRecordingConsole                         console_;
    peer_harness::fs::path                    scratch_;
    CLockstepRelay                            relay_;
    // Declared after the relay it refers to, so it is destroyed before it. The mock and its thread
    // below keep the same order.
    peer_harness::CPeerThread<CLockstepRelay> relayThread_{relay_};
    CMockBackend                              mock_;
    CMockMatching                             matching_;
    peer_harness::CPeerThread<CMockBackend>   mockThread_{mock_};
};

TEST_F(MatchingFlows, TheQueueEndsOnTheRelayAsAPlayer) {
    consoleExecute("net queuejoin usca");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return JoinedAsPlayer(); }));
    EXPECT_TRUE(netClient().IsConnected());
    EXPECT_FALSE(netClient().IsSpectating());
    EXPECT_FALSE(matchingIsQueued());
    EXPECT_EQ(matching_.Bodies("/queuejoin"), std::vector<std::string>{"location=usca&version=67564"});
    // The polls show the path taken: 41 is asked twice, as after a retry, then 42, as after a
    // change of queue, and no poll follows the answer that leads to the game.
    EXPECT_EQ(matching_.Bodies("/queuestatus"), (std::vector<std::string>{"id=41", "id=41", "id=42"}));
}

// The group forms and lets the player get ready; Ready (as the lobby's
// button runs it) sends the player to the game.
TEST_F(MatchingFlows, TheGroupEndsOnTheRelayAsAPlayer) {
    symSet("P_Name", "Me");
    // Starts from 0 so that the "sym toggle" below makes it 1, the value that toggleReady then
    // sends.
    symSet("LocalPlayerIsReady", "0");
    consoleExecute("matching join pvp 2");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return symText("MM_ReadyEnabled") == "1"; }));
    // Forming the group alone must not connect to the game; that waits for the player's ready.
    EXPECT_FALSE(netClient().IsConnected());
    consoleExecute("sym toggle LocalPlayerIsReady");
    consoleExecute("matching toggleReady");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return JoinedAsPlayer(); }));
    EXPECT_EQ(matching_.Bodies("/mm/ready"), std::vector<std::string>{"ready=1"});
    EXPECT_TRUE(netClient().IsConnected());
    EXPECT_FALSE(netClient().IsSpectating());
    EXPECT_TRUE(isMatchmakingConnecting());
    EXPECT_FALSE(inMatchmakingGroup());
    // Slot 1 was filled by pushes alone: the member's name, then the pilot and unit of the set-up,
    // which needs the member to be in the group first.
    EXPECT_EQ(symText("P_Name1"), "Bo");
    EXPECT_EQ(symText("PilotCustom1"), "Ace");
    EXPECT_EQ(symText("AS0P1"), "Grunt");
    EXPECT_EQ(symText("P_Rdy4"), "1");
    ASSERT_EQ(matching_.Bodies("/mm/join").size(), 1u);
    EXPECT_EQ(matching_.Bodies("/mm/join")[0].rfind("{\"Mode\":\"pvp\",\"Players\":2,", 0), 0u);
}

TEST_F(MatchingFlows, ThePlayersOwnSubCommandsAreRefusedFromTheBackend) {
    // Lines that act for the player must not run when the backend pushes them; the ratings line,
    // which just brings data, may.
    struct Case {
        const char* line;
        bool        runs;
    } const cases[] = {
        {"matching join pvp 2", false},
        {"matching toggleReady", false},
        {"matching disconnect", false},
        {"matching elos 1500", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Drops older reports, so the "refused" found below belongs to this push.
        clearConsoleReports();
        EXPECT_EQ(Push(c.line), c.runs);
        if (!c.runs) {
            EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
        }
    }
    // Besides the report, no join or ready request may have reached the backend, while the rating
    // pushed last did take effect.
    EXPECT_TRUE(matching_.Bodies("/mm/join").empty());
    EXPECT_TRUE(matching_.Bodies("/mm/ready").empty());
    EXPECT_EQ(playerElo(), 1500);
}

}  // namespace
