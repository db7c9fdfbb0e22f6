/*
 * Turns the game's online actions into backend requests: a function builds a URL-encoded form or a
 * JSON text and hands it to `post` or `put`, which queue it on the backend connection; nothing is
 * sent from here. The answer comes back later through the completion passed along, and with a null
 * completion its lines run as backend console lines. The two save functions remember a digest of
 * the last text they built, so an unchanged loadout or settings text is not queued again. For
 * tests, `post` and `put` can also keep the latest request of an endpoint, which a test can then
 * read and answer without a connection.
 */
#include "game/online/backendEndpoints.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoStringBuilder.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"

namespace {

// The latest request kept for one endpoint; a newer request to the same endpoint replaces it.
// `pending` stays true until a test has answered it.
struct Waiting {
    std::string       body;
    BackendCompletion completion = nullptr;
    bool              pending    = false;
};

// Built on first use and keyed by endpoint name alone, so requests that share an endpoint, such as
// the two "queryJson" queries, overwrite each other here.
std::map<std::string, Waiting>& waiting() {
    static std::map<std::string, Waiting> requests;
    return requests;
}

// Whether the requests are kept for the test hook: only once a test asked
// for it; the program never keeps a body.
bool g_keepForTests = false;

// Digests of the last loadout and settings texts built, whether or not they were sent; 0 until the
// first one.
uint32_t g_loadoutDigest  = 0;
uint32_t g_settingsDigest = 0;

// A length of zero or less becomes 0 before the cast, since a negative int would turn into a huge
// size_t.
void answerAsConsole(const char* body, int length, void*) {
    runAnswerAsConsole(body, length > 0 ? static_cast<size_t>(length) : 0);
}

// Passed where the answer must have no effect: null would not do, because it makes the answer's
// lines run as console lines.
void answerIgnored(const char*, int, void*) {}

void armyConfigured(const char* body, int length, void*) {
    onConfigureArmyAnswer(body, length > 0 ? static_cast<size_t>(length) : 0);
}

// The completion the connection runs; null means the answer's lines are
// backend console lines. The test hook needs a real function to call.
BackendCompletion effective(BackendCompletion completion) {
    return completion != nullptr ? completion : answerAsConsole;
}

// The form goes in as the argument of "%s", not as the format itself, because URL encoding leaves
// sequences such as "%20" that printf would read as conversions.
void post(const char* endpoint, BackendCompletion completion, const std::string& form) {
    if (g_keepForTests) waiting()[endpoint] = {form, effective(completion), true};
    backendPost(endpoint, completion, nullptr, "%s", form.c_str());
}

// For bodies that are not forms: the bytes go out with an explicit length, neither URL-encoded nor
// run through a format.
void put(const char* endpoint, BackendCompletion completion, const std::string& body) {
    if (g_keepForTests) waiting()[endpoint] = {body, effective(completion), true};
    backendPut(endpoint, body.data(), body.size(), completion, nullptr);
}

// Null counts as empty, so the key is still sent with no value, as in "hash=".
std::string encoded(const char* text) {
    return urlEncode(text != nullptr ? text : "");
}


void appendSymbol(std::string& out, const char* name) {
    jsonAppendString(out, symGetPtr(name));
}

// The key is written without escaping, so it must hold no quote or backslash. The comma between
// members is left to the caller.
void appendMember(std::string& out, const char* key, const char* symbol) {
    out += '"';
    out += key;
    out += "\":";
    appendSymbol(out, symbol);
}

// "key":["<sym>",...] with the names the format gives for first..last.
template <typename NameOf>
void appendArray(std::string& out, const char* key, int first, int last, NameOf nameOf) {
    out += '"';
    out += key;
    out += "\":[";
    // Both ends are included: 1 to 3 gives three entries, with commas only between them. The
    // temporary name lives until the append has returned.
    for (int i = first; i <= last; ++i) {
        if (i != first) out += ',';
        appendSymbol(out, nameOf(i).c_str());
    }
    out += ']';
}

// The format must take exactly two ints, in the order a, b: "AL%dF%d" with 2 and 5 gives "AL2F5".
// Names are cut at 63 characters.
std::string formatted(const char* format, int a, int b) {
    char name[64];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

std::string formatted(const char* format, int a) {
    char name[64];
    std::snprintf(name, sizeof name, format, a);
    return name;
}

// Declared ahead because `backendCreateFaction` passes it on before its definition, which is
// further down in the same unnamed namespace.
void factionCreated(const char*, int, void*);

}  // namespace

void backendRequestMessages() { post("messages", nullptr, ""); }
void backendRequestPrices(const char* hash, BackendCompletion c) { post("prices", c, "hash=" + encoded(hash)); }
void backendRequestGameData(const char* hash, BackendCompletion c) { post("gameData", c, "hash=" + encoded(hash)); }
void backendRequestPatchNotes(const char* hash, BackendCompletion c) {
    post("patchNotes", c, "hash=" + encoded(hash));
}
void backendRequestFaq(const char* hash, BackendCompletion c) { post("faq", c, "hash=" + encoded(hash)); }
void backendRequestAutoExecSrv(BackendCompletion c) { post("autoExecSrv", c, ""); }
void backendRedeemVipDiamonds() { post("redeemVIPDiamonds", nullptr, ""); }
void backendCompletePromoQuest(const char* quest, BackendCompletion c) {
    post("completePromoQuest", c, "quest=" + encoded(quest));
}
void backendRedeemQuest(const char* quest) { post("redeemQuest", nullptr, "quest=" + encoded(quest)); }
void backendCompleteGame(const std::string& report) { put("completeGame", nullptr, report); }

void backendPurchase(const char* name, int index, int kudos, int diamonds) {
    post("purchase", nullptr,
         "name=" + encoded(name) + "&index=" + std::to_string(index) + "&kudos=" + std::to_string(kudos) +
             "&diamonds=" + std::to_string(diamonds));
}

void backendPurchaseDropOffer(const char* name, int kudos, int diamonds) {
    post("purchaseDropOffer", nullptr,
         "name=" + encoded(name) + "&kudos=" + std::to_string(kudos) + "&diamonds=" + std::to_string(diamonds));
}

void backendDeclineDropOffer() { post("declineDropOffer", nullptr, ""); }

void backendPurchaseBoost(int index, int diamonds) {
    post("purchaseBoost", nullptr, "index=" + std::to_string(index) + "&diamonds=" + std::to_string(diamonds));
}

void backendPurchaseFactionTag(const char* tag) { post("purchaseFactionTag", nullptr, "tag=" + encoded(tag)); }
void backendUseItem(const char* item) { post("useItem", answerIgnored, "item=" + encoded(item)); }
void backendOpenCrate(const char* item) { post("openCrate", answerIgnored, "item=" + encoded(item)); }
void backendTakeReferralFactionTag() { post("takeReferralFactionTag", nullptr, ""); }

void backendGetPurchaseData(const char* provider, bool sandbox, const char* type, int index, const char* name,
                            BackendCompletion c) {
    // A null or empty name is sent as the word "NULL", so the field is never blank. The sandbox
    // field is left out entirely when the flag is off, rather than sent as 0.
    const char* shownName = name != nullptr && name[0] != '\0' ? name : "NULL";
    post("getPurchaseData", c,
         "type=" + encoded(type) + "&index=" + std::to_string(index) + "&name=" + encoded(shownName) +
             "&provider=" + encoded(provider) + (sandbox ? "&sandbox=1" : "") + "&currency=USD");
}

namespace {
// The answer says nothing the client reads: the purchase is done, and the
// wallet and the wait are the program's own lines, not the backend's.
void paypalPurchaseDone(const char*, int, void*) {
    // Completions are not called for failed answers, so these two lines are queued only once the
    // backend has accepted the purchase.
    consoleQueue("wallet diamondPurchaseSuccess");
    consoleQueue("timer clearAsyncWait");
}
}  // namespace

void backendPaypalClientPurchase(const char* token) {
    post("paypalClientPurchase", paypalPurchaseDone, "token=" + encoded(token));
}

void backendGetWallet(bool withInventory) { post("getWallet", nullptr, withInventory ? "inventory=1" : ""); }
void backendRequestInventory(BackendCompletion c) { post("getInventory", c, ""); }

namespace {
// Handles the answer's lines first, as a null completion would, and then queues a request for the
// wallet with the inventory. A failed answer never gets here, so it causes no wallet request.
void redeemAnswered(const char* body, int length, void* user) {
    answerAsConsole(body, length, user);
    backendGetWallet(true);
}
}  // namespace

void backendRedeemCode(const char* code) {
    post("redeem", redeemAnswered, "promo=" + encoded(code) + "&submit=Submit");
}

void backendSetReferralUser(const char* user) {
    if (user == nullptr) return;
    for (const char* p = user; *p != '\0'; ++p) {
        const char c = *p;
        // Explicit ASCII ranges keep the test independent of the locale. One character outside
        // them, such as a blank or an accented letter, drops the whole request silently.
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return;
    }
    post("setreferralusername", nullptr, "user=" + encoded(user));
}

void backendCreateFaction(const char* name, const char* tag, const char* style) {
    post("factioncreate", factionCreated,
         "name=" + encoded(name) + "&tag=" + encoded(tag) + "&style=" + encoded(style));
}

void backendListGames(BackendCompletion c) { post("listgames", c, ""); }
void backendQueryPings(BackendCompletion c) { post("queryJson", c, "get=pings"); }
void backendQueryQuestsData(BackendCompletion c) { post("queryJson", c, "get=questsData"); }
void backendPartyLink(const char* key) { post("partylink", nullptr, "key=" + encoded(key)); }
void backendGameLink(const char* key) { post("gamelink", nullptr, "key=" + encoded(key)); }

// The flag swaps only the order of "Units" and "Parts" in the text; the members and their values
// are the same either way.
std::string backendCraftSetupBody(bool partsFirst) {
    std::string out = "{";
    appendMember(out, "Pilot", "PilotLocal");
    out += ',';
    appendMember(out, "Varn", "VarnLocal");
    out += ',';
    appendMember(out, "Color", "TeamColorWithLvl");
    out += ',';
    appendMember(out, "Item", "ItemLocal");
    out += ',';
    appendArray(out, "Flair", 1, 3, [](int i) { return formatted("Flair%dLocal", i); });
    out += ',';
    appendArray(out, "Pets", 1, 3, [](int i) { return formatted("Pet%dLocal", i); });
    const auto units = [&out] {
        // The second number is fixed at 0, so the eight names run from ArmySlot0Custom0 to
        // ArmySlot7Custom0.
        appendArray(out, "Units", 0, 7, [](int i) { return formatted("ArmySlot%dCustom%d", i, 0); });
    };
    const auto parts = [&out] { appendArray(out, "Parts", 1, 8, [](int i) { return formatted("Part%dLocal", i); }); };
    out += ',';
    partsFirst ? parts() : units();
    out += ',';
    partsFirst ? units() : parts();
    out += '}';
    return out;
}

std::string backendArmyBody() { return backendCraftSetupBody(false); }

void backendConfigureArmy() { put("configureArmy", armyConfigured, backendArmyBody()); }

std::string backendLoadoutBody() {
    std::string out = "{\n\"Loadouts\":[";
    for (int n = 0; n < 8; ++n) {
        if (n != 0) out += ',';
        out += '{';
        appendMember(out, "Pilot", formatted("ALP%d", n).c_str());
        out += ',';
        appendMember(out, "Varn", formatted("ALQV%d", n).c_str());
        out += ',';
        appendMember(out, "Color", formatted("ALCWL%d", n).c_str());
        out += ',';
        appendMember(out, "Item", formatted("ALI%d", n).c_str());
        out += ',';
        // The entry number comes first and the loadout number second: "AL3F5" is the third flair
        // of loadout 5. Pets and units follow the same order.
        appendArray(out, "Flair", 1, 3, [n](int i) { return formatted("AL%dF%d", i, n); });
        out += ',';
        appendArray(out, "Pets", 1, 3, [n](int i) { return formatted("AL%dP%d", i, n); });
        out += ',';
        appendArray(out, "Units", 0, 7, [n](int i) { return formatted("AL%dU%d", i, n); });
        out += '}';
    }
    out += "],\"PerQVLoadouts\":[";
    // The game object appends the array's elements itself; without one the array stays empty and
    // the text is still valid JSON.
    if (CGameAppBase* app = getGameApp()) app->WriteLoadoutsJson(out);
    out += "],\"Active\": ";
    const int active = symGetInt("ActiveLoadout");
    // A value of -1 is sent as loadout 0; other values go out as they are.
    out += std::to_string(active == -1 ? 0 : active);
    out += '}';
    return out;
}

std::string backendSettingsBody(const std::vector<std::string>& names) {
    std::string out = "{\n";
    for (const std::string& name : names) {
        const char* value = symGetPtr(name.c_str());
        // A name with no value is left out, key included, instead of being sent as an empty
        // string.
        if (value == nullptr) continue;
        jsonAppendString(out, name.c_str());
        out += ": ";
        jsonAppendString(out, value);
        // The comma can follow every pair because the "input" member always comes after the loop,
        // even when no name had a value.
        out += ",\n";
    }
    out += "\"input\":";
    CStringBuilder bindings;
    writeBindingsJson(bindings);
    out += bindings.CStr();
    out += "\n}\n";
    return out;
}

// With `send` false the digest is recorded and nothing is queued, which makes the current loadout
// the baseline for later saves. With `send` true the request is queued only if the text differs
// from the last one built.
void backendSaveLoadout(bool send) {
    const std::string body   = backendLoadoutBody();
    const uint32_t    digest = nameHashBytes(body.data(), body.size());
    if (send && digest != g_loadoutDigest) put("saveloadout", nullptr, body);
    g_loadoutDigest = digest;
}

// Works like `backendSaveLoadout` with its own digest. The digest covers the whole text, so the
// same names in another order count as a change.
void backendSaveSettings(const std::vector<std::string>& names, bool send) {
    const std::string body   = backendSettingsBody(names);
    const uint32_t    digest = nameHashBytes(body.data(), body.size());
    if (send && digest != g_settingsDigest) put("saveSettings", nullptr, body);
    g_settingsDigest = digest;
}

void backendQueueJoin(const char* location) {
    post("queuejoin", onQueueJoinAnswer,
         "location=" + encoded(location) + "&version=" + std::to_string(netProtocolVersion()));
}

void backendQueueStatus(int queueId, BackendCompletion c) { post("queuestatus", c, "id=" + std::to_string(queueId)); }
// The caller supplies the finished body, which goes out unchanged; the same holds for
// `backendMatchConfigure`.
void backendMatchJoin(const std::string& body) { put("mm/join", nullptr, body); }
void backendMatchConfigure(const std::string& setup) { put("mm/configure", nullptr, setup); }
void backendMatchReady(bool ready) { post("mm/ready", nullptr, ready ? "ready=1" : "ready=0"); }
void backendMatchDisconnect() { post("mm/disconnect", nullptr, ""); }

void backendSetBadge(char badge) {
    // The encoder takes a zero-terminated string, so the single character gets a terminator.
    // Encoding keeps a badge such as '&' from splitting the form.
    const char text[2] = {badge, '\0'};
    post("setBadge", nullptr, "badge=" + encoded(text));
}

namespace {

// The error text as the player reads it: its escapes resolved, control
// characters (a line break, a tab) shown as blanks.
std::string shownErrorText(std::string_view raw) {
    // Unescaping must come first: an escaped line break becomes a real control character only
    // here, and the loop below then blanks it.
    std::string out = jsonUnescape(raw.data(), raw.size());
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// The answer's text goes to the player as it stands: it is the argument of
// "%s", never part of a console line, so nothing in it is expanded or run.
void factionCreated(const char* body, int length, void*) {
    const std::string text = backendFactionAnswerText(body, length > 0 ? static_cast<size_t>(length) : 0);
    gameMessage(kMsgNotice, "%s", text.c_str());
}

}  // namespace

// Gives one of three texts: an internal error when the body is null or does not parse, success
// when the "Error" text is empty, otherwise the failure with that text.
std::string backendFactionAnswerText(const char* body, size_t length) {
    // The parser's tables are set up on demand, so this also works when nothing has parsed JSON
    // before.
    if (!jsonTablesReady()) jsonInitTables();
    CJsonRef answer;
    if (body == nullptr || !jsonParseDocument(body, length, answer))
        return "Failed to create faction: Internal error";
    const std::string error = shownErrorText(answer.Member("Error").AsString());
    if (error.empty())
        return "Faction successfully created!";
    // Holds 255 characters and the terminator. The fixed prefix takes 26, which leaves 229 for the
    // error text; snprintf cuts the rest.
    char text[256];
    std::snprintf(text, sizeof text, "Failed to create faction: %s", error.c_str());
    return text;
}

// An empty result means either that no request was kept or that its form was empty. Reading it
// leaves the request pending.
std::string backendLastFormForTest(const char* endpoint) {
    const auto found = waiting().find(endpoint);
    return found != waiting().end() ? found->second.body : std::string();
}

// Plays the connection's part in a test by running the kept completion with the given body. False
// means no request was kept for the endpoint or it has already been answered.
bool backendAnswerForTest(const char* endpoint, const std::string& body) {
    const auto found = waiting().find(endpoint);
    if (found == waiting().end() || !found->second.pending)
        return false;
    // Cleared before the completion runs, because the completion may send to the same endpoint
    // again; clearing it afterwards would mark that new request as answered.
    found->second.pending = false;
    if (found->second.completion != nullptr)
        found->second.completion(body.c_str(), static_cast<int>(body.size()), nullptr);
    return true;
}

// Also clears the digests, so a test's first save is compared with 0 and not with a text from an
// earlier test.
void backendEndpointsResetForTest(bool keep) {
    waiting().clear();
    g_keepForTests = keep;
    g_loadoutDigest  = 0;
    g_settingsDigest = 0;
}
