#pragma once
// The player code's network messages and start-up services.
//
//   registerPlayerNetHandlers  registers the handlers of the network messages
//                              that carry player commands and notices; once,
//                              at start-up
//
// Messages (the first byte is the message type; little-endian):
//   18  [18][slot][command wire form]   a player command (game/match/
//                                       playerCommand.h); its length is the
//                                       command type's size + 2
//   20  [20][slot][i32 tick]            the server dropped the player: a
//                                       type 26 command at that tick
//   26  [26][slot][i32 tick]            the player conceded: a type 52
//                                       command at that tick
// Every client receives every player's messages, its own through the local
// message loop, and queues the command on the addressed player's primary
// queue; each whole message is written to the replay stream as it arrives
// (`replayWrite`), so a replay holds them exactly as received.
//
// The bytes come from other machines, so a message is taken only whole:
// one whose length is not exactly its form's length or whose command type
// is above 53 is dropped, neither queued nor recorded. A whole message for
// a slot without a player is recorded and not queued, and so are messages
// 20 and 26 once the match is over; played back, such a record again
// queues nothing. The highest execution tick of the queued commands is
// kept for the network pump.
//
// Message 23 [23][server game data] carries the game server's tuning: the
// bytes after the type go to the game-data reader
// (`gameDataFromServerMessage`, net/tavoGameData.h), which refuses what it
// cannot read whole. `onNetGameData` is its handler; the start-up
// registrations install it. Message 19 (a player notice) waits for the
// player code; its handler is not registered yet.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

constexpr uint8_t kNetMsgPlayerCommand = 18;
constexpr uint8_t kNetMsgPlayerDropped = 20;
constexpr uint8_t kNetMsgConcede       = 26;
constexpr size_t  kNetMarkerLength     = 6;    // type, slot, i32 tick

void     registerPlayerNetHandlers();
bool     playerNetHandlersRegistered();

// The handlers (also called directly by tests).
void     onNetPlayerCommand(const uint8_t* message, size_t length);
void     onNetMarker20(const uint8_t* message, size_t length);
void     onNetMarker26(const uint8_t* message, size_t length);
void     onNetGameData(const uint8_t* message, size_t length);

// Queue a type 26 (player dropped) or type 52 (concede) command for the
// slot at the tick; nothing once the match is over or for a slot without a
// player. True when queued. The replay reader queues recorded markers here.
bool     queueMarker26(int slot, uint32_t tick);
bool     queueMarker52(int slot, uint32_t tick);

uint32_t highestReceivedCommandTick();
void     resetReceivedCommandTick();   // per match
