#include "game/online/wallet.h"

#include <cstdint>
#include <map>
#include <set>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

struct Wallet {
    std::set<uint32_t> items;
    std::set<uint32_t> bundles;
    std::set<uint32_t> rebuyBundles;
    bool               silverVip = false;
    bool               goldVip   = false;
    std::vector<std::string> popularDiamond;
    std::vector<std::string> popularKudos;
    std::map<uint32_t, SStoreItem> store;
    std::map<uint32_t, int>        inventory;
    std::map<uint32_t, int>        owned;
    std::string                    lastDrop;
    std::vector<BundleView>        activeBundles;
    std::vector<BundleView>        disabledBundles;
};

Wallet& wallet() {
    static Wallet w;
    return w;
}

bool has(const std::set<uint32_t>& keys, const char* name) {
    return name != nullptr && keys.count(nameHashNoCase(name)) != 0;
}

void put(std::set<uint32_t>& keys, const char* name, bool on) {
    if (name == nullptr) return;
    if (on)
        keys.insert(nameHashNoCase(name));
    else
        keys.erase(nameHashNoCase(name));
}

const SStoreItem* storeItem(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = wallet().store.find(nameHashNoCase(name));
    return it == wallet().store.end() ? nullptr : &it->second;
}

const SStoreItem* enabledStoreItem(const char* name) {
    const SStoreItem* item = storeItem(name);
    return item != nullptr && item->enabled ? item : nullptr;
}

}  // namespace

bool isItemUnlockedByName(const char* itemName) {
    if (itemName == nullptr) return false;
    if (has(wallet().items, itemName)) return true;
    const int held = inventoryCount(itemName);
    if (held > 0 || held == -1) return true;
    // A disabled catalogue item unlocks nothing, free or not.
    const SStoreItem* item = enabledStoreItem(itemName);
    return item != nullptr && item->kudos == 0 && item->diamonds == 0 && item->cash == 0;
}

bool isItemOwnedOrBuyable(const char* itemName) {
    if (isItemUnlockedByName(itemName) || isBundleUnlockedByName(itemName)) return true;
    const SStoreItem* item = storeItem(itemName);
    if (item == nullptr) return false;
    if (!item->bundle.empty() && isBundleUnlockedByName(item->bundle.c_str())) return true;
    return item->enabled;
}

bool getStoreItemPrices(const char* itemName, int& kudos, int& diamonds, int& cash, int& saleValue) {
    const SStoreItem* item = storeItem(itemName);
    if (item == nullptr) return false;
    kudos     = item->kudos;
    diamonds  = item->diamonds;
    cash      = item->cash;
    saleValue = item->saleValue;
    return true;
}

bool storeItemCount(const char* itemName, int& count) {
    const SStoreItem* item = storeItem(itemName);
    if (item == nullptr) return false;
    count = item->count;
    return true;
}

bool isStoreItemAvailable(const char* itemName) { return enabledStoreItem(itemName) != nullptr; }

bool isStoreItemNew(const char* itemName) {
    const SStoreItem* item = enabledStoreItem(itemName);
    return item != nullptr && item->state == 1;
}

bool isStoreItemTimeLimited(const char* itemName) {
    const SStoreItem* item = enabledStoreItem(itemName);
    return item != nullptr && item->state == 2;
}

bool isStoreItemOnSale(const char* itemName) {
    const SStoreItem* item = enabledStoreItem(itemName);
    return item != nullptr && item->saleValue > 0;
}

bool isFreeCatalogueItemByName(const char* itemName) {
    const SStoreItem* item = storeItem(itemName);
    return item != nullptr && item->kudos == 0 && item->diamonds == 0 && item->cash == 0;
}

bool hasTrial(const char* itemName) {
    const SStoreItem* item = storeItem(itemName);
    return item != nullptr && item->trial;
}

void walletSetStoreItem(const char* itemName, const SStoreItem& item) {
    if (itemName != nullptr) wallet().store[nameHashNoCase(itemName)] = item;
}

int inventoryCount(const char* itemName) {
    if (itemName == nullptr) return 0;
    auto it = wallet().inventory.find(nameHashNoCase(itemName));
    return it == wallet().inventory.end() ? 0 : it->second;
}

void walletSetInventoryCount(const char* itemName, int count) {
    if (itemName != nullptr) wallet().inventory[nameHashNoCase(itemName)] = count;
}

bool findOwnedStoreItem(const char* name, int& value) {
    if (name == nullptr) return false;
    auto it = wallet().owned.find(nameHashNoCase(name));
    if (it == wallet().owned.end()) return false;
    value = it->second;
    return true;
}

void walletSetOwnedValue(const char* name, int value) {
    if (name != nullptr) wallet().owned[nameHashNoCase(name)] = value;
}

const std::string& lastDropItem() { return wallet().lastDrop; }

void walletSetLastDropItem(const char* itemName) { wallet().lastDrop = itemName != nullptr ? itemName : ""; }

bool isBundleUnlockedDirect(const char* bundleName) { return has(wallet().bundles, bundleName); }
bool isBundleRebuyUnlocked(const char* bundleName)  { return has(wallet().rebuyBundles, bundleName); }
bool isSilverVip()                                  { return wallet().silverVip; }
bool isGoldVip()                                    { return wallet().goldVip; }

bool isBundleUnlockedByName(const char* bundleName) {
    return isBundleUnlockedDirect(bundleName) || isBundleRebuyUnlocked(bundleName);
}

void walletSetItemUnlocked(const char* itemName, bool unlocked) {
    put(wallet().items, itemName, unlocked);
}

void walletSetBundleUnlocked(const char* bundleName, bool unlocked) {
    put(wallet().bundles, bundleName, unlocked);
}

void walletSetBundleRebuyUnlocked(const char* bundleName, bool unlocked) {
    put(wallet().rebuyBundles, bundleName, unlocked);
}

void walletSetVip(bool silver, bool gold) {
    wallet().silverVip = silver;
    wallet().goldVip   = gold;
}

int inventoryItemValue(const char* /*itemName*/) {
    return 0;   // offline: no inventory
}

void walletReset() {
    wallet() = Wallet();
}

const std::vector<std::string>& walletPopularDiamondUnlocks() {
    return wallet().popularDiamond;
}

const std::vector<std::string>& walletPopularKudosUnlocks() {
    return wallet().popularKudos;
}

void walletSetPopularUnlocks(const std::vector<std::string>& diamond,
                             const std::vector<std::string>& kudos) {
    wallet().popularDiamond = diamond;
    wallet().popularKudos   = kudos;
}

bool findActiveBundle(const char* name, BundleView& view, int& index) {
    index = -1;
    if (name == nullptr) return false;
    const std::vector<BundleView>& bundles = wallet().activeBundles;
    for (size_t i = 0; i < bundles.size(); ++i) {
        if (bundles[i].name == name) {
            view  = bundles[i];
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool findDisabledBundle(const char* name, BundleView& view) {
    if (name == nullptr) return false;
    for (const BundleView& bundle : wallet().disabledBundles) {
        if (bundle.name == name) {
            view = bundle;
            return true;
        }
    }
    return false;
}

void walletSetBundleLists(const std::vector<BundleView>& active, const std::vector<BundleView>& disabled) {
    wallet().activeBundles   = active;
    wallet().disabledBundles = disabled;
}

bool walletReportResult(int result) {
    return symSetNamedBy(kWalletResponseSymbol, std::to_string(result).c_str());
}
