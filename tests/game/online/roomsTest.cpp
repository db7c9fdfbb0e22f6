// The room list: the answer read into the two lists, the display filter,
// the pages and their row symbols, the player list text, joining by
// position and jumping in, hosting, and the "rooms" command's token rules.
// Every answer is a small "listgames" fixture handed to the request's
// completion through the offline backend's test hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/frontend/progression.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/friends.h"
#include "game/online/netClient.h"
#include "game/online/rooms.h"
#include "game/online/serverLocations.h"
#include "tests/support/matchingStates.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/testGameApp.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// Returns "<missing>" for a symbol that does not exist, so a check can tell it from one that
// exists and is empty. The row test relies on this when it expects "Room0SpecInfo" to be "".
std::string sym(const std::string& name) {
    const char* value = symGetPtr(name.c_str());
    return value != nullptr ? value : "<missing>";
}

// One room object of an answer; `extra` adds members.
std::string room(const std::string& name, int id, const std::string& location, const std::string& extra = "") {
    // The name and `extra` go into the JSON as they are, with nothing escaped, so `extra` must be
    // whole members without a leading comma. For example, room("A", 1, "uk", "\"Mode\":1") gives
    // {"Name":"A","Id":1,"Ver":67564,"Location":"uk","Mode":1}. Members left out take the defaults
    // of the code that reads the answer.
    return "{\"Name\":\"" + name + "\",\"Id\":" + std::to_string(id) + ",\"Ver\":67564,\"Location\":\"" + location +
           "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

// With no rooms this gives "[]", which is a valid answer and must stay distinct from an empty
// body: the first replaces the list, the second is reported as unreadable.
std::string answer(const std::vector<std::string>& rooms) {
    std::string text = "[";
    for (size_t i = 0; i < rooms.size(); ++i) text += (i == 0 ? "" : ",") + rooms[i];
    return text + "]";
}

std::vector<std::string> names(const std::vector<GameRoom>& list) {
    std::vector<std::string> out;
    for (const GameRoom& r : list) out.push_back(r.name);
    return out;
}

// The names of a list without the three match-making entries at its end.
std::vector<std::string> roomNames() {
    std::vector<std::string> out = names(roomList());
    // The size test keeps the subtraction from wrapping around when the list holds fewer than
    // three entries, as it does after "rooms clear". Such a list comes back uncut.
    if (out.size() >= 3) out.resize(out.size() - 3);
    return out;
}

// The bodies the offline backend discarded for one endpoint, oldest first.
std::vector<std::string> sent(const char* endpoint) {
    std::vector<std::string> bodies;
    for (const SDiscardedRequest& r : backendDiscardLog().requests)
        if (r.endpoint == endpoint) bodies.push_back(r.body);
    return bodies;
}

std::string formField(const std::string& form, const std::string& name) {
    size_t from = 0;
    // Forms may end in '&', so the scan may step onto the end of the text. For "id=3&" it reads
    // "id=3" at 0, then an empty field at 5 that matches nothing, and stops when `from` becomes 6.
    while (from <= form.size()) {
        size_t amp = form.find('&', from);
        if (amp == std::string::npos) amp = form.size();
        const std::string f = form.substr(from, amp - from);
        if (f.rfind(name + "=", 0) == 0) return f.substr(name.size() + 1);
        from = amp + 1;
    }
    return "<none>";
}

// The line must match exactly, letter case included, which is why callers write "menuCmd" in one
// check and "menucmd" in another. The queue is read through a static call, so tests that make no
// recording console can use this too.
bool queued(const std::string& line) {
    for (const SQueuedLine& q : CRecordingConsole::Queued())
        if (q.line == line) return true;
    return false;
}

// A game object whose room-restriction check answers as the test says.
class CRoomsApp : public CTestGameApp {
public:
    // Neither this field nor `checks` is touched by the fixture's Reset, so a test that loops over
    // cases sets or clears them itself.
    bool restrictionsPass = true;
    int  checks = 0;
    bool CheckRoomRestrictions() override {
        ++checks;
        return restrictionsPass;
    }
};

// The room list, friends, symbols and backend keep their state outside this object, so it is reset
// both before and after a test. Tests that loop over a table also call Reset for each case, which
// makes the cases independent of their order.
class Rooms : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        // The symbol table is emptied first because the last step puts "ServerLocation" into it.
        // In the other order the player would have no location and no room would count as local.
        symTableReset();
        consoleCancelAll();
        clearConsoleReports();
        backendResetForTest();
        backendEndpointsResetForTest();
        friendsResetForTest();
        socialResetForTest();
        serverLocationsResetForTest();
        netClient().ResetForTest();
        roomsResetForTest();
        // The expected results depend on these three values. Level 10 and Elo 1200 are what a
        // room's required ranges are compared with, and "uk" decides which rooms are local: they
        // sort ahead of others and can be joined by position.
        setLocalPlayerLevel(10);
        matching_states::elo(1200);
        symSet("ServerLocation", "uk");
    }
    // The list request of a "rooms" line answered with `body`.
    static void Answered(const std::string& line, const std::string& body) {
        // The console line has to run first, because it makes the "listgames" request whose
        // completion the next line feeds. Whatever the line asked for besides listing, such as a
        // join, happens while the answer is handled.
        consoleExecute(line.c_str());
        // A failed assertion leaves only this helper, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, so that they do not go on to check a
        // list that was never filled.
        ASSERT_TRUE(backendAnswerForTest("listgames", body)) << line;
    }
    // Uses the plain request, which reads the list and joins nothing.
    static void Listed(const std::string& body) { ASSERT_NO_FATAL_FAILURE(Answered("rooms request", body)); }

    // The "rooms" commands reach this object without being handed it, so it has to exist while
    // they run. Being a member, it lives exactly as long as one test.
    CRoomsApp app_;
};

// ---------------------------------------------------------------------------
// The answer

