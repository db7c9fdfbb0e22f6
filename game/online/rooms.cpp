/*
 * Turns the backend's JSON room list into two stored lists, rooms to join and rooms to watch, and
 * publishes one page of each as symbols for the menus. A "rooms request" sends the query; its
 * completion goes through afterList to onRoomList, which reads the rooms with a key table, sorts
 * them by friend, location and free places, and publishes the first pages. Paging publishes again
 * from the stored lists, without a new request. The lists, the local count and both page indices
 * live in g_state.
 */
#include "game/online/rooms.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/frontend/progression.h"
#include "game/online/matching.h"
#include "game/online/backendCommand.h"
#include "game/online/backendEndpoints.h"
#include "game/online/friends.h"
#include "game/online/netClient.h"
#include "game/online/serverLocations.h"

namespace {

// Both lists hold rooms before the player's filters, which are applied at each publishing, so a
// changed filter needs no new answer. localCount counts the rooms put in for being at the player's
// own location; friends' rooms are not in it.
struct SRoomsState {
    std::vector<GameRoom> rooms;
    std::vector<GameRoom> spectate;
    int                   localCount = 0;
    int                   roomPage   = 0;
    int                   specPage   = 0;
};

SRoomsState g_state;

// ---------------------------------------------------------------------------
// Small helpers

std::string indexed(const char* prefix, int row, const char* field) {
    char name[64];
    // Prefix "Room", row 3 and field "Name" give "Room3Name". A longer result is cut at 63
    // characters.
    std::snprintf(name, sizeof name, "%s%d%s", prefix, row, field);
    return name;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// What a pane draws of another player's text: no markup of its own.
std::string withoutMarkup(const std::string& text) {
    // Only the brackets go, the text between them stays, so a bracketed R before "Bob" leaves
    // "RBob".
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '<' && c != '>') out += c;
    return out;
}

void setPeer(const std::string& name, const std::string& value) {
    symSetPeerValue(name.c_str(), value.data(), value.size());
}

// The names of a room's players text (single blanks between them).
std::vector<std::string> playerNames(const std::string& players) {
    std::vector<std::string> names;
    size_t at = 0;
    // For "Ann Bob" the first turn takes 0 to 3, the second 4 to 7, and at = 8 ends the loop. An
    // empty text or a double blank gives no empty name, since a name needs end > at.
    while (at <= players.size()) {
        size_t end = players.find(' ', at);
        if (end == std::string::npos) end = players.size();
        if (end > at) names.push_back(players.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

bool hasFriends(const GameRoom& room) {
    for (const std::string& name : playerNames(room.players))
        if (isFriend(name.c_str())) return true;
    return false;
}

bool ofThisVersion(const GameRoom& room) { return room.version == kNetProtocolVersion; }

const char* modeName(int mode) {
    // Mode 0 and every unknown number fall to the default, here and in modeColor; versusMode
    // treats them as versus in the same way.
    switch (mode) {
        case 1: return "Coop";
        case 2: return "PvE";
        case 3: return "CTF";
        default: return "PvP";
    }
}

const char* modeColor(int mode) {
    switch (mode) {
        case 1: return "0xbd7422";
        case 2: return "0x518746";
        case 3: return "0x944c9d";
        default: return "0x8c3b2e";
    }
}

bool versusMode(int mode) { return mode != 1 && mode != 2; }

int countWords(const std::string& text) {
    // Counts blanks plus one: "Ann Bob Cy" has 2 blanks and gives 3. An empty text gives 1, which
    // is why the Spectators key tests for it first.
    return static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
}

// ---------------------------------------------------------------------------
// Reading one room

enum class ValueKind { string, number, boolean, anyBoolean, anyNumber, array };

// One row of the key table: the JSON key, the token type its value must have, and the function
// that stores the value in the room. A new key needs only a new row.
struct SRoomKey {
    const char* name;
    ValueKind   kind;
    void (*apply)(GameRoom& room, const char* text, const JsonToken& value);
};

std::string stringValue(const char* text, const JsonToken& t) {
    return jsonUnescape(text + t.start, static_cast<size_t>(t.length));
}

int intValue(const char* text, const JsonToken& t) { return jsonTokenToInt(text, t); }

// Looks at the first character only: "true" gives true, while "false", "null", a number or an
// empty value gives false.
bool boolValue(const char* text, const JsonToken& t) { return t.length > 0 && text[t.start] == 't'; }

void readPings(GameRoom& room, const char* text, const JsonToken& array) {
    JsonToken elements[3];
    // The array's text is tokenised by itself, so the element positions count from base and not
    // from the room's text. Missing elements, or an array that does not tokenise, leave those
    // pings as they were.
    const char* base = text + array.start;
    const int count = jsonTokenize(base, static_cast<size_t>(array.length), elements, 3);
    int* pings[3] = {&room.ping1, &room.ping2, &room.ping3};
    for (int i = 0; i < count && i < 3; ++i) *pings[i] = jsonTokenToInt(base, elements[i]);
}

// The keys in the order they are tried.
const SRoomKey kRoomKeys[] = {
    {"Name", ValueKind::string, [](GameRoom& r, const char* t, const JsonToken& v) { r.name = stringValue(t, v); }},
    {"Id", ValueKind::number, [](GameRoom& r, const char* t, const JsonToken& v) { r.id = intValue(t, v); }},
    {"Ver", ValueKind::number, [](GameRoom& r, const char* t, const JsonToken& v) { r.version = intValue(t, v); }},
    {"Desc", ValueKind::string, [](GameRoom& r, const char* t, const JsonToken& v) { r.desc = stringValue(t, v); }},
    {"ReqName", ValueKind::string,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.reqName = stringValue(t, v); }},
    {"Players", ValueKind::string,
     [](GameRoom& r, const char* t, const JsonToken& v) {
         r.players = stringValue(t, v);
         // The count is taken from the text at the moment it is read; roomsSortIn later compares
         // it with maxPlayers to see whether a place is free.
         r.playerCount = countWords(r.players);
     }},
    {"MaxPlayers", ValueKind::number,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.maxPlayers = intValue(t, v); }},
    {"Spectators", ValueKind::string,
     [](GameRoom& r, const char* t, const JsonToken& v) {
         r.spectators = stringValue(t, v);
         r.spectatorCount = r.spectators.empty() ? 0 : countWords(r.spectators);
     }},
    {"MaxSpectators", ValueKind::number,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.maxSpectators = intValue(t, v); }},
    {"Map", ValueKind::string,
     [](GameRoom& r, const char* t, const JsonToken& v) {
         r.map = stringValue(t, v);
         // "arena" becomes "Arena". jumpIn compares this text exactly with the MapName symbol, so
         // the capital matters there as well as on screen. The cast to unsigned char is what
         // toupper requires for bytes above 0x7f.
         if (!r.map.empty()) r.map[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r.map[0])));
     }},
    {"Mode", ValueKind::number, [](GameRoom& r, const char* t, const JsonToken& v) { r.mode = intValue(t, v); }},
    {"Location", ValueKind::string,
     [](GameRoom& r, const char* t, const JsonToken& v) {
         r.location = stringValue(t, v);
         // The label is looked up once here and kept with the room, so publishing a row needs no
         // further lookup.
         r.flagChar = serverLocationLabel(r.location.c_str());
     }},
    {"Private", ValueKind::boolean,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.isPrivate = boolValue(t, v); }},
    {"PinToSpectate", ValueKind::boolean,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.pinToSpectate = boolValue(t, v); }},
    {"Ping", ValueKind::array, readPings},
    {"Elo", ValueKind::number, [](GameRoom& r, const char* t, const JsonToken& v) { r.elo = intValue(t, v); }},
    {"Ranked", ValueKind::boolean, [](GameRoom& r, const char* t, const JsonToken& v) { r.ranked = boolValue(t, v); }},
    {"InProgress", ValueKind::boolean,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.inProgress = boolValue(t, v); }},
    {"Ultimates", ValueKind::number,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.ultimates = intValue(t, v); }},
    {"Hyper", ValueKind::number, [](GameRoom& r, const char* t, const JsonToken& v) { r.hyper = intValue(t, v); }},
    {"OvertimeDamage", ValueKind::number,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.overtimeDamage = intValue(t, v); }},
    {"LvlReq", ValueKind::anyBoolean,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.lvlReq = boolValue(t, v); }},
    {"LvlReqMin", ValueKind::anyNumber,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.lvlReqMin = intValue(t, v); }},
    {"LvlReqMax", ValueKind::anyNumber,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.lvlReqMax = intValue(t, v); }},
    {"EloReq", ValueKind::anyBoolean,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.eloReq = boolValue(t, v); }},
    {"EloReqMin", ValueKind::anyNumber,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.eloReqMin = intValue(t, v); }},
    {"EloReqMax", ValueKind::anyNumber,
     [](GameRoom& r, const char* t, const JsonToken& v) { r.eloReqMax = intValue(t, v); }},
};

