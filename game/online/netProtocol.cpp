// The game-server protocol, client side: joining, the packets this client
// handles itself, the per-tick input with its resend buffer, the ping, the
// lockstep wait, rejoining after a lost socket, leaving, and the buffering
// of a spectator's playback.
//
// Packets the client handles (its entries of the handler table; type:
// expected length):
//   8: 0     join: an empty handler (join packets are never received)
//   9: 10    ping [9][flag][u64 ticks]: a request (flag not 0) is echoed
//            at once as [9][0][the same 8 bytes] and flushed; an echo of
//            our own ping sets the measured ping from its ticks (ticks
//            later than now are not ours and are ignored)
//   10: 5    time probe [10][u32]: answered with [10][the u32][u16 ping in
//            whole ms], flushed
//   11: any  console text, queued with the game-server origin
//   12: any  sync [12][count][frame][server frame][sync value][count only]:
//            15 bytes at least; a count outside 1-8 is dropped with a log
//            line. Unless count only: acknowledged frame, server frame,
//            frame sequence, sync seen, extra lead 1. Always: the local
//            player count
//   13: 13   input acknowledgement [13][value][sequence][server frame]:
//            server frame, acknowledged frame, one more acknowledgement,
//            extra lead 1, the resend buffer trimmed, and the
//            unacknowledged count back to 0 (every acknowledgement, one of
//            sequence 0 too: the relay starts each match with it)
//   14       sent: the backend's answer to the army configuration
//   15: any  player slot [15][index][count]: 3 bytes at least; an index
//            outside 0-7 or a count outside 1-8 is dropped with a log
//            line; then the local player's symbols are published
//   24: any  suspend: no more polling until a map load or a disconnect
//   25: any  console text, run at once with the game-server origin
// Text of 11 and 25 is copied and ends within the packet (at its end or
// its first zero byte); it runs only what the game server's allow-list
// names and is never expanded again (util/tavoConsoleOrigin.h).
//
// Input (`SendInputSequence`, once a frame): while the lockstep runs the
// frame sequence moves on by one; a player's connection sends [29][i32
// sync value][u32 frame sequence][u32 acknowledged frame] and flushes
// every third frame. A spectator sends nothing.
//
// The resend buffer holds what was sent on the game-server connection
// while the lockstep runs (netConnection.h). An acknowledgement of s
// removes every entry in front of the first input whose frame sequence is
// s or more (nothing when there is none). It holds 256 KiB at most: a
// packet that would not fit ends the connection at the next pump as lost
// (reason 6), since a rejoin could no longer resend everything.
//
// Ping timer: a player's connection pings [9][0][now] once a second and
// flushes.
//
// Lockstep wait: the pump keeps polling while frame sequence > command
// lead + extra lead + acknowledged frame; extra lead goes back to 0 when
// a pass finds the client not waiting. A spectator's connection, while the
// lockstep runs, also waits on its playback buffer (seconds from the
// server tuning record: start, in progress and resume, x 60 ticks):
//   frame 30        below acknowledged frame + start: "specBuffering.txt"
//                   is shown and the pump waits; otherwise it goes
//   after frame 30  ahead of acknowledged frame - in progress (in
//                   progress above 0), or paused by the player:
//                   "specBufferingInProgress.txt" is shown and the pump
//                   waits; once shown, it waits until the buffer holds
//                   `resume` again, then the menu goes
// After 100 acknowledgements a spectator waits only while the game's
// playback is ready for it (`SpectatorPlaybackReady`). A buffering menu
// still shown goes with the next map load or disconnect.
//
// Rejoin. A lost socket (reason 3) outside a rejoin opens a replacement
// socket to the same server with the rejoin packet, sends every recorded
// packet on it in order, flushes, and swallows packets: everything until
// the server's acknowledgement of the client's acknowledged frame
// (one beyond it ends the connection with the lost-connection menu), then
// as many packets as had arrived unacknowledged before the loss (the
// server's resend from its acknowledgement). A swallowed packet is not
// counted as unacknowledged again, so a second loss skips the right count.
// The old socket is closed when the replacement delivers its first packet.
// A replacement socket that cannot be had ends the connection as a failed
// connect during a rejoin. Connecting anew zeroes the count; a replacement
// socket keeps it.
//
// Disconnect (reason): "DisconnectReason" set: "menuCmd net_disconnectReason"
// and leave, whatever the reason. Else 2 (connect failed):
// "menuCmd net_hostConnectFailed" ("menuCmd net_lostHostConnection" during
// a rejoin); 3 (lost): the rejoin above, or during one the lost-connection
// menu; 5 (lost during a rejoin) and 6 (the resend buffer outgrew its
// bound): the lost-connection menu and leave; any
// other (0, 1: by choice): leave. Leave sends [21] (recorded) and lets the
// held bytes go; a live socket then waits on the closing list for the
// server to close it, 5 seconds at most: the pump closes it then (a server
// that keeps its socket open would otherwise hold the connection slot for
// good). One that has already reported its end is closed at once. Then
// the old socket of a rejoin is closed and the lockstep state reset.

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/mapLoad.h"
#include "game/online/netClient.h"

