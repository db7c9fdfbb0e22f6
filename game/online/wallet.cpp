#include "game/online/wallet.h"

#include <cstdint>
#include <set>

#include "TavoEngine/core/tavoHash.h"

namespace {

struct Wallet {
    std::set<uint32_t> items;
    std::set<uint32_t> bundles;
    std::set<uint32_t> rebuyBundles;
    bool               silverVip = false;
    bool               goldVip   = false;
    std::vector<std::string> popularDiamond;
    std::vector<std::string> popularKudos;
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

}  // namespace

bool isItemUnlockedByName(const char* itemName)     { return has(wallet().items, itemName); }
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
