/*
 * Answers questions about the player's balances, unlocks, boosts, quests and stats and about the
 * store's offers, out of one shared StoreState. The JSON readers fill the store lists and the
 * stats through storeState(), and the functions here search them. Items and unlocks are found by
 * the hash of a name, quests and stats by a case-blind hash, and bundle records by their exact
 * name. Prices are converted to the player's currency at the moment they are asked for. Balances
 * are kept twice, in the state and in symbols, so they must be changed through setWalletBalances
 * or walletClear.
 */
#include "game/online/wallet.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

StoreState& state() {
    // Created on first use, so code that runs during static start-up can already reach it.
    static StoreState s;
    return s;
}

int64_t nowSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

bool contains(const std::vector<uint32_t>& keys, uint32_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

template <typename Record>
const Record* firstWithKey(const std::vector<Record>& records, uint32_t key) {
    for (const Record& record : records)
        if (record.key == key) return &record;
    return nullptr;
}

uint32_t keyOf(const char* name) {
    return itemNameHash(name);
}

uint32_t questHash(const char* name) {
    return nameHashNoCase(name != nullptr ? name : "");
}

// Only the dollar price is looked at among the cash prices.
bool isFree(const StoreItem& item) {
    return item.priceKudos == 0 && item.priceDiamonds == 0 && item.cash[kCurrencyUsd] == 0;
}

// Gives the first item with the name's key, so a later duplicate is not seen here. The pointer is
// good only until the catalogue is read again, and index is left alone when nothing is found.
const StoreItem* catalogueItem(const char* name, int* index = nullptr) {
    if (name == nullptr) return nullptr;
    const uint32_t key = keyOf(name);
    const std::vector<StoreItem>& catalogue = state().catalogue;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].key == key) {
            if (index != nullptr) *index = static_cast<int>(i);
            return &catalogue[i];
        }
    }
    return nullptr;
}

void setBoost(WalletBoost& boost, int32_t winsLeft, int64_t expiry, int64_t secondsLeft) {
    boost.winsLeft = winsLeft;
    // Saturating: a huge count of seconds left must not wrap into the past.
    const int64_t now   = nowSeconds();
    const int64_t until = secondsLeft > INT64_MAX - now ? INT64_MAX : now + secondsLeft;
    // The earlier of the two ends counts. At time 1000 with 600 seconds left and an expiry of
    // 1500, the choice is between 1600 and 1500, and the boost ends at 1500.
    boost.expiry = std::min(until, expiry);
}

bool boostActive(const WalletBoost& boost) {
    // Wins or time alone keep a boost going; a negative win count is active too, as only zero
    // means none left.
    return boost.winsLeft != 0 || nowSeconds() < boost.expiry;
}

void fillView(const BundleRecord& record, BundleView& view) {
    view.name         = record.name.c_str();
    view.prerequisite = record.prerequisite.c_str();
    view.rewards      = record.rewards.c_str();
    // Converted while the view is filled, so a later change of currency does not reach a view
    // already handed out.
    view.price        = priceInPlayerCurrency(record.cash);
    view.sale         = record.sale;
}

bool bundleView(const std::vector<BundleRecord>& bundles, int index, BundleView& view) {
    // A negative index answers false, which lets findDisabledBundle pass on the -1 of a failed
    // search unchecked.
    if (index < 0 || static_cast<size_t>(index) >= bundles.size()) return false;
    fillView(bundles[static_cast<size_t>(index)], view);
    return true;
}

