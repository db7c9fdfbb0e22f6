/*
 * Keeps two name lists in memory, the players recently met and the ignored ones, and copies them
 * two ways: into joined texts in settings symbols, and into numbered row symbols for the menus.
 * The functions that change a list leave the rows alone, so a caller publishes afterwards;
 * socialCommand shows the usual order of change, publish, store and queued save. Friends are not
 * held here: their rows are read afresh at each publish. Reading the stored texts goes through the
 * same add functions as a new name, so limits and duplicate checks hold there too.
 */
#include "game/frontend/social.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/friends.h"
#include "game/online/party.h"
#include "game/online/presence.h"

namespace {

constexpr size_t kTotalCountSize = 64;

std::vector<std::string> g_recentlyMet;
std::vector<IgnoreEntry> g_ignored;

void setPeerSymbol(const char* symbol, const std::string& text) {
    symSetPeerValue(symbol, text.c_str(), text.size());
}

void setIndexedPeer(const char* format, int index, const std::string& text) {
    char symbol[48];
    std::snprintf(symbol, sizeof symbol, format, index);
    setPeerSymbol(symbol, text);
}

void storeRecentlyMet() {
    std::string joined;
    for (size_t i = 0; i < g_recentlyMet.size(); ++i) {
        if (i > 0)
            joined += '.';
        joined += g_recentlyMet[i];
    }
    setPeerSymbol("RecentlyMet", joined);
}

void storeIgnoreList() {
    std::string texts[kIgnoreListSymbols];
    for (size_t i = 0; i < g_ignored.size(); ++i) {
        // Entry i goes to symbol i % 8, so with ten names symbol 0 holds entries 0 and 8, symbol 1
        // holds 1 and 9, and the rest one each.
        std::string& text = texts[i % kIgnoreListSymbols];
        if (i >= kIgnoreListSymbols)
            text += '.';
        text += g_ignored[i].name;
    }
    // All eight symbols are written, empty texts too; otherwise a shorter list would leave removed
    // names behind in them.
    for (int n = 0; n < kIgnoreListSymbols; ++n)
        setIndexedPeer("IgnoreList%d", n, texts[n]);
}

// Each '.'-separated piece of the symbol's text (empty pieces name nobody).
template <typename Add>
void readNames(const char* symbol, Add add) {
    std::string text;
    if (!symGet(symbol, text) || text.empty())
        return;
    size_t start = 0;
    // With "ab..c" the passes start at 0, 3 and 4: "ab" is added, the empty piece skipped, "c"
    // added, and start becomes 6, past the size of 5.
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos)
            dot = text.size();
        if (dot > start)
            add(text.substr(start, dot - start).c_str());
        start = dot + 1;
    }
}

// Both reads pass save as false. Storing during the read would do harm: on an empty list the first
// name from IgnoreList0 would rewrite all eight symbols and wipe those not yet read.
void loadStored() {
    readNames("RecentlyMet", [](const char* name) { socialAddRecentlyMet(name, false); });
    socialPublishRecentlyMet();
    for (int n = 0; n < kIgnoreListSymbols; ++n) {
        char symbol[16];
        std::snprintf(symbol, sizeof symbol, "IgnoreList%d", n);
        readNames(symbol, [](const char* name) { socialIgnore(name, false); });
    }
    socialPublishIgnored();
}

bool nameIgnored(const char* sender) {
    for (const IgnoreEntry& entry : g_ignored)
        if (userNameMatches(sender, entry.name))
            return true;
    return false;
}

// The first row a list shows: 0 with its scroll bar hidden while every
// entry fits, else where the bar's position puts it (in whole steps of a
// grid of `step` columns). The position is the float symbol the list's
// scroll bar drags (0 before the first drag).
int firstShownRow(const char* hideBar, const char* position, int count, int rows, int step) {
    // Five names in five rows still fit and need no bar; the sixth turns it on.
    if (count < rows + 1) {
        symSet(hideBar, "1");
        return 0;
    }
    symSet(hideBar, "0");
    float fraction = 0.0f;
    floatSymGet(position, fraction);
    return step > 1 ? fractionOfCountStep(fraction, count, rows, step) : fractionOfCount(fraction, count, rows);
}

void saveToBackend() { consoleQueue("backend save"); }