bool kindFits(ValueKind kind, const JsonToken& value) {
    // A value of the wrong type is skipped by readRoom, and the field keeps what it had. Numbers
    // and booleans are both JSON primitives, so those two kinds accept the same tokens; the two
    // "any" kinds accept every type, strings included.
    switch (kind) {
        case ValueKind::string: return value.type == kJsonString;
        case ValueKind::number:
        case ValueKind::boolean: return value.type == kJsonPrimitive;
        case ValueKind::array: return value.type == kJsonArray;
        case ValueKind::anyBoolean:
        case ValueKind::anyNumber: return true;
    }
    return false;
}

// The key matches a name when it is the name's beginning, case ignored
// (compared over the key's own length).
const SRoomKey* findKey(const char* text, const JsonToken& key) {
    // Table order decides between names with the same beginning: the key "LvlReq" takes the row
    // LvlReq, which stands before LvlReqMin and LvlReqMax. A name shorter than the key is passed
    // over, so "EloReq" does not stop at "Elo" (3 characters against 6).
    const size_t length = static_cast<size_t>(key.length);
    for (const SRoomKey& k : kRoomKeys)
        if (std::strlen(k.name) >= length && strncasecmp(k.name, text + key.start, length) == 0) return &k;
    return nullptr;
}

// The direct children of a container's text, at most `capacity`: -1 when
// the text does not tokenise within them; `more` tells that the text goes
// on past the budget.
int childrenWithin(const char* text, size_t length, std::vector<JsonToken>& out, int capacity, bool& more) {
    out.resize(static_cast<size_t>(capacity));
    const int count = jsonTokenize(text, length, out.data(), capacity);
    // A full buffer alone does not show whether anything was left out, so the text is counted
    // again without output. With a capacity of 4, a text of 7 children gives 4 and then 7, so more
    // is true; one of exactly 4 gives 4 twice, and more is false. The vector keeps its full
    // capacity as size, so callers must go by the returned count.
    more = count == capacity && jsonTokenize(text, length, nullptr, 0) != capacity;
    return count;
}

