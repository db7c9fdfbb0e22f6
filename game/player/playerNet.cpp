/*
 * Received player messages become commands on the queue of the player they address. A handler
 * checks the message, writes it whole to the replay stream and only then looks at the slot, so a
 * replay also holds messages that queued nothing. Playback comes in through queueReplayedCommand,
 * queueMarker26 and queueMarker52, which write no replay record themselves. The newest tick is
 * raised by onNetPlayerCommand alone and read by the HUD through a query installed during static
 * initialization.
 */
#include "game/player/playerNet.h"

#include <cmath>
#include <cstring>

#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"

namespace {

bool     g_handlers      = false;
uint32_t g_highestTick   = 0;

// On the network path the slot is a raw message byte, 0 to 255, so the range is tested before
// playerAt sees it.
bool slotHasPlayer(int slot) {
    return slot >= 0 && slot < playerCount() && playerAt(slot) != nullptr;
}

bool queueMarker(int slot, uint32_t tick, uint32_t type) {
    if (matchOver || !slotHasPlayer(slot))
        return false;
    CPlayerCommand command;
    command.Init(type);
    command.execTick = tick;
    playerAt(slot)->commandQueue.Append(command);
    return true;
}

// Messages 20 and 26, whole. Answers the slot and tick.
bool readMarker(const uint8_t* message, size_t length, int& slot, uint32_t& tick) {
    if (message == nullptr || length != kNetMarkerLength)
        return false;
    slot = message[1];
    // Low byte first: 2C 01 00 00 gives 300. Each byte is widened before its shift because it
    // would otherwise promote to signed int, where a high top byte shifted by 24 reaches the sign
    // bit.
    tick = static_cast<uint32_t>(message[2]) | (static_cast<uint32_t>(message[3]) << 8) |
           (static_cast<uint32_t>(message[4]) << 16) | (static_cast<uint32_t>(message[5]) << 24);
    return true;
}

// The table's handlers: the packet's bytes, whoever it came from (the
// server relays every player's messages; this client's own come back on
// the local packet loop).
template <void (*handle)(const uint8_t*, size_t)>
void onPacket(CNetConnection& /*connection*/, const NetMessage& event) {
    handle(event.data, event.length);
}

}  // namespace

void registerPlayerNetHandlers() {
    netRegisterHandler(kNetMsgPlayerCommand, onPacket<onNetPlayerCommand>);
    netRegisterHandler(kNetMsgPlayerNotice, onPacket<onNetPlayerNotice>);
    netRegisterHandler(kNetMsgPlayerDropped, onPacket<onNetMarker20>);
    netRegisterHandler(kNetMsgGameData, onPacket<onNetGameData>);
    netRegisterHandler(kNetMsgConcede, onPacket<onNetMarker26>);
    g_handlers = true;
}

bool playerNetHandlersRegistered() { return g_handlers; }

bool receivedCommandIsSound(const CPlayerCommand& command) {
    const SPlayerCommandDesc* desc = playerCommandDesc(command.type);
    if (desc == nullptr)
        return false;
    if ((desc->flags & kCmdFieldPos) &&
        !(std::isfinite(command.pos.x) && std::isfinite(command.pos.y) && std::isfinite(command.pos.z)))
        return false;
    if ((desc->flags & kCmdFieldValue) && !std::isfinite(command.value))
        return false;
    // An automatic move's value is its speed factor, 0..1 of the stick.
    if ((desc->flags & kCmdFieldValue) && command.type >= kCmdAutoMove && command.type <= kCmdAutoMoveExact &&
        !(command.value >= 0.0f && command.value <= 1.0f))
        return false;
    if ((desc->flags & kCmdFieldValue2) && !std::isfinite(command.value2))
        return false;
    // The army slot is the top byte of arg: 0x07000000 names slot 7 and passes, 0x08000000 gives 8
    // and is refused.
    if (command.type == kCmdBuild && (command.arg >> 24) >= static_cast<uint32_t>(kArmySlots))
        return false;
    return true;
}

bool commandWireFromMessage(const uint8_t* message, size_t length, CPlayerCommandWire& wire) {
    // [18][slot][type][tick x3][fields]: the type byte names the length.
    if (message == nullptr || length < 3)
        return false;
    // The record size counts the command type byte but not the message number and slot, hence the
    // 2. A 12-byte record needs a 14-byte message, of which the last 11 bytes are copied below.
    // Refusing size 0 also keeps size - 1 from wrapping.
    const size_t size = playerCommandWireSize(message[2]);
    if (size == 0 || length != size + 2)
        return false;
    if (!CPlayerCommand::InitWire(wire, message[2]))
        return false;
    std::memcpy(wire.bytes + 1, message + 3, size - 1);
    return true;
}

void onNetPlayerCommand(const uint8_t* message, size_t length) {
    CPlayerCommandWire wire;
    if (!commandWireFromMessage(message, length, wire))
        return;
    CPlayerCommand command;
    if (!command.Decode(wire) || !receivedCommandIsSound(command))
        return;
    // Recorded as received; only a slot with a player takes it.
    replayWrite(message, length);
    const int slot = message[1];
    if (!slotHasPlayer(slot))
        return;
    playerAt(slot)->commandQueue.Append(command);
    // Ticks of 40, 45 and 43 leave 45. A command for an empty slot has already returned and does
    // not count.
    if (command.execTick > g_highestTick)
        g_highestTick = command.execTick;
}

bool queueReplayedCommand(const uint8_t* message, size_t length) {
    CPlayerCommandWire wire;
    if (!commandWireFromMessage(message, length, wire))
        return false;
    const int slot = message[1];
    if (!slotHasPlayer(slot))
        return false;
    return playerAt(slot)->QueueReplayCommand(wire);
}

void onNetPlayerNotice(const uint8_t*, size_t) {}

void onNetMarker20(const uint8_t* message, size_t length) {
    int slot = 0;
    uint32_t tick = 0;
    if (!readMarker(message, length, slot, tick))
        return;
    replayWrite(message, length);
    // The numbers differ in kind: onNetMarker20 is named for its message, queueMarker26 for the
    // command type it queues. A refused marker is still in the replay, since the write came first.
    queueMarker26(slot, tick);
}

void onNetMarker26(const uint8_t* message, size_t length) {
    int slot = 0;
    uint32_t tick = 0;
    if (!readMarker(message, length, slot, tick))
        return;
    replayWrite(message, length);
    queueMarker52(slot, tick);
}

bool queueMarker26(int slot, uint32_t tick) {
    return queueMarker(slot, tick, kCmdPlayerDropped);
}

bool queueMarker52(int slot, uint32_t tick) {
    return queueMarker(slot, tick, kCmdConcede);
}

uint32_t highestReceivedCommandTick() {
    return g_highestTick;
}

namespace {

// The spectator clock of the HUD readouts compares the tick shown with the
// newest command tick received.
struct NewestTickInstaller {
    // Passes the function rather than a value, so a query reads the tick as it stands at that
    // moment.
    NewestTickInstaller() { setNewestCommandTickQuery(highestReceivedCommandTick); }
} newestTickInstaller;

}  // namespace

// The tick only rises otherwise: a leftover 9000 would hide a new match's ticks until they passed
// 9000.
void resetReceivedCommandTick() {
    g_highestTick = 0;
}

void onNetGameData(const uint8_t* message, size_t length) {
    if (message == nullptr || length < 1)
        return;
    gameDataFromServerMessage(message + 1, length - 1);
}