namespace {

constexpr const char* kMenuBufferingStart      = "specBuffering.txt";
constexpr const char* kMenuBufferingInProgress = "specBufferingInProgress.txt";
constexpr uint32_t    kBufferingFrame          = 30;
constexpr int         kTicksPerSecond          = 60;
constexpr int         kPlaybackAcknowledgements = 100;
constexpr size_t      kSyncLength              = 15;
constexpr size_t      kPlayerSlotLength        = 3;
constexpr size_t      kDisconnectReasonSize    = 1024;

uint64_t readU64(const uint8_t* at) {
    return static_cast<uint64_t>(netReadU32(at)) | (static_cast<uint64_t>(netReadU32(at + 4)) << 32);
}

void putU64(uint8_t* at, uint64_t value) {
    netPutU32(at, static_cast<uint32_t>(value));
    netPutU32(at + 4, static_cast<uint32_t>(value >> 32));
}

// Each whole entry of the resend buffer, from the front: visit(offset of
// the entry, packet bytes, packet length) answers false to stop.
template <typename Visit>
void walkResendBuffer(const std::vector<uint8_t>& buffer, Visit visit) {
    size_t at = 0;
    while (at + 2 <= buffer.size()) {
        const size_t length = buffer[at] | (static_cast<size_t>(buffer[at + 1]) << 8);
        if (at + 2 + length > buffer.size() || !visit(at, buffer.data() + at + 2, length))
            return;
        at += 2 + length;
    }
}

bool sendOn(CNetConnection& connection, const uint8_t* bytes, size_t length) {
    uint8_t* packet = connection.BeginPacket(length);
    if (packet == nullptr)
        return false;
    connection.Append(bytes, length);
    return connection.SendPacket();
}

// The text behind the type byte, ending within the packet.
std::string packetText(const NetMessage& event) {
    const char* text = reinterpret_cast<const char*>(event.data + 1);
    const size_t length = event.length - 1u;
    const void* zero = std::memchr(text, 0, length);
    return std::string(text, zero != nullptr ? static_cast<const char*>(zero) - text : length);
}

// ---------------------------------------------------------------------------
// The handlers

void onJoin(CNetConnection&, const NetMessage&) {}

void onPing(CNetConnection& connection, const NetMessage& event) {
    if (event.data[1] != 0) {
        uint8_t echo[10] = {kNetPacketPing, 0};
        std::memcpy(echo + 2, event.data + 2, 8);
        sendOn(connection, echo, sizeof echo);
        connection.Flush();
        return;
    }
    // Our own ticks come back: one from the future is not ours.
    const uint64_t sent = readU64(event.data + 2);
    const int64_t  now  = perfTicks();
    if (now < 0 || sent > static_cast<uint64_t>(now))
        return;
    connection.pingMs = static_cast<float>(static_cast<double>(static_cast<uint64_t>(now) - sent) * 1000.0 /
                                           static_cast<double>(perfFrequency()));
}

void onTimeProbe(CNetConnection& connection, const NetMessage& event) {
    uint8_t answer[7] = {kNetPacketTimeProbe};
    std::memcpy(answer + 1, event.data + 1, 4);
    const float ping = connection.pingMs;
    const uint16_t ms = ping > 0.0f ? (ping < 65535.0f ? static_cast<uint16_t>(ping) : 0xFFFFu) : 0u;
    answer[5] = static_cast<uint8_t>(ms & 0xFFu);
    answer[6] = static_cast<uint8_t>(ms >> 8);
    sendOn(connection, answer, sizeof answer);
    connection.Flush();
}

void onServerLine(CNetConnection&, const NetMessage& event) {
    consoleQueueText(packetText(event).c_str(), ConsoleOrigin::gameServer);
}

void onServerText(CNetConnection&, const NetMessage& event) {
    consoleExecText(packetText(event).c_str(), true, ConsoleOrigin::gameServer);
}

void onSync(CNetConnection& connection, const NetMessage& event) {
    if (event.length < kSyncLength)
        return;
    const int count = event.data[1];
    if (count < 1 || count > 8) {
        consoleDebugLogf("net: sync packet with %d local players dropped", count);
        return;
    }
    CNetClient& client = netClient();
    if (event.data[14] == 0) {
        connection.acknowledgedFrame = netReadU32(event.data + 2);
        connection.serverFrame       = netReadU32(event.data + 6);
        client.frameSequence         = connection.acknowledgedFrame;
        client.syncSeen              = true;
        client.extraLead             = 1;
    }
    client.localPlayerCount = count;
}

void onInputAck(CNetConnection& connection, const NetMessage& event) {
    CNetClient& client = netClient();
    const uint32_t sequence = netReadU32(event.data + 5);
    connection.serverFrame       = netReadU32(event.data + 9);
    connection.acknowledgedFrame = sequence;
    ++client.acknowledgements;
    client.extraLead = 1;
    client.TrimResendBuffer(sequence);
    client.unacknowledgedPackets = 0;
}

void onPlayerSlot(CNetConnection&, const NetMessage& event) {
    if (event.length < kPlayerSlotLength)
        return;
    const int index = event.data[1];
    const int count = event.data[2];
    if (index > 7 || count < 1 || count > 8) {
        consoleDebugLogf("net: player slot %d of %d dropped", index, count);
        return;
    }
    CNetClient& client = netClient();
    client.localPlayerIndex = index;
    client.localPlayerCount = count;
    setLocalPlayerSyms();
}

void onSuspend(CNetConnection&, const NetMessage&) {
    netClient().SuspendPackets();
}

struct SProtocolEntry {
    uint8_t          type;
    int              expectedLength;
    NetPacketHandler handler;
};
constexpr SProtocolEntry kProtocolEntries[] = {
    {kNetPacketJoin, 0, onJoin},
    {kNetPacketPing, 10, onPing},
    {kNetPacketTimeProbe, 5, onTimeProbe},
    {kNetPacketServerLine, -1, onServerLine},
    {kNetPacketSync, -1, onSync},
    {kNetPacketInputAck, 13, onInputAck},
    {kNetPacketPlayerSlot, -1, onPlayerSlot},
    {kNetPacketSuspend, -1, onSuspend},
    {kNetPacketServerText, -1, onServerText},
};

}  // namespace

