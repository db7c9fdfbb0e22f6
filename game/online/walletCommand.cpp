/*
 * Runs the "wallet" console command, through which the backend's lines and the menus change or act
 * on the account's state. Execute finds the sub-command in one table and its handler writes
 * StoreState, publishes symbols, queues menu lines or sends a backend request. Kudos and diamond
 * purchases go to the backend once price and balance fit. Cash purchases take several steps:
 * purchase data is requested, its answer opens the provider's page, confirmCashPurchase fetches
 * the wallet, and walletUnlockItemsDone reports the outcome. purchaseState and pendingPurchaseKey
 * link those steps, so they must be set before the request goes out. Price refreshes pass through
 * walletRequestPrices and onPricesAnswer.
 */
#include "game/online/walletCommand.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendEndpoints.h"
#include "game/online/commandRows.h"
#include "game/online/wallet.h"

namespace {

constexpr size_t kResultLineSize       = 128;   // a result line with its name, as the menus take it
// Counted in bytes, as factionTagOf cuts with substr.
constexpr size_t kFactionTagLength     = 6;
constexpr size_t kFactionFieldSize     = 32;
// Token budgets for answers parsed on the stack. An answer that fills its array is refused, since
// it may have been cut short, so the largest usable one has 127 tokens here and 15 for Steam.
constexpr int    kPurchaseDataTokens   = 128;
constexpr int    kSteamAnswerTokens    = 16;
// Used by updatePricesN when its line names no interval of its own.
constexpr int    kPricesEveryNDefault  = 16;
constexpr float  kReferredByDelay      = 1.0f;

// A missing argument reads as empty text, so the handlers can hash, compare or copy the result
// without a null test.
const char* arg(const CConsoleArgs& a, int i) {
    const char* text = a.Arg(i);
    return text != nullptr ? text : "";
}

// Item keys use all 32 bits, so they are read as 64-bit numbers and then cut down; a key above
// 2147483647 would not fit an int. The cast works modulo 2^32, so -1 and 4294967295 give the same
// key.
uint32_t keyArg(const CConsoleArgs& a, int i) {
    return static_cast<uint32_t>(a.ArgInt64(i));
}

// A line of the program's wording that ends with a name from outside: the
// name goes in as one token, without double quotes and control characters,
// and the line is queued as it stands, with the origin of the line that
// caused it (a backend line's follow-up runs only through the backend's
// allow-list). No name: the wording alone. A result line keeps to the
// size the menus take; a script name (`capped` false) is kept whole.
void queueWithName(const char* wording, const char* name, float delay = 0.0f, bool capped = true) {
    std::string line = wording;
    if (name != nullptr && name[0] != '\0') {
        std::string clean = name;
        peerTextClean(clean);
        // Three characters are held back besides the name, one of them for the blank. "menuCmd
        // UnlockFailed" has 20 characters, so the name may have 127 - 20 - 3 = 104. The comparison
        // comes first because the subtraction is unsigned and would wrap for a long wording.
        const size_t room = kResultLineSize - 1 > line.size() + 3 ? kResultLineSize - 1 - line.size() - 3 : 0;
        if (capped && clean.size() > room) clean.resize(room);
        line += ' ';
        consoleAppendToken(line, clean.data(), clean.size());
    }
    // Passing on the current origin keeps the queued line under the same restrictions as the line
    // being run now; queued without it, the follow-up would lose that link.
    consoleQueueExpanded(line.data(), line.size(), delay, nullptr, 0, consoleCurrentOrigin());
}

// At most six characters of the text after its leading blanks.
std::string factionTagOf(const std::string& text) {
    size_t from = 0;
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    // Text of blanks only leaves `from` at the size, for which substr gives an empty string and
    // does not throw. "  ABCDEFGH" gives "ABCDEF".
    return text.substr(from, kFactionTagLength);
}

// The inventory answer is a text of console lines, not JSON: its lines come back through this
// command's table. A negative length counts as 0 here and in the two callbacks below, because a
// plain cast to size_t would turn it into a huge size.
void requestInventoryAnswered(const char* body, int length, void*) {
    runAnswerAsConsole(body, length > 0 ? static_cast<size_t>(length) : 0);
    if (CGameAppBase* app = getGameApp()) app->CollectionScrollUpdate();
}

void purchaseDataAnswered(const char* body, int length, void*) {
    onPurchaseDataAnswer(body, length > 0 ? static_cast<size_t>(length) : 0);
}

void pricesAnswered(const char* body, int length, void*) {
    onPricesAnswer(body, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

struct CWalletCommandRows {
    using SRow = SCommandRow<CWalletCommand>;
    static const SRow   kRows[];
    static const size_t kCount;

    // The first balances after a log-out also set the display symbols, so the screens start at the
    // right numbers; later ones leave those alone, and the screens can count up to the new
    // balance. "wallet currency 100 50 2" gives 100 kudos, 50 diamonds, none locked and gold VIP.
    static void Currency(CWalletCommand& self, CConsoleArgs& a) {
        const int locked = a.HasArgs(6) ? a.ArgInt(5) : 0;
        setWalletBalances(a.ArgInt(2), a.ArgInt(3), locked, self.currencyAnswers_ == 0);
        ++self.currencyAnswers_;
        // Without the VIP argument both flags keep their values. With it exactly one or neither is
        // set: 1 silver, 2 gold, anything else clears both.
        if (a.HasArgs(5)) {
            const int vip = a.ArgInt(4);
            storeState().silverVip = vip == 1;
            storeState().goldVip = vip == 2;
        }
    }
    // Makes the next currency line count as the first one again, so the next account's balances
    // appear at once.
    static void NotifyLogout(CWalletCommand& self, CConsoleArgs&) { self.currencyAnswers_ = 0; }
};

namespace {

using Rows = CWalletCommandRows;

void goldVipTime(CWalletCommand&, CConsoleArgs& a) {
    storeState().goldVipSeconds = a.ArgInt(2);
    char text[64];
    formatDuration(storeState().goldVipSeconds, text, sizeof text);
    symSet("GoldVIPDuration", text);
}

void experience(CWalletCommand&, CConsoleArgs& a) {
    storeState().experience = a.ArgInt(2);
    symSetInt("P_Experience", storeState().experience);
    consoleQueue("varn updatexp");
}

void updatePrices(CWalletCommand&, CConsoleArgs& a) {
    // Stored before the request, because onPricesAnswer reads it when the answer comes. A line
    // without a command empties it, so that one left from an earlier refresh is not queued again.
    storeState().pendingPricesCommand = a.HasArgs(3) ? a.GetRestFrom(2) : std::string();
    walletRequestPrices();
}

// Limits how often a menu really asks for prices. With the default of 16, calls 1 to 15 queue the
// menu command at once with the prices already held; call 16 sends the request, leaves the menu
// command to onPricesAnswer and starts the count again. An interval of 1 or less asks on each
// call.
void updatePricesN(CWalletCommand&, CConsoleArgs& a) {
    StoreState& s = storeState();
    const int every = a.HasArgs(4) ? a.ArgInt(3) : kPricesEveryNDefault;
    ++s.pricesRequestCounter;
    if (s.pricesRequestCounter >= every) {
        consoleExecute("timer setAsyncWait 3");
        s.pendingPricesCommand = arg(a, 2);
        walletRequestPrices();
        s.pricesRequestCounter = 0;
    } else {
        queueWithName("menucmd", arg(a, 2), 0.0f, false);
    }
}

void resetLocalPrices(CWalletCommand&, CConsoleArgs&) {
    // With the hash wiped, the next price request carries an empty one and no longer refers to the
    // store answer read last.
    std::memset(storeState().priceHash, 0, sizeof storeState().priceHash);
    if (CGameAppBase* app = getGameApp()) app->ClearPricesReceived();
}

// The backend repeats its reports (after a purchase, at every log-in): a
// key a list already holds is not added again, so each list holds a key
// once, with its first report, the one every lookup reads.
void addKey(std::vector<uint32_t>& keys, uint32_t key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

// The member pointer says which field identifies a record, since the types name it differently:
// `key` in ItemExtras and RebuyUnlock, `hash` in RecurringQuestEntry.
template <typename Record>
void addRecord(std::vector<Record>& records, const Record& record, uint32_t Record::*key) {
    for (const Record& held : records)
        if (held.*key == record.*key) return;
    records.push_back(record);
}

// The arguments are finished item keys as numbers, while unlockBundle gets names and hashes them
// itself.
void unlockItems(CWalletCommand&, CConsoleArgs& a) {
    for (int i = 2; i < a.tokenCount; ++i) addKey(storeState().unlockedItems, keyArg(a, i));
}

// Unlike the other lists, a repeated key adds to the count held: "wallet inv 7 2 7 3" leaves one
// entry for key 7 with count 5. A full report sent again therefore needs clearInventory before it,
// or the counts add up twice. A last key without a count is ignored.
void inventoryPairs(CWalletCommand&, CConsoleArgs& a) {
    std::vector<InventoryEntry>& inventory = storeState().inventory;
    for (int i = 2; i + 1 < a.tokenCount; i += 2) {
        const uint32_t key = keyArg(a, i);
        const int32_t count = a.ArgInt(i + 1);
        bool added = false;
        for (InventoryEntry& e : inventory) {
            if (e.key != key) continue;
            // The sum stays a count: a pushed pair can be as large as the
            // number type, so it saturates instead of wrapping.
            const int64_t sum = static_cast<int64_t>(e.count) + count;
            // The 64-bit sum cannot overflow with two 32-bit counts: 2147483647 + 1 is computed
            // exactly and then held at 2147483647.
            e.count = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
            added = true;
            break;
        }
        if (!added) inventory.push_back({key, count});
    }
}

// Reads an item name followed by switches in any order; a switch not sent leaves its value at 0,
// and the last of a repeated switch counts.
void inventoryExtras(CWalletCommand&, CConsoleArgs& a) {
    ItemExtras extras;
    extras.key = itemNameHash(arg(a, 2));
    for (int i = 3; i < a.tokenCount;) {
        // A switch that is the last token has no value, so it falls through to the
        // unknown-argument report instead of reading past the line.
        const bool hasValue = i + 1 < a.tokenCount;
        if (hasValue && a.ArgIs(i, "/xp")) {
            extras.xp = a.ArgInt(i + 1);
            i += 2;
        } else if (hasValue && a.ArgIs(i, "/extras")) {
            extras.extras = a.ArgInt(i + 1);
            i += 2;
        } else {
            a.UnknownArg(i, "invMD error");
            // Skips just the unknown token, so the loop always moves on and a valid switch after
            // it is still read.
            ++i;
        }
    }
    addRecord(storeState().inventoryExtras, extras, &ItemExtras::key);
}

void unlockBundle(CWalletCommand&, CConsoleArgs& a) {
    for (int i = 2; i < a.tokenCount; ++i) addKey(storeState().unlockedBundles, itemNameHash(arg(a, i)));
}

// The arguments are the bundle's name, the time and the count, in the order of the RebuyUnlock
// fields.
void unlockBundleRebuy(CWalletCommand&, CConsoleArgs& a) {
    addRecord(storeState().rebuyUnlocks, {itemNameHash(arg(a, 2)), a.ArgInt64(3), a.ArgInt(4)}, &RebuyUnlock::key);
}

void requestInventory(CWalletCommand&, CConsoleArgs&) {
    backendRequestInventory(requestInventoryAnswered);
}

void buyDiamonds(CWalletCommand&, CConsoleArgs& a) {
    const int index = a.ArgInt(2);
    // The index comes from a console line and may be older than the package list now held, so one
    // outside the list is dropped without a request.
    if (index < 0 || index >= diamondPackageCount()) return;
    // Diamonds unlock no item or bundle. With state 0, confirmCashPurchase leaves the state alone
    // and walletUnlockItemsDone queues no success or failure line.
    storeState().purchaseState = 0;
    requestPurchaseData("diamonds", index, nullptr);
}

void purchaseBundle(CWalletCommand&, CConsoleArgs& a) {
    const int index = a.ArgInt(2);
    BundleView bundle;
    // A bundle the player owns is not sold twice.
    if (!getActiveBundleView(index, bundle) || isBundleOwnedForGood(bundle.name)) return;
    // The view only borrows the record's text, and a store answer can replace the record; the copy
    // keeps the name valid through the calls below.
    const std::string name = bundle.name;
    storeState().purchaseState = 1;
    storeState().pendingPurchaseKey = itemNameHash(name.c_str());
    requestPurchaseData("bundle", index, name.c_str());
}

// The price sent is the one in the offer held here, not one given on the line; an unknown index
// sends nothing.
void purchaseBoost(CWalletCommand&, CConsoleArgs& a) {
    const int index = a.ArgInt(2);
    BoostOfferRecord offer;
    if (!getBoostOffer(index, offer)) return;
    backendPurchaseBoost(index, offer.priceDiamonds);
}

// The result is set before the line is queued, so the menu that line opens can already read it.
void reportAndQueue(int result, const char* line) {
    walletReportResult(result);
    consoleQueue(line);
}

// The arguments are names of symbols, not the values themselves: each symbol's text is read first,
// and the request goes out only when all three are filled.
void factionCreate(CWalletCommand&, CConsoleArgs& a) {
    char name[kFactionFieldSize], tag[kFactionFieldSize], style[kFactionFieldSize];
    symGetBuf(arg(a, 2), name, sizeof name);
    symGetBuf(arg(a, 3), tag, sizeof tag);
    symGetBuf(arg(a, 4), style, sizeof style);
    if (name[0] != '\0' && tag[0] != '\0' && style[0] != '\0') backendCreateFaction(name, tag, style);
}

void factionTag(CWalletCommand&, CConsoleArgs& a) {
    const std::string tag = factionTagOf(arg(a, 2));
    symSetPeerValue("FactionTag", tag.data(), tag.size());
    symSetPeerValue("FactionTagActual", tag.data(), tag.size());
    consoleQueue("varnMenus editFactionTag");
}

void questRecurring(CWalletCommand&, CConsoleArgs& a) {
    // Each quest takes four tokens: name, time and two values. The bound requires all four, so an
    // incomplete group at the end is dropped.
    for (int i = 2; i + 3 < a.tokenCount; i += 4)
        addRecord(storeState().recurringQuests,
                  {nameHashNoCase(arg(a, i)), a.ArgInt64(i + 1), a.ArgInt(i + 2), a.ArgInt(i + 3)},
                  &RecurringQuestEntry::hash);
}

// Serves both the completed and the redeemed list. Hashing without regard to case matches how
// questState is keyed; an item key made with itemNameHash would not be found there.
void questHashes(std::vector<uint32_t>& list, const CConsoleArgs& a) {
    for (int i = 2; i < a.tokenCount; ++i) addKey(list, nameHashNoCase(arg(a, i)));
}

// The fourth number after the sub-command is the level 10 count; the third is only subtracted from
// the level 5 count. "wallet referrals 9 5 2 1" publishes total 9, level 5 count 5, level 10 count
// 1 and 5 - 2 = 3 redeemable.
void referrals(CWalletCommand&, CConsoleArgs& a) {
    symSetInt("ReferralsTotal", a.ArgInt(2));
    symSetInt("ReferralsAtLvl5", a.ArgInt(3));
    symSetInt("ReferralsAtLvl10", a.ArgInt(5));
    symSetInt("ReferralsLvl5Redeemable", a.ArgInt(3) - a.ArgInt(4));
}

void referredBy(CWalletCommand&, CConsoleArgs& a) {
    storeState().referredBy = a.HasArgs(3) ? arg(a, 2) : "";
    // Queued even without a name: the menu then gets the bare wording, and the stored name has
    // been emptied.
    queueWithName("varnMenus initReferredBy", storeState().referredBy.c_str(), kReferredByDelay);
}

void gameCompleted(CWalletCommand&, CConsoleArgs& a) {
    // The JSON may contain blanks, which the console splits into tokens, so the rest of the line
    // is taken as one text. The returned rewards can be dropped, as readMatchRewards hands them to
    // the results screen itself.
    const std::string text = a.GetRestFrom(2);
    readMatchRewards(text.data(), text.size());
}

void persistStats(CWalletCommand&, CConsoleArgs& a) {
    const std::string text = a.GetRestFrom(2);
    readPersistedStats(text.c_str());
    consoleQueue("varn updateAllStats");
}

// Null when the line carries no name, in which case queueWithName sends the wording alone.
const char* nameOrNone(const CConsoleArgs& a) {
    return a.HasArgs(3) ? arg(a, 2) : nullptr;
}

}  // namespace

// The number in a row counts "wallet" and the sub-command too, so handlers read their first
// argument at index 2: factionCreate's 5 stands for those two and three symbol names. Rows with an
// empty handler are needed as well, because Execute would otherwise report their lines as unknown.
const CWalletCommandRows::SRow CWalletCommandRows::kRows[] = {
    // Balances, VIP and boosts
    {"clear", 2, false, [](CWalletCommand&, CConsoleArgs&) { walletClear(); }},
    {"clearInventory", 2, false, [](CWalletCommand&, CConsoleArgs&) { walletClearInventory(); }},
    {"clearQuests", 2, false, [](CWalletCommand&, CConsoleArgs&) { walletClearQuests(); }},
    {"currency", 4, false, &Rows::Currency},
    {"goldVIPTime", 3, false, goldVipTime},
    {"experience", 3, false, experience},
    {"kudosBoost", 5, false,
     [](CWalletCommand&, CConsoleArgs& a) { setKudosBoost(a.ArgInt(2), a.ArgInt64(3), a.ArgInt(4)); }},
    {"xpBoost", 5, false,
     [](CWalletCommand&, CConsoleArgs& a) { setXpBoost(a.ArgInt(2), a.ArgInt64(3), a.ArgInt(4)); }},
    {"nextDailyReset", 3, false,
     [](CWalletCommand&, CConsoleArgs& a) { storeState().nextDailyReset = a.ArgInt64(2); }},
    // Store prices and menus
    {"callback", 3, false,
     [](CWalletCommand&, CConsoleArgs& a) { queueWithName("menucmd", arg(a, 2), 0.0f, false); }},
    {"updatePrices", 2, false, updatePrices},
    {"updatePricesN", 3, false, updatePricesN},
    {"resetLocalPrices", 2, false, resetLocalPrices},
    // Unlocks and inventory
    {"unlockItems", 2, false, unlockItems},
    {"inv", 2, false, inventoryPairs},
    {"invMD", 3, false, inventoryExtras},
    {"unlockBundle", 3, false, unlockBundle},
    {"unlockBundleR", 5, false, unlockBundleRebuy},
    {"unlockItemsDone", 2, false, [](CWalletCommand&, CConsoleArgs&) { walletUnlockItemsDone(); }},
    {"lastdrop", 2, false,
     [](CWalletCommand&, CConsoleArgs& a) { storeState().lastDropItem = a.HasArgs(3) ? arg(a, 2) : ""; }},
    {"doRequestInventory", 2, false, requestInventory},
    {"useItem", 3, true, [](CWalletCommand&, CConsoleArgs& a) { backendUseItem(arg(a, 2)); }},
    {"openCrate", 3, true, [](CWalletCommand&, CConsoleArgs& a) { backendOpenCrate(arg(a, 2)); }},
    // Purchases and their results
    {"purchaseSuccess", 2, false, [](CWalletCommand&, CConsoleArgs& a) { reportUnlockSuccess(nameOrNone(a)); }},
    {"purchaseFail", 2, false, [](CWalletCommand&, CConsoleArgs& a) { reportUnlockFailure(nameOrNone(a), 2); }},
    {"purchaseDropOfferSuccess", 2, false,
     [](CWalletCommand&, CConsoleArgs& a) {
         walletReportResult(1);
         queueWithName("menuCmd UnlockDropOfferSuccessfull", nameOrNone(a));
     }},
    {"purchaseDropOfferFail", 2, false,
     [](CWalletCommand&, CConsoleArgs& a) {
         walletReportResult(2);
         queueWithName("menuCmd UnlockDropOfferFailed", nameOrNone(a));
     }},
    {"buyDiamonds", 3, true, buyDiamonds},
    {"purchaseBundle", 3, true, purchaseBundle},
    {"diamondPurchaseSuccess", 2, false, [](CWalletCommand&, CConsoleArgs&) { confirmCashPurchase(); }},
    {"purchaseBoost", 3, true, purchaseBoost},
    {"purchaseBoostSuccess", 2, false,
     [](CWalletCommand&, CConsoleArgs&) { reportAndQueue(1, "menuCmd BoostPurchaseSuccessfull"); }},
    {"purchaseBoostFail", 2, false,
     [](CWalletCommand&, CConsoleArgs&) { reportAndQueue(0, "menuCmd BoostPurchaseFailed"); }},
    {"allowSandbox", 2, false,
     [](CWalletCommand&, CConsoleArgs& a) { storeState().allowSandbox = std::strcmp(arg(a, 2), "1") == 0; }},
    // Faction tag
    {"factionCreate", 5, true, factionCreate},
    {"purchaseFactionTag", 3, true,
     [](CWalletCommand&, CConsoleArgs& a) { backendPurchaseFactionTag(factionTagOf(a.GetRestFrom(2)).c_str()); }},
    {"purchaseFactionTagSuccess", 2, false,
     [](CWalletCommand&, CConsoleArgs&) { reportAndQueue(1, "menuCmd FactionTagPurchaseSuccessfull"); }},
    {"purchaseFactionTagFail", 2, false,
     [](CWalletCommand&, CConsoleArgs&) { reportAndQueue(0, "menuCmd FactionTagPurchaseFailed"); }},
    {"takeReferralFactionTag", 2, false, [](CWalletCommand&, CConsoleArgs&) { backendTakeReferralFactionTag(); }},
    {"takeReferralFactionTagSuccess", 2, false, [](CWalletCommand&, CConsoleArgs&) {}},
    {"takeReferralFactionTagFail", 2, false, [](CWalletCommand&, CConsoleArgs&) {}},
    {"factionTag", 3, false, factionTag},
    // Quests, referrals and stats
    {"recurringTS", 3, true, [](CWalletCommand&, CConsoleArgs& a) { storeState().recurringTime = a.ArgInt64(2); }},
    {"questRecurring", 2, false, questRecurring},
    {"questCompleted", 2, false,
     [](CWalletCommand&, CConsoleArgs& a) { questHashes(storeState().completedQuests, a); }},
    {"questRedeemed", 2, false, [](CWalletCommand&, CConsoleArgs& a) { questHashes(storeState().redeemedQuests, a); }},
    {"redeemQuest", 3, true, [](CWalletCommand&, CConsoleArgs& a) { redeemQuestIfCompleted(arg(a, 2)); }},
    {"redeemReferralQuest", 3, false, [](CWalletCommand&, CConsoleArgs& a) { backendRedeemQuest(arg(a, 2)); }},
    {"questRedeemFail", 2, false, [](CWalletCommand&, CConsoleArgs&) { consoleQueue("menuCmd QuestRedeemFail"); }},
    {"questRedeemSuccess", 2, false,
     [](CWalletCommand&, CConsoleArgs&) { consoleQueue("menuCmd QuestRedeemSuccess"); }},
    {"referrals", 6, true, referrals},
    {"referredby", 2, false, referredBy},
    {"gameCompleted", 2, false, gameCompleted},
    {"persistStats", 2, false, persistStats},
    {"notifyLogout", 2, false, &Rows::NotifyLogout},
};
// Computed here because the class declares the array without a size; sizeof works only once the
// rows are defined.
const size_t CWalletCommandRows::kCount = sizeof kRows / sizeof kRows[0];

// An unknown sub-command is reported, but a line without one, or a known one whose tokens do not
// suit its row, is dropped silently.
void CWalletCommand::Execute(CConsoleArgs& args) {
    if (!args.HasArgs(2)) return;
    const CWalletCommandRows::SRow* row = findCommandRow(CWalletCommandRows::kRows, CWalletCommandRows::kCount, args);
    if (row == nullptr)
        args.UnknownArg(1, "wallet command unknown arg 1");
    else if (row->HasTokens(args))
        row->run(*this, args);
}

namespace {

// Defined before the registrar, which takes a reference to it: objects in one source file are
// constructed in the order they are defined.
CWalletCommand    theWalletCommand;
CConsoleRegistrar walletRegistrar(
    theWalletCommand, "wallet",
    "wallet <sub-command> [arguments]: the account's balances, unlocks, inventory, quests and purchases");

}  // namespace

CWalletCommand& walletCommand() {
    return theWalletCommand;
}

// ---------------------------------------------------------------------------
// Buying

void reportUnlockSuccess(const char* name) {
    walletReportResult(1);
    queueWithName("menuCmd UnlockSuccessfull", name);
}

void reportUnlockFailure(const char* name, int result) {
    walletReportResult(result);
    queueWithName("menuCmd UnlockFailed", name);
}

// Refuses with 0 when the item is gone or its price has changed since the dialog showed it: shown
// 500, now 600, nothing is bought. A short balance, or a negative one in either currency, gives 2.
// When the request is sent nothing is reported yet; the result arrives later as a purchaseSuccess
// or purchaseFail line.
void purchaseItemWithKudos(const char* name, int kudosShown) {
    const StoreItemInfo item = getStoreItemInfo(name);
    if (!item.found || item.priceKudos != kudosShown) {
        reportUnlockFailure(name, 0);
        return;
    }
    if (walletKudos() < item.priceKudos || walletDiamonds() < 0) {
        reportUnlockFailure(name, 2);
        return;
    }
    backendPurchase(name, item.index, item.priceKudos, 0);
}

// diamondsShown is compared with the undiscounted catalogue price, while diamondsToPay is what the
// balance must cover and what is sent. With 100 shown and 80 to pay after a 20 percent sale, a
// balance of 90 is enough.
void purchaseItemWithDiamonds(const char* name, int diamondsShown, int diamondsToPay) {
    const StoreItemInfo item = getStoreItemInfo(name);
    if (!item.found || item.priceDiamonds != diamondsShown) {
        reportUnlockFailure(name, 0);
        return;
    }
    if (walletKudos() < 0 || walletDiamonds() < diamondsToPay) {
        reportUnlockFailure(name, 2);
        return;
    }
    backendPurchase(name, item.index, 0, diamondsToPay);
}

// The shown price must be in the player's currency, as priceCash is. No balance is tested, since
// the money is paid at the provider.
void purchaseItemWithCash(const char* name, int cashShown) {
    const StoreItemInfo item = getStoreItemInfo(name);
    if (!item.found || item.priceCash != cashShown) {
        reportUnlockFailure(name, 0);
        return;
    }
    // State and key are recorded before the request so that walletUnlockItemsDone can later tell
    // which unlock to look for.
    storeState().purchaseState = 1;
    storeState().pendingPurchaseKey = item.key;
    requestPurchaseData("item", item.index, name);
}

// The type tells which list the index belongs to: "diamonds", "bundle" or "item". The name is null
// for diamonds. The symbol "P_Pay" chooses the provider, and an unset one is sent as empty text.
void requestPurchaseData(const char* type, int index, const char* name) {
    const char* provider = symGetPtr("P_Pay");
    backendGetPurchaseData(provider != nullptr ? provider : "", storeState().allowSandbox, type, index, name,
                           purchaseDataAnswered);
}

// ---------------------------------------------------------------------------
// The purchase-data answer

namespace {

enum class EPayProvider { none, google, amazon, steam, paypal, kestoria, plimo };

// Compares without regard to case; unknown or empty text gives `none`, for which no page is
// opened. A new provider needs an enum value, a row here and a case in onPurchaseDataAnswer.
EPayProvider providerNamed(const std::string& text) {
    static const struct {
        const char*  name;
        EPayProvider provider;
    } kProviders[] = {
        {"google", EPayProvider::google},     {"amazon", EPayProvider::amazon}, {"steam", EPayProvider::steam},
        {"paypal", EPayProvider::paypal},     {"kestoria", EPayProvider::kestoria},
        {"plimo", EPayProvider::plimo},
    };
    for (const auto& p : kProviders)
        if (strcasecmp(text.c_str(), p.name) == 0) return p.provider;
    return EPayProvider::none;
}

// The value of the first member `name` whose value is a string, its JSON
// escapes undone; false when there is none.
bool stringMember(const char* body, const JsonToken* tokens, int count, const char* name, std::string& out) {
    // Tokens are taken in pairs, a name and its value, so a lone last token is never read as a
    // name. A member with the right name but another type is passed over and the search goes on.
    // When nothing matches, `out` keeps its old text.
    for (int i = 0; i + 1 < count; i += 2) {
        if (!jsonKeyIs(body, tokens[i], name, true) || tokens[i + 1].type != kJsonString) continue;
        out = jsonUnescape(body + tokens[i + 1].start, static_cast<size_t>(tokens[i + 1].length));
        return true;
    }
    return false;
}

// Only the first character of the value counts. A quoted "true" is a string token and so does not
// count, and a missing member gives false.
bool primitiveStartsTrue(const char* body, const JsonToken* tokens, int count, const char* name) {
    for (int i = 0; i + 1 < count; i += 2) {
        if (!jsonKeyIs(body, tokens[i], name, true) || tokens[i + 1].type != kJsonPrimitive) continue;
        return tokens[i + 1].length > 0 && (body[tokens[i + 1].start] == 't' || body[tokens[i + 1].start] == 'T');
    }
    return false;
}

bool isSecureAddress(const std::string& address) {
    return startsWithNoCase(address.c_str(), "https://") && isWebAddress(address.c_str());
}

// Opens a payment page with the purchase dialog. Only an https page is
// opened; `dialogAnyway` shows the dialog even without one.
bool openPaymentPage(const std::string& address, bool dialogAnyway) {
    if (isSecureAddress(address)) return openPurchasePage(address.c_str());
    // An empty address is not logged, as the answer then simply named no page.
    if (!address.empty()) consoleDebugLogf("wallet: the purchase page is not an https address; not opened");
    if (dialogAnyway) consoleQueue(kPurchaseDialogLine);
    return false;
}

// Acts on one error only, "badcurrency", compared exactly. Both purchase dialogs are closed before
// the message is queued, so it does not appear behind them.
void steamAnswer(const char* body, size_t length) {
    JsonToken tokens[kSteamAnswerTokens];
    const int count = jsonParseTokens(body, length, tokens, kSteamAnswerTokens);
    if (count <= 0 || count >= kSteamAnswerTokens) return;
    std::string error;
    if (!stringMember(body, tokens, count, "error", error) || error != "badcurrency") return;
    consoleQueue("clearMenu UnlockDialog.txt");
    consoleQueue("clearMenu BuyDiamondsDialog.txt");
    consoleQueue("menucmd PurchaseBadCurrency");
}

}  // namespace

// An answer that is empty, cannot be parsed or fills the token array changes nothing, not even the
// stored payment token.
void onPurchaseDataAnswer(const char* body, size_t length) {
    if (body == nullptr || length == 0) return;
    JsonToken tokens[kPurchaseDataTokens];
    const int count = jsonParseTokens(body, length, tokens, kPurchaseDataTokens);
    if (count <= 0 || count >= kPurchaseDataTokens) return;
    std::string& paymentToken = storeState().paymentToken;
    // Drops the token of an earlier PayPal purchase. Otherwise confirmCashPurchase would send it
    // for a purchase made with another provider.
    paymentToken.clear();
    std::string providerText;
    stringMember(body, tokens, count, "provider", providerText);
    const EPayProvider provider = providerNamed(providerText);
    std::string url;
    switch (provider) {
        case EPayProvider::google: {
            std::string jwt;
            stringMember(body, tokens, count, "jwt", jwt);
            if (!jwt.empty())
                openStorePage(primitiveStartsTrue(body, tokens, count, "sandbox"), jwt.data(), jwt.size());
            break;
        }
        case EPayProvider::amazon:
            if (stringMember(body, tokens, count, "url", url)) openPaymentPage(url, false);
            break;
        case EPayProvider::steam:
            // No page is opened for Steam; the answer is only searched for an error.
            steamAnswer(body, length);
            break;
        case EPayProvider::paypal:
            stringMember(body, tokens, count, "url", url);
            stringMember(body, tokens, count, "token", paymentToken);
            // Without its page the payment cannot happen: nothing to confirm.
            if (!paymentToken.empty() && !openPaymentPage(url, false)) paymentToken.clear();
            break;
        case EPayProvider::kestoria:
        case EPayProvider::plimo:
            stringMember(body, tokens, count, "url", url);
            // These two providers get the purchase dialog even when no page could be opened.
            openPaymentPage(url, true);
            break;
        case EPayProvider::none:
            break;
    }
}

// ---------------------------------------------------------------------------
// Confirming a cash purchase

void confirmCashPurchase() {
    StoreState& s = storeState();
    // A waiting PayPal token is sent once and cleared, and the purchase state stays as it is. The
    // next call finds no token and goes on to fetch the wallet below.
    if (!s.paymentToken.empty()) {
        consoleExecute("timer setAsyncWait 1");
        backendPaypalClientPurchase(s.paymentToken.c_str());
        s.paymentToken.clear();
        return;
    }
    backendGetWallet(s.purchaseState != 0);
    consoleQueue("clearMenu BuyDiamondsDialog.txt");
    // State 2 makes the next walletUnlockItemsDone report the result. State 0, as for diamonds,
    // must stay 0, because there is no unlock to wait for.
    if (s.purchaseState != 0) s.purchaseState = 2;
}

// Must run after the unlock lines of the same report, since it judges the purchase by whether its
// key is now held. Items and bundles share one key function, so both lists are tested. The state
// is reset in each case, so a purchase is reported at most once.
void walletUnlockItemsDone() {
    StoreState& s = storeState();
    if (s.purchaseState == 2) {
        if (isItemUnlocked(s.pendingPurchaseKey) || isBundleUnlocked(s.pendingPurchaseKey)) {
            consoleQueue("menucmd UnlockSuccessfull");
        } else {
            symSetInt("_UnlockResult", 2);
            consoleQueue("menucmd UnlockFailed");
        }
    }
    s.purchaseState = 0;
    s.pendingPurchaseKey = 0;
    if (CGameAppBase* app = getGameApp()) app->OnWalletUpdated();
}

// True means only that the request was sent. A quest still open or already redeemed takes the
// failure path: the queued line comes back through the table and shows the same menu as a refusal
// by the backend.
bool redeemQuestIfCompleted(const char* quest) {
    if (questState(quest) != kQuestCompleted) {
        consoleQueue("wallet questRedeemFail");
        return false;
    }
    backendRedeemQuest(quest);
    return true;
}

// ---------------------------------------------------------------------------
// The price refresh

void walletRequestPrices() {
    backendRequestPrices(storeState().priceHash, pricesAnswered);
}

// An empty answer or a null body leaves the catalogue and its hash as they were, but the waiting
// menu command is queued all the same, so the menu that asked for prices still opens.
void onPricesAnswer(const char* body, size_t length) {
    StoreState& s = storeState();
    if (body != nullptr && length > 0) {
        readStoreAnswer(body, length);
        uint8_t digest[kMd5Size];
        md5Bytes(body, length, digest);
        static const char kHex[] = "0123456789abcdef";
        // Writes two hex digits for each byte, high half first: 0x4F becomes "4f". The 16 bytes of
        // an MD5 fill 32 places, and the terminator takes the last of priceHash's 33.
        for (size_t i = 0; i < kMd5Size; ++i) {
            s.priceHash[2 * i] = kHex[digest[i] >> 4];
            s.priceHash[2 * i + 1] = kHex[digest[i] & 0xF];
        }
        s.priceHash[2 * kMd5Size] = '\0';
        if (CGameAppBase* app = getGameApp()) app->OnPricesReceived();
    }
    if (!s.pendingPricesCommand.empty()) consoleQueue(("menucmd " + s.pendingPricesCommand).c_str());
}

void walletCommandResetForTest() {
    theWalletCommand.ResetForTest();
}
