#pragma once
// The wallet and the store: the account's economy as the backend last told
// it.
//
// One process-wide `StoreState`, zero at start-up and never saved: the
// balances (kudos, diamonds, experience), the VIP tier, the kudos and
// experience boosts, what the account has unlocked or holds, the store
// catalogue with its prices, the bundles, boost offers and diamond packages
// on sale, the quest progress and the lifetime stats. Only the backend's
// answers write it: the "wallet" lines and the JSON readers below (the
// store answer, the lifetime stats, the match rewards). Everything else
// only asks.
//
// Item keys. Every store item, bundle and inventory entry is keyed by
// `itemNameHash` of its name: the SHA-1 of the name's bytes exactly as
// received (case kept), bytes 16..19 read big-endian. Quests and lifetime
// stats are keyed by the engine's case-folded name hash instead.
//
// Currency. `playerCurrency` reads the symbol "P_Currency" (any case):
// USD 0, GBP 1, EUR 2, RUB 3, BRL 4, Q7C 5 (portal credits), ZP 6 (portal
// points), anything else or none 0. `priceInPlayerCurrency` picks the
// column of the player's currency; Q7C pays the USD price x 8 / 10 in
// whole credits, ZP the USD price.
//
// Balances and boosts. `setWalletBalances` stores kudos and diamonds and
// publishes "P_Kudos", "P_Diamonds", "P_LockedDiamonds"; with
// publishDisplay also "P_KudosDisp", "P_DiamondsDisp",
// "P_LockedDiamondsDisp" (the screens count up from those). A boost keeps
// its wins left and the earlier of the sent expiry and now + seconds left;
// it is active while wins are left or the local clock is before the
// expiry.
//
// Lookups. A name is looked up by its item key; when a list holds the key
// more than once the first record answers. Names compare exactly (case
// matters) everywhere but in quests and stats. Null names find nothing.
//
// Readers. Each JSON reader empties the list it fills and then reads the
// text with a fixed token budget (a longer text is read as far as the
// budget reaches; nothing beyond the text is read). A text the tokenizer
// refuses leaves that list empty; a store answer the tokenizer refuses, or
// one without a category, leaves those lists as they were. Member names
// compare without regard to case over the length received, and a member is
// taken only with the token type its field needs. Texts are kept as
// received (escapes included).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct InventoryEntry {
    uint32_t key   = 0;
    int32_t  count = 0;   // -1: unlimited
};

struct RebuyUnlock {
    uint32_t key   = 0;
    int64_t  time  = 0;
    int32_t  count = 0;
};

struct ItemExtras {
    uint32_t key    = 0;
    int32_t  xp     = 0;
    int32_t  extras = 0;
};

struct RecurringQuestEntry {
    uint32_t hash   = 0;   // case-folded name hash of the quest
    int64_t  time   = 0;   // when it was last done, backend clock
    int32_t  value1 = 0;   // as sent
    int32_t  value2 = 0;
};

enum EBoostType : int32_t { kBoostKudos = 0, kBoostExperience = 1 };

struct BoostOfferRecord {
    int32_t type              = kBoostKudos;
    int32_t priceDiamonds     = 0;
    int32_t expirationMatches = 0;
    int32_t expirationDays    = 0;
};

// Cash prices are in hundredths of the currency unit, in the order USD,
// GBP, EUR, RUB, BRL.
constexpr int kCashCurrencies = 5;

struct DiamondPackage {
    int32_t quantity = 0;
    int32_t cash[kCashCurrencies] = {};
};

constexpr size_t kStoreItemNameSize = 48;   // 47 characters and the NUL

struct StoreItem {
    uint32_t key  = 0;                       // of the whole name as received
    char     name[kStoreItemNameSize] = {};
    int32_t  priceKudos    = 0;
    int32_t  priceDiamonds = 0;
    int32_t  cash[kCashCurrencies] = {};
    int32_t  sale          = 0;              // hundredths of a percent
    int32_t  count         = 0;
    int32_t  state         = 0;              // 1 new, 2 time-limited
    int32_t  popularDiamondsRank = 0;
    int32_t  popularKudosRank    = 0;
    int32_t  uscr          = 0;
    int32_t  openKey       = 0;
    int64_t  added         = 0;
    bool     trial         = false;
    bool     use           = false;
    bool     noTrade       = false;
    bool     enabled       = false;
};