void netInstallProtocolHandlers(CNetHandlerEntry* table) {
    for (const SProtocolEntry& e : kProtocolEntries) {
        table[e.type - kNetFirstGamePacket].handler        = e.handler;
        table[e.type - kNetFirstGamePacket].expectedLength = e.expectedLength;
    }
}

void onConfigureArmyAnswer(const char* answer, size_t length) {
    CNetConnection* connection = netGetConnection();
    if (answer == nullptr || length == 0 || connection == nullptr || length + 1 > kNetMessageMaxLength)
        return;
    if (connection->BeginPacket(length + 1) == nullptr)
        return;
    const uint8_t type = kNetPacketArmyConfig;
    connection->Append(&type, 1);
    connection->Append(answer, length);
    connection->SendPacket();
}

// ---------------------------------------------------------------------------
// Connecting

void CNetClient::Connect(const char* host, uint16_t port, uint32_t ticketLow, uint32_t ticketHigh, bool spectator) {
    Disconnect(kNetReasonLeave);
    const uint32_t address = host != nullptr ? netResolveHost(host) : 0;
    if (address == 0 || port == 0)
        return;
    CNetConnection* c = new CNetConnection();
    c->ticketLow  = ticketLow;
    c->ticketHigh = ticketHigh;
    c->address    = address;
    c->port       = port;
    c->spectator  = spectator;
    unacknowledgedPackets = 0;
    c->connectionId = netOpenGameConnection(port, address, ticketLow, ticketHigh, spectator, false);
    connection = c;
}

