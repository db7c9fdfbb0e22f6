/*
 * Drives the network once a frame on behalf of one client object. A pump sends the tick's input,
 * runs the requests and timers, then polls events and routes each by socket id and first byte: to
 * the backend, to the handler table, to an HTTP request or to a connection being closed. Packets
 * put on the local loop return through that same poll and table. Handlers and the pump steer each
 * other through shared flags (suspended, over budget, resend overflow), which the loop or the next
 * pump reads. The free functions at the end forward to the client object.
 */
#include "game/online/netClient.h"

#include <cstring>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "game/online/backendConnection.h"
#include "game/online/browserLogin.h"
#include "game/online/matching.h"
#include "game/online/netCommand.h"
#include "game/online/netHttp.h"
#include "game/online/netSettings.h"

namespace {

// The multiplication comes before the division so that no fraction of a tick rate is lost: at
// 3,579,545 ticks a second, 10 ms is 35,795 ticks, while dividing first would give 35,790.
int64_t msTicks(int ms) {
    return perfFrequency() * ms / 1000;
}

// Closes and deletes the connections of a closing list that `drop` picks.
template <typename Drop>
void closeWhere(CNetConnection*& list, Drop drop) {
    // `link` is the address of the pointer that leads to the current record, either the list head
    // or the previous record's `nextClosing`, so removing the first record needs no special case.
    CNetConnection** link = &list;
    while (*link != nullptr) {
        CNetConnection* c = *link;
        if (drop(*c)) {
            *link = c->nextClosing;
            // The record is already unlinked here and its `nextClosing` has been read, so neither
            // the close nor the delete can leave the list pointing at a freed record.
            c->Close();
            delete c;
        } else {
            // Moves on only past a record that stays; after a removal `*link` already holds the
            // next one, and advancing again would skip it.
            link = &c->nextClosing;
        }
    }
}

// "exit" (the pause menu's Quit) ends the program inside the command,
// without the shutdown that leaves the game (core/tavoQuit.h): the game
// server hears of it all the same, or the other players would wait for a
// player who is gone.
void leaveOnQuit() {
    netClient().Leave();
}
CQuitStepRegistrar g_leaveOnQuit(leaveOnQuit);

}  // namespace

CNetClient& netClient() {
    // Built on the first call, so static objects in other source files can use the client whatever
    // order they are constructed in.
    static CNetClient client;
    return client;
}

CNetClient::CNetClient() {
    ResetHandlerTable();
}

CNetClient::~CNetClient() {
    // The queues free their nodes; the requests are freed here (the
    // connection layer is down by now: their sockets went with it).
    DiscardRequests(false);
    DeleteConnections();
}

// Frees the records without sending a leave packet. Both pointers end up null, so a second call
// finds nothing to delete.
void CNetClient::DeleteConnections() {
    delete connection;
    connection = nullptr;
    while (closing != nullptr) {
        CNetConnection* next = closing->nextClosing;
        delete closing;
        closing = next;
    }
}

void CNetClient::ResetHandlerTable() {
    // Clears all entries before installing the protocol's own. Handlers other modules registered
    // are lost too and have to be registered again after a reset.
    for (CNetHandlerEntry& entry : handlers)
        entry = CNetHandlerEntry();
    netInstallProtocolHandlers(handlers);
}

// ---------------------------------------------------------------------------
// The pump

bool CNetClient::Update(uint32_t value, bool valid) {
    backendPump();
    return Pump(value, valid);
}

