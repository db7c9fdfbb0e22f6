#pragma once
// Game rooms: the matches players host on the game servers, which others
// join or watch, and the room browser's data.
//
// The client asks the backend for the room list ("listgames"), keeps two
// ordered lists of `GameRoom` records and publishes one page of each as
// symbols that the browse and watch screens draw:
//
//   room list       rooms with a free player slot: friend rooms first (in
//                   reverse answer order), then rooms at the player's own
//                   server location ("ServerLocation", latest first; the
//                   local count says how many), then the others in answer
//                   order, then three "Match Making" entries (type 1, modes
//                   0, 1 and 2) that open match-making for their mode
//   spectate list   rooms with a free spectator slot: friend rooms first,
//                   then the others by Elo, highest first
//
// Reading an answer (`onRoomList`): the body is a JSON array of room
// objects (at most 1,024 rooms and 1,024 tokens a room). Keys are compared
// ignoring case over the key's own length, against the field names in the
// table order of `GameRoom` below ("Name", "Id", "Ver", "Desc", ...); the
// first that matches decides, and a value of the wrong kind is ignored. A
// room is dropped when it is of another protocol version and the player's
// access level is 0, and when no friend plays in it and its location's
// "<code>_ok" symbol is false (a missing one counts as usable). A body
// that cannot be read at all (not a JSON array) keeps the lists it would
// have replaced; that and an answer beyond the budgets are logged.
//
// Display filter (on a copy, each time a page is published): "GF_PVP",
// "GF_COOP", "GF_PVE", "GF_CTF" hide the modes 0-3 when false; the room
// list also hides rooms whose level or Elo range shuts the player out.
//
// Pages: 12 rows of the room list ("Room0".."Room11"), 15 of the spectate
// list ("Spec0".."Spec14"); each row publishes "<P><i>Type", "Name",
// "DisplayName", "Id", "Hidden", "HiddenTabJoin", "HideJoin", "Version",
// "Color", "Details", "SpecInfo", "NumSpec", "Players", "HasFriends",
// "Ping", "Private", "SrvFlagCh", "Ultimates", "Hyper", "NoOTDmg",
// "OptionsWarn", "Flags" and "IsLive"; the lists publish "RoomPageNextOk",
// "RoomPagePrevOk", "RoomPagesCurr" ("page/pages"), "NoRooms" and the
// "Spec" counterparts, then refresh the menu items filtered
// "RoomsUpdated".
//
// Texts of the answer are other players' texts: every one published as a
// symbol is a peer's value (symSetPeerValue: one token wherever a local
// line expands it), and what the panes draw (display names, details,
// player names) loses '<' and '>' so it cannot add markup. Joining passes
// the room's name to the backend command's join by direct call, never
// through a console line.
//
// The "rooms" command (the program's own; no remote origin runs it):
//   clear                        `roomsClear`
//   scrollUpdate [init]          the first pages with "init", else the
//                                current ones
//   page room|spec <n>           adds n (may be negative) to that page,
//                                publishes, clears the tool-tip and focus
//   requestListNoClear           asks for the list; rows stay until the answer
//   request [jumpin|join0..2]    hides the rows, shows the waiting notice,
//                                asks for the list; then jumps in or joins
//                                the local room at that position
//   requestSrvPings              the backend's ping data (serverLocations.h)
//   create                       `roomCreate`
//   setFlagCh <row> [<n>]        "PlayingOnServerFlagChar" from the
//                                row's "SrvFlagCh" ("<row><n>SrvFlagCh")
//   genFlagCh                    the flag of "ServerLocation"
//   genNeedWorldMapSetup         "WorldMapNeedSetup"
//   dynSrv <code> <host> <n> [note]   a dynamic server
//   genPlayerList <target> <source>   `genPlayerList`
// Anything else is reported as an unknown argument.
//
// Main thread only (commands and backend completions).

#include <cstddef>
#include <string>
#include <vector>

struct GameRoom {
    std::string name;             // "Name" (may begin with a marker, see displayName)
    std::string desc;             // "Desc"
    std::string reqName;          // "ReqName": shown instead of the name when set
    std::string players;          // "Players": names separated by single blanks
    std::string map;              // "Map": first character upper-cased
    std::string spectators;       // "Spectators"
    std::string location;         // "Location": server location code
    int         id             = 0;
    int         version        = 0;      // "Ver": build x 4 (bit 2: nacl); -1 a development build
    int         type           = 0;      // 0 a room, 1 a match-making entry
    int         playerCount    = 1;
    int         maxPlayers     = 6;
    int         spectatorCount = 0;
    int         maxSpectators  = 4;
    int         mode           = 0;      // 0 PvP, 1 Coop, 2 PvE, 3 CTF
    int         ping1 = 0, ping2 = 0, ping3 = 0;
    int         elo            = 0;
    int         ultimates      = 0;
    int         hyper          = 0;
    int         overtimeDamage = 1;
    int         lvlReqMin      = 0;
    int         lvlReqMax      = 300;
    int         eloReqMin      = 0;
    int         eloReqMax      = 3000;
    char        flagChar       = 'c';
    bool        isPrivate      = false;
    bool        pinToSpectate  = true;
    bool        inProgress     = false;
    bool        ranked         = false;
    bool        lvlReq         = false;
    bool        eloReq         = false;
};

constexpr int kRoomRows             = 12;
constexpr int kSpecRows             = 15;
constexpr int kRoomAnswerElements   = 1024;
constexpr int kRoomAnswerTokens     = 1024;
constexpr int kMatchMakingVersion   = 16891;
constexpr int kRoomMaxOpenSlots     = 32;    // ",_os_" entries a row publishes at most
constexpr float kRoomAsyncClearDelay = 0.5f;

const std::vector<GameRoom>& roomList();
const std::vector<GameRoom>& spectateList();
int  roomsLocalCount();
int  roomPageIndex();
int  spectatePageIndex();

void roomsClear();
void roomsResetSymbols();
void roomsPublishFirstPages();
void roomsPublish();
void roomJoin(const GameRoom& room);
void roomCreate();
void roomHost();
void lobbyResetSlotSymbols();
void genPlayerList(const char* target, const char* source);

// The list answer. False (the lists kept as they were) when the body is
// not a JSON array.
bool onRoomList(const char* body, size_t length);

// The list request completions (also called directly by tests; a null
// body is a failed request).
void roomsOnListPlain(const char* body, int length, void* user);
void roomsOnListJumpIn(const char* body, int length, void* user);
void roomsOnListJoin0(const char* body, int length, void* user);
void roomsOnListJoin1(const char* body, int length, void* user);
void roomsOnListJoin2(const char* body, int length, void* user);

// The text a row shows for a room's name.
std::string roomDisplayName(const GameRoom& room);
// The row's flag letters (`spectateRow`: the row is of the spectate list).
std::string roomFlagLetters(const GameRoom& room, bool spectateRow);

void roomsResetForTest();   // both lists, the local count, the page indexes
