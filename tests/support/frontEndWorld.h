// What the front end's screens show of the outside world, for the tests
// that walk or photograph them: the store, two friends (Bob online, Cleo
// offline) and two rooms on the mock backend, the second room's Join
// leading to the in-process lockstep relay, whose one ticket is the
// player's (named `pilot`, slot 0, the host). The relay starts no match by
// itself: the lobby stays until a test asks (`relay->StartMatch()`).
// The relay's room is as large as its script's "max_players" says (4 when
// it says nothing), and the backend hands the relay the settings of the
// room a client is sent to, as it would a game server.
//
//   CFrontEndWorld world("Ann");
//   world.Install(mock, &error);     // before the mock's thread starts
//   ...
//   world.Stop();                     // the relay's thread
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/peerHarness.h"
#include "tools/lockstepRelay/lockstepRelay.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/mockBackend/mockMatchEnd.h"
#include "tools/mockBackend/mockPages.h"
#include "tools/mockBackend/mockRooms.h"
#include "tools/mockBackend/mockServerPings.h"
#include "tools/mockBackend/mockSocial.h"
#include "tools/mockBackend/mockStore.h"

struct CFrontEndWorld {
    static constexpr uint64_t kRoomTicket = 7301;

    explicit CFrontEndWorld(const std::string& pilot) : pilot_(pilot), social(pilot) {}
    ~CFrontEndWorld() { Stop(); }

    // The store, the friends, the relay and the rooms, installed on the
    // backend; `script` is the relay's (its ticket and its lobby filled in).
    bool Install(CMockBackend& backend, std::string* error, SRelayScript script = SRelayScript()) {
        store.Install(backend);
        social.SetFriend("Bob", "online");
        social.SetFriend("Cleo", "offline");
        social.Install(backend);
        script.tickets.push_back({kRoomTicket, 0, pilot_, false, -1});
        script.autoStart = false;   // the lobby stays: nobody starts the match
        script.pingMs = 0;
        relay = std::make_unique<CLockstepRelay>();
        if (!relay->Start(script, SLockstepRelayOptions(), error)) return false;
        relayThread = std::make_unique<peer_harness::CPeerThread<CLockstepRelay>>(*relay);
        relayThread->Start();
        rooms.SetRelay(relay->Ports().at(0), std::to_string(kRoomTicket));
        SMockRoom first;
        first.name = "Evening Arena";
        first.id = 1201;
        first.players = "Bob";
        SMockRoom second;
        second.name = "Harbour Run";
        second.id = 1202;
        second.maxPlayers = RoomSize(script);
        rooms.SetRooms({first, second});
        CLockstepRelay* server = relay.get();
        rooms.SetRoomSink([server](const SMockRoom& room) {
            server->SetRoomSymbol("max_players", std::to_string(room.maxPlayers));
        });
        rooms.Install(backend);
        // The server location's ping, judged already (the home screen asks
        // for it each time it comes up until it has it), the quests' data
        // beside it, and the FAQ and patch notes with nothing newer.
        pings.SetFigure("usca", 40);
        pings.Install(backend, [this](const SMockRequest& request) { return matchEnd.Answer(request); });
        pages.Install(backend);
        return true;
    }

    // The size a script's "sym set max_players <n>" line gives, else 4.
    static int RoomSize(const SRelayScript& script) {
        const std::string head = "sym set max_players ";
        for (const std::string& line : script.symbolLines)
            if (line.compare(0, head.size(), head) == 0) return std::atoi(line.c_str() + head.size());
        return 4;
    }

    void Stop() {
        if (relayThread) relayThread->Stop();
        relayThread.reset();
    }

    std::string                                                pilot_;
    CMockStore                                                 store;
    CMockSocial                                                social;
    CMockRooms                                                 rooms;
    CMockServerPings                                           pings;
    CMockMatchEnd                                              matchEnd;
    CMockPages                                                 pages;
    std::unique_ptr<CLockstepRelay>                            relay;
    std::unique_ptr<peer_harness::CPeerThread<CLockstepRelay>> relayThread;
};