TEST_F(Rooms, AnswersSortRoomsIntoTheTwoLists) {
    // The two expected lists are kept apart because one answer can fill them differently: a full
    // room may still be watched, and the lists are sorted by different rules.
    struct Case {
        const char*              name;
        int                      accessLevel;
        std::vector<std::string> rooms;
        std::vector<std::string> friends;
        std::vector<std::string> expectedRooms;
        std::vector<std::string> expectedSpectate;
    };
    // Two names separated by a blank against a limit of 2 leave no seat free. The case with full
    // stands adds two spectators against a limit of 2, and the room then drops out of both lists.
    const std::string full = "\"Players\":\"a b\",\"MaxPlayers\":2";
    // In the ordering case, A, L1, F1, L2 and F2 arrive in that order. Both groups, friends' rooms
    // and local rooms, end up latest first, giving F2, F1, then L2, L1, then A. In the Elo case
    // "Pal" leads the watch list with only 10, because friends come before Elo; the others follow
    // as 2100, 1000, 900. A "Ver" sent as a string is not read, so that room does not count as
    // this version and is hidden.
    const Case cases[] = {
        {"another version is hidden at access level 0", 0,
         {room("Ours", 1, "usca"), "{\"Name\":\"Theirs\",\"Ver\":67566,\"Location\":\"usca\"}"},
         {},
         {"Ours"},
         {"Ours"}},
        {"another version is listed at access level 1", 1,
         {room("Ours", 1, "usca"), "{\"Name\":\"Theirs\",\"Ver\":67566,\"Location\":\"usca\"}"},
         {},
         {"Ours", "Theirs"},
         {"Ours", "Theirs"}},
        {"an unusable location drops the room", 0, {room("Far", 1, "sg"), room("Near", 2, "usca")}, {}, {"Near"}, {"Near"}},
        {"unless a friend plays in it", 0,
         {room("Far", 1, "sg", "\"Players\":\"x Carl\""), room("Near", 2, "usca")},
         {"Carl"},
         {"Far", "Near"},
         {"Far", "Near"}},
        {"a full room can only be watched", 0, {room("Full", 1, "usca", full)}, {}, {}, {"Full"}},
        {"a full room with full stands is in neither list", 0,
         {room("Packed", 1, "usca", full + ",\"Spectators\":\"c d\",\"MaxSpectators\":2")},
         {},
         {},
         {}},
        {"local rooms first, latest first, then friends before them", 0,
         {room("A", 1, "usca"), room("L1", 2, "uk"), room("F1", 3, "usca", "\"Players\":\"Carl\""), room("L2", 4, "uk"),
          room("F2", 5, "usca", "\"Players\":\"Carl\"")},
         {"Carl"},
         {"F2", "F1", "L2", "L1", "A"},
         {"F2", "F1", "L2", "L1", "A"}},
        {"watching is by Elo after the friends", 0,
         {room("Low", 1, "usca", "\"Elo\":900"), room("High", 2, "usca", "\"Elo\":2100"),
          room("Pal", 3, "usca", "\"Players\":\"Carl\",\"Elo\":10"), room("Here", 4, "uk", "\"Elo\":1000")},
         {"Carl"},
         {"Pal", "Here", "Low", "High"},
         {"Pal", "High", "Here", "Low"}},
        {"keys match over their own length, case ignored", 0,
         {"{\"nAME\":\"Short\",\"ver\":67564,\"Loc\":\"usca\",\"Max\":7}"},
         {},
         {"Short"},
         {"Short"}},
        {"values of the wrong kind are ignored", 0,
         {"{\"Name\":\"Kinds\",\"Ver\":\"67564\",\"Location\":\"usca\"}", room("Right", 1, "usca", "\"Players\":7")},
         {},
         {"Right"},
         {"Right"}},
        {"an element that is not an object is no room", 0, {"42", "[\"Name\",\"x\"]", room("Real", 1, "usca")}, {}, {"Real"}, {"Real"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Symbols and friends are set after Reset, which would wipe them, and before the request,
        // because rooms are dropped and sorted while the answer is read. Setting "sg_ok" to "0" is
        // what makes "sg" the unusable location in the table.
        symSetInt("P_AccessLevel", c.accessLevel);
        symSet("sg_ok", "0");
        for (const std::string& f : c.friends) setFriendState("online", f.c_str());
        ASSERT_NO_FATAL_FAILURE(Listed(answer(c.rooms)));
        EXPECT_EQ(roomNames(), c.expectedRooms);
        EXPECT_EQ(names(spectateList()), c.expectedSpectate);
        // Stops the test here if the list is too short, since the index below subtracts 3 from an
        // unsigned size and would wrap around.
        ASSERT_GE(roomList().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The match-making entries close the list in mode order 0, 1, 2, even when the answer
            // held no usable room.
            const GameRoom& mm = roomList()[roomList().size() - 3 + i];
            EXPECT_EQ(mm.name, "Match Making");
            EXPECT_EQ(mm.type, 1);
            EXPECT_EQ(mm.mode, static_cast<int>(i));
            EXPECT_EQ(mm.version, kMatchMakingVersion);
        }
    }
}

TEST_F(Rooms, EveryKeyReadsIntoItsField) {
    // Nearly every value differs from its neighbours, so a key read into the wrong field shows up.
    // "LvlReq" and "LvlReqMin" are sent as strings on purpose: "true" and "2" must read as true
    // and 2, although a "Ver" sent as a string is ignored.
    ASSERT_NO_FATAL_FAILURE(Listed(
        "[{\"Name\":\"R\",\"Id\":-7,\"Ver\":67564,\"Desc\":\"d\",\"ReqName\":\"Q\",\"Players\":\"a b c\","
        "\"MaxPlayers\":5,\"Spectators\":\"s\",\"MaxSpectators\":3,\"Map\":\"arena\",\"Mode\":3,\"Location\":\"uk\","
        "\"Private\":true,\"PinToSpectate\":false,\"Ping\":[11,22,33,44],\"Elo\":1650,\"Ranked\":true,"
        "\"InProgress\":true,\"Ultimates\":2,\"Hyper\":1,\"OvertimeDamage\":0,\"LvlReq\":\"true\",\"LvlReqMin\":\"2\","
        "\"LvlReqMax\":40,\"EloReq\":true,\"EloReqMin\":100,\"EloReqMax\":2000}]"));
    // One room plus the three match-making entries.
    ASSERT_EQ(roomList().size(), 4u);
    const GameRoom& r = roomList()[0];
    EXPECT_EQ(r.id, -7);
    EXPECT_EQ(r.desc, "d");
    EXPECT_EQ(r.reqName, "Q");
    // The answer sends no count. It comes from the blank-separated names, so "a b c" gives 3, and
    // the single spectator "s" gives 1.
    EXPECT_EQ(r.playerCount, 3);
    EXPECT_EQ(r.maxPlayers, 5);
    EXPECT_EQ(r.spectatorCount, 1);
    EXPECT_EQ(r.maxSpectators, 3);
    // The map name is stored with a capital first letter, though it was sent as "arena". Jumping
    // in depends on this when it compares the map with the player's "MapName" of "Arena".
    EXPECT_EQ(r.map, "Arena");
    EXPECT_EQ(r.mode, 3);
    EXPECT_EQ(r.flagChar, 'u');
    EXPECT_TRUE(r.isPrivate);
    EXPECT_FALSE(r.pinToSpectate);
    EXPECT_EQ(r.ping1, 11);
    EXPECT_EQ(r.ping2, 22);
    EXPECT_EQ(r.ping3, 33);
    EXPECT_EQ(r.elo, 1650);
    EXPECT_TRUE(r.ranked);
    EXPECT_TRUE(r.inProgress);
    EXPECT_EQ(r.ultimates, 2);
    EXPECT_EQ(r.hyper, 1);
    EXPECT_EQ(r.overtimeDamage, 0);
    EXPECT_TRUE(r.lvlReq);
    EXPECT_EQ(r.lvlReqMin, 2);
    EXPECT_EQ(r.lvlReqMax, 40);
    EXPECT_TRUE(r.eloReq);
    EXPECT_EQ(r.eloReqMin, 100);
    EXPECT_EQ(r.eloReqMax, 2000);
    // The room is at "uk", the same as the player's "ServerLocation", and no friend plays in it,
    // so it counts as local.
    EXPECT_EQ(roomsLocalCount(), 1);
}

TEST_F(Rooms, AnAnswerThatCannotBeReadKeepsTheRoomsAndIsLogged) {
    struct Case {
        const char* name;
        std::string body;
        bool        kept;
    };
    // The first four bodies are not readable arrays and must leave the earlier list alone. "[]" is
    // a proper answer that happens to hold no rooms, so it replaces the list and only match-making
    // remains.
    const Case cases[] = {
        {"not JSON", "<html>busy</html>", true},
        {"an object", "{\"Name\":\"x\"}", true},
        {"a broken byte", "[{\"Name\":\"x\x01\"}]", true},
        {"empty", "", true},
        {"an empty array: only match-making", "[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(Listed(answer({room("Before", 1, "usca")})));
        // Drops the reports of the first answer, so the report checked below can only come from
        // the second.
        clearConsoleReports();
        ASSERT_NO_FATAL_FAILURE(Listed(c.body));
        EXPECT_EQ(roomNames(), c.kept ? std::vector<std::string>{"Before"} : std::vector<std::string>{});
        // Four entries are "Before" and the three match-making ones; after "[]" only those three
        // are left.
        EXPECT_EQ(roomList().size(), c.kept ? 4u : 3u);
        if (c.kept) {
            EXPECT_NE(lastConsoleReport().find("not a JSON array"), std::string::npos) << lastConsoleReport();
        }
        EXPECT_EQ(sym("Room0Hidden"), "0") << "the rows hidden by the request show again";
        EXPECT_EQ(sym("Room0Name"), c.kept ? "Before" : "Match Making");
        EXPECT_TRUE(queued("timer clearAsyncWait"));
    }
}

TEST_F(Rooms, AnOversizedAnswerStopsAtItsBudget) {
    std::vector<std::string> many;
    // Five rooms more than the limit. With the limit of 1024 named in the report, 1029 are sent,
    // 1024 are kept, and the list ends at 1027 with the match-making entries.
    for (int i = 0; i < kRoomAnswerElements + 5; ++i) many.push_back(room("R" + std::to_string(i), i, "usca"));
    ASSERT_NO_FATAL_FAILURE(Listed(answer(many)));
    EXPECT_EQ(roomList().size(), static_cast<size_t>(kRoomAnswerElements) + 3);
    EXPECT_NE(lastConsoleReport().find("holds more rooms; the first 1024 are read"), std::string::npos) << lastConsoleReport();

    // Builds a single room whose padding keys use up the whole token budget before "Id" is
    // reached. Name, version and location come first, so the room is still listed, but its id
    // keeps the default 0 instead of 99.
    std::string keys = "{\"Name\":\"Keys\",\"Ver\":67564,\"Location\":\"usca\"";
    for (int i = 0; i < kRoomAnswerTokens; ++i) keys += ",\"Pad" + std::to_string(i) + "\":0";
    keys += ",\"Id\":99}";
    ASSERT_NO_FATAL_FAILURE(Listed("[" + keys + "]"));
    ASSERT_EQ(roomNames(), std::vector<std::string>{"Keys"});
    EXPECT_EQ(roomList()[0].id, 0) << "a key past the budget is not read";
    EXPECT_NE(lastConsoleReport().find("too many keys"), std::string::npos) << lastConsoleReport();
}

// ---------------------------------------------------------------------------
// Filter and pages

TEST_F(Rooms, ThirteenRoomsMakeTwoPages) {
    // CTF rooms only: the match-making entries (modes 0-2) are filtered out.
    for (const char* flag : {"GF_PVP", "GF_COOP", "GF_PVE"}) symSet(flag, "0");
    // All are at one location without friends or Elo, so they keep the order of the answer. With
    // 12 rows to a page, C0 to C11 fill the first page and C12 stands alone on the second.
    std::vector<std::string> rooms;
    for (int i = 0; i < 13; ++i) rooms.push_back(room("C" + std::to_string(i), i, "usca", "\"Mode\":3"));
    ASSERT_NO_FATAL_FAILURE(Listed(answer(rooms)));
    struct Step {
        const char* name;
        const char* line;
        int         page;
        const char* pages;
        const char* next;
        const char* prev;
        int         rowsShown;
        const char* firstRow;
    };
    // Each step starts from the page the one before it left, so the order matters. The number in
    // the line is added to the current page and the result is held between the first and last
    // page. The two largest steps check that this holds where a plain int sum would overflow, as 1
    // + 2147483647 does.
    const Step steps[] = {
        {"the first page", nullptr, 0, "1/2", "1", "0", 12, "C0"},
        {"adding 5 clamps to the last page", "rooms page room 5", 1, "2/2", "0", "1", 1, "C12"},
        {"adding -9 clamps to page 0", "rooms page room -9", 0, "1/2", "1", "0", 12, "C0"},
        {"scrollUpdate keeps the page", "rooms page room 1", 1, "2/2", "0", "1", 1, "C12"},
        {"scrollUpdate init goes back to the first", "rooms scrollUpdate init", 0, "1/2", "1", "0", 12, "C0"},
        {"the largest step from page 1", "rooms page room 1", 1, "2/2", "0", "1", 1, "C12"},
        {"stays on the last page", "rooms page room 2147483647", 1, "2/2", "0", "1", 1, "C12"},
        {"the largest step back", "rooms page room -2147483648", 0, "1/2", "1", "0", 12, "C0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The first step has no line, because it checks what the answer alone published.
        if (s.line != nullptr) consoleExecute(s.line);
        EXPECT_EQ(roomPageIndex(), s.page);
        EXPECT_EQ(sym("RoomPagesCurr"), s.pages);
        EXPECT_EQ(sym("RoomPageNextOk"), s.next);
        EXPECT_EQ(sym("RoomPagePrevOk"), s.prev);
        EXPECT_EQ(sym("NoRooms"), "0");
        // Rows past the end of the page must be hidden explicitly. On the second page only row 0
        // is in use, and the other eleven would otherwise still show rooms of the first page.
        for (int i = 0; i < kRoomRows; ++i)
            EXPECT_EQ(sym("Room" + std::to_string(i) + "Hidden"), i < s.rowsShown ? "0" : "1") << i;
        EXPECT_EQ(sym("Room0Name"), s.firstRow);
    }
}

TEST_F(Rooms, TheSpectateListPagesByFifteen) {
    std::vector<std::string> rooms;
    // The watch list sorts by falling Elo, so 100 - i keeps the rooms in index order: W0 has 100,
    // W14 has 86 and W15 has 85. With 15 rows to a page, W14 is the last on the first page and W15
    // the only one on the second.
    for (int i = 0; i < 16; ++i) rooms.push_back(room("W" + std::to_string(i), i, "usca", "\"Elo\":" + std::to_string(100 - i)));
    ASSERT_NO_FATAL_FAILURE(Listed(answer(rooms)));
    EXPECT_EQ(sym("SpecPagesCurr"), "1/2");
    EXPECT_EQ(sym("SpecPageNextOk"), "1");
    EXPECT_EQ(sym("Spec14Name"), "W14");
    consoleExecute("rooms page spec 1");
    EXPECT_EQ(spectatePageIndex(), 1);
    EXPECT_EQ(roomPageIndex(), 0) << "the room list's page is its own";
    EXPECT_EQ(sym("SpecPagesCurr"), "2/2");
    EXPECT_EQ(sym("SpecPagePrevOk"), "1");
    EXPECT_EQ(sym("Spec0Name"), "W15");
    EXPECT_EQ(sym("Spec0Hidden"), "0");
    EXPECT_EQ(sym("Spec1Hidden"), "1");
    // The room list counts the 16 rooms and the three match-making entries, and 19 rows at 12 a
    // page make two pages. Moving the watch list must not change this text.
    EXPECT_EQ(sym("RoomPagesCurr"), "1/2") << "19 rows, still on the first page";
}

TEST_F(Rooms, TheFilterHidesModesAndRangesThatShutThePlayerOut) {
    struct Case {
        const char*              name;
        std::vector<const char*> flagsOff;
        std::vector<std::string> shown;   // the rows of the room list, in order
        const char*              noRooms;
        const char*              pages;
        int                      watchable;   // rows of the spectate list: modes only
    };
    // The player has level 10 and Elo 1200. "Levels" asks for 20 to 30 and "Elos" for at most
    // 1000, so both shut the player out. "Fits" asks for level 10 to 10 and at least 1200, which
    // shows that both ends count as inside. "Odd" has a mode that none of the four flags covers.
    const std::vector<std::string> rooms = {
        room("Pvp", 1, "usca"), room("Coop", 2, "usca", "\"Mode\":1"), room("Ctf", 3, "usca", "\"Mode\":3"),
        room("Odd", 4, "usca", "\"Mode\":9"),
        room("Levels", 5, "usca", "\"LvlReq\":true,\"LvlReqMin\":20,\"LvlReqMax\":30"),
        room("Elos", 6, "usca", "\"EloReq\":true,\"EloReqMin\":0,\"EloReqMax\":1000"),
        room("Fits", 7, "usca", "\"LvlReq\":true,\"LvlReqMin\":10,\"LvlReqMax\":10,\"EloReq\":true,\"EloReqMin\":1200")};
    // Rooms without a "Mode" count as mode 0, so turning "GF_PVP" off hides "Pvp", "Levels",
    // "Elos", "Fits" and the first match-making entry. The watch list ignores level and Elo
    // ranges: it shows all 7 rooms with everything on, and only "Coop", "Ctf" and "Odd" without
    // PvP.
    const Case cases[] = {
        {"everything on", {}, {"Pvp", "Coop", "Ctf", "Odd", "Fits", "Match Making", "Match Making", "Match Making"}, "0",
         "1/1", 7},
        {"no PvP", {"GF_PVP"}, {"Coop", "Ctf", "Odd", "Match Making", "Match Making"}, "0", "1/1", 3},
        {"only other modes", {"GF_PVP", "GF_COOP", "GF_PVE", "GF_CTF"}, {"Odd"}, "0", "1/1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        for (const char* f : c.flagsOff) symSet(f, "0");
        ASSERT_NO_FATAL_FAILURE(Listed(answer(rooms)));
        std::vector<std::string> shown;
        // The result is read from the row symbols, which is what the menu draws. The longest case
        // shows 8 rows, so one page of 12 holds them all.
        for (int i = 0; i < kRoomRows; ++i)
            if (sym("Room" + std::to_string(i) + "Hidden") == "0") shown.push_back(sym("Room" + std::to_string(i) + "Name"));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(sym("NoRooms"), c.noRooms);
        EXPECT_EQ(sym("RoomPagesCurr"), c.pages);
        int watchable = 0;
        for (int i = 0; i < kSpecRows; ++i) watchable += sym("Spec" + std::to_string(i) + "Hidden") == "0" ? 1 : 0;
        EXPECT_EQ(watchable, c.watchable);
    }
}

TEST_F(Rooms, AnEmptyFilteredListHidesEveryRow) {
    // With all four flags off, the match-making entries go as well as the PvP room, so no row is
    // left. The page text must still read "1/1" rather than count zero pages.
    for (const char* flag : {"GF_PVP", "GF_COOP", "GF_PVE", "GF_CTF"}) symSet(flag, "0");
    ASSERT_NO_FATAL_FAILURE(Listed(answer({room("A", 1, "usca")})));
    EXPECT_EQ(sym("NoRooms"), "1");
    EXPECT_EQ(sym("RoomPagesCurr"), "1/1");
    EXPECT_EQ(sym("RoomPageNextOk"), "0");
    EXPECT_EQ(sym("NoSpectateRooms"), "1");
    EXPECT_EQ(sym("SpecPagesCurr"), "1/1");
    for (int i = 0; i < kRoomRows; ++i) EXPECT_EQ(sym("Room" + std::to_string(i) + "Hidden"), "1") << i;
    for (int i = 0; i < kSpecRows; ++i) EXPECT_EQ(sym("Spec" + std::to_string(i) + "Hidden"), "1") << i;
}

// ---------------------------------------------------------------------------
// Rows

TEST_F(Rooms, RowSymbolsDescribeTheRoom) {
    // Level 1 is needed for the second and third rooms, whose versions are not this one's and
    // which would be hidden at level 0. "Bob" makes the first room a friend's room, which puts it
    // on top.
    symSetInt("P_AccessLevel", 1);
    setFriendState("online", "Bob");
    ASSERT_NO_FATAL_FAILURE(Listed(answer({
        room("Here", 11, "uk", "\"Players\":\"Ann Bob\",\"MaxPlayers\":4,\"Map\":\"arena\",\"Mode\":1,\"Ping\":[1,2,3]"),
        "{\"Name\":\"Nacl\",\"Id\":12,\"Ver\":67566,\"Location\":\"usca\",\"Elo\":1500,\"MaxPlayers\":2,"
        "\"Players\":\"\",\"Spectators\":\"s\",\"MaxSpectators\":2,\"Ultimates\":1}",
        "{\"Name\":\"Dev\",\"Ver\":-1,\"Location\":\"usca\",\"Elo\":7,\"Mode\":2,\"Private\":true,\"Hyper\":3,"
        "\"OvertimeDamage\":0}",
    })));
    struct Row {
        const char* symbol;
        const char* value;
    };
    // Both versions show as 16891, since 67564 is 4 x 16891 and 67566 is two more; the platform
    // word tells them apart. "Here" has two names for four seats, so two "_os_" entries follow the
    // names. "Nacl" sent an empty player list, which still counts as one player, hence "1/2". A
    // room of another version hides its Join button. The three ping values differ, so "Room0Ping"
    // shows that the third was used.
    const Row rows[] = {
        {"Room0Type", "0"},
        {"Room0Name", "Here"},
        {"Room0Id", "11"},
        {"Room0HiddenTabJoin", "1"},   // a friend's room, not counted as local
        {"Room0HideJoin", "0"},
        {"Room0Version", "v.16891.win32.e0"},
        {"Room0Color", "0xbd7422"},
        {"Room0Details", "Coop Arena: 2/4 players"},
        {"Room0SpecInfo", ""},
        {"Room0Players", "Ann Bob,_os_,_os_"},
        {"Room0HasFriends", "1"},
        {"Room0Ping", "3"},
        {"Room0SrvFlagCh", "u"},
        {"Room0OptionsWarn", "0"},
        {"Room0NoOTDmg", "0"},
        {"Room1Name", "Nacl"},
        {"Room1HiddenTabJoin", "1"},
        {"Room1HideJoin", "1"},
        {"Room1Version", "v.16891.nacl.e1500"},
        {"Room1Color", "0x8c3b2e"},
        {"Room1Details", "PvP : 1/2 players"},
        {"Room1SpecInfo", "1/2 spectators"},
        {"Room1HasFriends", "0"},
        {"Room1Ultimates", "1"},
        {"Room1OptionsWarn", "1"},
        {"Room1SrvFlagCh", "c"},
        {"Room2Version", "v.DEV.e7"},
        {"Room2Color", "0x518746"},
        {"Room2Private", "1"},
        {"Room2Hyper", "1"},
        {"Room2NoOTDmg", "1"},
        {"Room2Flags", "HIL"},
        {"Room3Type", "1"},
        {"Room3Details", "PvP"},
        {"Room3HideJoin", "1"},
        // Watching: the friend's room, then by Elo.
        {"Spec0Name", "Here"},
        {"Spec0IsLive", "1"},
        {"Spec0Flags", "w"},
        {"Spec1Name", "Nacl"},
        {"Spec1Flags", "Uw"},
        {"Spec2Name", "Dev"},
        {"Spec2Private", "1"},
        {"Spec2Flags", "HIwL"},
        {"Spec3Hidden", "1"},
    };
    for (const Row& r : rows) EXPECT_EQ(sym(r.symbol), r.value) << r.symbol;
}

TEST_F(Rooms, DisplayNamesLoseTheirMarkers) {
    // Only a marker at the start is removed: "*", "R*" or "*R*", with the letter in either case. A
    // star at the end belongs to the name. A "ReqName" that is not empty replaces the name
    // altogether.
    const struct {
        const char* name;
        const char* reqName;
        const char* shown;
    } cases[] = {
        {"*R*Ace", "", "Ace"}, {"*r*Ace", "", "Ace"}, {"R*Ace", "", "Ace"}, {"r*Ace", "", "Ace"},
        {"*Ace", "", "Ace"},   {"Ace*", "", "Ace*"},  {"*R*Ace", "Req", "Req"}, {"Plain", "Other", "Other"},
    };
    for (const auto& c : cases) {
        GameRoom r;
        r.name = c.name;
        r.reqName = c.reqName;
        EXPECT_EQ(roomDisplayName(r), c.shown) << c.name << " / " << c.reqName;
    }
}

TEST_F(Rooms, FlagLettersFollowTheirOrder) {
    struct Case {
        const char* name;
        int         mode;
        int         elo;
        bool        ranked;
        bool        spectate;
        bool        inProgress;
        bool        all;   // options, ranges and a PIN
        const char* letters;
    };
    // A rank letter needs a ranked room and a mode other than PvE; below 1600 it is "t", at 1600
    // "s" and at 1900 "R". The "w" appears only when a watched room is not yet in progress, and it
    // stands between the option letters and the range letters, as in "tUHIwlrL".
    const Case cases[] = {
        {"ranked PvE has no rank", 2, 2500, true, false, false, false, ""},
        {"ranked PvP at 1600", 0, 1600, true, false, false, false, "s"},
        {"ranked CTF at 1900", 3, 1900, true, false, false, false, "R"},
        {"ranked PvP below 1600", 0, 1599, true, false, false, false, "t"},
        {"unranked", 0, 2500, false, false, false, false, ""},
        {"everything, room list", 0, 100, true, false, false, true, "tUHIlrL"},
        {"everything, watched before it starts", 0, 100, true, true, false, true, "tUHIwlrL"},
        {"watched while it runs", 0, 100, false, true, true, false, ""},
    };
    for (const Case& c : cases) {
        GameRoom r;
        r.mode = c.mode;
        r.elo = c.elo;
        r.ranked = c.ranked;
        r.inProgress = c.inProgress;
        if (c.all) {
            r.ultimates = 1;
            r.hyper = 1;
            // This option works the other way round from the two above: zero is the state that
            // earns a letter, "I", while ultimates and hyper earn theirs when they are not zero.
            r.overtimeDamage = 0;
            r.lvlReq = true;
            r.eloReq = true;
            r.isPrivate = true;
        }
        EXPECT_EQ(roomFlagLetters(r, c.spectate), c.letters) << c.name;
    }
}

// Texts of the answer are other players' texts: no quote, no markup.
TEST_F(Rooms, OtherPlayersTextsCannotAddTokensOrMarkup) {
    ASSERT_NO_FATAL_FAILURE(Listed(
        "[{\"Name\":\"Al \\\"the\\\" $X\",\"Ver\":67564,\"Location\":\"usca\",\"Players\":\"<.a>Eve Zed\","
        "\"Map\":\"<b>m\",\"ReqName\":\"\"}]"));
    // The quotes are dropped from the symbol because menu lines pass it on as one token, and a
    // quote inside could end that token early. The "$X" stays as plain text and is not expanded.
    EXPECT_EQ(sym("Room0Name"), "Al the $X");
    EXPECT_TRUE(symIsOneToken("Room0Name"));
    EXPECT_EQ(sym("Room0DisplayName"), "Al the $X");
    // Two names are listed and the answer gives no "MaxPlayers". The default of 6 leaves four open
    // slots, which agrees with "2/6" in the details.
    EXPECT_EQ(sym("Room0Players"), ".aEve Zed,_os_,_os_,_os_,_os_");
    EXPECT_EQ(sym("Room0Details"), "PvP bm: 2/6 players");
    EXPECT_TRUE(symIsOneToken("Room0Players"));
    genPlayerList("List", "Room0Players");
    // The list adds tags of its own, such as the one around an open slot, so a search for any '<'
    // would fail. Only the start of the player's own tag is looked for.
    EXPECT_EQ(sym("List").find('<' + std::string(".a")), std::string::npos);
    EXPECT_EQ(roomList()[0].name, "Al \"the\" $X") << "the record keeps the name as the backend sent it";
}

TEST_F(Rooms, PlayerListShowsNamesFriendsIgnoredAndOpenSlots) {
    setFriendState("online", "Bob");
    socialIgnore("Cy", false);
    ASSERT_NO_FATAL_FAILURE(Listed(answer({room("R", 1, "usca", "\"Players\":\"Ann Bob\",\"MaxPlayers\":4")})));
    ASSERT_EQ(sym("Room0Players"), "Ann Bob,_os_,_os_");
    consoleExecute("rooms genPlayerList Lines Room0Players");
    EXPECT_EQ(sym("Lines"), "Ann\n<Gd>Bob</>\n<Gr>(Open Slot)</>\n<Gr>(Open Slot)</>");
    // This source is written by hand to cover an ignored name and a name with markup in it.
    // Brackets are removed from the name before the list puts its own tags around it, so "<i>Dee"
    // becomes "iDee".
    symSet("Source", "Cy,<i>Dee");
    genPlayerList("Lines", "Source");
    EXPECT_EQ(sym("Lines"), "<R>Cy</>\niDee");
    // When the source symbol does not exist, the target is not created, not even as an empty text.
    genPlayerList("Untouched", "NoSuchSymbol");
    EXPECT_FALSE(symExists("Untouched"));
}

TEST_F(Rooms, AHugeSlotCountPublishesABoundedPlayerList) {
    // The slot count is whatever the backend sent, so the text built from it needs a limit. No
    // players are listed, which leaves only repeated ",_os_" entries of five characters, as many
    // as kRoomMaxOpenSlots allows.
    ASSERT_NO_FATAL_FAILURE(Listed(answer({room("Big", 1, "usca", "\"MaxPlayers\":2000000000")})));
    const std::string players = sym("Room0Players");
    EXPECT_EQ(players.size(), std::string(",_os_").size() * kRoomMaxOpenSlots);
}

// ---------------------------------------------------------------------------
// Joining and hosting

TEST_F(Rooms, JoiningByPositionTakesOnlyLocalRooms) {
    struct Case {
        const char* name;
        const char* line;
        const char* joined;   // null: nothing
    };
    // Local rooms are listed latest first, so the order becomes Home2, Home1, Away. Position 0 is
    // therefore Home2 and position 1 is Home1. Position 2 exists in the list but is not local, so
    // "join2" must send nothing.
    const std::vector<std::string> rooms = {room("Away", 1, "usca"), room("Home1", 2, "uk"), room("Home2", 3, "uk")};
    const Case cases[] = {
        {"join0", "rooms request join0", "Home2"},
        {"join1", "rooms request join1", "Home1"},
        {"join2: only two local rooms", "rooms request join2", nullptr},
        {"a plain request joins nothing", "rooms request", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CRecordingConsole console;
        ASSERT_NO_FATAL_FAILURE(Answered(c.line, answer(rooms)));
        const std::vector<std::string> joins = sent("joingame");
        if (c.joined == nullptr) {
            EXPECT_TRUE(joins.empty());
            // The checks below describe a joined session, and none of them applies when no join
            // was sent.
            continue;
        }
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_EQ(formField(joins[0], "name"), c.joined);
        EXPECT_EQ(sym("Room0HiddenTabJoin"), "0");
        EXPECT_EQ(sym("Room1HiddenTabJoin"), "0");
        EXPECT_EQ(sym("Room2HiddenTabJoin"), "1") << "not a local room";
        EXPECT_EQ(sym("PlayingOnServerLocation"), "uk");
        EXPECT_EQ(sym("PlayingOnServerFlagChar"), "u");
        EXPECT_TRUE(queued("menuCmd joinedNetgameSession"));
        EXPECT_TRUE(queued("menucmd MF_NetGameSessionJoined"));
        EXPECT_TRUE(queued("timer clearAsyncWait"));
    }
}

TEST_F(Rooms, JumpInJoinsTheBestCandidateOrHosts) {
    struct Case {
        const char*              name;
        std::vector<std::string> rooms;
        const char*              joined;   // null: hosts
    };
    // One player against a limit of 2 leaves a seat free, and map, mode and size match the symbols
    // set in the loop. A room with these members is thus a candidate unless something else rules
    // it out.
    const std::string fits = "\"Map\":\"arena\",\"Mode\":0,\"MaxPlayers\":2,\"Players\":\"p\"";
    // In the third case each of the five rooms differs from the wanted one in a single respect, so
    // a comparison left out of the search would show up as a join. With no candidate left, the
    // player hosts.
    const Case cases[] = {
        {"the same location first", {room("Away", 1, "usca", fits), room("Home", 2, "uk", fits)}, "Home"},
        {"else the first usable location",
         {room("Pal", 1, "sg", fits + ",\"Players\":\"Carl\""), room("Away", 2, "usca", fits)},
         "Away"},
        {"not another map, mode, size, version or a private room",
         {room("Map", 1, "uk", "\"Map\":\"other\",\"Mode\":0,\"MaxPlayers\":2"),
          room("Mode", 2, "uk", "\"Map\":\"arena\",\"Mode\":1,\"MaxPlayers\":2"),
          room("Size", 3, "uk", "\"Map\":\"arena\",\"Mode\":0,\"MaxPlayers\":4"),
          room("Pin", 4, "uk", fits + ",\"Private\":true"),
          "{\"Name\":\"Ver\",\"Ver\":67568,\"Location\":\"uk\"," + fits + "}"},
         nullptr},
        {"nothing listed", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CRecordingConsole console;
        // Level 1 gets the room of another version into the list. It is then the search for a
        // candidate that has to refuse it, not the filter that hides such rooms at level 0.
        symSetInt("P_AccessLevel", 1);
        symSet("sg_ok", "0");
        setFriendState("online", "Carl");
        // The search compares rooms with these three symbols: the map, the mode and the number of
        // players the player has chosen.
        symSet("MapName", "Arena");
        symSet("MapMode", "0");
        symSet("max_players", "2");
        // The game object is shared by all the cases and Reset does not touch it, so the count
        // would otherwise carry over from the case before.
        app_.checks = 0;
        ASSERT_NO_FATAL_FAILURE(Answered("rooms request jumpin", answer(c.rooms)));
        EXPECT_TRUE(queued("sym setNset 6 HideSlot 1"));
        const std::vector<std::string> joins = sent("joingame");
        if (c.joined != nullptr) {
            ASSERT_EQ(joins.size(), 1u);
            EXPECT_EQ(formField(joins[0], "name"), c.joined);
            // The restriction check belongs to hosting. Joining an existing room must not run it,
            // while falling back to hosting runs it exactly once.
            EXPECT_EQ(app_.checks, 0);
        } else {
            EXPECT_TRUE(joins.empty());
            EXPECT_EQ(app_.checks, 1);
            EXPECT_TRUE(queued("menucmd MF_NetGameSessionActivate"));
        }
    }
}

TEST_F(Rooms, AnOddRoomNameReachesTheJoinUnchanged) {
    ASSERT_NO_FATAL_FAILURE(Answered(
        "rooms request join0", "[{\"Name\":\"Al \\\"the\\\" $X\",\"Id\":42,\"Ver\":67564,\"Location\":\"uk\"}]"));
    const std::vector<std::string> joins = sent("joingame");
    ASSERT_EQ(joins.size(), 1u);
    // The blanks, quotes and dollar sign arrive as %20, %22 and %24. The quotes show that the name
    // comes from the room's record, since the row symbol has already lost them.
    EXPECT_EQ(formField(joins[0], "name"), "Al%20%22the%22%20%24X");
    EXPECT_EQ(formField(joins[0], "id"), "42");
    EXPECT_EQ(formField(joins[0], "pin"), "0");
    EXPECT_EQ(formField(joins[0], "spectator"), "0");
}

TEST_F(Rooms, CreatingResetsTheSlotsThenHostsWhenTheRestrictionsPass) {
    struct Case {
        const char* name;
        bool        pass;
        bool        activated;
    };
    const Case cases[] = {{"restrictions pass", true, true}, {"restrictions fail", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CRecordingConsole console;
        app_.restrictionsPass = c.pass;
        // Differs from the "uk" that Reset sets, so the check at the end shows that hosting took
        // the location the player had at that moment.
        symSet("ServerLocation", "defr");
        consoleExecute("rooms create");
        std::vector<std::string> lines;
        for (const SQueuedLine& q : CRecordingConsole::Queued()) lines.push_back(q.line);
        // The whole queue is compared, order included. The slot lines are queued even when the
        // restrictions fail; the activation comes last, after the slots are cleared, and only when
        // they pass.
        std::vector<std::string> expected = {"sym setNset 6 HideSlot 1",   "sym setNset 6 HideVK 1",
                                             "sym setNset 6 HideVKAFK 1",  "sym setNset 6 HideVKSlow 1",
                                             "sym setNset 6 HideAISlot 1", "sym setNset 6 P_Rdy 0",
                                             "sym set P_RdyL 0"};
        if (c.activated) expected.push_back("menucmd MF_NetGameSessionActivate");
        EXPECT_EQ(lines, expected);
        // "<missing>" shows that a refused attempt does not touch the symbol at all.
        EXPECT_EQ(sym("PlayingOnServerLocation"), c.activated ? "defr" : "<missing>");
    }
}

// ---------------------------------------------------------------------------
// The command's token rules

TEST_F(Rooms, TheCommandsTokenRules) {
    symSet("Room3SrvFlagCh", "u");
    symSet("Spec12SrvFlagCh", "s");
    struct Case {
        const char* name;
        const char* line;
        const char* flag;      // "PlayingOnServerFlagChar" after it
        bool        reported;  // an unknown-argument report
    };
    // Tokens are counted with the command word. Three tokens give the row's prefix whole, as in
    // "Room3"; with four, "Spec" and "12" are joined, and "SrvFlagCh" is added to read the flag. A
    // fifth token makes "setFlagCh" do nothing, without a report, while too few tokens for a word
    // count as an unknown argument.
    const Case cases[] = {
        {"setFlagCh copies a row's flag", "rooms setFlagCh Room3", "u", false},
        {"setFlagCh with a row number", "rooms setFlagCh Spec 12", "s", false},
        {"setFlagCh with five tokens does nothing", "rooms setFlagCh Spec 12 x", "<missing>", false},
        {"setFlagCh alone is unknown", "rooms setFlagCh", "<missing>", true},
        {"a page of something else", "rooms page other 1", "<missing>", true},
        {"page with three tokens", "rooms page room", "<missing>", true},
        {"genPlayerList with three tokens", "rooms genPlayerList a", "<missing>", true},
        {"dynSrv with four tokens", "rooms dynSrv uk 127.0.0.1", "<missing>", true},
        {"an unknown word", "rooms bogus", "<missing>", true},
        {"the command alone does nothing", "rooms", "<missing>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each line, so that a flag copied by an earlier case cannot make a later
        // one pass.
        symSet("PlayingOnServerFlagChar", "");
        clearConsoleReports();
        consoleExecute(c.line);
        // In the table "<missing>" means that the line must leave the symbol alone. It was just
        // set to "", so that is the value expected here.
        EXPECT_EQ(sym("PlayingOnServerFlagChar"), std::string(c.flag) == "<missing>" ? "" : c.flag);
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
    }
    consoleExecute("rooms dynSrv uk 127.0.0.1 3 London");
    ASSERT_EQ(dynamicServers().size(), 1u);
    EXPECT_EQ(dynamicServers()[0].note, "London");
}

TEST_F(Rooms, ClearingEmptiesTheListsAndHidesTheRows) {
    ASSERT_NO_FATAL_FAILURE(Listed(answer({room("Home", 1, "uk")})));
    EXPECT_EQ(roomsLocalCount(), 1);
    EXPECT_EQ(sym("Room0Hidden"), "0");
    consoleExecute("rooms clear");
    // Clearing removes the match-making entries too, unlike an empty answer, which leaves those
    // three in the list.
    EXPECT_TRUE(roomList().empty());
    EXPECT_TRUE(spectateList().empty());
    EXPECT_EQ(roomsLocalCount(), 0);
    EXPECT_EQ(sym("Room0Hidden"), "1");
    EXPECT_EQ(sym("Room0HiddenTabJoin"), "1");
    EXPECT_EQ(sym("Spec0Hidden"), "1");
    EXPECT_EQ(sym("NoRooms"), "1");
    EXPECT_EQ(sym("HideSpectateScrollBar"), "1");
}

TEST_F(Rooms, ARequestHidesTheRowsUntilTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(Listed(answer({room("Home", 1, "uk")})));
    CRecordingConsole console;
    consoleExecute("rooms request");
    EXPECT_EQ(sym("Room0Hidden"), "1");
    // While the answer is awaited the rows are hidden, but the list must not be announced as
    // empty. "rooms clear" hides the same rows and does set this symbol to "1".
    EXPECT_EQ(sym("NoRooms"), "0");
    EXPECT_TRUE(queued("timer setAsyncWait 1"));
    // Empties the queue of the first request's lines, so the check that nothing is queued speaks
    // only of the second request.
    consoleCancelAll();
    consoleExecute("rooms requestListNoClear");
    EXPECT_TRUE(CRecordingConsole::Queued().empty()) << "no waiting notice";
    ASSERT_TRUE(backendAnswerForTest("listgames", answer({room("Next", 2, "uk")})));
    EXPECT_EQ(sym("Room0Name"), "Next");
    // A failed request reads nothing, and the waiting notice still goes.
    consoleCancelAll();
    // Calls the completion directly with no data, as for a request that failed. The list from the
    // last answer stays, so row 0 still shows "Next". The queue was emptied just before, so the
    // line that ends the waiting notice must come from this call.
    roomsOnListJoin0(nullptr, 0, nullptr);
    EXPECT_EQ(sym("Room0Name"), "Next");
    EXPECT_TRUE(queued("timer clearAsyncWait"));
}

}  // namespace