struct BundleRecord {
    std::string name;
    int32_t     cash[kCashCurrencies] = {};
    std::string prerequisite;
    std::string rewards;
    int32_t     sale      = 0;
    bool        rebuyable = false;
};

struct WalletBoost {
    int32_t winsLeft = 0;
    int64_t expiry   = 0;   // seconds since 1970, local clock
};

struct StoreState {
    int32_t     kudos          = 0;
    int32_t     diamonds       = 0;
    int32_t     experience     = 0;
    bool        silverVip      = false;
    bool        goldVip        = false;
    bool        allowSandbox   = false;
    int32_t     goldVipSeconds = 0;
    int32_t     purchaseState  = 0;   // 0 idle, 1 cash purchase under way, 2 paid, waiting for the unlocks
    WalletBoost kudosBoost;
    WalletBoost xpBoost;
    int64_t     nextDailyReset = 0;
    int64_t     recurringTime  = 0;   // backend clock; 0 until sent
    uint32_t    pendingPurchaseKey = 0;
    char        priceHash[33] = {};   // lower-case hex MD5 of the last store answer
    std::string pendingPricesCommand;
    int32_t     pricesRequestCounter = 0;
    std::string lastDropItem;
    std::string referredBy;
    std::string paymentToken;
    std::unordered_map<uint32_t, int32_t> persistedStats;   // case-folded stat name hash -> value
    std::vector<uint32_t>            unlockedBundles;
    std::vector<uint32_t>            unlockedItems;
    std::vector<InventoryEntry>      inventory;
    std::vector<RebuyUnlock>         rebuyUnlocks;
    std::vector<StoreItem>           catalogue;
    std::vector<BundleRecord>        disabledBundles;
    std::vector<BoostOfferRecord>    boostOffers;
    std::vector<DiamondPackage>      diamondPackages;
    std::vector<RecurringQuestEntry> recurringQuests;
    std::vector<uint32_t>            redeemedQuests;
    std::vector<BundleRecord>        activeBundles;
    std::vector<uint32_t>            completedQuests;
    std::vector<ItemExtras>          inventoryExtras;
};

// The one state. The "wallet" lines write it through this; everything else
// uses the operations below.
StoreState& storeState();
void        storeStateResetForTest();   // everything back to zero

// ---- Keys, currency, balances, boosts ----

uint32_t itemNameHash(const char* name, size_t length);
uint32_t itemNameHash(const char* name);   // the zero-terminated name; null hashes as empty

enum ECurrency : int {
    kCurrencyUsd = 0, kCurrencyGbp = 1, kCurrencyEur = 2, kCurrencyRub = 3, kCurrencyBrl = 4,
    kCurrencyQ7c = 5, kCurrencyZp = 6,
};
int     playerCurrency();
int32_t priceInPlayerCurrency(int32_t usd, int32_t gbp, int32_t eur, int32_t rub, int32_t brl);
int32_t priceInPlayerCurrency(const int32_t (&cash)[kCashCurrencies]);

// The unlock dialogs' discount: cash less sale/10000 of it; diamonds the
// same, rounded down to a multiple of 5 and never below 5. Nothing changes
// for a sale of 0 or less. Kudos prices are never discounted.
void applySaleDiscount(int32_t& diamonds, int32_t& cash, int32_t sale);

int32_t walletKudos();
int32_t walletDiamonds();
int32_t walletExperience();
bool    isSilverVip();
bool    isGoldVip();
bool    isVip();

void setWalletBalances(int32_t kudos, int32_t diamonds, int32_t lockedDiamonds, bool publishDisplay);

