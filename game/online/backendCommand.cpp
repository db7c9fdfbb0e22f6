/*
 * Turns the lines of the "backend" console command into calls to the online services, and writes
 * the loadouts and settings that arrive as JSON into symbols. Execute finds a table row by the
 * line's second token and runs it only when the token count fits. The two readers tokenise one
 * JSON level at a time and set their "_Got..." flag only after the text proved to be an object;
 * Save requires that flag. The command object keeps the names of the settings to save and the stat
 * texts already sent, and both outlive the single line.
 */
#include "game/frontend/progression.h"
#include "game/online/backendCommand.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/matching.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendLogin.h"
#include "game/online/backendStats.h"
#include "game/online/browserLogin.h"
#include "game/online/commandRows.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"
#include "game/online/selfPatcher.h"

namespace {

constexpr const char* kAsyncWaitLine   = "timer setAsyncWait 1";
constexpr const char* kAsyncNoticeLine = "loadmenu AsyncNoticeDialog.txt";

// ---------------------------------------------------------------------------
// JSON reading

// The direct children of one JSON container's text, at most `capacity`;
// false when the text does not tokenise.
bool children(const char* text, size_t length, int capacity, std::vector<JsonToken>& out) {
    if (!jsonTablesReady()) jsonInitTables();
    out.resize(static_cast<size_t>(capacity));
    // The tokeniser writes into storage that must already exist, so the vector is sized to the
    // limit first and cut to the real count afterwards. Callers rely on the layout: an object
    // gives key, value, key, value, and an array gives its elements.
    const int count = jsonTokenize(text, length, out.data(), capacity);
    if (count < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(count));
    return true;
}

// The top level of a reader's text: an object, tokenised. `base` is where
// the object begins (the tokens' offsets count from there).
bool topLevelObject(const char* text, size_t length, int capacity, const char*& base, std::vector<JsonToken>& out) {
    if (text == nullptr) return false;
    size_t first = 0;
    while (first < length && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    if (first == length || text[first] != '{') return false;
    // Token offsets count from base, not from text: with two leading blanks, a token at offset 5
    // lies at text + 7. Callers must therefore pass base to every helper that takes a token.
    base = text + first;
    return children(base, length - first, capacity, out);
}

bool isScalar(const JsonToken& t) { return t.type == kJsonString || t.type == kJsonPrimitive; }

// A scalar's text as a peer's value: escapes resolved, then cleaned.
std::string peerValue(const char* text, const JsonToken& t) {
    // Unescaping comes before cleaning, so characters that were written as escapes pass through
    // the cleaning too. A primitive such as 12 or true has no escapes and is taken as it is
    // written.
    std::string value = t.type == kJsonString ? jsonUnescape(text + t.start, static_cast<size_t>(t.length))
                                              : jsonTokenText(text, t);
    peerTextClean(value);
    return value;
}

void setPeer(const std::string& name, const std::string& value) {
    symSetPeerValue(name.c_str(), value.data(), value.size());
}

std::string indexed(const char* format, int a) {
    char name[32];
    std::snprintf(name, sizeof name, format, a);
    return name;
}

std::string indexed2(const char* format, int a, int b) {
    char name[32];
    // Two ints of up to 11 characters, the three letters of "AL%dU%d" and the terminator take 26
    // of the 32 bytes. snprintf cuts longer names silently, so a longer format needs a larger
    // buffer.
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// The scalar elements of an array token into the symbols `format` names
// with (first + element index, preset), up to `most` elements.
void readList(const char* text, const JsonToken& array, const char* format, int first, int most, int preset) {
    std::vector<JsonToken> elements;
    if (!children(text + array.start, static_cast<size_t>(array.length), kLoadoutJsonTokens, elements)) return;
    // The symbol number follows the element's position, so a skipped non-scalar leaves a gap
    // instead of shifting the rest. For preset 3, the second entry of "Units" goes to "AL1U3"
    // (first is 0), but the second entry of "Flair" goes to "AL2F3" (first is 1).
    for (size_t i = 0; i < elements.size() && static_cast<int>(i) < most; ++i)
        if (isScalar(elements[i]))
            setPeer(indexed2(format, first + static_cast<int>(i), preset), peerValue(text + array.start, elements[i]));
}

void readPreset(const char* text, const JsonToken& object, int n) {
    std::vector<JsonToken> pairs;
    // The object's tokens are counted from its own start, so everything below works from this base
    // and not from the enclosing array's text.
    const char* base = text + object.start;
    if (!children(base, static_cast<size_t>(object.length), kLoadoutJsonTokens, pairs)) return;
    // Keys sit at even places with their values after them; the i + 1 test drops a key left
    // without a value. Keys that are absent leave their symbols as they were.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const JsonToken& key = pairs[i];
        const JsonToken& value = pairs[i + 1];
        if (jsonKeyIs(base, key, "Units", true) && value.type == kJsonArray) {
            readList(base, value, "AL%dU%d", 0, 8, n);
        } else if (jsonKeyIs(base, key, "Flair", true) && value.type == kJsonArray) {
            readList(base, value, "AL%dF%d", 1, 3, n);
        } else if (isScalar(value)) {
            const std::string v = peerValue(base, value);
            if (jsonKeyIs(base, key, "Pilot", false)) {
                setPeer(indexed("ALP%d", n), v);
            } else if (jsonKeyIs(base, key, "Varn", false)) {
                setPeer(indexed("ALQV%d", n), v);
            } else if (jsonKeyIs(base, key, "Item", false)) {
                setPeer(indexed("ALI%d", n), v);
            } else if (jsonKeyIs(base, key, "Color", false)) {
                // The full text goes to "ALCWL" and the text less one trailing digit to "ALC". For
                // preset 2, "Red3" gives ALCWL2 "Red3" and ALC2 "Red"; a value without a final
                // digit goes unchanged to both.
                setPeer(indexed("ALCWL%d", n), v);
                // The colour without its level.
                const bool level = !v.empty() && std::isdigit(static_cast<unsigned char>(v.back()));
                setPeer(indexed("ALC%d", n), level ? v.substr(0, v.size() - 1) : v);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sub-commands

bool isHttpsAddress(const char* address) {
    return address != nullptr && strncasecmp(address, "https://", 8) == 0 && isWebAddress(address);
}

// Opens the https page a symbol holds; nothing for anything else.
void openPageOfSymbol(const char* symbol) {
    const char* address = symGetPtr(symbol);
    if (address == nullptr || address[0] == '\0') return;
    if (!isHttpsAddress(address)) {
        // The log names the symbol and not the address it holds. An empty or absent symbol has
        // already returned without a log line.
        consoleDebugLogf("backend: '%s' is not an https address, not opened", symbol);
        return;
    }
    openUrl(address);
}

void queueAsyncNotice() {
    // The order matters: the wait line is queued ahead of the line that loads the notice dialog.
    consoleQueue(kAsyncWaitLine);
    consoleQueue(kAsyncNoticeLine);
}

// The line holds the word anywhere, in any case.
bool lineHasWord(const CConsoleArgs& args, const char* word) {
    return strcasestr(args.GetLine().c_str(), word) != nullptr;
}

// Set to "1" by the answers that bring the account's data: a missing
// symbol counts as not yet.
bool flagIsSet(const char* name) { return symExists(name) && symIsTrue(name); }

// The defaults are what the request carries for options that the line leaves out. The level and
// Elo ranges are sent even while their requirement is off, so the field list of the request stays
// the same.
struct SRoomOptions {
    int  pin = 0;
    bool fullAI = false;
    bool pinToSpec = false;
    int  ult = 0;
    int  hyper = 0;
    bool otDmg = true;
    bool lvlReq = false;
    int  lvlReqMin = 0;
    int  lvlReqMax = 300;
    bool eloReq = false;
    int  eloReqMin = 0;
    int  eloReqMax = 3000;
};

// The options from token 6 on. An option without its values is reported,
// then reported again as unrecognised and skipped like any other token.
SRoomOptions readRoomOptions(const CConsoleArgs& args) {
    SRoomOptions o;
    for (int i = 6; i < args.tokenCount; ++i) {
        // Tests the last value token an option needs, before any of them is read. When it fails,
        // the whole condition fails and the token falls through to the final else.
        auto has = [&](int values) { return args.ValidArg(i + values); };
        if (args.ArgIs(i, "/pin") && has(1)) {
            o.pin = args.ArgInt(++i);
        } else if (args.ArgIs(i, "/fullAI") && has(1)) {
            o.fullAI = args.ArgBool(++i);
        } else if (args.ArgIs(i, "/pinSpec") && has(1)) {
            o.pinToSpec = args.ArgBool(++i);
        } else if (args.ArgIs(i, "/ult") && has(1)) {
            o.ult = args.ArgInt(++i);
        } else if (args.ArgIs(i, "/hyper") && has(1)) {
            o.hyper = args.ArgInt(++i);
        } else if (args.ArgIs(i, "/otDmg") && has(1)) {
            o.otDmg = args.ArgBool(++i);
        } else if (args.ArgIs(i, "/lvlReq") && has(3)) {
            o.lvlReq = args.ArgBool(i + 1);
            o.lvlReqMin = args.ArgInt(i + 2);
            o.lvlReqMax = args.ArgInt(i + 3);
            // Steps over the three values, and the loop's own ++i then reaches the next option.
            // With "/lvlReq 1 10 50" at token 6, the values are tokens 7 to 9, i becomes 9 and
            // reading goes on at 10.
            i += 3;
        } else if (args.ArgIs(i, "/eloReq") && has(3)) {
            o.eloReq = args.ArgBool(i + 1);
            o.eloReqMin = args.ArgInt(i + 2);
            o.eloReqMax = args.ArgInt(i + 3);
            i += 3;
        } else {
            args.UnknownArg(i, "ccmd.backend");
        }
    }
    return o;
}

// Each text field of a request goes through here, so an "&" or "=" in a room name cannot start a
// new field. Null becomes an empty field.
std::string encoded(const char* text) { return urlEncode(text != nullptr ? text : ""); }

void createGame(const CConsoleArgs& args) {
    std::string room;
    symGet("CreateRoomName", room);
    // A room without a name of its own takes the player's name.
    if (room.empty()) symGet("P_Name", room);
    const SRoomOptions o = readRoomOptions(args);
    const int canary = patchChannel() == kPatchChannelCanary ? 1 : 0;
    // The format and the arguments must be changed together, as they match by position only. The
    // encoded strings are temporaries that live until backendPost returns, so their c_str pointers
    // hold for the call.
    backendPost("creategame", nullptr, nullptr,
                "mode=%d&maxplayers=%d&map=%s&location=%s&reqName=%s&pin=%d&pinToSpec=%d&fullAI=%d&canary=%d"
                "&ult=%d&hyper=%d&otDmg=%d&lvl=%d&elo=%d&lvlReq=%d&lvlReqMin=%d&lvlReqMax=%d&eloReq=%d"
                "&eloReqMin=%d&eloReqMax=%d",
                args.ArgInt(2), args.ArgInt(3), encoded(args.Arg(4)).c_str(), encoded(args.Arg(5)).c_str(),
                encoded(room.c_str()).c_str(), o.pin, o.pinToSpec ? 1 : 0, o.fullAI ? 1 : 0, canary, o.ult, o.hyper,
                o.otDmg ? 1 : 0, localPlayerLevel(), playerElo(), o.lvlReq ? 1 : 0, o.lvlReqMin, o.lvlReqMax,
                o.eloReq ? 1 : 0, o.eloReqMin, o.eloReqMax);
    backendRefreshPinDisplay();
}

void joinGame(const CConsoleArgs& args, bool spectator) {
    int pin = 0;
    // The PIN is optional and stays 0 without a token 4. A spectator's token 4 must first pass the
    // integer test, otherwise the PIN stays 0; a player's token is converted without that test.
    if (args.HasArgs(5) && (!spectator || args.ArgIsInt(4, 0))) pin = args.ArgInt(4);
    backendJoinGame(args.Arg(2), args.Arg(3), pin, spectator);
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

struct CBackendCommandRows {
    using SRow = SCommandRow<CBackendCommand>;
    static const SRow kRows[];
    static const size_t kCount;

    // Sends nothing until connected, and each part also waits for its own flag, so local values do
    // not replace account data that has not been loaded yet. "backend save" covers both parts,
    // "backend save loadout" only the loadout, and a line with other words alone sends neither.
    static void Save(CBackendCommand& self, CConsoleArgs& args) {
        if (!flagIsSet("_Connected_")) return;
        const bool all = args.NumArgsIs(2);
        if (flagIsSet("_GotLoadout_") && (all || lineHasWord(args, "loadout"))) backendSaveLoadout(true);
        if (flagIsSet("_GotSettings_") && (all || lineHasWord(args, "settings")))
            backendSaveSettings(self.settings_, true);
    }
    static void AddSettings(CBackendCommand& self, CConsoleArgs& args) {
        for (int i = 2; i < args.tokenCount; ++i) self.AddSetting(args.Arg(i));
    }
    static void StatOnce(CBackendCommand& self, CConsoleArgs& args) {
        // The second member of insert's result is true only when the text was not in the set, so a
        // repeat sends nothing until "statOnceClear". The text is passed as an argument to "%s",
        // so a percent sign in it is not read as a format.
        if (self.sentOnce_.insert(args.Arg(2)).second) backendPutStats("%s", args.Arg(2));
    }
};

// The number counts "backend" and the sub-command too, so "creategame" with its four required
// arguments has 6. Rows with false accept further tokens, as the optional ones of "login", "save"
// and "joingame" need. "login" must stay the first row, because Execute recognises it by that
// place.
const CBackendCommandRows::SRow CBackendCommandRows::kRows[] = {
    {"login", 3, false,
     [](CBackendCommand&, CConsoleArgs& a) {
         const char* password = a.HasArgs(4) ? a.Arg(3) : "****";
         // The tokens are names of symbols, not the log-in data itself. The password's symbol is
         // made secret before the log-in reads it.
         symAddSecret(password);
         backendLoginFromSymbols(a.Arg(2), password);
     }},
    {"googleLogin", 2, false, [](CBackendCommand&, CConsoleArgs&) { startBrowserLogin(BrowserLoginProvider::google); }},
    {"plimoLogin", 2, false, [](CBackendCommand&, CConsoleArgs&) { startBrowserLogin(BrowserLoginProvider::plimo); }},
    {"googleLoginComplete", 3, false,
     [](CBackendCommand&, CConsoleArgs& a) {
         queueAsyncNotice();
         backendLoginAuthTicket(a.Arg(2));
     }},
    {"googleLoginError", 3, false, [](CBackendCommand&, CConsoleArgs& a) { backendLoginError(a.Arg(2)); }},
    {"loginContinue", 2, false,
     [](CBackendCommand&, CConsoleArgs&) {
         queueAsyncNotice();
         backendLoginContinue();
     }},
    {"signout", 2, false, [](CBackendCommand&, CConsoleArgs&) { backendSignout(); }},
    {"setremember", 3, true, [](CBackendCommand&, CConsoleArgs& a) { backendSetRemember(a.ArgBool(2)); }},
    {"redeem", 3, true, [](CBackendCommand&, CConsoleArgs& a) { backendRedeemCode(a.Arg(2)); }},
    {"referredby", 3, true, [](CBackendCommand&, CConsoleArgs& a) { backendSetReferralUser(a.Arg(2)); }},
    {"setforget", 3, true, [](CBackendCommand&, CConsoleArgs& a) { backendSetRemember(!a.ArgBool(2)); }},
    {"save", 2, false, &CBackendCommandRows::Save},
    {"loadNewLoadouts", 3, false,
     [](CBackendCommand&, CConsoleArgs& a) {
         // JSON may contain blanks, which would split it into several tokens, so the rest of the
         // line is taken instead of Arg(2). The string stays alive in this scope while the reader
         // works on its pointer.
         const std::string text = a.GetRestFrom(2);
         backendLoadNewLoadouts(text.data(), text.size());
     }},
    {"loadSettings", 3, false,
     [](CBackendCommand&, CConsoleArgs& a) {
         const std::string text = a.GetRestFrom(2);
         backendLoadSettings(text.data(), text.size());
     }},
    {"addsettingsyms", 3, false, &CBackendCommandRows::AddSettings},
    {"signup", 2, false, [](CBackendCommand&, CConsoleArgs&) { openPageOfSymbol("BackendSignupUrl"); }},
    {"forgot", 2, false, [](CBackendCommand&, CConsoleArgs&) { openPageOfSymbol("BackendForgotUrl"); }},
    {"creategame", 6, false, [](CBackendCommand&, CConsoleArgs& a) { createGame(a); }},
    {"joingame", 4, false, [](CBackendCommand&, CConsoleArgs& a) { joinGame(a, false); }},
    {"spectategame", 4, false, [](CBackendCommand&, CConsoleArgs& a) { joinGame(a, true); }},
    {"result", 3, false,
     [](CBackendCommand&, CConsoleArgs& a) {
         const int code = a.ArgInt(2);
         // A code without a registered handler is ignored.
         if (NetErrorHandler handler = netErrorHandler(code)) handler(code);
     }},
    {"viewterms", 2, false,
     [](CBackendCommand&, CConsoleArgs&) {
         const std::string address = makerPageAddress(netSettings().webPages, kTermsPagePath);
         if (!address.empty()) openUrl(address.c_str());
     }},
    {"stat", 3, false, [](CBackendCommand&, CConsoleArgs& a) { backendPutStats("%s", a.Arg(2)); }},
    {"statOnceClear", 2, false, [](CBackendCommand& self, CConsoleArgs&) { self.ClearSentOnce(); }},
    {"statOnce", 3, false, &CBackendCommandRows::StatOnce},
    {"declineDropOffer", 2, false, [](CBackendCommand&, CConsoleArgs&) { backendDeclineDropOffer(); }},
};
// The struct declares kRows without a size, so its length can only be taken here, after the
// definition.
const size_t CBackendCommandRows::kCount = sizeof kRows / sizeof kRows[0];

void CBackendCommand::Execute(CConsoleArgs& args) {
    if (!args.HasArgs(2)) return;
    // The lookup and the token count are separate steps, so that a known sub-command with a wrong
    // count can be told from an unknown one below.
    const CBackendCommandRows::SRow* row =
        findCommandRow(CBackendCommandRows::kRows, CBackendCommandRows::kCount, args);
    if (row != nullptr && row->HasTokens(args)) {
        row->run(*this, args);
        return;
    }
    // Too few tokens do nothing, except for "login", which ends as unrecognised.
    if (row != nullptr && row != &CBackendCommandRows::kRows[0]) return;
    args.UnknownArg(1, "ccmd.backend");
}

// Adds one symbol name to the list that "save" sends. Null, empty and already listed names change
// nothing, so scripts and the settings reader may name the same symbol repeatedly; the comparison
// is case-sensitive and the order of first adding is kept.
void CBackendCommand::AddSetting(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    // Secrets are refused here, at the one place where names enter the list, which keeps them out
    // of what backendSaveSettings is given.
    if (symIsSecret(name)) {
        consoleDebugLogf("backend: the secret '%s' is never a saved setting", name);
        return;
    }
    for (const std::string& s : settings_)
        if (s == name) return;
    settings_.emplace_back(name);
}

void CBackendCommand::ClearSentOnce() {
    sentOnce_.clear();
}

void CBackendCommand::ResetForTest() {
    settings_.clear();
    sentOnce_.clear();
}

namespace {

// The command stands before the registrar on purpose: objects of one source file are constructed
// in the order of their definitions, so the registrar receives a finished command.
CBackendCommand   theBackendCommand;
CConsoleRegistrar backendRegistrar(theBackendCommand, "backend",
                                   "backend login <email sym> [password sym] | googleLogin | plimoLogin | "
                                   "googleLoginComplete <ticket> | googleLoginError <text> | loginContinue | "
                                   "signout | setremember <0|1> | redeem <code> | referredby <user> | "
                                   "setforget <0|1> | save [loadout] [settings] | loadNewLoadouts <json> | "
                                   "loadSettings <json> | addsettingsyms <names...> | signup | forgot | "
                                   "creategame <mode> <max> <map> <location> [options] | "
                                   "joingame|spectategame <name> <id> [pin] | result <code> | viewterms | "
                                   "stat <text> | statOnceClear | statOnce <text> | declineDropOffer");

}  // namespace

CBackendCommand& backendCommand() {
    return theBackendCommand;
}

void backendJoinGame(const char* name, const char* id, int pin, bool spectator) {
    // With a connection already present nothing is sent, and the recorded joined game stays as it
    // was.
    if (netGetConnection() != nullptr) return;
    if (name == nullptr) name = "";
    if (id == nullptr) id = "";
    // The joined game's number: the token's leading digits ("12x" is 12;
    // none is 0).
    uint64_t number = 0;
    // Stops at the first character that is not a digit, which includes the terminator of an empty
    // id. A number too large for 64 bits wraps around. The request below still carries the id text
    // in full, so "12x" is recorded as 12 but sent as "12x".
    for (const char* c = id; *c >= '0' && *c <= '9'; ++c) number = number * 10u + static_cast<uint64_t>(*c - '0');
    netClient().SetJoined(name, number);
    const std::string room = encoded(name);
    const std::string game = encoded(id);
    // Only a player's request carries level and Elo; a spectator's leaves both fields out.
    if (spectator)
        backendPost("joingame", nullptr, nullptr, "name=%s&id=%s&pin=%d&spectator=1", room.c_str(), game.c_str(), pin);
    else
        backendPost("joingame", nullptr, nullptr, "name=%s&id=%s&pin=%d&spectator=0&lvl=%d&elo=%d", room.c_str(),
                    game.c_str(), pin, localPlayerLevel(), playerElo());
    backendRefreshPinDisplay();
}

// ---------------------------------------------------------------------------
// Readers

bool backendLoadNewLoadouts(const char* text, size_t length) {
    // On text that is not an object it returns before any symbol is set and leaves "_GotLoadout_"
    // alone. Past that point, entries of an unexpected type are skipped one by one and the load
    // still counts as done.
    std::vector<JsonToken> top;
    const char* base = nullptr;
    if (!topLevelObject(text, length, kLoadoutJsonTokens, base, top)) {
        consoleDebugLogf("backend loadNewLoadouts: not a JSON object, nothing loaded");
        return false;
    }
    // These point into top, which must not change until both arrays have been read. Noting them
    // first makes the order of the keys in the text irrelevant: per-craft loadouts are handled
    // before the presets either way.
    const JsonToken* presets = nullptr;
    const JsonToken* perCraft = nullptr;
    for (size_t i = 0; i + 1 < top.size(); i += 2) {
        const JsonToken& key = top[i];
        const JsonToken& value = top[i + 1];
        if (jsonKeyIs(base, key, "Active", true) && isScalar(value))
            symSetInt("ActiveLoadout", jsonTokenToInt(base, value));
        else if (jsonKeyIs(base, key, "Loadouts", true) && value.type == kJsonArray)
            presets = &value;
        else if (jsonKeyIs(base, key, "PerQVLoadouts", true) && value.type == kJsonArray)
            perCraft = &value;
    }
    if (perCraft != nullptr) {
        std::vector<JsonToken> objects;
        if (children(base + perCraft->start, static_cast<size_t>(perCraft->length), kLoadoutJsonTokens, objects))
            for (const JsonToken& o : objects)
                if (o.type == kJsonObject)
                    if (CGameAppBase* app = getGameApp())
                        app->ReadLoadoutJson(base + perCraft->start + o.start, o.length);
    }
    if (presets != nullptr) {
        std::vector<JsonToken> objects;
        // The position in the array is the preset number. An entry that is not an object leaves
        // its preset untouched without renumbering the later ones, and entries from
        // kLoadoutPresets on are ignored.
        if (children(base + presets->start, static_cast<size_t>(presets->length), kLoadoutJsonTokens, objects))
            for (size_t n = 0; n < objects.size() && n < static_cast<size_t>(kLoadoutPresets); ++n)
                if (objects[n].type == kJsonObject) readPreset(base + presets->start, objects[n], static_cast<int>(n));
    }
    // Comes after the symbols are filled, since it works on what was just loaded. Save makes the
    // same call with true.
    backendSaveLoadout(false);
    // From here on Save may send the loadout.
    symSet("_GotLoadout_", "1");
    consoleQueue("loadout customizeinit", kCustomizeInitDelay);
    return true;
}

bool backendLoadSettings(const char* text, size_t length) {
    // Fills symbols from the pairs of one flat object. The names come from the text itself, so
    // each is checked before it is set, and a rejected pair does not stop the ones after it.
    std::vector<JsonToken> top;
    const char* base = nullptr;
    if (!topLevelObject(text, length, kSettingsJsonTokens, base, top)) {
        consoleDebugLogf("backend loadSettings: not a JSON object, nothing loaded");
        return false;
    }
    std::vector<std::string> loaded;
    for (size_t i = 0; i + 1 < top.size(); i += 2) {
        const JsonToken& key = top[i];
        const JsonToken& value = top[i + 1];
        if (key.type != kJsonString) continue;
        if (jsonKeyIs(base, key, "input", false)) {
            // The bindings are handed on as raw JSON text. This must come before the scalar test,
            // which would skip them when they are an object or array.
            loadBindingsJson(base + value.start, static_cast<size_t>(value.length));
            continue;
        }
        if (!isScalar(value)) continue;
        const std::string name = jsonUnescape(base + key.start, static_cast<size_t>(key.length));
        // An escaped zero character inside a key would end the name early when it is passed as a C
        // string, and a different symbol would be set. Such names and empty ones are skipped.
        if (name.empty() || std::strlen(name.c_str()) != name.size()) continue;
        // Checked on the unescaped name, the same text that is set below, so escapes in the key
        // cannot hide a protected symbol.
        if (symIsProtected(name.c_str())) {
            consoleDebugLogf("backend loadSettings: the protected symbol '%s' is not set", name.c_str());
            continue;
        }
        setPeer(name, peerValue(base, value));
        // Kept in the settings list, so a later save sends it back even
        // when no script of this client names it.
        theBackendCommand.AddSetting(name.c_str());
    }
    // The loaded values count as saved: a save that follows with nothing
    // changed sends nothing.
    backendSaveSettings(theBackendCommand.SettingsList(), false);
    // Opens the settings part of Save, after the loaded values have been recorded as the saved
    // ones.
    symSet("_GotSettings_", "1");
    consoleQueue("varn settingsInit");
    return true;
}

void backendForgetSettings() {
    // Empties the values but keeps the names in the list. Symbols that do not exist are passed
    // over, so none is created just to be empty.
    for (const std::string& name : theBackendCommand.SettingsList())
        if (symExists(name.c_str())) symSet(name.c_str(), "");
}

void backendRefreshPinDisplay() {
    // Only hides: with a setting other than 0 the symbol keeps its present text, and the PIN
    // itself is not written here. Creating and joining a room both call this after their request.
    if (symGetInt("GameShowRoomPIN") == 0) symSet("PrivateRoomPin", kPinMask);
}
