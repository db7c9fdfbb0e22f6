#pragma once
// Where the command line's account options go.
//
// Three command-line options (core/tavoCommandLine.h) carry things that
// belong to the game's online services, which install their holder here at
// start-up:
//
//   JoinLobby    "+connect_lobby": the lobby to join once the data is loaded
//   StoreTicket  "-auth_token=" (or "QUORVEL_AUTH_TOKEN"): a log-in ticket
//                kept to be passed on when the program restarts itself
//   HoldLogin    "/login": name and password for the automatic log-in
//
// The ticket and the password are secrets: they go to the holder and
// nowhere else. Without an installation the options are read and dropped.
//
// Main thread only.

#include <cstdint>

class IAccountHandover {
public:
    virtual ~IAccountHandover() = default;
    virtual void JoinLobby(uint64_t /*lobbyId*/)                           {}
    virtual void StoreTicket(const char* /*ticket*/)                       {}
    virtual void HoldLogin(const char* /*name*/, const char* /*password*/) {}
};

void              installAccountHandover(IAccountHandover* handover);   // null: none
IAccountHandover& accountHandover();