// ---------------------------------------------------------------------------
// The pump's steps

void CNetClient::SendInputSequence(uint32_t value) {
    ++log_.inputSends;
    log_.lastInput = value;
    if (lockstepInactive)
        return;
    ++frameSequence;
    if (connection == nullptr || connection->spectator)
        return;
    uint8_t input[13] = {kNetPacketInput};
    netPutU32(input + 1, value);
    netPutU32(input + 5, frameSequence);
    netPutU32(input + 9, connection->acknowledgedFrame);
    sendOn(*connection, input, sizeof input);
    if (frameSequence % 3 == 0)
        connection->Flush();
}

void CNetClient::TrimResendBuffer(uint32_t sequence) {
    size_t front = 0;
    walkResendBuffer(resendBuffer, [&](size_t at, const uint8_t* packet, size_t length) {
        if (length >= 9 && packet[0] == kNetPacketInput && netReadU32(packet + 5) >= sequence) {
            front = at;
            return false;
        }
        return true;
    });
    resendBuffer.erase(resendBuffer.begin(), resendBuffer.begin() + static_cast<std::ptrdiff_t>(front));
}

void CNetClient::PingTimer() {
    if (connection == nullptr || connection->spectator)
        return;
    const int64_t now = perfTicks();
    if (now < pingDeadline)
        return;
    pingDeadline = now + perfFrequency();
    uint8_t ping[10] = {kNetPacketPing, 0};
    putU64(ping + 2, static_cast<uint64_t>(now));
    sendOn(*connection, ping, sizeof ping);
    connection->Flush();
}

void CNetClient::ShowBufferingMenu(const char* menu) {
    if (shownBufferingMenu_ == menu)
        return;
    HideBufferingMenu();
    loadMenu(menu, 0.0f);
    log_.bufferingMenus.push_back(std::string("+") + menu);
    shownBufferingMenu_ = menu;
    bufferingMenuShown  = true;
}

void CNetClient::HideBufferingMenu() {
    if (shownBufferingMenu_ != nullptr) {
        unloadMenu(shownBufferingMenu_);
        log_.bufferingMenus.push_back(std::string("-") + shownBufferingMenu_);
    }
    shownBufferingMenu_ = nullptr;
    bufferingMenuShown  = false;
}

bool CNetClient::UpdateSpectatorBuffering() {
    if (connection == nullptr)
        return false;
    const int64_t sequence     = frameSequence;
    const int64_t acknowledged = connection->acknowledgedFrame;
    bool busy = sequence > commandLead + extraLead + acknowledged;
    if (connection->spectator && !lockstepInactive) {
        if (acknowledgements > kPlaybackAcknowledgements) {
            const CGameAppBase* app = getGameApp();
            busy = busy && app != nullptr && app->SpectatorPlaybackReady();
        }
        const CServerTuning& tuning = serverTuning();
        const int64_t start  = static_cast<int64_t>(tuning.Int(kTuningSpecBufferStart)) * kTicksPerSecond;
        const int64_t run    = static_cast<int64_t>(tuning.Int(kTuningSpecBufferJoined)) * kTicksPerSecond;
        const int64_t resume = static_cast<int64_t>(tuning.Int(kTuningSpecBufferResumed)) * kTicksPerSecond;
        if (frameSequence == kBufferingFrame) {
            if (acknowledged < sequence + start) {
                ShowBufferingMenu(kMenuBufferingStart);
                return true;
            }
            HideBufferingMenu();
        } else if (frameSequence > kBufferingFrame) {
            if ((acknowledged < sequence + run && run > 0) || connection->spectatorPaused) {
                ShowBufferingMenu(kMenuBufferingInProgress);
                return true;
            }
            if (bufferingMenuShown) {
                if (acknowledged < sequence + resume)
                    return true;
                HideBufferingMenu();
            }
        }
    }
    if (!busy)
        extraLead = 0;
    return busy;
}

