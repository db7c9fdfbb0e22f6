// The game-server protocol's steps that the network pump runs: the input
// send, the lockstep wait, the rejoin filter, the ping timer and ending a
// connection.
//
// These are the protocol's stand-ins until the protocol is built (joining,
// the packets' handlers, rejoining): they keep the client's bookkeeping as
// the protocol will, and send nothing the protocol has not defined yet.
//   SendInputSequence   while the lockstep runs, the frame sequence moves
//                       on by one; no input packet goes out yet
//   spectator buffering nothing to wait for (no connection ever lags)
//   rejoin filter       without a connection nothing is swallowed; while
//                       rejoining every packet is; otherwise a packet is
//                       swallowed while the rejoin skip count is positive,
//                       each swallowed packet counting one off it (the
//                       server's resend of what was already received)
//   ping timer          nothing
//   Disconnect          the connection goes: a lost or failed socket at
//                       once (no rejoin yet); a live socket sends the leave
//                       packet and waits on the closing list for its socket
//                       to close; then the lockstep state is reset

#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"

void CNetClient::SendInputSequence(uint32_t value) {
    ++log_.inputSends;
    log_.lastInput = value;
    if (lockstepInactive)
        return;
    ++frameSequence;
}

bool CNetClient::UpdateSpectatorBuffering() {
    return false;
}

bool CNetClient::RejoinFilter(const NetMessage& event) {
    if (connection == nullptr || event.length == 0)
        return false;
    if (rejoining)
        return true;
    if (rejoinSkipCount > 0) {
        --rejoinSkipCount;
        return true;
    }
    return false;
}

void CNetClient::PingTimer() {}

void CNetClient::Disconnect(int reason) {
    if (connection != nullptr) {
        CNetConnection* c = connection;
        connection = nullptr;
        const bool socketGone = reason == 2 || reason == 3;   // connect failed, connection lost
        if (socketGone || c->connectionId == kNetNoSocket || c->connectionId == kNetLocalId) {
            c->Close();
            delete c;
        } else {
            const uint8_t leave[1] = {kNetPacketLeave};
            netConnectionSend(*c, leave, sizeof leave);
            netSocketSetHold(c->connectionId, false);
            c->nextClosing = closing;
            closing = c;
        }
    }
    if (previousConnectionId != kNetLocalId) {
        netSocketClose(previousConnectionId, false);
        previousConnectionId = kNetLocalId;
    }
    lockstepInactive   = true;
    bufferingMenuShown = false;
    syncSeen           = true;
    packetsSuspended   = false;
    localPlayerCount   = 1;
    frameSequence      = 0;
    acknowledgements   = 0;
    pumpOverBudget     = false;
    extraLead          = 0;
    resendBuffer.clear();
    rejoinSkipCount    = 0;
    rejoining          = false;
}
