#pragma once
// The network client as engine tests see it: a test double of the client
// the game installs (TavoEngine/net/tavoNetServices.h), for test programs
// that link no game library. It answers what the test sets and keeps what
// reached it: what the frame driver asked of its pump, and the chat handed
// to it for the game server and the backend.
//
// The helpers below keep the names tests used for the client's state
// (connection, local slot, match-making, lags, an overrunning pump); the
// first use installs the stand-in for the rest of the test program. Until a
// test sets something it answers like the offline client.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/net/tavoNetServices.h"

struct CNetPumpLog {
    int      pumps         = 0;
    uint32_t lastSendValue = 0;
    bool     lastDue       = false;
};

// The chat texts handed over, null texts as empty ones.
struct CNetSentChat {
    std::vector<std::string>                          matchChat;     // SendChat
    std::vector<std::pair<std::string, std::string>>  backendChat;   // QueueBackendChat (channel, text)
};

class CTestNetServices : public INetServices {
public:
    bool        connected        = false;
    bool        spectator        = false;   // only with a connection
    int         localSlot        = 0;
    bool        matchmaking      = false;
    float       pingMs           = 0.0f;    // only with a connection
    bool        overrunNext      = false;   // the pumps run out of time
    bool        overran          = false;   // the previous pump did
    int         lag              = 0;
    int         lagB             = 0;
    int         authState        = kBackendAuthAuthorized;   // any value; the watchers must cope
    bool        teamChat         = false;   // "team chat by default"
    CNetPumpLog log;
    CNetSentChat chat;

    bool Update(uint32_t value, bool valid) override {
        ++log.pumps;
        log.lastSendValue = value;
        log.lastDue       = valid;
        overran           = overrunNext;
        return !overran;
    }
    bool  PumpOverBudget() const override          { return overran; }
    int   FramesUnacknowledged() const override    { return lag; }
    int   FramesBehindServer() const override      { return lagB; }
    bool  IsConnected() const override             { return connected; }
    bool  IsSpectating() const override            { return connected && spectator; }
    float PingMs() const override                  { return connected ? pingMs : 0.0f; }
    int   LocalPlayerIndex() const override        { return localSlot; }
    bool  IsMatchmakingConnecting() const override { return matchmaking; }
    int   BackendAuthState() const override        { return authState; }
    void  SendChat(const char* text) override      { chat.matchChat.emplace_back(text != nullptr ? text : ""); }
    bool  DefaultTeamChat() const override         { return teamChat; }
    void  SetDefaultTeamChat(bool on) override     { teamChat = on; }
    void  QueueBackendChat(const char* channel, const char* text) override {
        chat.backendChat.emplace_back(channel != nullptr ? channel : "", text != nullptr ? text : "");
    }
};

inline CTestNetServices& testNetServices() {
    static CTestNetServices services;
    static const bool installed = [] {
        installNetServices(&services);
        return true;
    }();
    (void)installed;
    return services;
}

inline void setNetConnectionState(bool connected, bool spectator) {
    CTestNetServices& s = testNetServices();
    s.connected = connected;
    s.spectator = connected && spectator;
    if (!connected)
        s.pingMs = 0.0f;
}
inline void setNetLocalPlayerIndex(int slot)              { testNetServices().localSlot = slot; }
inline void setMatchmakingConnecting(bool connecting)     { testNetServices().matchmaking = connecting; }
inline void netSetPumpOverrunForTest(bool overrun)        { testNetServices().overrunNext = overrun; }
inline void netSetFrameLagForTest(int lag, int lagB) {
    testNetServices().lag  = lag;
    testNetServices().lagB = lagB;
}
inline void setTestBackendAuthState(int state)            { testNetServices().authState = state; }
inline const CNetPumpLog& netPumpLog()                    { return testNetServices().log; }
inline const CNetSentChat& netSentChat()                  { return testNetServices().chat; }
inline void netSentChatClear()                            { testNetServices().chat = CNetSentChat(); }

// Everything back to the start.
inline void netPumpResetForTest() {
    CTestNetServices& s = testNetServices();
    s.overrunNext = false;
    s.overran     = false;
    s.lag         = 0;
    s.lagB        = 0;
    s.log         = CNetPumpLog();
}
