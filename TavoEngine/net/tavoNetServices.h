#pragma once
// What the engine asks of the network.
//
// The network client (the game-server connection, its lockstep counters,
// the local packet loop and the backend connection) belongs to the game's
// online services. The engine needs a few answers from it: the frame driver
// pumps it once per frame and paces frames by how far the client runs
// ahead; menus, conditions, bindings and the state-controller runtime ask
// whether a network game runs and which player slot is this client's own;
// the chat line sends match chat; the clocks read the command lead and the
// application watches the backend's log-in state. The game installs its
// client here at start-up (one installation point); the engine never calls
// the client any other way.
//
//   Init                     start-up, step 2: the network client starts
//                            (the connection layer, the backend's address)
//   LeaveGame                shutdown: leave the game, drain, sockets down
//   Update (value, valid)    once per frame: the backend pump, then the
//                            client pump with a 10 ms budget; the value is
//                            the sync checksum of the last simulated tick
//                            (0 is sent when not valid). False when the
//                            budget ran out before the events were drained
//   PumpOverBudget           the previous Update ran out of its budget (the
//                            next frame runs no clock tick and sends no
//                            input)
//   FramesUnacknowledged     frame sequence - the connection's acknowledged
//                            frame (0 without a connection)
//   FramesBehindServer       frame sequence - the connection's server frame
//                            (0 without a connection)
//   IsConnected              a game-server connection exists
//   IsSpectating             it exists and was opened as a spectator
//   PingMs                   its measured ping (0 without one); the frame
//                            rate readout shows it
//   LocalPlayerIndex         this client's (first) local player slot
//   LocalPlayerCount         players shown on this client (1, or a
//                            spectator's count)
//   CommandDelay             the command lead in ticks (20)
//   IsMatchmakingConnecting  the current game was joined through
//                            match-making
//   SendChat (text)          match chat through the game server, by
//                            direct call (never spliced into a console
//                            line); the client applies the chat rules
//                            (a "/" text's words joined by single blanks,
//                            the team-chat mark, control characters
//                            removed)
//   DefaultTeamChat          the player's "team chat by default" setting:
//                            on, a match chat text goes to the own team
//                            unless it begins with '!'; off, to every
//                            player unless it begins with '!'
//   SetDefaultTeamChat (on)  the player changes it (the setting is kept)
//   QueueBackendChat (channel, text)
//                            a chat line for the backend connection (the
//                            chat line sends the match-making group's chat
//                            on "mm"); null texts count as empty
//   BackendAuthState         the backend log-in state, one of the four
//                            below; what "if backend auth" compares and
//                            what the application's watcher reacts to
//   BackendAccountDataReady  the account data (wallet, inventory, loadout,
//                            progress) has been applied after the log-in:
//                            the game object's data step sets it once the
//                            account's defaults (offline: the local ones)
//                            are in; not ready at start
//
// The backend's log-in states:
//
//   0 pending         a log-in (or re-login) is in progress
//   1 authorized      the backend accepted the log-in; offline play also
//                     counts as authorized
//   2 not authorized  the backend refused it, or the session was ended
//   3 not available   the backend cannot be reached
//
// The defaults below are the offline client, what runs without a game
// (engine tests, tools): no connection, slot 0 of 1 player, the lead of 20,
// a pump that always finishes in time and has nothing to deliver, chat
// that goes nowhere (there is no server to send it to) and to everybody
// by default (a setting that does not change), the log-in
// authorized and no account data.
//
// Main thread only.

#include <cstdint>

constexpr int kNetCommandLead = 20;

enum BackendAuthState : int {
    kBackendAuthPending       = 0,
    kBackendAuthAuthorized    = 1,
    kBackendAuthNotAuthorized = 2,
    kBackendAuthNotAvailable  = 3,
};

class INetServices {
public:
    virtual ~INetServices() = default;
    virtual void  Init() {}
    virtual void  LeaveGame() {}
    virtual bool  Update(uint32_t /*value*/, bool /*valid*/) { return true; }
    virtual bool  PumpOverBudget() const                     { return false; }
    virtual int   FramesUnacknowledged() const               { return 0; }
    virtual int   FramesBehindServer() const                 { return 0; }
    virtual bool  IsConnected() const                        { return false; }
    virtual bool  IsSpectating() const                       { return false; }
    virtual float PingMs() const                             { return 0.0f; }
    virtual int   LocalPlayerIndex() const                   { return 0; }
    virtual int   LocalPlayerCount() const                   { return 1; }
    virtual int   CommandDelay() const                       { return kNetCommandLead; }
    virtual bool  IsMatchmakingConnecting() const            { return false; }
    virtual void  SendChat(const char* /*text*/) {}
    virtual bool  DefaultTeamChat() const                    { return false; }
    virtual void  SetDefaultTeamChat(bool /*on*/) {}
    virtual void  QueueBackendChat(const char* /*channel*/, const char* /*text*/) {}
    virtual int   BackendAuthState() const                   { return kBackendAuthAuthorized; }
    virtual bool  BackendAccountDataReady() const            { return false; }
};

void          installNetServices(INetServices* services);   // null: the offline client
INetServices& netServices();
