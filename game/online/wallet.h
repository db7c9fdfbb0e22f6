#pragma once
// The wallet: what the account owns in the store.
//
//   items     store items are unlocked one by one, keyed by the folding name
//             hash of the item name
//   bundles   a bundle counts as unlocked when its key is in the list of
//             unlocked bundles the wallet received ('wallet unlockBundle'),
//             or among the rebuyable bundle unlocks; the two lists are also
//             asked separately
//   VIP       the currency answer says whether the account is a silver or a
//             gold VIP
//
// This is the wallet's stand-in until the online services are built. Nothing
// is unlocked, the store catalogue and the inventory are empty and the
// account is no VIP until the setters say otherwise; the setters are what
// the wallet's and the store's backend answers will update.
// `walletReset` forgets everything.
//
//   inventory inventoryItemValue (item name): the first value of the online
//             inventory entry of that item, 0 when none (for a craft's base
//             name it is the craft's experience); offline the inventory is
//             empty, so 0
//   store     the store catalogue: per item name (folding hash) its kudos,
//             diamond and cash prices, its sale value, its count, whether it
//             is enabled, its state (1 new, 2 time-limited), whether it is
//             offered as a trial and the bundle it comes in. An enabled item
//             free in the catalogue (three prices 0) counts as unlocked; a
//             disabled one is still free, but unlocks nothing
//   bundles   the store's active and disabled bundles, each a list in the
//             store's order, found by their exact name (case matters)
//   held      the inventory counts (0 none, -1 unlimited; a count above 0 or
//             -1 counts as unlocked), the account's owned-value map (also
//             the stat counters such as "MMWon") and the name of the last
//             dropped item
//   popular   the store's most popular diamond unlocks and kudos unlocks,
//             each a list of store item names in the store's order (an
//             entry may be empty); empty until the store sends them (added
//             for the chat's "/popular")
//
// Main thread only.

#include <string>
#include <vector>

bool isItemUnlockedByName(const char* itemName);      // listed, held or free and enabled; false for null
// Unlocked, or its bundle is (the bundle it comes in, or a bundle of the
// same name), or an enabled store catalogue item.
bool isItemOwnedOrBuyable(const char* itemName);
bool isBundleUnlockedByName(const char* bundleName);  // direct or rebuyable
bool isBundleUnlockedDirect(const char* bundleName);
bool isBundleRebuyUnlocked(const char* bundleName);
bool isSilverVip();
bool isGoldVip();

void walletSetItemUnlocked(const char* itemName, bool unlocked);
void walletSetBundleUnlocked(const char* bundleName, bool unlocked);        // the unlocked-bundle list
void walletSetBundleRebuyUnlocked(const char* bundleName, bool unlocked);   // the rebuyable unlocks
void walletSetVip(bool silver, bool gold);
void walletReset();

int  inventoryItemValue(const char* itemName);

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

// The store catalogue's answers; every one is false (or leaves its results
// unchanged) for an item the catalogue lacks, and for null.
struct SStoreItem {
    int         kudos     = 0;
    int         diamonds  = 0;
    int         cash      = 0;
    int         saleValue = 0;
    int         count     = 0;
    bool        enabled   = true;
    int         state     = 0;       // 1 new, 2 time-limited
    bool        trial     = false;
    std::string bundle;              // "" when the item comes in no bundle
};
bool getStoreItemPrices(const char* itemName, int& kudos, int& diamonds, int& cash, int& saleValue);
bool storeItemCount(const char* itemName, int& count);
bool isStoreItemAvailable(const char* itemName);     // found and enabled
bool isStoreItemNew(const char* itemName);           // ... and in state 1
bool isStoreItemTimeLimited(const char* itemName);   // ... and in state 2
bool isStoreItemOnSale(const char* itemName);        // ... with a sale value above 0
bool isFreeCatalogueItemByName(const char* itemName);   // found with the three prices 0, enabled or not
bool hasTrial(const char* itemName);                 // found and offered as a trial
void walletSetStoreItem(const char* itemName, const SStoreItem& item);

int  inventoryCount(const char* itemName);           // 0 none, -1 unlimited
void walletSetInventoryCount(const char* itemName, int count);
bool findOwnedStoreItem(const char* name, int& value);   // value unchanged when absent
void walletSetOwnedValue(const char* name, int value);
const std::string& lastDropItem();
void walletSetLastDropItem(const char* itemName);

const std::vector<std::string>& walletPopularDiamondUnlocks();
const std::vector<std::string>& walletPopularKudosUnlocks();
void walletSetPopularUnlocks(const std::vector<std::string>& diamond,
                             const std::vector<std::string>& kudos);

// The store's bundles. A view is a copy of the bundle's record.
struct BundleView {
    std::string name;
    std::string prerequisite;
    std::string rewards;
    int         price = 0;       // cash price in the player's currency
    int         sale  = 0;
};
// The first active bundle named exactly so: true with its view and position;
// false and index -1 when there is none.
bool findActiveBundle(const char* name, BundleView& view, int& index);
// The first disabled bundle named exactly so: true with its view.
bool findDisabledBundle(const char* name, BundleView& view);
void walletSetBundleLists(const std::vector<BundleView>& active, const std::vector<BundleView>& disabled);
