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
// is unlocked and the account is no VIP until the setters say otherwise; the
// setters are what the wallet's backend answers will update.
// `walletReset` forgets everything.
//
//   inventory inventoryItemValue (item name): the first value of the online
//             inventory entry of that item, 0 when none (for a craft's base
//             name it is the craft's experience); offline the inventory is
//             empty, so 0
//   popular   the store's most popular diamond unlocks and kudos unlocks,
//             each a list of store item names in the store's order (an
//             entry may be empty); empty until the store sends them (added
//             for the chat's "/popular")
//
// Main thread only.

#include <string>
#include <vector>

bool isItemUnlockedByName(const char* itemName);      // false for null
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

const std::vector<std::string>& walletPopularDiamondUnlocks();
const std::vector<std::string>& walletPopularKudosUnlocks();
void walletSetPopularUnlocks(const std::vector<std::string>& diamond,
                             const std::vector<std::string>& kudos);
