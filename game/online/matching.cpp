/*
 * Turns backend answers and "matching" console lines into changes of one shared context, menu
 * symbols and, in the end, a queued connect line. On the queue side each status answer decides
 * whether another poll is sent. On the group side `matchingCommand` hands each sub-command to its
 * handler; "joinGroup" has to run before the member lines, because it enters the local player and
 * empties the slot names they search. Both sides meet in `connectTokensAcceptable` and
 * `queueBackendConnect`. Craft set-ups leave as JSON and come back through `applySlotSetup`, which
 * spreads them over per-slot symbols.
 */
#include "game/online/matching.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyFrame.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netCommand.h"
#include "game/online/serverLocations.h"

namespace {

// Token capacities count keys and values separately: 6 tokens hold three key/value pairs, 32 hold
// sixteen.
constexpr int    kQueueJoinTokens   = 6;
constexpr int    kQueueStatusTokens = 32;
constexpr int    kSetupTokens       = 128;
// Also the size of the element buffer in `forEachElement`, so a larger limit passed there is cut
// to 8.
constexpr int    kSetupArrayLength  = 8;
constexpr int    kSetupFlairs       = 3;
constexpr size_t kSlotTextSize      = 32;    // slot-0 texts: compared and copied up to 31 characters
constexpr int    kReadySlotsSet     = 5;     // "waitingForGame" readies five slots,
constexpr int    kReadySlotsCleared = 4;     // "clearReady" clears four

SMatchingContext& context() {
    // Built on the first call, so the context exists however early something asks for it.
    static SMatchingContext c;
    return c;
}

void clearUltimate() {
    std::fill(std::begin(context().ultimate), std::end(context().ultimate), false);
}

// A symbol name of the code's own formats ("PilotCustom%d").
template <typename... Numbers>
std::string indexed(const char* format, Numbers... numbers) {
    std::string name;
    formatToString(name, format, numbers...);
    return name;
}

void setPeer(const std::string& name, const std::string& text) {
    symSetPeerValue(name.c_str(), text.data(), text.size());
}

std::string symbolText(const char* name) {
    // A missing symbol has to become "" here, because a std::string cannot be built from a null
    // pointer.
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "";
}

// ---------------------------------------------------------------------------
// Backend fields that become a connect line

bool isUnsignedDecimal(const std::string& text) {
    // The parsed number is thrown away; only the verdict counts, and the ticket's own text goes
    // into the line.
    uint64_t ticket = 0;
    return netParseTicketToken(text.c_str(), ticket);
}

// Queues "net connect <host> <port> <ticket> <rest>" for the backend: with
// the backend's origin, already expanded, so the backend's list and the
// "net" command's own token checks decide again when it runs.
void queueBackendConnect(const std::string& host, const std::string& port, const std::string& ticket,
                         const char* rest) {
    // With host "host1", port "7000", ticket "42" and rest "0 1" the line reads "net connect host1
    // 7000 42 0 1". The parts are joined without quoting, so callers must have run
    // `connectTokensAcceptable` first: a blank inside one of them would shift the tokens after it.
    const std::string line = "net connect " + host + " " + port + " " + ticket + " " + rest;
    consoleQueueExpanded(line.c_str(), line.size(), 0.0f, nullptr, 0, ConsoleOrigin::backend);
}

// A text whose whole length the checks below see: one that holds a NUL (an
// answer's "\u0000") would pass them on what comes before it and carry the
// rest into the line.
bool wholeText(const std::string& text) {
    return text.find('\0') == std::string::npos;
}

bool connectTokensAcceptable(const std::string& host, const std::string& port, const std::string& ticket,
                             const char* what) {
    uint16_t portNumber = 0;
    // The NUL tests stand before the token checks because those take a C string and would stop at
    // the first NUL.
    if (!wholeText(host) || !wholeText(port) || !netIsHostToken(host.c_str()) ||
        !netParsePortToken(port.c_str(), portNumber)) {
        consoleDebugLogf("matching: refused the %s host '%s %s'", what, host.c_str(), port.c_str());
        return false;
    }
    if (!wholeText(ticket) || !isUnsignedDecimal(ticket)) {
        consoleDebugLogf("matching: refused the %s ticket", what);   // never logged itself
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Queue flow

// The text of a string or primitive value; empty for a container.
std::string valueText(const char* text, const JsonToken& value) {
    // An escaped string can decode to text with a NUL inside, which is why the result keeps its
    // own length and the connect checks call `wholeText`.
    if (value.type == kJsonString) return jsonUnescape(text + value.start, static_cast<size_t>(value.length));
    if (value.type == kJsonPrimitive) return jsonTokenText(text, value);
    return std::string();
}

int readTokens(const char* body, int length, JsonToken* tokens, int capacity) {
    // No body counts as zero tokens, so the callers' pair loops do not run and they go on with
    // their defaults.
    if (body == nullptr || length <= 0) return 0;
    // The tables are prepared by whichever answer or set-up is read first; no start-up call is
    // needed for it.
    if (!jsonTablesReady()) jsonInitTables();
    return jsonParseTokens(body, static_cast<size_t>(length), tokens, capacity);
}

void pollQueue() {
    // Sends one request for the current queue id. The answer handler may call this again, so
    // polling goes on only as long as the answers ask for it.
    backendQueueStatus(context().queueId, onQueueStatusAnswer);
}

void leftQueue() {
    consoleQueue("echo left queue");
}

void joinFromQueue(const std::string& host, const std::string& ticket) {
    // A "join" answer lacking either field is dropped without a log line.
    if (host.empty() || ticket.empty()) return;
    if (!matchingIsHostAndPort(host.c_str())) {
        consoleDebugLogf("matching: refused the queue's host '%s'", host.c_str());
        return;
    }
    // The check above has proved that a blank exists, so find cannot return npos. "host1 7000" has
    // its blank at 5 and splits into "host1" and "7000".
    const size_t blank = host.find(' ');
    const std::string name = host.substr(0, blank);
    const std::string port = host.substr(blank + 1);
    // Needed besides the host check: this also tests the ticket and finds a NUL that the C-string
    // check could not see.
    if (!connectTokensAcceptable(name, port, ticket, "queue's")) return;
    queueBackendConnect(name, port, ticket, "false");
}

// ---------------------------------------------------------------------------
// Set-ups

// A set-up value: one ending in "U" marks the slot's ultimate flag; the U
// stays only in Survival and Coop lobbies.
std::string ultimateRule(std::string value, int slot, bool keepUltimate) {
    // For slot 2, "abcU" sets ultimate[2] and comes back as "abc", or as "abcU" when the U is
    // kept. Only one U is removed. The flag is only ever set here, so `applySlotSetup` clears it
    // before it reads the first value.
    if (!value.empty() && value.back() == 'U') {
        if (slot >= 0 && slot < kMatchingSlots) context().ultimate[slot] = true;
        if (!keepUltimate) value.pop_back();
    }
    return value;
}

// Each element of an array token (at most `limit`), with its index.
template <typename Each>
void forEachElement(const char* text, const JsonToken& array, int limit, Each each) {
    // A value of another type, such as a string where a list belongs, is skipped and leaves the
    // slot's symbols as they were.
    if (array.type != kJsonArray) return;
    JsonToken elements[kSetupArrayLength];
    // The element array is parsed from its own stretch of the text, since the outer parse gives it
    // as a single value token.
    const int n = jsonParseTokens(text + array.start, static_cast<size_t>(array.length), elements,
                                  std::min(limit, kSetupArrayLength));
    for (int i = 0; i < n; ++i) each(i, valueText(text + array.start, elements[i]));
}

bool survivalOrCoop() {
    // Read afresh on each call and compared with exact case, so "coop" does not count.
    const std::string mode = symbolText("LobbyLabelMode");
    return mode == "Survival" || mode == "Coop";
}

// Copies one local text into its slot-0 symbol when it differs; true when
// it was copied.
bool copyToSlotZero(const char* target, const char* source) {
    // Zeroed first, so a buffer that is not written compares as an empty text.
    char from[kSlotTextSize] = {};
    char to[kSlotTextSize]   = {};
    symGetBuf(source, from, sizeof from);
    symGetBuf(target, to, sizeof to);
    if (std::strcmp(from, to) == 0) return false;
    symSet(target, from);
    return true;
}

// ---------------------------------------------------------------------------
// Members

// The member's slot; a name not in the map is entered with slot 0.
// The lobby slot of a group member; -1 for a name the group does not hold
// (looked up, never entered).
int memberSlot(const char* name) {
    const auto& members = context().members;
    // A lookup with find, because operator[] would insert an unknown name with slot 0, which is
    // the local player's. The comparison is case-sensitive, and callers must test for -1 before
    // building a symbol name from the result.
    const auto found = members.find(name != nullptr ? name : "");
    return found != members.end() ? found->second : -1;
}

void setGroupRow(int slot, const char* name, const char* level, const char* kudos, const char* xp,
                 const char* rank) {
    // Kudos comes before xp in the parameters, in the order of the pushed line, while the symbols
    // are written xp first; keep the names matched when changing either.
    setPeer(indexed("P_Name%d", slot), name);
    // Mode 2 marks a taken slot; `joinGroup` writes 1 for an open one and 4 for a closed one.
    symSetIndexedInt("Ally%dMode", slot, 2);
    setPeer(indexed("P_Level%d", slot), level);
    setPeer(indexed("P_BoostXp%d", slot), xp);
    setPeer(indexed("P_BoostKd%d", slot), kudos);
    setPeer(indexed("P_RankScore%d", slot), rank);
}

void joinGroup(const CConsoleArgs& args) {
    SMatchingContext& c = context();
    c.inGroup    = true;
    c.connecting = false;
    c.members.clear();
    // Entering the local player lets "config" and "ready" lines that carry this name resolve to
    // slot 0.
    c.members[symbolText("P_Name")] = 0;
    clearUltimate();
    symSetInt("LocalPlayerIsReady", 0);
    symSetInt("MM_ReadyEnabled", 0);
    // Tokens 0 and 1 are the command and its sub-command, so level, kudos, xp and rank need six
    // tokens. With fewer, the slot-0 values stay as they are.
    if (args.HasArgs(6)) {
        setPeer("P_Level0", args.Arg(2));
        setPeer("P_BoostKd0", args.Arg(3));
        setPeer("P_BoostXp0", args.Arg(4));
        setPeer("P_RankScore0", args.Arg(5));
    }
    // Without a member count the size asked for by the last "matching join" is used.
    const int members = args.HasArgs(7) ? textToInt(args.Arg(6)) : c.groupSize;
    for (int slot = 1; slot < kMatchingGroupSlots; ++slot) {
        // An empty name is what `joinedGroup` takes as a free slot, so names left from an earlier
        // group must go. With 3 members, slots 1 and 2 get mode 1 and slot 3 gets mode 4.
        symSetIndexed("P_Name%d", slot, "");
        symSetIndexedInt("Ally%dMode", slot, slot < members ? 1 : 4);
    }
}

void leaveGroup() {
    SMatchingContext& c = context();
    c.inGroup    = false;
    c.connecting = false;
    // The map goes, but the name and mode symbols of the slots stay until the next `joinGroup`
    // rewrites them.
    c.members.clear();
    clearUltimate();
    consoleQueue("menucmd ExitMatchmaking");
}

void joinedGroup(const CConsoleArgs& args) {
    for (int slot = 1; slot < kMatchingGroupSlots; ++slot) {
        // The name symbol, not the member map, decides whether a slot is free. When none is,
        // nothing is stored and only the sound is queued.
        if (!symbolText(indexed("P_Name%d", slot).c_str()).empty()) continue;
        context().members[args.Arg(2)] = slot;
        setGroupRow(slot, args.Arg(2), args.Arg(3), args.Arg(4), args.Arg(5), args.Arg(6));
        // Once `joinGroup` has entered the local player, size 2 means the first teammate has just
        // been added; a third or fourth member queues no menu command. The insertion above must
        // therefore come before this test.
        if (context().members.size() == 2) consoleQueue("menucmd MatchTeammateJoin");
        break;
    }
    consoleQueue("playsound $MenuPlayerJoined");
}

void leftGroup(const char* name) {
    for (int slot = 1; slot < kMatchingGroupSlots; ++slot) {
        // The name is compared ignoring case, unlike the lookup in `memberSlot`.
        if (strcasecmp(symbolText(indexed("P_Name%d", slot).c_str()).c_str(), name) != 0) continue;
        // Entries are removed by slot number, so the map's entry goes even when its key differs in
        // case from the name given. Erase returns the next iterator, which keeps the loop valid
        // after a removal.
        auto& members = context().members;
        for (auto it = members.begin(); it != members.end();)
            it = it->second == slot ? members.erase(it) : std::next(it);
        symSetIndexed("P_Name%d", slot, "");
        // The slot goes back to open, not closed, so the next member to join can take it.
        symSetIndexedInt("Ally%dMode", slot, 1);
        break;
    }
    consoleQueue("playsound $MenuPlayerLeft");
}

void preGameTimer(const char* seconds) {
    const int value = textToInt(seconds);
    // "30" puts 30 into both the symbol and the countdown. Zero or a negative number stops the
    // countdown and empties the symbol instead of showing 0.
    if (value > 0) {
        symSetInt("_PreGameTimer", value);
        setLobbyPreGameCountdown(static_cast<float>(value));
    } else {
        symSet("_PreGameTimer", "");
        setLobbyPreGameCountdown(0.0f);
    }
}

void setReadySlots(int slots, int value) {
    // The count is exclusive: 5 writes P_Rdy0 to P_Rdy4.
    for (int slot = 0; slot < slots; ++slot) symSetIndexedInt("P_Rdy%d", slot, value);
}

void joinQueue(const CConsoleArgs& args) {
    // Mode and player count are taken together or not at all: "matching join coop" has three
    // tokens and still asks for "pvp" with 2 players.
    const bool given = args.HasArgs(4);
    const char* mode = given ? args.Arg(2) : "pvp";
    const int players = given ? textToInt(args.Arg(3)) : 2;
    // Remembered because the later "joinGroup" line may come without a member count.
    context().groupSize = players;
    backendMatchJoin(matchingJoinBody(mode, players, serverLocationMask()));
}

void disconnectGroup() {
    backendMatchDisconnect();
    SMatchingContext& c = context();
    // Tested before the flags are cleared below; the other way round the message would never
    // appear. The disconnect is posted even when both flags are already false.
    if (c.inGroup || c.connecting) consoleQueue("gamemsg tchat Leaving Matchmaking...");
    c.inGroup    = false;
    c.connecting = false;
    clearUltimate();
}

void connectToGame(const CConsoleArgs& args) {
    const std::string host   = args.Arg(2) != nullptr ? args.Arg(2) : "";
    const std::string port   = args.Arg(3) != nullptr ? args.Arg(3) : "";
    const std::string ticket = args.Arg(4) != nullptr ? args.Arg(4) : "";
    // Refusal comes before any change, so a bad line leaves the group, its members and the flags
    // untouched.
    if (!connectTokensAcceptable(host, port, ticket, "pushed")) return;
    consoleQueue("loadmenu Singleton MM_Wait.txt");   // a connect pushed again shows no second wait
    SMatchingContext& c = context();
    // The group ends here and the connecting flag takes over; a later `joinGroup`, `leaveGroup`,
    // `disconnectGroup` or `matchingReset` drops that flag again.
    c.inGroup    = false;
    c.connecting = true;
    c.members.clear();
    clearUltimate();
    queueBackendConnect(host, port, ticket, "0 1");
}

void elos(const CConsoleArgs& args) {
    // Starting from 0 keeps the result from going negative. Ratings 1200, 1450 and 1390 give 1450.
    // The value replaces the stored one, so a later line with lower ratings lowers it.
    int best = 0;
    for (int i = 2; i < args.tokenCount; ++i) best = std::max(best, textToInt(args.Arg(i)));
    context().elo = best;
    symSetInt("P_MaxElo", best);
}

void matchingCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    // `HasArgs` counts the command word too. A sub-command with too few tokens fails its own
    // condition, falls through the rest of the chain and does nothing.
    if (!args.HasArgs(2)) return;
    SMatchingContext& c = context();
    if (args.ArgIs(1, "join")) {
        joinQueue(args);
    } else if (args.ArgIs(1, "joinGroup")) {
        joinGroup(args);
    } else if (args.ArgIs(1, "leaveGroup")) {
        leaveGroup();
    } else if (args.ArgIs(1, "joinedGroup") && args.HasArgs(7)) {
        joinedGroup(args);
    } else if (args.ArgIs(1, "timer") && args.HasArgs(3)) {
        preGameTimer(args.Arg(2));
    } else if (args.ArgIs(1, "leftGroup") && args.HasArgs(3)) {
        leftGroup(args.Arg(2));
    } else if (args.ArgIs(1, "config") && args.HasArgs(4)) {
        const int slot = memberSlot(args.Arg(2));
        if (slot < 0) return;
        // The set-up is taken as the rest of the line, since JSON may hold blanks that would split
        // it into several tokens. The temporary string lives until the call returns, so its
        // pointer is valid throughout.
        applySlotSetup(args.GetRestFrom(3).c_str(), slot);
        menuRefreshFilterName("NetGameRoom", 0);
    } else if (args.ArgIs(1, "disconnect")) {
        disconnectGroup();
    } else if (args.ArgIs(1, "waitingForTeam") || args.ArgIs(1, "coordinating")) {
        // Both phases let the player customise and press ready; "waitingForGame" takes both away
        // again.
        symSet("MM_CustomizeOk", "1");
        symSetInt("MM_ReadyEnabled", 1);
    } else if (args.ArgIs(1, "waitingForGame")) {
        symSetInt("LocalPlayerIsReady", 1);
        setReadySlots(kReadySlotsSet, 1);
        symSetInt("MM_ReadyEnabled", 0);
        symSet("MM_CustomizeOk", "0");
    } else if (args.ArgIs(1, "clearReady")) {
        // This gives customising back but leaves "MM_ReadyEnabled" alone; "waitingForTeam" or
        // "coordinating" sets that one to 1.
        symSetInt("LocalPlayerIsReady", 0);
        setReadySlots(kReadySlotsCleared, 0);
        symSet("MM_CustomizeOk", "1");
    } else if (args.ArgIs(1, "ready") && args.HasArgs(4)) {
        const int slot = memberSlot(args.Arg(2));
        // Whatever form the flag arrives in, the symbol holds 1 or 0. A name outside the group is
        // ignored.
        if (slot >= 0) symSetIndexedInt("P_Rdy%d", slot, textToBool(args.Arg(3)) ? 1 : 0);
    } else if (args.ArgIs(1, "toggleReady")) {
        // In a group the state is only posted and the symbol does not change here. The rfind from
        // position 0 is a "starts with '1'" test, so an empty or missing symbol counts as not
        // ready. Outside a group the symbol is forced to 0.
        if (c.inGroup)
            backendMatchReady(symbolText("LocalPlayerIsReady").rfind('1', 0) == 0);
        else
            symSetInt("LocalPlayerIsReady", 0);
    } else if (args.ArgIs(1, "connect") && args.HasArgs(5)) {
        connectToGame(args);
    } else if (args.ArgIs(1, "elos")) {
        elos(args);
    }
}

// The usage text repeats the sub-commands and token order that `matchingCommand` tests; change the
// two together.
CConsoleRegistrar g_matchingReg("matching", matchingCommand, false,
                                "matching join [mode players] | joinGroup [level kudos xp rank [members]] | "
                                "leaveGroup | joinedGroup <name> <level> <kudos> <xp> <rank> | timer <s> | "
                                "leftGroup <name> | config <name> <set-up> | disconnect | waitingForTeam | "
                                "coordinating | waitingForGame | clearReady | ready <name> <bool> | "
                                "toggleReady | connect <host> <port> <ticket> | elos <rating>...");

}  // namespace

// A live, read-only view and not a copy: a caller holding the reference sees later changes.
const SMatchingContext& matchingContext() { return context(); }

bool  inMatchmakingGroup()      { return context().inGroup; }
bool  matchingIsQueued()        { return context().queueId != 0; }
bool  isMatchmakingConnecting() { return context().connecting; }
int   playerElo()               { return context().elo; }
// The seconds live in the lobby frame's state, where `preGameTimer` puts them, and not in the
// context.
float matchingPreGameSeconds()  { return lobbyFrameState().preGameCountdown; }

void onQueueJoinAnswer(const char* body, int length, void* /*user*/) {
    JsonToken tokens[kQueueJoinTokens];
    const int count = readTokens(body, length, tokens, kQueueJoinTokens);
    // Keys and values alternate, and the i + 1 bound drops a key left without a value. The last
    // argument of `jsonKeyIs` makes the match ignore case.
    for (int i = 0; i + 1 < count; i += 2)
        if (jsonKeyIs(body, tokens[i], "id", true)) context().queueId = textToInt(valueText(body, tokens[i + 1]).c_str());
    // An answer without an "id" leaves the stored id alone, so an earlier id that is not 0 is
    // polled again.
    if (context().queueId != 0) pollQueue();
}

void onQueueStatusAnswer(const char* body, int length, void* /*user*/) {
    JsonToken tokens[kQueueStatusTokens];
    const int count = readTokens(body, length, tokens, kQueueStatusTokens);
    // The fields are gathered before anything is decided, because the order of keys in a JSON
    // object is not fixed and "cmd" may come before the host it needs.
    std::string cmd, host, ticket, qid;
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& key = tokens[i];
        std::string* field = jsonKeyIs(body, key, "cmd", true)      ? &cmd
                             : jsonKeyIs(body, key, "Host", true)   ? &host
                             : jsonKeyIs(body, key, "ticket", true) ? &ticket
                             : jsonKeyIs(body, key, "qid", true)    ? &qid
                                                                    : nullptr;
        if (field != nullptr) *field = valueText(body, tokens[i + 1]);
    }
    SMatchingContext& c = context();
    // An empty or unknown "cmd" matches no branch: no further poll is sent and the queue id stays.
    if (strcasecmp(cmd.c_str(), "retry") == 0) {
        pollQueue();
    } else if (strcasecmp(cmd.c_str(), "closed") == 0) {
        c.queueId = 0;
        leftQueue();
    } else if (strcasecmp(cmd.c_str(), "change") == 0) {
        // A "change" without "qid" counts as 0 and so leaves the queue.
        c.queueId = qid.empty() ? 0 : textToInt(qid.c_str());
        if (c.queueId != 0)
            pollQueue();
        else
            leftQueue();
    } else if (strcasecmp(cmd.c_str(), "join") == 0) {
        // Cleared before the connect is tried, so the player is out of the queue even when the
        // host or ticket is refused.
        c.queueId = 0;
        joinFromQueue(host, ticket);
    }
}

