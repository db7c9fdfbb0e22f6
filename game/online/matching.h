#pragma once
// Match-making: puts the player into a game without choosing a room.
//
// Two flows, both driven by the backend:
//   queue   "net queuejoin <location>" posts "queuejoin"; its answer
//           (`onQueueJoinAnswer`) gives the queue id, which is polled with
//           "queuestatus" (`onQueueStatusAnswer`: "retry" polls again,
//           "closed" and "change" to 0 leave the queue, "change" to another
//           id polls that one, "join" connects to the game server it names)
//   group   "matching join" asks the service to form a group ("mm/join");
//           the service then drives the client with pushed "matching"
//           lines: the group is formed, members join and leave, their craft
//           set-ups and ready states arrive, and "connect" sends the client
//           to a game server.
//
// The context (one instance): the queue id (0: not queued), the in-group
// and connecting flags, the member map (name -> lobby slot 1-3; the local
// player is slot 0), the slots' "ultimate" flags (a set-up value ending in
// "U"), the Elo rating (the largest the backend reported) and the group
// size. Conditions, the "console" command, the chat commands and the lobby
// state read the flags; the engine's HUD reads the connecting flag through
// the network client (`CNetClient::IsMatchmakingConnecting`).
//
// The craft set-up object ("mm/join"'s "Loadout", "mm/configure"'s body):
//   {"Pilot":..,"Varn":..,"Color":..,"Item":..,"Flair":[3],"Pets":[3],
//    "Parts":[8],"Units":[8]}
// from "PilotLocal", "VarnLocal", "TeamColorWithLvl", "ItemLocal",
// "Flair1Local".., "Pet1Local".., "Part1Local".."Part8Local" and
// "ArmySlot0Custom0".."ArmySlot7Custom0", every value a JSON string
// (escaped; a missing symbol is empty).
//
// Backend fields never reach a console line unchecked: the "join" answer's
// "Host" must be a host name or dotted address, one blank and a port
// 1-65535, its "ticket" an unsigned decimal number, and the pushed
// "matching connect" tokens likewise; the "net connect" line built from
// them is queued with the backend origin, already expanded (the "net"
// command checks its tokens again). Anything else is refused with a
// debug-log line. Names from pushed lines are stored as peer values.
//
// The "matching" command (sub-command in token 1, any case; too few
// tokens or an unknown word do nothing):
//   join [mode players]      PUT "mm/join" (default "pvp" 2)
//   joinGroup [level kudos xp rank [members]]   the group formed: slot 0
//                            is the player, slots 1-3 open (below the
//                            member count) or closed
//   joinedGroup <name> <level> <kudos> <xp> <rank>   the first free slot
//   leftGroup <name>         frees the slot of that name
//   leaveGroup               back to idle ("menucmd ExitMatchmaking")
//   config <name> <set-up>   `applySlotSetup` for the member's slot (the
//                            line is data: it is never symbol-expanded)
//   timer <seconds>          "_PreGameTimer" and the lobby's countdown
//                            (game/frontend/lobbyFrame.h; read back with
//                            `matchingPreGameSeconds`)
//   waitingForTeam, coordinating, waitingForGame, clearReady,
//   ready <name> <bool>      the ready and customise symbols
//   toggleReady              POST "mm/ready" (in a group)
//   connect <host> <port> <ticket>   "loadmenu Singleton MM_Wait.txt", connecting
//   disconnect               POST "mm/disconnect", back to idle
//   elos <rating>...         the rating: the largest given (at least 0)
// The backend may push only the service's own sub-commands; "join",
// "disconnect" and "toggleReady" post to the backend and are the player's.
// A name not in the member map ("config", "ready") changes nothing: the
// map is looked up, never added to, by those lines.
//
// `matchingReset` is the service's start-up, run by the network start-up
// (`netInit`, netClient.h) after the client's own; it also creates
// "MM_ReadyEnabled" with "0" when it does not exist.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>

constexpr int kMatchingSlots       = 16;   // ultimate flags: one per lobby slot
constexpr int kMatchingGroupSlots  = 4;    // slot 0 (the local player) and 1-3

struct SMatchingContext {
    int32_t                        queueId     = 0;       // 0: not queued
    bool                           inGroup     = false;
    bool                           connecting  = false;
    std::map<std::string, int32_t> members;               // name -> lobby slot
    bool                           ultimate[kMatchingSlots] = {};
    int32_t                        elo         = 0;
    int32_t                        groupSize   = 0;
};
const SMatchingContext& matchingContext();

bool    inMatchmakingGroup();
bool    matchingIsQueued();                 // queue id not 0
bool    isMatchmakingConnecting();
int     playerElo();
float   matchingPreGameSeconds();           // set by "matching timer"

// The backend completions of "queuejoin" and "queuestatus".
void    onQueueJoinAnswer(const char* body, int length, void* user);
void    onQueueStatusAnswer(const char* body, int length, void* user);

// The craft set-up object as it would be sent now.
std::string matchingSetupObject();
// In a group: "mm/configure" with the set-up; otherwise the slot-0
// symbols from the local set-up (and a menu refresh when one changed).
void    publishLocalSetup();
// A member's set-up object (JSON text) into the symbols of lobby slot n:
// "Pilot" and "Varn" (exact keys), "Units", "Parts" (any case, 8 at most)
// with the "U" rule (a value ending in U marks the slot; the U stays only
// when "LobbyLabelMode" is "Survival" or "Coop"), "Item" and "Flair" (3)
// as they are; then "u_gameDetect". Values are stored as peer values.
void    applySlotSetup(const char* text, int slot);
// True for "<host> <port>": a host name or dotted address, one blank and a
// port 1-65535.
bool    matchingIsHostAndPort(const char* text);
// The body of "mm/join": {"Mode":..,"Players":..,"Servers":..,"Loadout":{..}}.
std::string matchingJoinBody(const char* mode, int players, uint32_t servers);

// Network start-up: the group cleared (members, both flags, ultimate
// flags); the queue id and the rating stay.
void    matchingReset();
void    matchingResetForTest();   // the whole context back to its defaults