void readRoom(const char* text, const JsonToken& element, GameRoom& room) {
    // Token positions count from the start of this room's text, so findKey and the apply functions
    // must be given base and not the whole answer.
    const char* base = text + element.start;
    std::vector<JsonToken> tokens;
    bool more = false;
    const int count = childrenWithin(base, static_cast<size_t>(element.length), tokens, kRoomAnswerTokens, more);
    if (more) consoleDebugLogf("rooms: a room of the list holds too many keys; the rest is ignored");
    // Direct children of an object alternate between key and value, hence the step of 2. A key
    // left without a value at the end is dropped, a count of -1 reads nothing, and when a key
    // comes twice the later value wins.
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& key = tokens[static_cast<size_t>(i)];
        const JsonToken& value = tokens[static_cast<size_t>(i) + 1];
        const SRoomKey* k = findKey(base, key);
        if (k != nullptr && kindFits(k->kind, value)) k->apply(room, base, value);
    }
}

// ---------------------------------------------------------------------------
// Sorting in

struct SAnswerSides {
    // Friends' rooms wait here until the whole answer is read. Local rooms are put at the front of
    // the stored lists during the reading, so a friend's room inserted at once could end up behind
    // them.
    std::vector<GameRoom> friendRooms;
    std::vector<GameRoom> friendWatch;
};

void roomsSortIn(const GameRoom& room, SAnswerSides& sides) {
    // At access level 0 a room of another version is dropped altogether. At other levels it is
    // kept, and publishRow sets HideJoin for it.
    if (getAccessLevel() == 0 && !ofThisVersion(room)) return;
    std::string here;
    symGet("ServerLocation", here);
    const bool friends = hasFriends(room);
    // A friend's room is listed even when its location is not usable for this player; any other
    // room there is dropped.
    if (!friends && !serverLocationUsable(room.location.c_str())) return;
    // The two tests are independent: a room with 2 of 4 players and 0 of 2 spectators goes into
    // both lists, and one that is full on both sides goes into neither.
    if (room.playerCount < room.maxPlayers) {
        if (friends) {
            sides.friendRooms.push_back(room);
        } else if (room.location == here) {
            // Each local room goes in front of the earlier ones. From an answer with A local, B
            // elsewhere and C local, the list becomes C, A, B.
            g_state.rooms.insert(g_state.rooms.begin(), room);
            ++g_state.localCount;
        } else {
            g_state.rooms.push_back(room);
        }
    }
    if (room.spectatorCount < room.maxSpectators) {
        if (friends)
            sides.friendWatch.push_back(room);
        else if (room.location == here)
            g_state.spectate.insert(g_state.spectate.begin(), room);
        else
            g_state.spectate.push_back(room);
    }
}

// ---------------------------------------------------------------------------
// Publishing

std::vector<GameRoom> filtered(const std::vector<GameRoom>& list, bool roomList) {
    // Indexed by the room's mode number, so the order PvP, Coop, PvE, CTF must match modeName. A
    // mode outside 0 to 3 has no switch and passes this test.
    const bool modeShown[4] = {symIsTrue("GF_PVP"), symIsTrue("GF_COOP"), symIsTrue("GF_PVE"), symIsTrue("GF_CTF")};
    const int level = localPlayerLevel();
    const int elo = playerElo();
    std::vector<GameRoom> out;
    for (const GameRoom& room : list) {
        if (room.mode >= 0 && room.mode <= 3 && !modeShown[room.mode]) continue;
        // Level and rating limits concern players who join, so the watch list ignores them. Both
        // ends are allowed: with limits 10 and 20, levels 10 and 20 still see the room.
        if (roomList) {
            if (room.lvlReq && (level < room.lvlReqMin || level > room.lvlReqMax)) continue;
            if (room.eloReq && (elo < room.eloReqMin || elo > room.eloReqMax)) continue;
        }
        out.push_back(room);
    }
    return out;
}