// Answers true when the frame has done its share of events and false when the tick has to wait for
// another pump.
bool CNetClient::Pump(uint32_t value, bool valid) {
    ++log_.pumps;
    // What the server never acknowledged outgrew the resend buffer: the
    // connection is lost, and there is nothing whole to rejoin with.
    if (resendOverflow && connection != nullptr)
        Disconnect(kNetReasonResendFull);
    // Cleared even when there was no connection to end, so that an old overflow can't end the next
    // connection.
    resendOverflow = false;
    // 1. This tick's input, unless the last pump ran out of time: the
    //    backlog is drained first.
    if (!pumpOverBudget)
        SendInputSequence(valid ? value : 0);
    // Cleared right after the test that reads it: running over budget suppresses the input of one
    // following pump, whose `value` is then ignored.
    pumpOverBudget = false;
    // 2-4.
    PumpHttpRequests();
    ExpireClosing();
    PingTimer();
    UpdateStatus();
    // 5.
    const int64_t deadline = perfTicks() + msTicks(kNetPumpBudgetMs);
    // 6.
    int fromPeers = 0;
    for (;;) {
        // Time is checked between events, not during them, so one slow handler can carry the pump
        // past the deadline.
        if (perfTicks() >= deadline) {
            pumpOverBudget = true;
            return false;
        }
        // Tested on every pass because a handler run by the previous pass may have suspended
        // packets; the events behind that one must stay queued.
        if (packetsSuspended)
            return true;
        const bool waiting = UpdateSpectatorBuffering();
        // Tested before polling, so the 1,024th peer event is still handled and the next one stays
        // in the queue instead of being taken out and lost.
        if (fromPeers >= kNetPumpPeerEvents) {
            // A frame's share of what peers sent: the rest waits for the
            // next frame, so a flood costs a bounded part of each frame and
            // the game goes on. Only a lockstep wait still holds the tick.
            if (!waiting)
                return true;
            pumpOverBudget = true;
            return false;
        }
        NetMessage* event = netSocketPoll();
        if (event == nullptr) {
            if (!waiting)
                return true;
            // Polls again at once, without sleeping: a lockstep wait spins until an event ends it
            // or the deadline above does.
            continue;
        }
        // Backend and HTTP events count as peer events too. The local count drops before the
        // handler runs, under the same type test that `PostLocal` uses to raise it, so a packet
        // the handler posts is counted afresh.
        if (event->id != kNetLocalId)
            ++fromPeers;
        else if (event->length > 0 && event->data[0] >= kNetFirstGamePacket && localPending_ > 0)
            --localPending_;
        HandleEvent(*event);
        // The event's bytes end here: a handler that needs them later has to copy them.
        netSocketFree(event);
    }
}

void CNetClient::HandleEvent(const NetMessage& event) {
    // The backend sees every event first, even an empty one. The length test then guards the read
    // of `data[0]` below.
    if (backendOnSocketEvent(event) || event.length == 0)
        return;
    const uint8_t type = event.data[0];
    if (type >= kNetFirstGamePacket) {
        if (event.id == kNetLocalId) {
            // This client's own packet: not the server's, so neither counted
            // nor offered to the rejoin filter.
            Dispatch(localConnection, event);
            return;
        }
        if (connection == nullptr || event.id != connection->connectionId)
            return;   // not the current connection's socket
        if (RejoinFilter(event))
            return;   // counted when it first arrived
        // Counted before dispatch and whatever `Dispatch` answers: a packet the table drops was
        // still received from the server.
        ++unacknowledgedPackets;
        // `kNetLocalId` stands for "no old socket". Packets the rejoin filter swallows return
        // above, so the old socket stays open until the first packet that is new to this client.
        if (previousConnectionId != kNetLocalId) {
            // The replacement connection delivers: the old socket can go.
            netSocketClose(previousConnectionId, false);
            previousConnectionId = kNetLocalId;
        }
        Dispatch(*connection, event);
        return;
    }
    if (type == kNetEventClosed || type == kNetEventConnectFailed) {
        if (connection != nullptr && connection->connectionId == event.id) {
            // Reasons are not event types: a closed socket is event 3 and reason 3, but a failed
            // connect is event 5 and reason 2.
            Disconnect(type == kNetEventClosed ? 3 : 2);
            return;
        }
        // A closed socket also finishes a request, which goes on to the completion queue like any
        // other ended one.
        auto found = activeRequests.find(event.id);
        if (found != activeRequests.end())
            EndRequest(event.id, found->second);
        DropClosing(event.id);
        return;
    }
    if (type == kNetEventRaw) {
        auto found = activeRequests.find(event.id);
        if (found == activeRequests.end())
            return;
        // Skips the type byte: a raw event of 5 bytes feeds 4 to the request.
        FeedRequest(event.id, found->second, event.data + 1, event.length - 1u);
    }
}