int findBundle(const std::vector<BundleRecord>& bundles, const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < bundles.size(); ++i)
        if (bundles[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

StoreState& storeState() { return state(); }

void storeStateResetForTest() { state() = StoreState(); }

// ---------------------------------------------------------------------------
// Keys, currency, balances, boosts

uint32_t itemNameHash(const char* name, size_t length) {
    return storeItemKey(name, length);
}

uint32_t itemNameHash(const char* name) {
    return storeItemKey(name);
}

// Gives the position in kCodes as the currency number, so the order must match the kCurrency
// values, and the first five must match the cash arrays. The case of the code does not matter, and
// an unset or unknown code counts as dollars.
int playerCurrency() {
    static const char* const kCodes[] = {"USD", "GBP", "EUR", "RUB", "BRL", "Q7C", "ZP"};
    const char* code = symGetPtr("P_Currency");
    if (code == nullptr) return kCurrencyUsd;
    for (int i = 0; i < static_cast<int>(sizeof kCodes / sizeof kCodes[0]); ++i)
        if (strcasecmp(code, kCodes[i]) == 0) return i;
    return kCurrencyUsd;
}

int32_t priceInPlayerCurrency(int32_t usd, int32_t gbp, int32_t eur, int32_t rub, int32_t brl) {
    switch (playerCurrency()) {
        case kCurrencyGbp: return gbp;
        case kCurrencyEur: return eur;
        case kCurrencyRub: return rub;
        case kCurrencyBrl: return brl;
        // Four fifths of the dollar price, rounded down: 499 gives 399. The product is taken in 64
        // bits so that a large price does not overflow.
        case kCurrencyQ7c: return static_cast<int32_t>(static_cast<int64_t>(usd) * 8 / 10);
        // Dollars, and also ZP, which has no case of its own.
        default:           return usd;
    }
}

int32_t priceInPlayerCurrency(const int32_t (&cash)[kCashCurrencies]) {
    return priceInPlayerCurrency(cash[0], cash[1], cash[2], cash[3], cash[4]);
}

// The sale is in hundredths of a percent, so 2500 takes off a quarter: a cash price of 499 loses
// 124 and becomes 375. Zero or less leaves both prices as they are.
void applySaleDiscount(int32_t& diamonds, int32_t& cash, int32_t sale) {
    if (sale <= 0) return;
    // 64-bit products: a large price times a large sale must not overflow.
    cash = static_cast<int32_t>(cash - static_cast<int64_t>(cash) * sale / 10000);
    int64_t d = diamonds - static_cast<int64_t>(diamonds) * sale / 10000;
    // Rounded down to a multiple of 5, with 5 as the least result. A price of 130 at a sale of
    // 2500 loses 32, and the remaining 98 becomes 95.
    d = d / 5 * 5;
    diamonds = d >= 5 ? static_cast<int32_t>(d) : 5;
}

int32_t walletKudos()      { return state().kudos; }
int32_t walletDiamonds()   { return state().diamonds; }
int32_t walletExperience() { return state().experience; }
bool    isSilverVip()      { return state().silverVip; }
bool    isGoldVip()        { return state().goldVip; }
bool    isVip()            { return state().silverVip || state().goldVip; }

// Locked diamonds live only in the symbols, not in the state. Without publishDisplay the Disp
// symbols keep their old values, so the amounts on show can stay behind the real ones until a
// later call.
void setWalletBalances(int32_t kudos, int32_t diamonds, int32_t lockedDiamonds, bool publishDisplay) {
    state().kudos    = kudos;
    state().diamonds = diamonds;
    symSetInt("P_Kudos", kudos);
    symSetInt("P_Diamonds", diamonds);
    symSetInt("P_LockedDiamonds", lockedDiamonds);
    if (publishDisplay) {
        symSetInt("P_KudosDisp", kudos);
        symSetInt("P_DiamondsDisp", diamonds);
        symSetInt("P_LockedDiamondsDisp", lockedDiamonds);
    }
}

void setKudosBoost(int32_t winsLeft, int64_t expiry, int64_t secondsLeft) {
    setBoost(state().kudosBoost, winsLeft, expiry, secondsLeft);
}

void setXpBoost(int32_t winsLeft, int64_t expiry, int64_t secondsLeft) {
    setBoost(state().xpBoost, winsLeft, expiry, secondsLeft);
}

void getKudosBoost(int32_t& winsLeft, int64_t& expiry) {
    winsLeft = state().kudosBoost.winsLeft;
    expiry   = state().kudosBoost.expiry;
}

void getXpBoost(int32_t& winsLeft, int64_t& expiry) {
    winsLeft = state().xpBoost.winsLeft;
    expiry   = state().xpBoost.expiry;
}

bool isKudosBoostActive() { return boostActive(state().kudosBoost); }
bool isXpBoostActive()    { return boostActive(state().xpBoost); }

int64_t            nextDailyReset() { return state().nextDailyReset; }
const std::string& lastDropItem()   { return state().lastDropItem; }
// Null rather than an empty text when there is no name. The pointer leads into the state and is
// good only until the name changes.
const char*        referredByName() { return state().referredBy.empty() ? nullptr : state().referredBy.c_str(); }

// Also empties the inventory and the unlocks, but leaves the quests, the boosts, the catalogue and
// the Disp symbols as they are.
void walletClear() {
    state().kudos    = 0;
    state().diamonds = 0;
    symSetInt("P_Kudos", 0);
    symSetInt("P_Diamonds", 0);
    symSetInt("P_LockedDiamonds", 0);
    walletClearInventory();
}

void walletClearInventory() {
    StoreState& s = state();
    s.unlockedItems.clear();
    s.inventory.clear();
    s.inventoryExtras.clear();
    s.unlockedBundles.clear();
    s.rebuyUnlocks.clear();
}

void walletClearQuests() {
    StoreState& s = state();
    s.completedQuests.clear();
    s.redeemedQuests.clear();
    s.recurringQuests.clear();
    // recurringQuestState measures against this time, so it is reset along with the entries.
    s.recurringTime = 0;
}

bool walletReportResult(int result) {
    return symSetNamedBy(kWalletResponseSymbol, std::to_string(result).c_str());
}

// ---------------------------------------------------------------------------
// Unlock and inventory lookups

bool isItemUnlocked(uint32_t key) {
    const StoreState& s = state();
    if (contains(s.unlockedItems, key)) return true;
    // A count of -1 counts as held. A count of 0 does not decide anything, and the catalogue below
    // is still asked.
    if (const InventoryEntry* held = firstWithKey(s.inventory, key))
        if (held->count > 0 || held->count == -1) return true;
    for (const StoreItem& item : s.catalogue) {
        if (item.key != key) continue;
        // A disabled record ends the search at once, while an enabled one with a price does not,
        // so a later free record with the same key can still unlock the item.
        if (!item.enabled) return false;
        if (isFree(item)) return true;
    }
    return false;
}

bool isItemUnlockedByName(const char* name) {
    return name != nullptr && isItemUnlocked(keyOf(name));
}

bool isFreeCatalogueItem(uint32_t key) {
    // Unlike isItemUnlocked, this does not ask whether the item is enabled.
    for (const StoreItem& item : state().catalogue)
        if (item.key == key && isFree(item)) return true;
    return false;
}

bool isFreeCatalogueItemByName(const char* name) {
    return name != nullptr && isFreeCatalogueItem(keyOf(name));
}

int inventoryCount(const char* name) {
    if (name == nullptr) return 0;
    const InventoryEntry* held = firstWithKey(state().inventory, keyOf(name));
    // Passes on the stored count, so a held item can also give -1.
    return held != nullptr ? held->count : 0;
}

bool isBundleUnlocked(uint32_t key) {
    return contains(state().unlockedBundles, key) || firstWithKey(state().rebuyUnlocks, key) != nullptr;
}

bool isBundleUnlockedByName(const char* name) {
    return name != nullptr && isBundleUnlocked(keyOf(name));
}

bool isBundleBought(const char* name) {
    return name != nullptr && contains(state().unlockedBundles, keyOf(name));
}

bool isBundleRebuyUnlocked(const char* name) {
    return name != nullptr && firstWithKey(state().rebuyUnlocks, keyOf(name)) != nullptr;
}

// A bundle can be in both lists; the rebuy record then decides, and it does not count as owned for
// good.
bool isBundleOwnedForGood(const char* name) {
    return isBundleBought(name) && !isBundleRebuyUnlocked(name);
}

bool rebuyUnlockCount(uint32_t key, int32_t* count) {
    const RebuyUnlock* unlock = firstWithKey(state().rebuyUnlocks, key);
    if (unlock == nullptr) return false;
    if (count != nullptr) *count = unlock->count;
    return true;
}

int bundleUnlockCount(uint32_t key) {
    // A bundle in the bought list counts once, even when a rebuy record with another count exists.
    if (contains(state().unlockedBundles, key)) return 1;
    int32_t count = 0;
    return rebuyUnlockCount(key, &count) ? count : 0;
}

int bundleUnlockCountByName(const char* name) {
    return name != nullptr ? bundleUnlockCount(keyOf(name)) : 0;
}

bool isItemOwnedOrBuyable(const char* name) {
    if (name == nullptr) return false;
    const uint32_t key = keyOf(name);
    // The same key is tried as an item and as a bundle, so the name may be either.
    if (isItemUnlocked(key) || isBundleUnlocked(key)) return true;
    const StoreItem* item = catalogueItem(name);
    return item != nullptr && item->enabled;
}

bool itemXp(const char* name, int32_t& xp) {
    const ItemExtras* extras = name != nullptr ? firstWithKey(state().inventoryExtras, keyOf(name)) : nullptr;
    // Written in both cases; only the return value tells a held item with 0 XP from one without a
    // record.
    xp = extras != nullptr ? extras->xp : 0;
    return extras != nullptr;
}

bool itemExtras(const char* name, int32_t& value) {
    const ItemExtras* extras = name != nullptr ? firstWithKey(state().inventoryExtras, keyOf(name)) : nullptr;
    value = extras != nullptr ? extras->extras : 0;
    return extras != nullptr;
}

// ---------------------------------------------------------------------------
// Catalogue lookups

StoreItemInfo getStoreItemInfo(const char* name) {
    // Returned as it was constructed when the name is null or unknown, so callers must look at
    // found first. The prices are those before the sale; applySaleDiscount is a separate step.
    StoreItemInfo info;
    int index = 0;
    const StoreItem* item = catalogueItem(name, &index);
    if (item == nullptr) return info;
    info.key           = item->key;
    info.index         = index;
    info.priceKudos    = item->priceKudos;
    info.priceDiamonds = item->priceDiamonds;
    info.priceCash     = priceInPlayerCurrency(item->cash);
    info.sale          = item->sale;
    info.count         = item->count;
    info.openKey       = item->openKey;
    info.added         = item->added;
    info.trial         = item->trial;
    info.enabled       = item->enabled;
    info.found         = true;
    // One state value feeds both flags, so an item is new or time-limited but not both at once.
    info.isNew         = item->state == 1;
    info.isTimeLimited = item->state == 2;
    info.use           = item->use;
    info.tradable      = !item->noTrade;
    return info;
}

bool getStoreItemPrices(const char* name, int& kudos, int& diamonds, int& cash, int& sale) {
    const StoreItemInfo info = getStoreItemInfo(name);
    // The four outputs keep their earlier values when the item is unknown.
    if (!info.found) return false;
    kudos    = info.priceKudos;
    diamonds = info.priceDiamonds;
    cash     = info.priceCash;
    sale     = info.sale;
    return true;
}

bool storeItemCount(const char* name, int& count) {
    const StoreItemInfo info = getStoreItemInfo(name);
    if (info.found) count = info.count;
    return info.found;
}

bool hasTrial(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.trial;
}

bool isStoreItemAvailable(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.enabled;
}

bool isStoreItemOnSale(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.enabled && info.sale > 0;
}

bool isStoreItemNew(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.enabled && info.isNew;
}

bool isStoreItemTimeLimited(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.enabled && info.isTimeLimited;
}

int64_t storeItemAddedTime(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.enabled ? info.added : 0;
}

bool isStoreItemUsable(const char* name) {
    const StoreItemInfo info = getStoreItemInfo(name);
    return info.found && info.use;
}

int32_t storeItemOpenKey(const char* name) {
    return getStoreItemInfo(name).openKey;
}

int32_t storeItemUscr(const char* name) {
    const StoreItem* item = catalogueItem(name);
    return item != nullptr ? item->uscr : 0;
}

void topPopularItems(std::vector<std::string>& names, bool byKudos) {
    // Pass in an empty vector: resize only fills new places, so earlier text would remain at ranks
    // that no item holds.
    names.resize(10);
    for (const StoreItem& item : state().catalogue) {
        const int32_t place = byKudos ? item.popularKudosRank : item.popularDiamondsRank;
        // Rank 1 goes to place 0. Rank 0 means none was sent and is passed over, and when two
        // items share a rank the later one stays.
        if (place >= 1 && place <= 10) names[static_cast<size_t>(place - 1)] = item.name;
    }
}

// ---------------------------------------------------------------------------
// Bundles, boosts, diamond packages

int activeBundleCount()   { return static_cast<int>(state().activeBundles.size()); }
int disabledBundleCount() { return static_cast<int>(state().disabledBundles.size()); }

bool getActiveBundleView(int index, BundleView& view)   { return bundleView(state().activeBundles, index, view); }
bool getDisabledBundleView(int index, BundleView& view) { return bundleView(state().disabledBundles, index, view); }

bool findActiveBundle(const char* name, BundleView& view, int& index) {
    // Set to -1 when the bundle is not found, or when name is null.
    index = findBundle(state().activeBundles, name);
    return index >= 0 && bundleView(state().activeBundles, index, view);
}

bool findDisabledBundle(const char* name, BundleView& view) {
    return bundleView(state().disabledBundles, findBundle(state().disabledBundles, name), view);
}

int boostOfferCount() { return static_cast<int>(state().boostOffers.size()); }

bool getBoostOffer(int index, BoostOfferRecord& offer) {
    if (index < 0 || index >= boostOfferCount()) return false;
    offer = state().boostOffers[static_cast<size_t>(index)];
    return true;
}

int diamondPackageCount() { return static_cast<int>(state().diamondPackages.size()); }

bool getDiamondPackage(int index, int32_t& quantity, int32_t& price) {
    if (index < 0 || index >= diamondPackageCount()) return false;
    const DiamondPackage& package = state().diamondPackages[static_cast<size_t>(index)];
    quantity = package.quantity;
    price    = priceInPlayerCurrency(package.cash);
    return true;
}

// ---------------------------------------------------------------------------
// Quests and stats

int questState(const char* questName) {
    if (questName == nullptr) return kQuestOpen;
    const uint32_t h = questHash(questName);
    // Asked first, so a quest that is in both lists counts as redeemed.
    if (contains(state().redeemedQuests, h)) return kQuestRedeemed;
    if (contains(state().completedQuests, h)) return kQuestCompleted;
    return kQuestOpen;
}

// Gives 2 for a completed quest, 1 while its period is still running, and 0 when it is open again,
// unknown or null.
int recurringQuestState(const char* questName, int days) {
    if (questName == nullptr) return 0;
    const uint32_t h = questHash(questName);
    if (contains(state().completedQuests, h)) return 2;
    for (const RecurringQuestEntry& entry : state().recurringQuests) {
        if (entry.hash != h) continue;
        // The period is counted in 32 bits (wrapping, as the backend does)
        // and only then widened.
        const int32_t period = static_cast<int32_t>(static_cast<uint32_t>(days) * 86400u);
        // The period ends 7200 seconds, two hours, early. An entry at 1000000 with one day is due
        // at 1000000 + 86400 - 7200 = 1079200.
        int64_t dueAt = 0;
        // The sent time may be anything: a sum beyond 64 bits is far in the
        // future (or the past) rather than wrapped.
        if (__builtin_add_overflow(entry.time, static_cast<int64_t>(period) - 7200, &dueAt))
            return entry.time > 0 ? 1 : 0;
        // Measured against the time kept with the quests, not this machine's clock. At 1079199 the
        // example above still waits, and at 1079200 it is open. The first entry with the hash
        // decides.
        return dueAt > state().recurringTime ? 1 : 0;
    }
    return 0;
}

bool persistedStatValue(const char* statName, int& value) {
    if (statName == nullptr) return false;
    // The same case-blind hash under which readPersistedStats stored the value; a stat that is not
    // found leaves value untouched.
    const auto it = state().persistedStats.find(nameHashNoCase(statName));
    if (it == state().persistedStats.end()) return false;
    value = it->second;
    return true;
}
