// The room browser against the mock backend and the lockstep relay, over
// real loopback connections: the mock's room table is listed, jumping in
// joins the room at the player's location and the client ends connected
// to the relay; a room
// name holding blanks, a quote and "$X" reaches "joingame" unchanged; the
// joined room's size comes with the relay's lobby lines; and a pushed
// "rooms" line is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"
#include "game/online/netClient.h"
#include "game/online/rooms.h"
#include "game/online/serverLocations.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/lockstepRelay/lockstepRelay.h"
#include "tools/mockBackend/mockRooms.h"

namespace {

constexpr const char* kToken  = "tok-rooms";
constexpr uint64_t    kTicket = 77;
const std::string     kOddName = "Al \"the\" $X";

std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "";
}

// The room table: this version and another, a private room, a full one,
// one with a friend, at several locations.
std::vector<SMockRoom> roomTable() {
    std::vector<SMockRoom> rooms(6);
    rooms[0].name = "Away";
    rooms[0].id = 1;
    rooms[0].location = "usca";
    rooms[1].name = kOddName;
    rooms[1].id = 42;
    rooms[1].location = "uk";
    rooms[2].name = "Old";
    rooms[2].id = 3;
    rooms[2].version = 60000;
    rooms[2].location = "uk";
    rooms[3].name = "Locked";
    rooms[3].id = 4;
    rooms[3].location = "defr";
    rooms[3].isPrivate = true;
    rooms[4].name = "Full";
    rooms[4].id = 5;
    rooms[4].location = "uk";
    rooms[4].players = "a b";
    rooms[4].maxPlayers = 2;
    rooms[5].name = "Pals";
    rooms[5].id = 6;
    rooms[5].location = "sg";
    rooms[5].players = "Carl";
    rooms[5].maxPlayers = 3;
    return rooms;
}

class RoomsMock : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        roomsResetForTest();
        friendsResetForTest();
        serverLocationsResetForTest();
        scratch_ = peer_harness::testScratch();
        SRelayScript script;
        script.tickets.push_back({kTicket, 0, "Me", false, -1});
        script.tickets.push_back({78, 1, "Other", false, -1});
        script.autoStart = false;
        script.pingMs = 0;
        std::string error;
        ASSERT_TRUE(relay_.Start(script, SLockstepRelayOptions(), &error)) << error;
        relayThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        rooms_.SetRooms(roomTable());
        rooms_.SetRelay(relay_.Ports().at(0), std::to_string(kTicket));
        rooms_.SetRoomSink([this](const SMockRoom& room) {
            relay_.SetRoomSymbol("max_players", std::to_string(room.maxPlayers));
        });
        rooms_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
        symSet("ServerLocation", "uk");
        setFriendState("online", "Carl");
        symSet("X", "Pwned");
    }
    void TearDown() override {
        netClient().Disconnect(0);
        mockThread_.Stop();
        relayThread_.Stop();
        backend_mock::disconnectClient();
        roomsResetForTest();
        friendsResetForTest();
        symTableReset();
    }

    bool RelaySaw(const std::string& text) const {
        for (const std::string& line : relay_.LogLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    online_kit::CManualClock                  clock_;
    peer_harness::fs::path                    scratch_;
    CMockBackend                              mock_;
    CMockRooms                                rooms_;
    CLockstepRelay                            relay_;
    peer_harness::CPeerThread<CMockBackend>   mockThread_{mock_};
    peer_harness::CPeerThread<CLockstepRelay> relayThread_{relay_};
};

TEST_F(RoomsMock, JoiningAListedRoomEndsConnectedToTheRelay) {
    symSet("MapName", "Arena");
    symSet("MapMode", "0");
    symSet("max_players", "6");
    consoleExecute("rooms request jumpin");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return !rooms_.JoinedNames().empty(); }));
    // The friend's room first, then the local one; the old version is
    // hidden, the full room only watched. Jumping in passes the friend's
    // room elsewhere for the one at the player's location.
    std::vector<std::string> listed;
    for (const GameRoom& r : roomList()) listed.push_back(r.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Pals", kOddName, "Away", "Locked", "Match Making", "Match Making",
                                                "Match Making"}));
    EXPECT_EQ(sym("Room1Name"), "Al the $X") << "the symbol holds the name without its quote";
    EXPECT_EQ(rooms_.JoinedNames(), std::vector<std::string>{kOddName});
    bool encoded = false;
    for (const SMockCapture& c : mock_.Captures())
        if (c.path == "/joingame") encoded = c.bytes.find("name=Al%20%22the%22%20%24X&id=42&") != std::string::npos;
    EXPECT_TRUE(encoded) << "the form holds the name URL-encoded";
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return netIsConnected() && RelaySaw("slot 0 (Me) joined"); }));
    EXPECT_EQ(sym("PlayingOnServerLocation"), "uk");
    EXPECT_EQ(sym("X"), "Pwned");
}

// The room's size reaches a player who joins it from the list through the
// game server's lobby lines: nothing on this side sets it.
TEST_F(RoomsMock, AJoinedRoomsSizeComesWithTheGameServersLobbyLines) {
    ASSERT_EQ(sym("max_players"), "");
    consoleExecute("rooms request join0");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return !rooms_.JoinedNames().empty(); }));
    EXPECT_EQ(rooms_.JoinedNames(), std::vector<std::string>{"Pals"});
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("P_Name0") == "Me"; })) << "the lobby lines";
    EXPECT_EQ(sym("max_players"), "3");
}

TEST_F(RoomsMock, APushedRoomsLineIsRefusedAndLogged) {
    clearConsoleReports();
    mock_.PushLine("rooms request join0");
    ASSERT_TRUE(online_kit::pumpNetUntil(
        [] { return lastConsoleReport().find("refused 'rooms' from backend") != std::string::npos; }))
        << lastConsoleReport();
    mock_.PushLine("sym set Done 1");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("Done") == "1"; }));
    EXPECT_TRUE(rooms_.JoinedNames().empty());
    for (const SMockCapture& c : mock_.Captures()) EXPECT_NE(c.path, "/listgames");
}

}  // namespace