bool CNetClient::Dispatch(CNetConnection& record, const NetMessage& event) {
    if (event.length == 0 || event.data[0] < kNetFirstGamePacket)
        return false;
    // Type 8 uses entry 0 and type 255 entry 247, the last of 248, so a one-byte type needs no
    // upper check.
    const CNetHandlerEntry& entry = handlers[event.data[0] - kNetFirstGamePacket];
    if (entry.handler == nullptr)
        return false;
    // The length compared includes the type byte. True from this method means that a handler ran,
    // not that it accepted the contents.
    if (entry.expectedLength != -1 && entry.expectedLength != static_cast<int>(event.length))
        return false;
    entry.handler(record, event);
    return true;
}

// Moves the request from the active map to the completion queue. Later events for this socket id
// no longer find it, and since the pump's HTTP step precedes its event loop, a request ended by an
// event is completed by a later pump.
void CNetClient::EndRequest(uint16_t id, CHttpRequest* request) {
    netSocketClose(id, false);
    activeRequests.erase(id);
    requestCompletion.Push(request);
}

void CNetClient::DiscardRequests(bool closeSockets) {
    CHttpRequest* request = nullptr;
    while (requestStart.Pop(request))
        httpRequestDiscard(request);
    while (requestCompletion.Pop(request))
        httpRequestDiscard(request);
    // Entries are erased together after the loop; erasing inside it would invalidate the iterator.
    for (auto& active : activeRequests) {
        if (closeSockets)
            netSocketClose(active.first, false);
        httpRequestDiscard(active.second);
    }
    activeRequests.clear();
}

void CNetClient::DropClosing(uint16_t id) {
    closeWhere(closing, [id](const CNetConnection& c) { return c.connectionId == id; });
}

void CNetClient::ExpireClosing() {
    const int64_t now = perfTicks();
    closeWhere(closing, [now](const CNetConnection& c) { return now >= c.closeDeadline; });
}

bool CNetClient::PostLocal(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length == 0 || length > kNetMessageMaxLength)
        return false;
    NetMessage* message = netSocketNewMessage(kNetLocalId, static_cast<uint16_t>(length));
    if (message == nullptr)
        return false;
    std::memcpy(message->data, bytes, length);
    netSocketPost(message);
    // Tests the caller's bytes, not the message's, because the message was handed over by the
    // post. Only game packets count, matching the pump's decrement.
    if (bytes[0] >= kNetFirstGamePacket)
        ++localPending_;
    return true;
}

// ---------------------------------------------------------------------------
// Lockstep and the connection

void CNetClient::ResetLockstep() {
    ++log_.lockstepResets;
    HideBufferingMenu();
    lockstepInactive   = false;
    syncSeen           = true;
    frameSequence      = 0;
    acknowledgements   = 0;
    // Recorded packets belong to the old frame numbering, which restarts at 0 above, so they have
    // to go with it.
    resendBuffer.clear();
    resendOverflow     = false;
    rejoinSkipCount    = 0;
    rejoining          = false;
    // While this is set the pump polls nothing, so no incoming packet could lift it.
    packetsSuspended   = false;
    pumpOverBudget     = false;
    extraLead          = 0;
}

int CNetClient::FramesUnacknowledged() const {
    if (connection == nullptr)
        return 0;
    // The unsigned difference survives a wrap of the counter: frame 2 against acknowledged frame
    // 4294967295 gives 3.
    return static_cast<int>(frameSequence - connection->acknowledgedFrame);
}

int CNetClient::FramesBehindServer() const {
    if (connection == nullptr)
        return 0;
    // Signed by the cast: sequence 103 against server frame 100 gives 3, and 100 against 103 gives
    // -3.
    return static_cast<int>(frameSequence - connection->serverFrame);
}

void CNetClient::SetJoined(const char* name, uint64_t id) {
    // A `std::string` can't be assigned a null pointer, so null becomes the empty name.
    joinedName = name != nullptr ? name : "";
    joinedId   = id;
}