// The name a row token stands for: the row's symbol for a row number of
// the list, else the token itself. False when the row's symbol is missing.
bool rowName(const CConsoleArgs& args, const char* format, int rows, std::string& name) {
    const char* token = args.Arg(2);
    if (token[0] != '\0' && args.ArgIsInt(2, 0)) {
        const long row = std::strtol(token, nullptr, 10);
        // A number outside the rows is taken as a name: with five rows "3" reads RM_Name3, while
        // "12" stands for a player called 12.
        if (row >= 0 && row < rows) {
            char symbol[32];
            std::snprintf(symbol, sizeof symbol, format, static_cast<int>(row));
            return symGet(symbol, name);
        }
    }
    name = token;
    return true;
}

void socialCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2))
        return;
    // Exactly three words, the command itself included. A sub-command that needs a name but has
    // none, or has a word too many, falls through to UnknownArg.
    const bool one = args.NumArgsIs(3);
    std::string name;
    if (args.ArgIs(1, "clear")) {
        g_recentlyMet.clear();
    } else if (args.ArgIs(1, "scrollUpdate")) {
        const bool all = !args.HasArgs(3);
        if (all || args.ArgIs(2, "recentlyMet"))
            socialPublishRecentlyMet();
        if (all || args.ArgIs(2, "friends"))
            socialPublishFriends();
        if (all || args.ArgIs(2, "ignoredPlayers"))
            socialPublishIgnored();
    } else if (args.ArgIs(1, "inviteRecentlyMet") && one) {
        // The name is copied out of its row before anything changes, because publishing can put
        // another name into the same RM_Name symbol.
        if (!rowName(args, "RM_Name%d", kRecentlyMetRows, name))
            return;
        sendFriendRequest(name.c_str());
        socialRemoveRecentlyMet(name.c_str());
        socialPublishRecentlyMet();
        storeRecentlyMet();
        saveToBackend();
    } else if (args.ArgIs(1, "ignoreRecentlyMet") && one) {
        if (!rowName(args, "RM_Name%d", kRecentlyMetRows, name))
            return;
        socialRemoveRecentlyMet(name.c_str());
        socialPublishRecentlyMet();
        storeRecentlyMet();
        saveToBackend();
    } else if (args.ArgIs(1, "inviteFriend") && one) {
        if (rowName(args, "FR_Name%d", kFriendRows, name))
            socialInviteFriend(name.c_str());
    } else if (args.ArgIs(1, "inviteFriendSym") && one) {
        // A name held by a dialog is a name, even when it is all digits.
        if (symGet(args.Arg(2), name) && !name.empty())
            socialInviteFriend(name.c_str());
    } else if (args.ArgIs(1, "ignorePlayer") && one) {
        socialIgnore(args.Arg(2), true);
        socialPublishIgnored();
        storeIgnoreList();
        saveToBackend();
    } else if (args.ArgIs(1, "unIgnorePlayer") && one) {
        socialUnignore(args.Arg(2));
        socialPublishIgnored();
        storeIgnoreList();
        saveToBackend();
    } else {
        args.UnknownArg(1);
    }
}

CConsoleRegistrar g_socialReg("social", socialCommand, false,
                              "social clear | scrollUpdate [recentlyMet|friends|ignoredPlayers] | "
                              "inviteRecentlyMet|ignoreRecentlyMet|inviteFriend <row|name> | "
                              "inviteFriendSym <symbol> | "
                              "ignorePlayer|unIgnorePlayer <name>");

}  // namespace

void socialAddRecentlyMet(const char* name, bool save) {
    const std::string met = name != nullptr ? name : "";
    // A name already held returns before the save too, so meeting someone again writes nothing.
    for (const std::string& held : g_recentlyMet)
        if (held == met)
            return;
    g_recentlyMet.push_back(met);
    // Each call adds at most one name, so dropping one from the front is enough to restore the
    // limit.
    if (static_cast<int>(g_recentlyMet.size()) > kRecentlyMetLimit)
        g_recentlyMet.erase(g_recentlyMet.begin());
    if (save)
        storeRecentlyMet();
}

void socialRemoveRecentlyMet(const char* name) {
    const std::string met = name != nullptr ? name : "";
    // erase returns the next element, so the iterator steps on by itself only when nothing was
    // removed; the loop header has no increment for that reason.
    for (auto it = g_recentlyMet.begin(); it != g_recentlyMet.end();)
        it = *it == met ? g_recentlyMet.erase(it) : it + 1;
}

void socialIgnore(const char* name, bool save) {
    const std::string who = name != nullptr ? name : "";
    for (const IgnoreEntry& entry : g_ignored)
        if (entry.name == who)
            return;
    // The tag is built once here for chatIsFromIgnored. Its brackets make it match whole names:
    // ">Bob<" is not found in ">Bobby<".
    g_ignored.push_back({who, ">" + who + "<"});
    if (static_cast<int>(g_ignored.size()) > kIgnoreListLimit)
        g_ignored.erase(g_ignored.begin());
    if (save)
        storeIgnoreList();
}

