#pragma once
// The network client: the one object through which game packets reach the
// program, and the pump that the frame driver runs once a frame.
//
// `CNetClient` exists before start-up (static construction) and is torn
// down at exit. It owns the packet handler table of the game-server
// protocol, the current game-server connection, the lockstep bookkeeping
// that the simulation reads (frame sequence, command lead, local player
// slots), the queues of asynchronous HTTP requests and the ping and status
// timers. The engine reaches it only through the network interface the game
// installs (TavoEngine/net/tavoNetServices.h); game code calls the
// functions below directly. Main thread only.
//
// Handler table. One entry for each packet type 8..255: a handler and the
// expected length (-1: any). A packet is dropped, freed without effect, when
// its type has no handler or its length differs from a fixed expected
// length. The constructor installs the game-server protocol's entries
// (type: length): 8: 0 (an empty handler: join packets are never
// received), 9: 10 ping, 10: 5 time probe, 11: any server console line,
// 12: any sync, 13: 13 input acknowledgement, 15: any player slot, 24: any
// suspend packets, 25: any server text (netProtocol.cpp). Other modules
// register theirs with `netRegisterHandler` (any length): a handler
// registered with any length checks the packet's length itself, the bytes
// come from another machine. A handler gets the connection record (the current
// connection, or the local connection for a local event) and the event
// (data[0] is the type, `length` the whole packet).
//
// The pump (`netUpdate` (value, valid): the backend pump, then `Pump`), in
// this order:
//   1. unless the previous pump ran out of its budget, this tick's input
//      (`SendInputSequence`, with the value, 0 when not valid); the
//      over-budget flag is cleared
//   2. HTTP requests: at most one started, the ones whose answer stopped
//      coming ended (netHttp.h), every finished one completed; then the left connections past their wait closed (`ExpireClosing`)
//   3. the ping timer   4. the status report and crash upload
//   5. a deadline of 10 ms from now (the engine's performance counter)
//   6. events until a pass finds nothing: at the deadline the pump sets the
//      over-budget flag and answers false; while packets are suspended it
//      answers true without polling (backend events included). After 1,024
//      events of connections (local events are not counted) the pump stops
//      for this frame: true, unless the lockstep wait holds the tick, which
//      then counts as over budget (false). A peer that floods the client
//      so costs a bounded part of each frame, and the connection layer
//      bounds what waits (net/tavoNetSocket.h), so the game goes on. Each event
//      goes first to the backend connection; then a game packet (type 8 or
//      more) is dispatched through the handler table, a closed (3) or
//      connect-failed (5) event ends the game connection, an HTTP request or
//      a closing connection it belongs to, and raw data (6) feeds the HTTP
//      request that owns the connection.
// A game packet of the game-server connection is offered to the rejoin
// filter first, which may swallow it (a packet the filter swallows was
// counted when it first arrived); one it lets through is counted as
// unacknowledged and handled. A packet of another socket (a connection
// that is closing, the old socket of a rejoin) is dropped. A local
// event (connection id 0xffff: this client's own packets, such as its copy
// of a player command) is neither: it never came from the server, so it
// must not move the count the server's resend after a rejoin is measured
// by, nor be swallowed as one of the server's packets.
//
// The local packet loop: a packet sent on the local connection goes out
// through the connection layer as a local event (id 0xffff) and comes back
// at the next pump through the same handler table, so single-player,
// replay and networked matches run the same handlers.
//
// Start-up (`netInit`): the client's start (the connection layer with 32
// connections, the settings' trusted roots, the backend host and port),
// then the match-making start. Exit (`netLeaveGame`): the leave packet, a
// short drain, the connection layer shut down and the browser log-in's web
// server stopped; a quit through "exit" (core/tavoQuit.h) does the same in
// its quit step. A map load resets the
// lockstep (`netResetLockstep`).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "game/online/netConnection.h"
#include "game/online/netRequestQueue.h"

struct CHttpRequest;   // an asynchronous HTTP request (netHttp.h)