bool CNetClient::IsMatchmakingConnecting() const {
    return isMatchmakingConnecting();
}

void CNetClient::SendChat(const char* text) {
    netGameServerChat(text);
}

bool CNetClient::DefaultTeamChat() const {
    return netDefaultTeamChat();
}

void CNetClient::SetDefaultTeamChat(bool on) {
    netSetDefaultTeamChat(on);
}

void CNetClient::QueueBackendChat(const char* channel, const char* text) {
    backendQueueChat(channel, text);
}

int CNetClient::BackendAuthState() const {
    return backendAuthState();
}

bool CNetClient::BackendAccountDataReady() const {
    return backendAccountDataReady();
}

// ---------------------------------------------------------------------------
// Start and exit

void CNetClient::Init() {
    Startup();
    matchingReset();
}

void CNetClient::Leave() {
    ++log_.leaves;
    if (connection != nullptr) {
        const uint8_t leave[1] = {kNetPacketLeave};
        netConnectionSend(*connection, leave, sizeof leave);
        connection->Flush();
        // About a second for the leave packet to go and the socket to close;
        // once the server has closed it, nothing more goes or comes.
        const uint16_t id = connection->connectionId;
        bool closed = false;
        // At most 64 rounds of 15 ms, 960 ms in all. Events are polled and freed without dispatch,
        // so no handler runs during exit.
        for (int round = 0; round < kNetLeaveRounds && !closed; ++round) {
            while (NetMessage* event = netSocketPoll()) {
                closed = closed || (event->id == id && id != kNetLocalId && event->length > 0 &&
                                    (event->data[0] == kNetEventClosed || event->data[0] == kNetEventConnectFailed));
                netSocketFree(event);
            }
            if (!closed)
                perfSleep(msTicks(kNetLeaveSleepMs));
        }
    }
    // Requests still waiting go with their connections; a download's
    // temporary file is removed and its target stays as it was.
    DiscardRequests(true);
    // Comes after the requests are discarded, because closing their sockets needs the connection
    // layer still running.
    netSocketShutdown();
    log_.socketsUp = false;
    oauthServerStop();
}

void CNetClient::DrainLocalLoopForTest() {
    while (NetMessage* event = netSocketPoll())
        netSocketFree(event);
    localPending_ = 0;
}

// The client can't be copied or assigned, so each field is set back by hand; a new field needs its
// line here as well.
void CNetClient::ResetForTest() {
    DrainLocalLoopForTest();
    DeleteConnections();
    DiscardRequests(true);
    resendBuffer.clear();
    ResetHandlerTable();
    errorHandlers.clear();
    statusDeadline = pingDeadline = 0;
    backendPort = kNetDefaultBackendPort;
    joinedName.clear();
    joinedId = 0;
    unacknowledgedPackets = 0;
    rejoinSkipCount = 0;
    rejoining = false;
    std::memset(backendHost, 0, sizeof backendHost);
    localConnection = CNetConnection();
    previousConnectionId = kNetLocalId;
    localPlayerIndex = 0;
    localPlayerCount = 1;
    frameSequence = 0;
    acknowledgements = 0;
    commandLead = kNetCommandLead;
    lockstepInactive = true;
    bufferingMenuShown = false;
    syncSeen = true;
    crashUploadPending = true;
    pumpOverBudget = false;
    packetsSuspended = false;
    resendOverflow = false;
    extraLead = 0;
    crashDumpFile.clear();
    // Forgets the menu without unloading it, unlike `ResetLockstep`, which goes through
    // `HideBufferingMenu`.
    shownBufferingMenu_ = nullptr;
    localPending_ = 0;
    log_ = CNetClientLog();
}

// ---------------------------------------------------------------------------
// The rest of the program's functions

bool netUpdate(uint32_t value, bool valid) {
    return netClient().Update(value, valid);
}

void netInit() {
    netClient().Init();
}

void netLeaveGame() {
    netClient().Leave();
}

void netDisconnect() {
    netClient().Disconnect(0);
}