std::string versionText(const GameRoom& room) {
    char text[64];
    // Apart from -1, the number above the two lowest bits is shown as the version, and bit 1 picks
    // the platform word. Version 42 (binary 101010) with rating 1500 gives 42 >> 2 = 10 and a set
    // bit 1, so "v.10.nacl.e1500"; version 41 gives "win32". The cast keeps other negative values
    // from being shifted with their sign.
    if (room.version == -1)
        std::snprintf(text, sizeof text, "v.DEV.e%d", room.elo);
    else
        std::snprintf(text, sizeof text, "v.%u.%s.e%d", static_cast<unsigned>(room.version) >> 2,
                      (room.version & 2) != 0 ? "nacl" : "win32", room.elo);
    return text;
}

std::string detailsText(const GameRoom& room) {
    // Entries of another type, such as the match making ones, have no map or players to show, so
    // the mode name is all. A normal room reads like "Coop Arena: 2/4 players".
    if (room.type != 0) return modeName(room.mode);
    char counts[64];
    std::snprintf(counts, sizeof counts, ": %d/%d %s", room.playerCount, room.maxPlayers,
                  room.maxPlayers == 1 ? "player" : "players");
    return std::string(modeName(room.mode)) + " " + room.map + counts;
}

std::string specInfoText(const GameRoom& room) {
    // The text is empty without spectators. Otherwise the word follows the maximum and not the
    // count: 1 of 3 reads "1/3 spectators".
    if (room.spectatorCount == 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d %s", room.spectatorCount, room.maxSpectators,
                  room.maxSpectators == 1 ? "spectator" : "spectators");
    return text;
}

std::string playersWithOpenSlots(const GameRoom& room) {
    std::string text = room.players;
    // "Ann Bob" with 4 places gets two marks: "Ann Bob,_os_,_os_". An overfull room gets none, and
    // the upper limit keeps a huge MaxPlayers in the answer from growing the text without bound.
    // genPlayerList knows the mark by this exact spelling.
    const int open = std::min(std::max(room.maxPlayers - room.playerCount, 0), kRoomMaxOpenSlots);
    for (int i = 0; i < open; ++i) text += ",_os_";
    return text;
}

bool rowPrivate(const GameRoom& room, bool spectateRow) {
    // Watching a private room is locked only when the room also asks for its PIN from spectators.
    return spectateRow ? (room.pinToSpectate && room.isPrivate) : room.isPrivate;
}

// Writes one room into the symbols of one visible row. The row is the slot on the page and names
// the symbols; the position is the room's place in the whole filtered list. Texts that carry other
// players' words go through peer, values built here through set or setInt.
void publishRow(const GameRoom& room, const char* prefix, int row, int position, bool spectateRow) {
    auto set = [&](const char* field, const std::string& value) {
        symSetStr(indexed(prefix, row, field).c_str(), value);
    };
    auto setInt = [&](const char* field, int value) { symSetInt(indexed(prefix, row, field).c_str(), value); };
    auto flag = [&](const char* field, bool on) { set(field, on ? "1" : "0"); };
    auto peer = [&](const char* field, const std::string& value) { setPeer(indexed(prefix, row, field), value); };
    setInt("Type", room.type);
    // The name goes out unchanged, brackets included; the text meant for drawing is DisplayName,
    // which loses its prefix and its markup.
    peer("Name", room.name);
    peer("DisplayName", withoutMarkup(roomDisplayName(room)));
    setInt("Id", room.id);
    set("Hidden", "0");
    // The join tab offers the rooms at the player's own location.
    flag("HiddenTabJoin", !(position < g_state.localCount && ofThisVersion(room) && !room.isPrivate));
    flag("HideJoin", !ofThisVersion(room));
    set("Version", versionText(room));
    set("Color", modeColor(room.mode));
    peer("Details", withoutMarkup(detailsText(room)));
    set("SpecInfo", specInfoText(room));
    setInt("NumSpec", room.spectatorCount);
    peer("Players", withoutMarkup(playersWithOpenSlots(room)));
    flag("HasFriends", hasFriends(room));
    setInt("Ping", room.ping3);
    flag("Private", rowPrivate(room, spectateRow));
    set("SrvFlagCh", std::string(1, room.flagChar));
    flag("Ultimates", room.ultimates > 0);
    flag("Hyper", room.hyper > 0);
    flag("NoOTDmg", !(room.overtimeDamage > 0));
    flag("OptionsWarn", room.ultimates != 0 || room.hyper != 0 || room.overtimeDamage == 0);
    const std::string letters = roomFlagLetters(room, spectateRow);
    set("Flags", letters);
    // Only spectate rows can get the letter w, so a row of the room list always has 0 here.
    flag("IsLive", letters.find('w') != std::string::npos);
}