void setKudosBoost(int32_t winsLeft, int64_t expiry, int64_t secondsLeft);
void setXpBoost(int32_t winsLeft, int64_t expiry, int64_t secondsLeft);
void getKudosBoost(int32_t& winsLeft, int64_t& expiry);
void getXpBoost(int32_t& winsLeft, int64_t& expiry);
bool isKudosBoostActive();
bool isXpBoostActive();

int64_t            nextDailyReset();
const std::string& lastDropItem();
const char*        referredByName();   // null when none

// Kudos and diamonds (and their symbols, not the display ones) to 0, then
// the inventory part.
void walletClear();
// The unlocked items and bundles, the inventory and its extras, the rebuy
// unlocks.
void walletClearInventory();
// The completed, redeemed and recurring quests; the recurring time to 0.
void walletClearQuests();

// A purchase report: the menus name the symbol that receives a purchase's
// result by setting "_walletResponse" to that symbol's name. The result
// goes there as an integer (items: 1 success, 2 failure, 0 refused for a
// changed price; boosts and tags: 1 success, 0 failure). Without
// "_walletResponse" nothing is set. A backend line may set
// "_walletResponse" too, so a name of a protected symbol (the password,
// the stored log-in, the addresses the program opens) is ignored. False
// when nothing was set.
constexpr const char* kWalletResponseSymbol = "_walletResponse";
bool walletReportResult(int result);

// ---- Unlock and inventory lookups ----

bool isItemUnlocked(uint32_t key);
bool isItemUnlockedByName(const char* name);
bool isFreeCatalogueItem(uint32_t key);   // some record with the three prices 0, enabled or not
bool isFreeCatalogueItemByName(const char* name);
int  inventoryCount(const char* name);    // 0 none, -1 unlimited
bool isBundleUnlocked(uint32_t key);      // bought or rebuy-unlocked
bool isBundleUnlockedByName(const char* name);
bool isBundleBought(const char* name);
bool isBundleRebuyUnlocked(const char* name);
// Bought, and no rebuy unlock offers it again: the store sells it no more.
bool isBundleOwnedForGood(const char* name);
bool rebuyUnlockCount(uint32_t key, int32_t* count = nullptr);
int  bundleUnlockCount(uint32_t key);     // 1 bought, else the rebuy count, else 0
int  bundleUnlockCountByName(const char* name);
// Unlocked, or a bundle of the same name unlocked, or an enabled catalogue
// item.
bool isItemOwnedOrBuyable(const char* name);
bool itemXp(const char* name, int32_t& xp);           // false and 0 when none
bool itemExtras(const char* name, int32_t& extras);

// ---- Catalogue lookups ----

struct StoreItemInfo {
    uint32_t key           = 0;
    int32_t  index         = 0;   // position in the catalogue, sent with a purchase
    int32_t  priceKudos    = 0;
    int32_t  priceDiamonds = 0;
    int32_t  priceCash     = 0;   // in the player's currency
    int32_t  sale          = 0;
    int32_t  count         = 0;
    int32_t  openKey       = 0;
    int64_t  added         = 0;
    bool     trial         = false;
    bool     enabled       = false;
    bool     found         = false;   // false: every other field zero
    bool     isNew         = false;
    bool     isTimeLimited = false;
    bool     use           = false;
    bool     tradable      = false;
};

StoreItemInfo getStoreItemInfo(const char* name);
bool    getStoreItemPrices(const char* name, int& kudos, int& diamonds, int& cash, int& sale);   // outs kept when not found
bool    storeItemCount(const char* name, int& count);
bool    hasTrial(const char* name);
bool    isStoreItemAvailable(const char* name);     // found and enabled
bool    isStoreItemOnSale(const char* name);        // ... and sale above 0
bool    isStoreItemNew(const char* name);           // ... and state 1
bool    isStoreItemTimeLimited(const char* name);   // ... and state 2
int64_t storeItemAddedTime(const char* name);       // 0 unless found and enabled
bool    isStoreItemUsable(const char* name);
int32_t storeItemOpenKey(const char* name);
int32_t storeItemUscr(const char* name);
// The ten most popular items by kudos (else by diamonds): `names` becomes
// ten entries long; a record ranked 1..10 puts its name at rank - 1 (a later
// record of the same rank wins); places nobody holds stay as they were
// (empty when new).
void    topPopularItems(std::vector<std::string>& names, bool byKudos);