using NetPacketHandler = void (*)(CNetConnection& connection, const NetMessage& event);
using NetErrorHandler  = void (*)(int code);

struct CNetHandlerEntry {
    NetPacketHandler handler        = nullptr;
    int              expectedLength = -1;   // -1: any length
};

constexpr int      kNetFirstGamePacket     = 8;
constexpr int      kNetHandlerCount        = 248;     // types 8..255
constexpr uint16_t kNetDefaultBackendPort  = 443;
constexpr size_t   kNetBackendHostSize     = 512;
constexpr int      kNetProtocolVersion     = 67564;
constexpr int      kNetPumpBudgetMs        = 10;
constexpr int      kNetPumpPeerEvents      = 1024;    // events of connections one pump handles
constexpr int      kNetConnections         = 32;
constexpr int      kNetLeaveRounds         = 64;
constexpr int      kNetLeaveSleepMs        = 15;
constexpr int64_t  kNetLeaveWaitSeconds    = 5;       // a left connection's socket is closed by then
constexpr int64_t  kNetStatusSeconds       = 180;
constexpr const char* kNetStatusEndpoint   = "status";
constexpr const char* kNetStartupPath      = "/startup";

// Game-server packet types the client itself sends or handles.
constexpr uint8_t  kNetPacketJoin          = 8;
constexpr uint8_t  kNetPacketPing          = 9;
constexpr uint8_t  kNetPacketTimeProbe     = 10;
constexpr uint8_t  kNetPacketServerLine    = 11;
constexpr uint8_t  kNetPacketSync          = 12;
constexpr uint8_t  kNetPacketInputAck      = 13;
constexpr uint8_t  kNetPacketArmyConfig    = 14;
constexpr uint8_t  kNetPacketPlayerSlot    = 15;
constexpr uint8_t  kNetPacketLeave         = 21;
constexpr uint8_t  kNetPacketSuspend       = 24;
constexpr uint8_t  kNetPacketServerText    = 25;
constexpr uint8_t  kNetPacketInput         = 29;

// Why a game-server connection ends (`CNetClient::Disconnect`).
constexpr int      kNetReasonLeave         = 0;   // by choice (also 1)
constexpr int      kNetReasonConnectFailed = 2;
constexpr int      kNetReasonLost          = 3;   // the socket closed: rejoin
constexpr int      kNetReasonRejoinLost    = 5;   // the server acknowledged beyond what a rejoin knows
constexpr int      kNetReasonResendFull    = 6;   // the resend buffer outgrew its bound: nothing to rejoin with

// What the client's own steps did, counted for tests (each step does its
// work as well).
struct CNetClientLog {
    int      pumps        = 0;   // CNetClient::Pump calls
    int      inputSends   = 0;   // SendInputSequence calls
    uint32_t lastInput    = 0;   // the value of the last one
    int      httpSteps    = 0;   // the HTTP request step
    int      statusSteps  = 0;   // UpdateStatus calls
    int      statusReports = 0;  // status posts queued by it
    int      startupRequests = 0;   // start-up page requests made
    int      startups     = 0;   // Startup calls
    int      leaves       = 0;   // Leave calls
    int      lockstepResets = 0; // ResetLockstep calls
    bool     socketsUp    = false;   // the last Startup started the connection layer
    int      trustedRoots = 0;   // how many root texts it was given (0: the system's store)
    int      leavePackets = 0;   // leave packets handed to a game-server connection by Disconnect
    std::vector<std::string> bufferingMenus;   // "+name" loaded, "-name" unloaded
};

class CNetClient : public INetServices {
public:
    CNetClient();
    ~CNetClient() override;
    CNetClient(const CNetClient&) = delete;
    CNetClient& operator=(const CNetClient&) = delete;