struct SListPage {
    // What differs between the two paged lists: the row prefix, the rows on a page and the symbols
    // that receive the page state. publishPage works from this alone, so both lists page alike.
    const char* prefix;       // "Room", "Spec"
    int         rows;
    const char* nextOk;
    const char* prevOk;
    const char* pages;
    const char* none;
    bool        spectateRows;
};

const SListPage kRoomPage = {"Room", kRoomRows, "RoomPageNextOk", "RoomPagePrevOk", "RoomPagesCurr", "NoRooms", false};
const SListPage kSpecPage = {"Spec", kSpecRows, "SpecPageNextOk", "SpecPagePrevOk", "SpecPagesCurr", "NoSpectateRooms",
                             true};

// One page of a list: the index is clamped to the pages there are.
void publishPage(const std::vector<GameRoom>& stored, const SListPage& page, int& index) {
    // Pages are counted over the filtered rooms, so switching a filter can shorten the list under
    // the current page; the clamp below then moves back to the last page.
    const std::vector<GameRoom> list = filtered(stored, !page.spectateRows);
    const int n = static_cast<int>(list.size());
    // With 23 rooms and 10 rows, last = 22 / 10 = 2. An index of 5 becomes 2, first = 20, the 3
    // rooms left do not exceed 10, so there is no next page, and the text is "3/3". An empty list
    // gives page 0 and "1/1".
    int last = (n - 1) / page.rows;
    if (last < 0) last = 0;
    if (index < 0) index = 0;
    // The index is the caller's own, so the clamped value is stored and the next page step starts
    // from a page that exists.
    if (index > last) index = last;
    const int first = index * page.rows;
    symSet(page.nextOk, n - first > page.rows ? "1" : "0");
    symSet(page.prevOk, first >= page.rows ? "1" : "0");
    char pages[32];
    std::snprintf(pages, sizeof pages, "%d/%d", first / page.rows + 1, last + 1);
    symSet(page.pages, pages);
    // Only rows with a room are written. The rows after a short last page stay hidden because
    // roomsPublish has reset all of them before.
    for (int i = 0; i < page.rows && first + i < n; ++i)
        publishRow(list[static_cast<size_t>(first + i)], page.prefix, i, first + i, page.spectateRows);
    symSet(page.none, n == 0 ? "1" : "0");
}

void refreshRoomMenus() { menuRefreshFilterName("RoomsUpdated", 0); }

// ---------------------------------------------------------------------------
// List requests

void afterList(const char* body, int length) {
    // A null body leaves the stored lists alone. A negative length counts as 0, which onRoomList
    // treats as a bad answer.
    if (body != nullptr) onRoomList(body, length < 0 ? 0 : static_cast<size_t>(length));
    // Queued whatever the answer was, so the wait that "rooms request" started also ends after a
    // failed request.
    consoleQueue("timer clearAsyncWait", kRoomAsyncClearDelay);
}

void joinAt(size_t k) {
    if (g_state.rooms.size() > k && g_state.localCount > static_cast<int>(k)) roomJoin(g_state.rooms[k]);
}

void jumpIn() {
    // Joins the first public room of this version with the wanted map, mode and size: one at the
    // player's location at once, else the first one at a usable location, else a new room is
    // hosted.
    lobbyResetSlotSymbols();
    std::string mapName, here;
    symGet("MapName", mapName);
    symGet("ServerLocation", here);
    const int mapMode = symGetInt("MapMode");
    const int maxPlayers = symGetInt("max_players");
    // These point into g_state.rooms and hold only while that list is unchanged; nothing in the
    // loop changes it.
    std::vector<const GameRoom*> elsewhere;
    for (const GameRoom& room : g_state.rooms) {
        if (!ofThisVersion(room) || room.isPrivate || room.maxPlayers != maxPlayers || room.map != mapName ||
            room.mode != mapMode)
            continue;
        if (room.location == here) {
            roomJoin(room);
            return;
        }
        if (serverLocationUsable(room.location.c_str())) elsewhere.push_back(&room);
    }
    if (!elsewhere.empty()) {
        const GameRoom chosen = *elsewhere.front();
        roomJoin(chosen);
        return;
    }
    // Calls roomHost and not roomCreate, since the slot symbols were already reset at the top.
    roomHost();
}

// ---------------------------------------------------------------------------
// The command

// A page index moved by a step of any size (publishing clamps it).
void movePage(int& index, int step) {
    // The sum is made in 64 bits because the step comes from a console line: index 3 plus INT_MAX
    // would overflow an int, but here it is held at INT_MAX and publishPage brings it down to the
    // last page.
    const long long moved = static_cast<long long>(index) + step;
    index = static_cast<int>(std::max<long long>(std::min<long long>(moved, INT_MAX), INT_MIN));
}