// ---- Bundles, boosts, diamond packages ----

// A bundle's view; the texts are borrowed from the record and stay valid
// until the next store answer replaces the bundle lists.
struct BundleView {
    const char* name         = "";
    const char* prerequisite = "";
    const char* rewards      = "";
    int32_t     price        = 0;   // cash price in the player's currency
    int32_t     sale         = 0;
};

int  activeBundleCount();
int  disabledBundleCount();
bool getActiveBundleView(int index, BundleView& view);     // false for an index out of range
bool getDisabledBundleView(int index, BundleView& view);
bool findActiveBundle(const char* name, BundleView& view, int& index);   // exact name; false and -1 when none
bool findDisabledBundle(const char* name, BundleView& view);
int  boostOfferCount();
bool getBoostOffer(int index, BoostOfferRecord& offer);
int  diamondPackageCount();
bool getDiamondPackage(int index, int32_t& quantity, int32_t& price);   // price in the player's currency

// ---- Quests and stats ----

enum EQuestState : int {
    kQuestOpen      = 0,
    kQuestCompleted = 1,
    kQuestRedeemed  = 2,
};
int  questState(const char* questName);   // 2 redeemed, else 1 completed, else 0
// 2 completed; else 1 while the first recurring entry of the quest is not
// due again (two hours before `days` have passed on the backend's clock);
// else 0.
int  recurringQuestState(const char* questName, int days);
bool persistedStatValue(const char* statName, int& value);   // value kept when absent

// ---- The backend's JSON answers ----

void readStoreAnswer(const char* body, size_t length);
void readCatalogue(const char* text, size_t length);
void readDiamondPackages(const char* text, size_t length);
void readBoostOffers(const char* text, size_t length);
void readBundles(const char* text, size_t length);
void readPersistedStats(const char* text);
// A diamond package's "price" text in cents: "4.99" 499, "4.9" 490 (one
// digit counts tenths), "4.999" 499 (further digits dropped), "4" 400.
// Reading stops at the first other character.
int32_t priceTextInCents(const char* text, size_t length);

// A finished match's rewards, as the results screen shows them.
struct MatchRewards {
    int32_t     kudos[5] = {};   // base, pilot, boost, bonus, VIP share
    int32_t     xp[5]    = {};   // the same parts
    std::string item;            // an item won
    std::string bundle;          // a bundle won
    std::string lastAdd;         // the last addition
};
// Fills the rewards from the text and hands them to the results screen.
MatchRewards readMatchRewards(const char* text, size_t length);

// ---- The match report ----

struct MatchReport {
    int32_t     gameSeconds     = 0;
    int32_t     pilotBonusXp    = 0;
    int32_t     pilotBonusKudos = 0;
    bool        wasWin          = false;
    bool        wasMatchmade    = false;
    bool        againstHumans   = false;
    std::string mode;
    std::string map;
    int32_t     mapProgress     = 0;
    int32_t     mapProgressMax  = 0;
    std::string stats;                 // JSON text; "{}" when empty
    std::string otherStats[6];         // JSON texts; "{}" for an empty slot
    std::vector<std::string> quests;   // names of the quests completed in the match
    int32_t     kudosBoosts     = 0;
    int32_t     xpBoosts        = 0;
    std::vector<std::string> quitters;
    std::string itemUsed;              // "NA" when empty
    std::string varUsed;               // JSON texts; "{}" when empty
    std::string eUsed;
};
// The report's body: one JSON object without blanks, members in the
// backend's order, texts escaped.
std::string matchReportBody(const MatchReport& report);
// Builds the body and sends it ("completeGame").
void        writeMatchReport(const MatchReport& report);