std::string matchingSetupObject() { return backendCraftSetupBody(true); }

std::string matchingJoinBody(const char* mode, int players, uint32_t servers) {
    // Only the mode is escaped; the loadout is already a JSON object and goes in as it is. Mode
    // "pvp", 2 players and mask 5 give {"Mode":"pvp","Players":2,"Servers":5,"Loadout":{..}}.
    std::string out = "{\"Mode\":";
    jsonAppendString(out, mode);
    out += ",\"Players\":" + std::to_string(players);
    out += ",\"Servers\":" + std::to_string(servers);
    out += ",\"Loadout\":" + matchingSetupObject() + "}";
    return out;
}

void publishLocalSetup() {
    if (context().inGroup) {
        // In a group the set-up is only posted; the slot-0 symbols are not written on this path.
        backendMatchConfigure(matchingSetupObject());
        return;
    }
    // Each pair is target first, then source, in the argument order of `copyToSlotZero`.
    static const char* const kSetupPairs[][2] = {
        {"PlayerVarn0", "VarnLocal"},   {"PilotCustom0", "PilotLocal"}, {"ItemCustom0", "ItemLocal"},
        {"Flair1Custom0", "Flair1Local"}, {"Flair2Custom0", "Flair2Local"}, {"Flair3Custom0", "Flair3Local"},
        {"Pet1Custom0", "Pet1Local"},   {"Pet2Custom0", "Pet2Local"},   {"Pet3Custom0", "Pet3Local"},
    };
    bool changed = false;
    // The copy stands left of the ||, so it runs for every pair. With `changed` first,
    // short-circuiting would skip all copies after the first difference.
    for (const auto& pair : kSetupPairs) changed = copyToSlotZero(pair[0], pair[1]) || changed;
    for (int i = 0; i < kSetupArrayLength; ++i) {
        // Part symbols count from 1 and the slot symbols from 0: i = 0 copies "Part1Local" to
        // "QVP0P0", i = 7 copies "Part8Local" to "QVP7P0".
        changed = copyToSlotZero(indexed("QVP%dP0", i).c_str(), indexed("Part%dLocal", i + 1).c_str()) || changed;
        changed = copyToSlotZero(indexed("AS%dP0", i).c_str(), indexed("ArmySlot%dCustom0", i).c_str()) || changed;
    }
    static const char* const kPlayerPairs[][2] = {
        {"P_Name0", "P_Name"},          {"P_Level0", "P_Level"},           {"P_BoostXp0", "BoostXPShown"},
        {"P_BoostKd0", "BoostKudosShown"}, {"P_FactionTag0", "FactionTagDisp"},
    };
    // The results are ignored on purpose of the flow: a new name, level, boost or faction tag
    // alone queues no refresh.
    for (const auto& pair : kPlayerPairs) copyToSlotZero(pair[0], pair[1]);
    if (changed) consoleQueue("gameUI refreshFilterName NetGameRoom");
}

