#pragma once
// The mock backend's social side: one account's friends and its party.
//
//   "/friends/list"     {"Friends":[{"Username":..,"State":..},...]}
//   "/friends/add"      user: added as "pending"; answers "friends flushState"
//   "/friends/remove"   user: removed; answers "friends flushState"
//   "/friends/accept"   user: "online" (the client asks for the list itself)
//   "/friends/ignore"   user: removed
//   "/presence/state"   state: recorded
//   "/party/accept"     user: the party is the user (leader) and this account
// The party channel of the persistent connection ("CHAT party <text>"):
//   "/invite <name>"    the name joins (the account leads a new party)
//   "/leave"            the party ends
//   "/promote <name>"   the name leads
// each answered with a pushed "party members <name>..." or "party left"
// line. `PushFriendState` and `PushFriendRequest` push the "friends
// updateState" and "friends request" lines a friend's change brings. Names
// in pushed lines are written as one token each (in quotes when they hold
// a blank).
//
// Form values are URL-decoded (mockAccounts.h). Any thread may read the
// records; the handlers run on the mock's serving thread.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

class CMockSocial {
public:
    explicit CMockSocial(std::string self) : self_(std::move(self)) {}

    void SetFriend(const std::string& name, const std::string& state);
    // Routes the endpoints and listens to the party channel (after `Start`).
    void Install(CMockBackend& backend);

    void PushFriendState(const std::string& name, const std::string& state);
    void PushFriendRequest(const std::string& name);

    std::vector<std::pair<std::string, std::string>> Friends() const;
    std::vector<std::string> PartyMembers() const;
    std::vector<std::string> PresenceStates() const;       // in the order reported
    std::vector<std::string> Users(const std::string& path) const;   // the decoded "user" of each request

    SMockAnswer Answer(const SMockRequest& request);       // the handlers' work
    void        OnPartyChat(const std::string& text);      // the channel's work

private:
    void PushMembers();   // under the lock

    std::string                                      self_;
    CMockBackend*                                    backend_ = nullptr;
    mutable std::mutex                               lock_;
    std::vector<std::pair<std::string, std::string>> friends_;   // (name, state)
    std::vector<std::string>                         party_;
    std::vector<std::string>                         presence_;
    std::vector<std::pair<std::string, std::string>> users_;     // (path, user)
};

// A name as one token of a console line.
std::string mockToken(const std::string& name);