    // Fields, in the record's order.
    std::vector<uint8_t>                          resendBuffer;   // [u16 length][bytes] per packet
    CNetHandlerEntry                              handlers[kNetHandlerCount];
    std::map<int32_t, NetErrorHandler>            errorHandlers;
    int64_t                                       statusDeadline   = 0;   // performance-counter ticks
    int64_t                                       pingDeadline     = 0;
    uint16_t                                      backendPort      = kNetDefaultBackendPort;
    std::string                                   joinedName;
    uint64_t                                      joinedId         = 0;
    int                                           unacknowledgedPackets = 0;
    int                                           rejoinSkipCount  = 0;
    bool                                          rejoining        = false;
    char                                          backendHost[kNetBackendHostSize] = {};
    CNetConnection                                localConnection;
    CNetConnection*                               connection       = nullptr;
    uint16_t                                      previousConnectionId = kNetLocalId;
    CNetConnection*                               closing          = nullptr;
    int                                           localPlayerIndex = 0;
    int                                           localPlayerCount = 1;
    uint32_t                                      frameSequence    = 0;
    int                                           acknowledgements = 0;
    int                                           commandLead      = kNetCommandLead;
    bool                                          lockstepInactive   = true;
    bool                                          bufferingMenuShown = false;
    bool                                          syncSeen           = true;
    bool                                          crashUploadPending = true;
    bool                                          pumpOverBudget     = false;
    bool                                          packetsSuspended   = false;
    bool                                          resendOverflow     = false;   // the connection ends at the next pump
    CSpscQueue<CHttpRequest*>                     requestStart;
    CSpscQueue<CHttpRequest*>                     requestCompletion;
    std::unordered_map<uint16_t, CHttpRequest*>   activeRequests;
    int                                           extraLead        = 0;
    std::string                                   crashDumpFile;   // the dump to upload; "": the crash handler's

    // The frame's pump; false when its budget ran out.
    bool Pump(uint32_t value, bool valid);
    // One event of the connection layer as the pump's loop handles it (the
    // caller still owns and frees it).
    void HandleEvent(const NetMessage& event);
    // The handler step for one game packet with its connection record.
    bool Dispatch(CNetConnection& record, const NetMessage& event);

    void Startup();                        // netInit's first step
    void Leave();                          // netLeaveGame
    // Ends any connection, then opens one to the host (resolved; nothing
    // for an address or port of 0). The ticket is never logged.
    void Connect(const char* host, uint16_t port, uint32_t ticketLow, uint32_t ticketHigh, bool spectator);
    void Disconnect(int reason);           // ends the game-server connection (kNetReason...)
    void SetJoined(const char* name, uint64_t id);
    void ResetLockstep();
    void SuspendPackets()                  { packetsSuspended = true; }

    // The game-server protocol's steps the pump runs.
    void SendInputSequence(uint32_t value);
    bool UpdateSpectatorBuffering();       // true: keep polling
    bool RejoinFilter(const NetMessage& event);   // true: swallow
    void PingTimer();
    // Drops the recorded packets in front of the first input of `sequence`
    // or later.
    void TrimResendBuffer(uint32_t sequence);
    // The status report and crash upload.
    void UpdateStatus();
    // HTTP requests: at most one started, the ones whose answer stopped
    // coming ended, the finished ones completed.
    void PumpHttpRequests();
    // Closes the left connections whose server has not closed them within
    // kNetLeaveWaitSeconds.
    void ExpireClosing();

    // Puts a packet on the local packet loop.
    bool PostLocal(const uint8_t* bytes, size_t length);
    int  LocalPending() const              { return localPending_; }

    const CNetClientLog& Log() const       { return log_; }

    // The engine's questions (TavoEngine/net/tavoNetServices.h).
    void  Init() override;
    void  LeaveGame() override             { Leave(); }
    bool  Update(uint32_t value, bool valid) override;
    bool  PumpOverBudget() const override  { return pumpOverBudget; }
    int   FramesUnacknowledged() const override;
    int   FramesBehindServer() const override;
    bool  IsConnected() const override     { return connection != nullptr; }
    bool  IsSpectating() const override    { return connection != nullptr && connection->spectator; }
    float PingMs() const override          { return connection != nullptr ? connection->pingMs : 0.0f; }
    int   LocalPlayerIndex() const override { return localPlayerIndex; }
    int   LocalPlayerCount() const override { return localPlayerCount; }
    int   CommandDelay() const override    { return commandLead; }
    bool  IsMatchmakingConnecting() const override;
    void  SendChat(const char* text) override;
    bool  DefaultTeamChat() const override;
    void  SetDefaultTeamChat(bool on) override;
    void  QueueBackendChat(const char* channel, const char* text) override;
    int   BackendAuthState() const override;
    bool  BackendAccountDataReady() const override;