void applySlotSetup(const char* text, int slot) {
    // Read once, so all values of one set-up follow the same rule.
    const bool keepUltimate = survivalOrCoop();
    // The flag must reflect this set-up alone, so one left by the previous set-up goes first. The
    // range test guards only the flags; the slot number still goes into the symbol names unchecked
    // by it.
    if (slot >= 0 && slot < kMatchingSlots) context().ultimate[slot] = false;
    const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    JsonToken tokens[kSetupTokens];
    // Null, empty or unreadable text yields no pairs: the slot's symbols stay, yet its flag is
    // already cleared and "u_gameDetect" is still worked out below.
    const int count = readTokens(text, length, tokens, kSetupTokens);
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& key   = tokens[i];
        const JsonToken& value = tokens[i + 1];
        if (jsonKeyIs(text, key, "Pilot", false)) {
            setPeer(indexed("PilotCustom%d", slot), ultimateRule(valueText(text, value), slot, keepUltimate));
        } else if (jsonKeyIs(text, key, "Varn", false)) {
            setPeer(indexed("PlayerVarn%d", slot), ultimateRule(valueText(text, value), slot, keepUltimate));
        } else if (jsonKeyIs(text, key, "Item", false)) {
            setPeer(indexed("ItemCustom%d", slot), valueText(text, value));
        } else if (jsonKeyIs(text, key, "Units", true)) {
            // The element's index comes first in the name and the lobby slot second: the unit at
            // index 3 for slot 2 goes to "AS3P2".
            forEachElement(text, value, kSetupArrayLength, [&](int n, const std::string& v) {
                setPeer(indexed("AS%dP%d", n, slot), ultimateRule(v, slot, keepUltimate));
            });
        } else if (jsonKeyIs(text, key, "Parts", true)) {
            forEachElement(text, value, kSetupArrayLength, [&](int n, const std::string& v) {
                setPeer(indexed("QVP%dP%d", n, slot), ultimateRule(v, slot, keepUltimate));
            });
        } else if (jsonKeyIs(text, key, "Flair", true)) {
            // Flair symbols count from 1, hence n + 1: index 0 for slot 2 is "Flair1Custom2".
            // Elements past the third are not read.
            forEachElement(text, value, kSetupFlairs,
                           [&](int n, const std::string& v) { setPeer(indexed("Flair%dCustom%d", n + 1, slot), v); });
        }
    }
    // Looks at all slots, not just this one, so another member's ultimate keeps the symbol at "1".
    const bool anyUltimate =
        std::any_of(std::begin(context().ultimate), std::end(context().ultimate), [](bool u) { return u; });
    symSet("u_gameDetect", keepUltimate && anyUltimate ? "1" : "0");
}

bool matchingIsHostAndPort(const char* text) {
    if (text == nullptr) return false;
    const char* blank = std::strchr(text, ' ');
    if (blank == nullptr) return false;
    // The host is copied out because its check needs a terminated string; the port can be read in
    // place, as it runs to the end of the text.
    const std::string host(text, static_cast<size_t>(blank - text));
    uint16_t port = 0;
    return netIsHostToken(host.c_str()) && netParsePortToken(blank + 1, port);
}

void matchingReset() {
    SMatchingContext& c = context();
    c.members.clear();
    c.inGroup    = false;
    c.connecting = false;
    clearUltimate();
    // Only a missing symbol is created; a value already there survives the reset.
    symSetIfAbsent("MM_ReadyEnabled", "0");
}

void matchingResetForTest() {
    // Assigns defaults into the same static object, so references from `matchingContext` stay
    // valid.
    context() = SMatchingContext();
}