void netRegisterHandler(uint8_t type, NetPacketHandler handler) {
    // Without this return, a type such as 3 would index the table at -5.
    if (type < kNetFirstGamePacket)
        return;   // types below 8 are the connection layer's events
    CNetHandlerEntry& entry = netClient().handlers[type - kNetFirstGamePacket];
    entry.handler = handler;
    // Registering replaces the type's entry, fixed length included: a new handler for type 9 gets
    // packets of any length, not just 10 bytes.
    entry.expectedLength = -1;
}

void netRegisterErrorHandler(int32_t code, NetErrorHandler handler) {
    netClient().errorHandlers[code] = handler;
}

NetErrorHandler netErrorHandler(int32_t code) {
    const auto& map = netClient().errorHandlers;
    // Looks up with `find`, since `[]` would add an empty entry for each unknown code.
    auto found = map.find(code);
    return found != map.end() ? found->second : nullptr;
}

void netSetBackendPort(uint16_t port) {
    netClient().backendPort = port;
}

void netResetLockstep() {
    netClient().ResetLockstep();
}

bool netIsConnected() {
    return netClient().IsConnected();
}

bool netIsSpectating() {
    return netClient().IsSpectating();
}

bool netSpectatorPaused() {
    const CNetConnection* c = netClient().connection;
    return c != nullptr && c->spectatorPaused;
}

void netToggleSpectatorPause() {
    if (CNetConnection* c = netClient().connection)
        c->spectatorPaused = !c->spectatorPaused;
}

CNetConnection* netGetConnection() {
    return netClient().connection;
}

CNetConnection& netGetLocalConnection() {
    return netClient().localConnection;
}

int netLocalPlayerIndex() {
    return netClient().localPlayerIndex;
}

int netLocalPlayerCount() {
    return netClient().localPlayerCount;
}

void netSetLocalPlayerCount(int count) {
    if (netIsSpectating())
        netClient().localPlayerCount = count;
}

int netCommandDelay() {
    return netClient().commandLead;
}

int netProtocolVersion() {
    return kNetProtocolVersion;
}

float netPingMs() {
    return netClient().PingMs();
}

int netFramesUnacknowledged() {
    return netClient().FramesUnacknowledged();
}

int netFramesBehindServer() {
    return netClient().FramesBehindServer();
}

bool netPumpOverBudget() {
    return netClient().pumpOverBudget;
}

bool netSyncSeen() {
    return netClient().syncSeen;
}

bool netDispatchMessage(const uint8_t* message, size_t length) {
    if (message == nullptr || length == 0 || length > kNetMessageMaxLength)
        return false;
    // The event borrows the caller's bytes for the length of the call. It runs at once, bypassing
    // the queue, the backend and the pending count.
    NetMessage event;
    event.data = const_cast<uint8_t*>(message);
    event.length = static_cast<uint16_t>(length);
    event.id = kNetLocalId;
    CNetClient& client = netClient();
    return client.Dispatch(client.localConnection, event);
}

int netLocalMessagesPending() {
    return netClient().LocalPending();
}

void setNetConnectionState(bool connected, bool spectator) {
    CNetClient& client = netClient();
    if (!connected) {
        delete client.connection;
        client.connection = nullptr;
        return;
    }
    // An existing connection is kept and just changes its spectator flag; its socket id, ping and
    // frame counts stay.
    if (client.connection == nullptr) {
        client.connection = new CNetConnection();
        client.connection->connectionId = kNetNoSocket;
    }
    client.connection->spectator = spectator;
    // A player's connection must not inherit a pause set while spectating.
    if (!spectator)
        client.connection->spectatorPaused = false;
}

void setNetLocalPlayerIndex(int slot) {
    netClient().localPlayerIndex = slot;
}

void setNetPingMs(float ms) {
    if (CNetConnection* c = netClient().connection)
        c->pingMs = ms;
}

void netSetSyncSeenForTest(bool seen) {
    netClient().syncSeen = seen;
}

// Narrower than `ResetForTest`: connections, lockstep state, requests and the log stay as they
// are.
void netMessagesResetForTest() {
    CNetClient& client = netClient();
    client.DrainLocalLoopForTest();
    client.ResetHandlerTable();
    netConnectionSentClearForTest();
}
