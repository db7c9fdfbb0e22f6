#pragma once
// The party: a small group that queues for matches together.
//
// The backend owns the party. The client sends party commands as text on
// the party chat channel ("/invite <name>", "/leave", "/promote <name>"),
// accepts invitations with "party/accept", and learns who is in the party
// from the "party" lines the backend pushes: "members" with every name
// (the first is the leader) and "left". The client never changes the party
// by itself; leaving and promoting only send text, and the backend answers
// with a new "members" or "left" line.
//
// The console command "party" (sub-command case-insensitive):
//   request <user>   an invitation: the dialog "PartyRequest" with
//                    "_friendName", unless the user is ignored (dropped)
//   accept <user>    post "party/accept" with "user=<user>"
//   left             not in a party any more; rows published
//   members <name>...   the member list, in the backend's order; in a party
//                    (also with no names); rows published
//   focusChat        the script "ChatFocusParty"
//   leave            "/leave" on the party channel
//   leaveIfInParty   the same, only while in a party
//   promote <user>   "/promote <user>" on the party channel
// The backend pushes "request", "left" and "members" (its allow-list
// names only those).
//
// `partyPublish` writes four rows (n = 0..3): "PartyHidden%d",
// "PartyName%d" (a peer value), "PartyFriend%d", "PartyStatusCode%d",
// "PartyState%d", "PartyMe%d" (the name is "P_Name" ignoring case) and
// "PartyColorCode%d" (2 own row, 1 a friend, 0 anyone else); then
// "_PartySize_" (every member), "_PartyLeader_" ("P_Name" equals the first
// member ignoring case) and "MatchmakingInPartyNotLeader" ("P_Name" differs
// from the first member, case counting).
//
// "_InParty_" is "1" while in a party, else "0" (the social panel shows
// Leave only on "1"). `partyInitSyms` (game data loaded) publishes it and
// the rows from what the client knows, so they hold before any party line
// arrives: no party at start-up.
//
// Main thread only.

#include <string>
#include <vector>

constexpr int kPartyRows = 4;

const std::vector<std::string>& partyMembers();
bool partyJoined();
void partyPublish();
void partyInitSyms();
void partyInvite(const char* user);   // "/invite <user>" on the party channel

void partyResetForTest();
