/*
 * Keeps a table of game rooms and turns list, create and join requests into JSON or into console
 * lines that lead a client to the relay. `Install` routes the paths to `Answer`, which works on
 * the table, the tickets and the joined names under one lock and calls the sink once that lock is
 * released. The relay port is 0 until `SetRelay` has run, so a test calls it before a client
 * creates or joins a room.
 */
#include "tools/mockBackend/mockRooms.h"

#include "TavoEngine/net/tavoJson.h"
#include "tools/mockBackend/mockAccounts.h"

// The closing null ends the loop in `Install`, so a new path goes before it.
const char* const kMockRoomPaths[] = {"/listgames", "/creategame", "/joingame", nullptr};

namespace {

// A name from a form as one quoted console token.
std::string quotedToken(const std::string& text) {
    // Quotes and control characters are dropped, not escaped, so a name cannot end its token or
    // its line early: a"b comes out as "ab". The cast keeps bytes from 0x80 up; as negative chars
    // they would fall below 0x20 and UTF-8 names would lose letters.
    std::string token = "\"";
    for (const char c : text)
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) token += c;
    return token + "\"";
}

// Digits only: a room id goes into its line as it stands.
bool isNumber(const std::string& text) {
    // The limit bounds the text's length only and does not promise that the value fits an int, so
    // callers check the length again before they convert.
    if (text.empty() || text.size() > 20) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Writes its comma first, so it cannot start an object; `ListBody` writes "Name" by hand for that
// reason.
void member(std::string& out, const char* key, const std::string& text) {
    out += ",\"";
    out += key;
    out += "\":";
    jsonAppendString(out, text.c_str());
}

void member(std::string& out, const char* key, int64_t value) {
    out += ",\"";
    out += key;
    out += "\":" + std::to_string(value);
}

}  // namespace

void CMockRooms::Install(CMockBackend& backend) {
    for (const char* const* path = kMockRoomPaths; *path != nullptr; ++path)
        backend.SetHandler(*path, [this](const SMockRequest& request) { return Answer(request); });
}

void CMockRooms::SetRelay(uint16_t port, const std::string& ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    relayPort_ = port;
    relayTicket_ = ticket;
}

void CMockRooms::SetRooms(const std::vector<SMockRoom>& rooms) {
    std::lock_guard<std::mutex> hold(lock_);
    rooms_ = rooms;
}

void CMockRooms::SetAccountTicket(const std::string& token, const std::string& ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    accountTickets_[token] = ticket;
}

std::vector<std::string> CMockRooms::JoinedNames() const {
    std::lock_guard<std::mutex> hold(lock_);
    return joined_;
}

std::string CMockRooms::ListBody() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::string body = "[";
    for (size_t i = 0; i < rooms_.size(); ++i) {
        const SMockRoom& r = rooms_[i];
        std::string room = "{\"Name\":";
        jsonAppendString(room, r.name.c_str());
        member(room, "Id", r.id);
        member(room, "Ver", r.version);
        member(room, "Location", r.location);
        member(room, "Players", r.players);
        member(room, "MaxPlayers", r.maxPlayers);
        member(room, "Map", r.map);
        member(room, "Mode", r.mode);
        member(room, "Elo", r.elo);
        room += std::string(",\"Private\":") + (r.isPrivate ? "true" : "false") + "}";
        body += (i == 0 ? "" : ",") + room;
    }
    return body + "]";
}

// The caller holds `lock_`. An empty token skips the look-up and gets the relay's ticket, as does
// a token without a ticket of its own. The id is written unquoted, so it must be digits by now.
std::string CMockRooms::JoinLines(const std::string& name, const std::string& id, const std::string& token) const {
    const auto own = token.empty() ? accountTickets_.end() : accountTickets_.find(token);
    const std::string& ticket = own != accountTickets_.end() ? own->second : relayTicket_;
    return "net joined " + quotedToken(name) + " " + id + "\n" + "net connect 127.0.0.1 " +
           std::to_string(relayPort_) + " " + ticket + "\n";
}

void CMockRooms::SetRoomSink(std::function<void(const SMockRoom&)> sink) {
    std::lock_guard<std::mutex> hold(lock_);
    sink_ = std::move(sink);
}

SMockAnswer CMockRooms::Answer(const SMockRequest& request) {
    const std::string& path = request.path;
    const std::string& body = request.request.body;
    // `ListBody` takes `lock_` itself, and one thread cannot take a std::mutex twice, so this
    // comes before the lock below.
    if (path == "/listgames") return mockText(ListBody());
    SMockAnswer answer = mockText("not found\n", 404);
    SMockRoom room;
    bool toServer = false;
    std::function<void(const SMockRoom&)> sink;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Copied under the lock, so a `SetRoomSink` from another thread cannot replace the
        // function while it is being called.
        sink = sink_;
        if (path == "/creategame") {
            // The room as its host asked for it; a size or mode that is not
            // a number in range leaves the default.
            room.name = mockFormValue(body, "reqName");
            room.id = static_cast<int64_t>(nextRoom_++);
            room.map = mockFormValue(body, "map");
            room.location = mockFormValue(body, "location");
            const std::string size = mockFormValue(body, "maxplayers");
            // The length is tested before `std::stoi`, which throws on a number too large for an
            // int. A 0 stands for "not usable": "8" sets 8, while "12" is out of range and "008"
            // too long, so both leave the default of 6.
            const int players = isNumber(size) && size.size() <= 2 ? std::stoi(size) : 0;
            if (players >= 1 && players <= kMockRoomMaxPlayers) room.maxPlayers = players;
            const std::string mode = mockFormValue(body, "mode");
            if (isNumber(mode) && mode.size() <= 2) room.mode = std::stoi(mode);
            const std::string pin = mockFormValue(body, "pin");
            // A pin of zeros only, such as "0000", leaves the room public, as an empty one does;
            // "0420" makes it private.
            room.isPrivate = isNumber(pin) && pin.find_first_not_of('0') != std::string::npos;
            rooms_.push_back(room);   // listed from now on, and joined as a listed room
            toServer = true;
            answer = mockText(JoinLines(room.name, std::to_string(room.id), request.token));
        } else if (path == "/joingame") {
            const std::string id = mockFormValue(body, "id");
            if (!isNumber(id)) return mockText("");   // no such room: nothing to join
            joined_.push_back(mockFormValue(body, "name"));
            // Ids are compared as text, so "01001" does not find room 1001. When ids repeat, the
            // last match is the one kept. An id that is not listed still gets its join lines, but
            // the sink is not called.
            for (const SMockRoom& listed : rooms_)
                if (std::to_string(listed.id) == id) {
                    room = listed;
                    toServer = true;
                }
            answer = mockText(JoinLines(mockFormValue(body, "name"), id, request.token));
        }
    }
    // The game server learns the room's settings before the client that
    // the answer sends there arrives.
    if (toServer && sink) sink(room);
    return answer;
}