bool pageCommand(const CConsoleArgs& args) {
    // The number is a step and not a page: "rooms page room -1" goes back one page. Any other list
    // name returns false with nothing changed, and the caller reports the argument.
    if (args.ArgIs(2, "room"))
        movePage(g_state.roomPage, args.ArgInt(3));
    else if (args.ArgIs(2, "spec"))
        movePage(g_state.specPage, args.ArgInt(3));
    else
        return false;
    roomsPublish();
    clearActiveToolTip();
    resetFocusId();
    return true;
}

void copyFlagChar(const CConsoleArgs& args) {
    std::string source = args.Arg(2);
    // Both "rooms setFlagCh Room 3" and "rooms setFlagCh Room3" read the symbol Room3SrvFlagCh,
    // which publishRow writes. When there is no such symbol the shown flag stays as it is.
    if (args.NumArgsIs(4)) source += std::to_string(args.ArgInt(3));
    source += "SrvFlagCh";
    std::string value;
    if (symGet(source.c_str(), value)) symSetStr("PlayingOnServerFlagChar", value);
}

void roomsCommand(CConsoleArgs& args, CBaseObject*) {
    // Token 0 is the command name, so the counts below are one higher than the number of
    // arguments: "rooms page room 1" has 4 tokens.
    if (!args.HasArgs(2)) return;
    if (args.ArgIs(1, "clear")) {
        roomsClear();
    } else if (args.ArgIs(1, "scrollUpdate")) {
        if (args.ArgIs(2, "init"))
            roomsPublishFirstPages();
        else
            roomsPublish();
    } else if (args.ArgIs(1, "page") && args.NumArgsIs(4)) {
        if (!pageCommand(args)) args.UnknownArg(2);
    } else if (args.ArgIs(1, "requestListNoClear")) {
        // Leaves the shown rows in place and starts no wait; the rows change only when the answer
        // arrives.
        backendListGames(roomsOnListPlain);
    } else if (args.ArgIs(1, "request")) {
        roomsResetSymbols();
        consoleQueue("timer setAsyncWait 1");
        // The reset has just set NoRooms to 1. Put back to 0, it keeps the menu from saying that
        // there are no rooms while the answer is still on its way.
        symSet("NoRooms", "0");
        // The optional word only picks what happens after the list is in; any other word gets the
        // plain completion.
        BackendCompletion completion = roomsOnListPlain;
        if (args.ArgIs(2, "jumpin")) completion = roomsOnListJumpIn;
        else if (args.ArgIs(2, "join0")) completion = roomsOnListJoin0;
        else if (args.ArgIs(2, "join1")) completion = roomsOnListJoin1;
        else if (args.ArgIs(2, "join2")) completion = roomsOnListJoin2;
        backendListGames(completion);
    } else if (args.ArgIs(1, "requestSrvPings")) {
        requestServerPings();
    } else if (args.ArgIs(1, "create")) {
        roomCreate();
    } else if (args.ArgIs(1, "setFlagCh") && (args.NumArgsIs(3) || args.NumArgsIs(4))) {
        copyFlagChar(args);
    } else if (args.ArgIs(1, "setFlagCh") && args.HasArgs(5)) {
        // More tokens than a row and its number: nothing.
    } else if (args.ArgIs(1, "genFlagCh")) {
        playingOnServerFromLocation();
    } else if (args.ArgIs(1, "genNeedWorldMapSetup")) {
        worldMapNeedSetupUpdate();
    } else if (args.ArgIs(1, "dynSrv") && args.HasArgs(5)) {
        DynamicServer server;
        server.code = args.Arg(2);
        server.host = args.Arg(3);
        server.value = args.ArgInt(4);
        // The note is the only optional part; without it the server keeps the default note.
        if (args.HasArgs(6)) server.note = args.Arg(5);
        dynamicServerAdd(server);
    } else if (args.ArgIs(1, "genPlayerList") && args.NumArgsIs(4)) {
        genPlayerList(args.Arg(2), args.Arg(3));
    } else {
        args.UnknownArg(1);
    }
}

// The program's own command: no remote origin may run it.
CFunctionCommand  g_roomsRegCommand(roomsCommand, false);
// Must stay below g_roomsRegCommand: objects at namespace scope are constructed in the order they
// are defined, and this one is given that command.
CConsoleRegistrar g_roomsReg(g_roomsRegCommand, "rooms",
                             "rooms clear | scrollUpdate [init] | page room|spec <n> | requestListNoClear | "
                             "request [jumpin|join0|join1|join2] | requestSrvPings | create | "
                             "setFlagCh <row> [<n>] | genFlagCh | genNeedWorldMapSetup | "
                             "dynSrv <code> <host> <n> [note] | genPlayerList <target> <source>",
                             ConsoleGate::localOnly);

}  // namespace

// ---------------------------------------------------------------------------
// The lists

