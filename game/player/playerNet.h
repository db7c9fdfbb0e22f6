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
// is above 53 is dropped, neither queued nor recorded. So is a record that
// no client could run alike (`receivedCommandIsSound`): a position or value
// that is not a finite number, an automatic move (types 10..14) whose speed
// factor (`value`) lies outside 0..1, or a build (type 17) naming an army
// slot above 7. Every client drops the same records before anything reads
// them, and a replay, which holds only what was taken, drops nothing more
// when it is read through the same check. A whole message for a slot
// without a player is recorded and not queued, and so are messages 20 and
// 26 once the match is over; played back, such a record again queues
// nothing. The highest execution tick of the commands taken from message
// 18 is kept for the network pump, the replay time display and the
// spectator clock of the HUD readouts (installed as their newest-command-tick
// query at start); a replay's records do not raise it.
//
// Message 19 (a player notice) is registered and ignored. Message 23
// [23][server game data] carries the game server's tuning: the bytes after
// the type go to the game-data reader (`gameDataFromServerMessage`,
// net/tavoGameData.h), which refuses what it cannot read whole
// (`onNetGameData`).
//
// The replay reader hands each recorded message 18 to
// `queueReplayedCommand`, which takes it through the same checks and puts
// it on the player's queues with `CPlayer::QueueReplayCommand`.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

constexpr uint8_t kNetMsgPlayerCommand = 18;
constexpr uint8_t kNetMsgPlayerNotice  = 19;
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
void     onNetPlayerNotice(const uint8_t* message, size_t length);   // nothing

class CPlayerCommand;
struct CPlayerCommandWire;
// A decoded record every client can run alike (see above).
bool     receivedCommandIsSound(const CPlayerCommand& command);
// A message 18 read from a replay ([18][slot][wire form], whole): checked
// as a received one and queued on the slot's player. True when queued.
bool     queueReplayedCommand(const uint8_t* message, size_t length);
// Builds the wire buffer of a message 18's record: the type byte names the
// length, which must be exactly what the message holds after the slot.
bool     commandWireFromMessage(const uint8_t* message, size_t length, CPlayerCommandWire& wire);

// Queue a type 26 (player dropped) or type 52 (concede) command for the
// slot at the tick; nothing once the match is over or for a slot without a
// player. True when queued. The replay reader queues recorded markers here.
bool     queueMarker26(int slot, uint32_t tick);
bool     queueMarker52(int slot, uint32_t tick);

uint32_t highestReceivedCommandTick();
void     resetReceivedCommandTick();   // per match