void socialUnignore(const char* name) {
    const char* who = name != nullptr ? name : "";
    // socialIgnore tells "Bob" from "bob" and may hold both; this loop runs to the end, so one
    // call removes the two.
    for (auto it = g_ignored.begin(); it != g_ignored.end();)
        it = strcasecmp(it->name.c_str(), who) == 0 ? g_ignored.erase(it) : it + 1;
}

bool socialIsIgnored(const char* text) {
    if (text == nullptr)
        return false;
    const char* blank = std::strchr(text, ' ');
    return nameIgnored(blank != nullptr ? blank + 1 : text);
}

bool chatIsFromIgnored(const char* text) {
    if (text == nullptr)
        return false;
    const char* blank = std::strrchr(text, ' ');
    // The blank is replaced by '>' so that the tag can match: "<G>[A] Bob</>" is searched as
    // ">Bob</>", which holds ">Bob<".
    const std::string searched = blank != nullptr ? ">" + std::string(blank + 1) : std::string(text);
    for (const IgnoreEntry& entry : g_ignored)
        if (searched.find(entry.tag) != std::string::npos)
            return true;
    return false;
}

void socialRefreshLists() {
    // An account's start: what the lists held before (the account that
    // signed out) goes, ignored names too.
    g_recentlyMet.clear();
    g_ignored.clear();
    loadStored();
}

void socialLoadStoredLists() { loadStored(); }

void socialInviteFriend(const char* name) { partyInvite(name); }

void socialPublishFriends() {
    const int count = friendsCount();
    const int first = firstShownRow("HideFriendsScrollBar", "FriendsPos", count, kFriendRows, kFriendColumns);
    for (int row = 0; row < kFriendRows; ++row) {
        std::string name;
        int state = 0;
        // A short list, or a last grid row that is not full, ends in failed lookups, and those
        // rows are hidden.
        if (!getFriendAt(first + row, name, state)) {
            symSetIndexed("FR_Hidden%d", row, "1");
            continue;
        }
        symSetIndexed("FR_Hidden%d", row, "0");
        setIndexedPeer("FR_Name%d", row, name);
        symSetIndexed("FR_State%d", row, presenceLabel(state));
        symSetIndexedInt("FR_StatusCode%d", row, presenceStatusCode(state));
    }
    char total[kTotalCountSize];
    std::snprintf(total, sizeof total, " <W>%d / %d</>", count, friendsLimit());
    symSet("FR_TotalCount", total);
}

void socialPublishRecentlyMet() {
    const int count = static_cast<int>(g_recentlyMet.size());
    const int first = firstShownRow("HideRecentlyMetScrollBar", "RecentlyMetPos", count, kRecentlyMetRows, 1);
    for (int row = 0; row < kRecentlyMetRows; ++row) {
        // The list is read from its end. With 7 names and first 2, row 0 takes index 4 and row 4
        // index 0; with 3 names rows 3 and 4 fall below 0 and are hidden.
        const int index = count - 1 - first - row;
        if (index < 0) {
            symSetIndexed("RM_Hidden%d", row, "1");
            continue;
        }
        symSetIndexed("RM_Hidden%d", row, "0");
        setIndexedPeer("RM_Name%d", row, g_recentlyMet[static_cast<size_t>(index)]);
    }
}

void socialPublishIgnored() {
    const int count = static_cast<int>(g_ignored.size());
    const int first = firstShownRow("HideIgnoredPlayersScrollBar", "IgnoredPlayersPos", count, kIgnoredRows, 1);
    for (int row = 0; row < kIgnoredRows; ++row) {
        const int index = first + row;
        if (index >= count) {
            symSetIndexed("IG_Hidden%d", row, "1");
            continue;
        }
        symSetIndexed("IG_Hidden%d", row, "0");
        setIndexedPeer("IG_Name%d", row, g_ignored[static_cast<size_t>(index)].name);
    }
}

// Callers get the live list, so a later add or remove changes what they see and can invalidate
// iterators into it.
const std::vector<std::string>& socialRecentlyMet() { return g_recentlyMet; }

const std::vector<IgnoreEntry>& socialIgnoreList() { return g_ignored; }

void socialResetForTest() {
    g_recentlyMet.clear();
    g_ignored.clear();
}