const std::vector<GameRoom>& roomList() { return g_state.rooms; }
// Like roomList, hands out the stored list itself, so references into it end with the next answer
// or roomsClear.
const std::vector<GameRoom>& spectateList() { return g_state.spectate; }
int roomsLocalCount() { return g_state.localCount; }
int roomPageIndex() { return g_state.roomPage; }
int spectatePageIndex() { return g_state.specPage; }

// The page indices are left alone, as the next publishing clamps or resets them. The menus are not
// refreshed here.
void roomsClear() {
    g_state.rooms.clear();
    g_state.spectate.clear();
    g_state.localCount = 0;
    roomsResetSymbols();
}

// Hides every row and shows both "none" marks, without touching the stored lists. "rooms request"
// relies on this: if the answer is bad, the old rooms can still be published again.
void roomsResetSymbols() {
    for (int i = 0; i < kRoomRows; ++i) {
        symSet(indexed("Room", i, "Hidden").c_str(), "1");
        symSet(indexed("Room", i, "HiddenTabJoin").c_str(), "1");
        symSet(indexed("Room", i, "Details").c_str(), "");
    }
    symSet("NoRooms", "1");
    symSet("HideRoomScrollBar", "1");
    for (int i = 0; i < kSpecRows; ++i) {
        symSet(indexed("Spec", i, "Hidden").c_str(), "1");
        symSet(indexed("Spec", i, "Details").c_str(), "");
    }
    symSet("NoSpectateRooms", "1");
    symSet("HideSpectateScrollBar", "1");
}

void roomsPublishFirstPages() {
    g_state.roomPage = 0;
    g_state.specPage = 0;
    roomsPublish();
}

void roomsPublish() {
    // The reset must come first, since publishPage writes only the rows it fills and would
    // otherwise leave rooms of the former page showing.
    roomsResetSymbols();
    publishPage(g_state.rooms, kRoomPage, g_state.roomPage);
    publishPage(g_state.spectate, kSpecPage, g_state.specPage);
    refreshRoomMenus();
}

bool onRoomList(const char* body, size_t length) {
    if (!jsonTablesReady()) jsonInitTables();
    size_t first = 0;
    while (body != nullptr && first < length && std::isspace(static_cast<unsigned char>(body[first]))) ++first;
    std::vector<JsonToken> elements;
    bool more = false;
    // Null, blank or non-array answers all become -1, the same as an array that does not tokenise,
    // so one branch handles every bad answer.
    const int count = body == nullptr || first == length || body[first] != '['
                          ? -1
                          : childrenWithin(body + first, length - first, elements, kRoomAnswerElements, more);
    if (count < 0) {
        // The rooms shown before the request come back.
        consoleDebugLogf("rooms: the room list answer is not a JSON array; the rooms shown stay");
        roomsPublish();
        return false;
    }
    if (more)
        consoleDebugLogf("rooms: the room list answer holds more rooms; the first %d are read", kRoomAnswerElements);
    const char* base = body + first;
    // Cleared only now that the answer is known to be an array; clearing sooner would lose the
    // rooms that the branch above publishes again.
    roomsClear();
    SAnswerSides sides;
    for (int i = 0; i < count; ++i) {
        const JsonToken& element = elements[static_cast<size_t>(i)];
        // Elements that are not objects are passed over, and the rest of the answer is still read.
        if (element.type != kJsonObject) continue;
        GameRoom room;
        readRoom(base, element, room);
        roomsSortIn(room, sides);
    }
    // Put in front one by one, so the friend's room read last comes first, ahead of all local
    // rooms.
    for (const GameRoom& room : sides.friendRooms) g_state.rooms.insert(g_state.rooms.begin(), room);
    // Highest rating first. The sort is stable, so rooms with equal ratings keep the order from
    // roomsSortIn, local ones before the others.
    std::stable_sort(g_state.spectate.begin(), g_state.spectate.end(),
                     [](const GameRoom& a, const GameRoom& b) { return a.elo > b.elo; });
    // After the sort, so friends' rooms lead the watch list whatever their rating.
    for (const GameRoom& room : sides.friendWatch) g_state.spectate.insert(g_state.spectate.begin(), room);
    // Three entries for PvP, Coop and PvE close the room list after each good answer, even an
    // empty array. Type 1 makes detailsText show just the mode, and the mode filters apply to them
    // as to rooms.
    for (int mode = 0; mode < 3; ++mode) {
        GameRoom entry;
        entry.type = 1;
        entry.name = "Match Making";
        entry.version = kMatchMakingVersion;
        entry.mode = mode;
        g_state.rooms.push_back(entry);
    }
    roomsPublishFirstPages();
    return true;
}

void roomsOnListPlain(const char* body, int length, void*) { afterList(body, length); }

void roomsOnListJumpIn(const char* body, int length, void*) {
    // The list must be stored before jumpIn searches it. After a null body the search runs on the
    // rooms of the previous answer. The join completions below keep the same order.
    afterList(body, length);
    jumpIn();
}

