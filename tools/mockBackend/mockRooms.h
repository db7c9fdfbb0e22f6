#pragma once
// The mock backend's game rooms: the room list the test sets up, and the
// answers that send a client into a room on the relay.
//
//   "/listgames"   the room table as the backend's JSON array: per room
//                  "Name", "Id", "Ver", "Location", "Players",
//                  "MaxPlayers", "Map", "Mode", "Elo", "Private"
//   "/creategame"  a new room: "net joined <reqName> <id>" (ids from 1001
//                  up) and "net connect 127.0.0.1 <port> <ticket>" for the
//                  relay the test gave (`SetRelay`); the ticket is the
//                  asking account's (`SetAccountTicket`, by the token its
//                  connection was accepted with) when it has one, else the
//                  relay's. The room joins the table as its host asked for
//                  it (private with a "pin" other than 0), so "/listgames"
//                  lists it until `SetRooms` replaces the table
//   "/joingame"    the same for the room of the form's "name" and "id" (an
//                  id that is not a number: an empty answer); the names
//                  asked for are kept, decoded (`JoinedNames`)
//
// The game server of the rooms (`SetRoomSink`) hears of a room's settings
// before the client is sent there: of the room a "/creategame" makes (its
// "maxplayers", "mode", "map" and "location" as the host asked; a size
// outside 1-8 or a mode that is not a number leaves the default), and of a
// listed room a "/joingame" names by its id. It is called on the backend's
// thread, outside the rooms' lock.
//
// Every answer is console lines, one per line. A room name goes into its
// line as one quoted token, without quotes or control characters of its
// own.
//
// Thread safety: the table, the relay and the records may be set and read
// from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

constexpr int kMockRoomMaxPlayers = 8;

struct SMockRoom {
    std::string name;
    int64_t     id = 0;
    int         version = 67564;
    std::string location = "usca";
    std::string players;
    int         maxPlayers = 6;
    std::string map = "arena";
    int         mode = 0;
    int         elo = 0;
    bool        isPrivate = false;
};

class CMockRooms {
public:
    void Install(CMockBackend& backend);
    void SetRelay(uint16_t port, const std::string& ticket);
    void SetAccountTicket(const std::string& token, const std::string& ticket);
    void SetRooms(const std::vector<SMockRoom>& rooms);
    void SetRoomSink(std::function<void(const SMockRoom&)> sink);

    std::vector<std::string> JoinedNames() const;
    std::string              ListBody() const;           // the "/listgames" answer

    SMockAnswer Answer(const SMockRequest& request);     // the handlers' work (tests call it directly)

private:
    std::string JoinLines(const std::string& name, const std::string& id, const std::string& token) const;

    mutable std::mutex       lock_;
    std::vector<SMockRoom>   rooms_;
    uint16_t                 relayPort_ = 0;
    std::string              relayTicket_;
    std::map<std::string, std::string> accountTickets_;   // token: ticket
    uint64_t                 nextRoom_ = 1001;
    std::vector<std::string> joined_;
    std::function<void(const SMockRoom&)> sink_;
};

// The paths the rooms answer.
extern const char* const kMockRoomPaths[];