bool CNetClient::RejoinFilter(const NetMessage& event) {
    if (connection == nullptr || event.length == 0)
        return false;
    if (rejoining) {
        if (event.data[0] == kNetPacketInputAck && event.length == 13) {
            const uint32_t sequence = netReadU32(event.data + 5);
            if (sequence == connection->acknowledgedFrame)
                rejoining = false;
            else if (sequence > connection->acknowledgedFrame)
                Disconnect(kNetReasonRejoinLost);
        }
        return true;
    }
    if (rejoinSkipCount > 0) {
        --rejoinSkipCount;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Rejoin and disconnect

void CNetClient::Rejoin() {
    CNetConnection& c = *connection;
    if (previousConnectionId != kNetLocalId)
        netSocketClose(previousConnectionId, false);
    previousConnectionId = c.connectionId;
    c.connectionId = netOpenGameConnection(c.port, c.address, c.ticketLow, c.ticketHigh, c.spectator, true);
    if (c.connectionId == kNetLocalId) {
        Disconnect(kNetReasonConnectFailed);   // no socket to rejoin on
        return;
    }
    walkResendBuffer(resendBuffer, [&](size_t, const uint8_t* packet, size_t length) {
        netPostFrame(c.connectionId, packet, length);
        return true;
    });
    c.Flush();
    rejoinSkipCount = unacknowledgedPackets;
    rejoining = true;
}

void CNetClient::Disconnect(int reason) {
    if (connection != nullptr) {
        char why[kDisconnectReasonSize] = {};
        symGetBuf("DisconnectReason", why, sizeof why);
        const bool socketGone = reason == kNetReasonConnectFailed || reason == kNetReasonLost;
        bool leave = true;
        if (why[0] != '\0') {
            consoleQueue("menuCmd net_disconnectReason");
        } else if (reason == kNetReasonConnectFailed) {
            consoleQueue(previousConnectionId == kNetLocalId ? "menuCmd net_hostConnectFailed"
                                                             : "menuCmd net_lostHostConnection");
            leave = false;
        } else if (reason == kNetReasonLost) {
            if (!rejoining) {
                Rejoin();
                return;
            }
            consoleQueue("menuCmd net_lostHostConnection");
            leave = false;
        } else if (reason == kNetReasonRejoinLost || reason == kNetReasonResendFull) {
            consoleQueue("menuCmd net_lostHostConnection");
        }
        CNetConnection* c = connection;
        if (leave) {
            const uint8_t bye[1] = {kNetPacketLeave};
            if (netConnectionSend(*c, bye, sizeof bye))
                ++log_.leavePackets;
            if (c->connectionId != kNetLocalId && c->connectionId != kNetNoSocket)
                netSocketSetHold(c->connectionId, false);
        }
        if (leave && !socketGone && c->connectionId != kNetLocalId && c->connectionId != kNetNoSocket) {
            c->closeDeadline = perfTicks() + perfFrequency() * kNetLeaveWaitSeconds;
            c->nextClosing = closing;
            closing = c;
        } else {
            // Its socket has reported its end (or it never had one): nothing
            // more will come for it.
            c->Close();
            delete c;
        }
    }
    if (previousConnectionId != kNetLocalId) {
        netSocketClose(previousConnectionId, false);
        previousConnectionId = kNetLocalId;
    }
    connection = nullptr;
    HideBufferingMenu();
    lockstepInactive   = true;
    syncSeen           = true;
    packetsSuspended   = false;
    localPlayerCount   = 1;
    frameSequence      = 0;
    acknowledgements   = 0;
    pumpOverBudget     = false;
    extraLead          = 0;
    resendBuffer.clear();
    resendOverflow     = false;
    rejoinSkipCount    = 0;
    rejoining          = false;
}