void roomsOnListJoin0(const char* body, int length, void*) {
    afterList(body, length);
    joinAt(0);
}

void roomsOnListJoin1(const char* body, int length, void*) {
    afterList(body, length);
    joinAt(1);
}

void roomsOnListJoin2(const char* body, int length, void*) {
    afterList(body, length);
    joinAt(2);
}

// ---------------------------------------------------------------------------
// Joining and hosting

void roomJoin(const GameRoom& room) {
    // symSet takes a text, so the single label character gets a zero byte behind it.
    const char flag[2] = {serverLocationLabel(room.location.c_str()), '\0'};
    symSet("PlayingOnServerFlagChar", flag);
    setPeer("PlayingOnServerLocation", room.location);
    consoleQueue("menuCmd joinedNetgameSession");
    // The name is another player's text: it goes to the join as it is, by
    // direct call, never through a console line.
    backendJoinGame(room.name.c_str(), std::to_string(room.id).c_str(), 0, false);
    consoleQueue("menucmd MF_NetGameSessionJoined");
}

void roomCreate() {
    lobbyResetSlotSymbols();
    roomHost();
}

void roomHost() {
    CGameAppBase* app = getGameApp();
    // A refusal by the game app ends hosting before any symbol or menu changes. Without an app
    // there is nothing to ask, and hosting goes on.
    if (app != nullptr && !app->CheckRoomRestrictions()) return;
    playingOnServerFromLocation();
    consoleQueue("menucmd MF_NetGameSessionActivate");
}

void lobbyResetSlotSymbols() {
    // The lines are queued, not run here. Callers reset the slots before roomHost queues its menu
    // command, so these lines stand ahead of it in the queue.
    for (const char* line : {"sym setNset 6 HideSlot 1", "sym setNset 6 HideVK 1", "sym setNset 6 HideVKAFK 1",
                             "sym setNset 6 HideVKSlow 1", "sym setNset 6 HideAISlot 1", "sym setNset 6 P_Rdy 0",
                             "sym set P_RdyL 0"})
        consoleQueue(line);
}

void genPlayerList(const char* target, const char* source) {
    const char* value = symGetPtr(source);
    // Without a source symbol the target keeps its old text; it is not emptied.
    if (value == nullptr || target == nullptr) return;
    CConsoleArgs names;
    names.TokenizeStr(value);
    // One name a line: a line break between two, none before the first
    // (the list draws from its top line).
    std::string text;
    for (int i = 0; i < names.tokenCount; ++i) {
        if (i > 0) text += "\n";
        std::string name = names.Arg(i);
        // Tested before any cleaning, on the exact mark that playersWithOpenSlots appends.
        if (name == "_os_") {
            text += "<Gr>(Open Slot)</>";
            continue;
        }
        peerTextClean(name);
        // The brackets must go before the colour tags are added below, or the function's own tags
        // would be stripped too. The friend and ignore lookups also use the cleaned name, and a
        // friend who is also ignored is shown as a friend.
        name = withoutMarkup(name);
        if (isFriend(name.c_str()))
            text += "<Gd>" + name + "</>";
        else if (socialIsIgnored(name.c_str()))
            text += "<R>" + name + "</>";
        else
            text += name;
    }
    symSetStr(target, text);
}

// ---------------------------------------------------------------------------
// Row texts

std::string roomDisplayName(const GameRoom& room) {
    if (!room.reqName.empty()) return room.reqName;
    // The longest prefix is tried first: "*R*Duel" gives "Duel", while testing the single star
    // first would leave "R*Duel". Only one prefix is removed, and a requested name is returned as
    // it is.
    if (startsWithNoCase(room.name, "*R*")) return room.name.substr(3);
    if (startsWithNoCase(room.name, "R*")) return room.name.substr(2);
    if (!room.name.empty() && room.name[0] == '*') return room.name.substr(1);
    return room.name;
}

std::string roomFlagLetters(const GameRoom& room, bool spectateRow) {
    std::string letters;
    // The rating letter is R from 1900, s from 1600 to 1899 and t below, for ranked versus rooms
    // only. A ranked PvP room at 1750 with hyper 1, ultimates 0, overtime damage 0 and a level
    // limit gives "sHIl" on a room row.
    if (room.ranked && versusMode(room.mode)) letters += room.elo >= 1900 ? "R" : room.elo >= 1600 ? "s" : "t";
    if (room.ultimates != 0) letters += "U";
    if (room.hyper != 0) letters += "H";
    if (room.overtimeDamage == 0) letters += "I";
    if (spectateRow && !room.inProgress) letters += "w";
    if (room.lvlReq) letters += "l";
    if (room.eloReq) letters += "r";
    if (rowPrivate(room, spectateRow)) letters += "L";
    return letters;
}

void roomsResetForTest() {
    // Empties the lists and zeroes the count and both pages; the published symbols keep their
    // values.
    g_state = SRoomsState();
}