    // The handler table as constructed.
    void ResetHandlerTable();
    // Tests: the record as constructed, nothing pending on the local loop.
    void ResetForTest();
    // Tests: the log back to nothing.
    void ResetLogForTest()                 { log_ = CNetClientLog(); }
    // Tests: nothing pending on the local loop.
    void DrainLocalLoopForTest();

private:
    void EndRequest(uint16_t id, CHttpRequest* request);
    void StartRequest(CHttpRequest* request);
    void FeedRequest(uint16_t id, CHttpRequest* request, const uint8_t* bytes, size_t length);
    void FinishRequest(CHttpRequest* request);
    void ExpireRequests();   // ends the active requests past their deadline
    void DiscardRequests(bool closeSockets);
    void DeleteConnections();   // the current one and the closing list, sockets left as they are
    void DropClosing(uint16_t id);
    void Rejoin();
    void ShowBufferingMenu(const char* menu);
    void HideBufferingMenu();

    const char*   shownBufferingMenu_ = nullptr;
    int           localPending_ = 0;
    CNetClientLog log_;
};

// The one client.
CNetClient& netClient();

// The completion of the start-up page request: the body's lines run as
// the backend's lines; a failed request (null, 0) does nothing.
void            onStartupAnswer(const char* body, size_t length);

// The game-server protocol's entries of the handler table.
void            netInstallProtocolHandlers(CNetHandlerEntry* table);
// The backend's answer to the army configuration: sent on to the game
// server as packet 14 while a connection exists; nothing for an empty one.
void            onConfigureArmyAnswer(const char* answer, size_t length);

// The network functions of the rest of the program.
bool            netUpdate(uint32_t value, bool valid);
void            netInit();
void            netLeaveGame();
void            netDisconnect();
void            netRegisterHandler(uint8_t type, NetPacketHandler handler);   // any length; null removes
void            netRegisterErrorHandler(int32_t code, NetErrorHandler handler);
NetErrorHandler netErrorHandler(int32_t code);                                // null when none
void            netSetBackendPort(uint16_t port);
void            netResetLockstep();

bool            netIsConnected();
bool            netIsSpectating();
bool            netSpectatorPaused();
void            netToggleSpectatorPause();
CNetConnection* netGetConnection();
CNetConnection& netGetLocalConnection();
int             netLocalPlayerIndex();
int             netLocalPlayerCount();
void            netSetLocalPlayerCount(int count);    // only while spectating
int             netCommandDelay();
int             netProtocolVersion();
float           netPingMs();
int             netFramesUnacknowledged();
int             netFramesBehindServer();
bool            netPumpOverBudget();
bool            netSyncSeen();

// Dispatches one packet through the handler table as a local event would be
// (the local connection as its record); false when it is empty, longer than
// a packet, or dropped.
bool            netDispatchMessage(const uint8_t* message, size_t length);
// Packets on the local loop not yet dispatched.
int             netLocalMessagesPending();

// Tests of other modules: a current connection without a socket (or none),
// the local slot the player-slot packet sets, the measured ping, the
// sync-seen flag.
void            setNetConnectionState(bool connected, bool spectator);
void            setNetLocalPlayerIndex(int slot);
void            setNetPingMs(float ms);               // ignored without a connection
void            netSetSyncSeenForTest(bool seen);
// Tests: the handler table as constructed, nothing on the local loop,
// nothing recorded as sent.
void            netMessagesResetForTest();
