/*
 * Mirrors the backend's party on the client and shows it to the menus through symbols. Lines
 * pushed by the backend reach partyCommand, which replaces the member list and the in-party flag
 * and then calls partyPublish to rewrite the rows and the summary symbols. Requests from the user
 * go the other way, as chat text or a post, and leave the local state alone until the backend
 * answers. partyPublish does not write "_InParty_", so code that changes the flag must set that
 * symbol too.
 */
#include "game/online/party.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"

namespace {

constexpr size_t kPromoteLineSize = 128;

std::vector<std::string> g_members;
// Kept apart from the list, because a "members" line without names still means being in a party.
bool                     g_inParty = false;

void sendPartyLine(const std::string& text) { backendQueueChat("party", text.c_str()); }

void setRow(const char* format, int row, int value) { symSetIndexedInt(format, row, value); }

// Writes every symbol of the row even when no member holds it, so that a shorter list leaves no
// old name or state behind. An empty row is hidden, has status code -1 and an empty name.
void publishRow(int row, const std::string* ownName) {
    const bool held = row < static_cast<int>(g_members.size());
    const char* name = held ? g_members[static_cast<size_t>(row)].c_str() : "";
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "PartyName%d", row);
    symSetPeerValue(symbol, name, std::strlen(name));
    symSetIndexed("PartyHidden%d", row, held ? "0" : "1");
    const bool friendRow = held && isFriend(name);
    symSetIndexed("PartyFriend%d", row, friendRow ? "1" : "0");
    setRow("PartyStatusCode%d", row, held ? friendStatusCode(name) : -1);
    symSetIndexed("PartyState%d", row, held ? friendStateLabel(name) : "");
    // Without an own name no row is marked as the player's.
    const bool me = held && ownName != nullptr && strcasecmp(name, ownName->c_str()) == 0;
    setRow("PartyMe%d", row, me ? 1 : 0);
    // The own row wins over the friend colour.
    setRow("PartyColorCode%d", row, me ? 2 : (friendRow ? 1 : 0));
}

void partyCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2))
        return;
    // A sub-command that needs a user but has none matches no branch and ends in UnknownArg.
    const bool withUser = args.HasArgs(3);
    if (args.ArgIs(1, "request") && withUser) {
        const char* user = args.Arg(2);
        if (socialIsIgnored(user))
            return;
        // The name must be set before the dialog is queued, which shows it.
        symSetPeerValue("_friendName", user, std::strlen(user));
        consoleQueue("menucmd PartyRequest");
    } else if (args.ArgIs(1, "accept") && withUser) {
        // Encoded, so that a "&" or "=" in the name cannot split the field.
        backendPost("party/accept", nullptr, nullptr, "user=%s", urlEncode(args.Arg(2)).c_str());
    } else if (args.ArgIs(1, "left")) {
        g_inParty = false;
        symSetInt("_InParty_", 0);
        g_members.clear();
        partyPublish();
    } else if (args.ArgIs(1, "members")) {
        // The line carries the whole party, so the list is replaced, not merged.
        g_members.clear();
        for (int i = 2; i < args.tokenCount; ++i)
            g_members.emplace_back(args.Arg(i));
        g_inParty = true;
        symSetInt("_InParty_", 1);
        partyPublish();
    } else if (args.ArgIs(1, "focusChat")) {
        consoleQueue("menucmd ChatFocusParty");
    } else if (args.ArgIs(1, "leave")) {
        sendPartyLine("/leave");
    } else if (args.ArgIs(1, "leaveIfInParty")) {
        if (g_inParty)
            sendPartyLine("/leave");
    } else if (args.ArgIs(1, "promote") && withUser) {
        std::string line = std::string("/promote ") + args.Arg(2);
        // The line is cut to 127 characters. "/promote " takes 9 of them, which leaves 118 for the
        // name.
        if (line.size() > kPromoteLineSize - 1)
            line.resize(kPromoteLineSize - 1);
        sendPartyLine(line);
    } else {
        args.UnknownArg(1);
    }
}

CConsoleRegistrar g_partyReg("party", partyCommand, false,
                             "party request|accept|promote <user> | members <name>... | left | focusChat | "
                             "leave | leaveIfInParty");

}  // namespace

const std::vector<std::string>& partyMembers() { return g_members; }

bool partyJoined() { return g_inParty; }

void partyPublish() {
    // A copy: writing symbols may move the table's values.
    std::string own;
    const bool hasOwn = symGet("P_Name", own);
    const std::string* ownName = hasOwn ? &own : nullptr;
    for (int row = 0; row < kPartyRows; ++row)
        publishRow(row, ownName);
    // front() needs a non-empty list; without members or an own name both leader symbols become 0.
    const bool hasLeader = hasOwn && !g_members.empty();
    symSetInt("MatchmakingInPartyNotLeader", hasLeader && g_members.front() != own ? 1 : 0);
    // Counts the whole list, also members beyond the rows shown.
    symSetInt("_PartySize_", static_cast<int>(g_members.size()));
    symSetInt("_PartyLeader_", hasLeader && strcasecmp(g_members.front().c_str(), own.c_str()) == 0 ? 1 : 0);
}

void partyInitSyms() {
    symSetInt("_InParty_", g_inParty ? 1 : 0);
    partyPublish();
}

void partyInvite(const char* user) {
    sendPartyLine(std::string("/invite ") + (user != nullptr ? user : ""));
}

// Resets the state only; the symbols keep their values until the next publish.
void partyResetForTest() {
    g_members.clear();
    g_inParty = false;
}
