#pragma once
// Feeding the wallet in tests the way the backend does.
//
// The store's catalogue, bundles and diamond packages and the lifetime
// stats reach the wallet as the backend's JSON answers: the feeders below
// write such an answer and hand it to the real reader. The kit keeps what
// it fed, so feeding one more item or bundle sends the whole list again,
// as the backend's answer would. The account's unlocks, inventory, VIP tier
// last drop and quest states arrive as "wallet" lines, which write the
// wallet's state directly; the kit does the same.
//
// `walletFeedReset` empties the wallet and the kit's lists: call it in a
// fixture's SetUp and TearDown.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoJson.h"
#include "game/online/wallet.h"

struct FedStoreItem {
    int         kudos     = 0;
    int         diamonds  = 0;
    int         cash      = 0;      // every cash column
    int         saleValue = 0;
    int         count     = 0;
    bool        enabled   = true;
    int         state     = 0;      // 1 new, 2 time-limited
    bool        trial     = false;
    std::string more;               // further members, written as they stand (",\"uscr\":3")
};

struct FedBundle {
    std::string name;
    std::string prerequisite;
    std::string rewards;
    int         price = 0;          // every cash column
    int         sale  = 0;
};

namespace walletfeed {

struct Fed {
    std::vector<std::pair<std::string, FedStoreItem>> items;
    std::vector<std::pair<FedBundle, bool>>           bundles;   // bundle, enabled
    std::vector<std::pair<std::string, int>>          stats;
};

inline Fed& fed() {
    static Fed f;
    return f;
}

inline std::string quoted(const std::string& text) {
    std::string out;
    jsonAppendString(out, text.c_str());
    return out;
}

inline std::string cashMembers(int cash, const char* rub) {
    const std::string c = std::to_string(cash);
    return "\"priceCash\":" + c + ",\"priceCashGBP\":" + c + ",\"priceCashEUR\":" + c + ",\"" + rub + "\":" + c +
           ",\"priceCashBRL\":" + c;
}

inline std::string itemJson(const std::string& name, const FedStoreItem& item) {
    return "{\"name\":" + quoted(name) + ",\"pricekudos\":" + std::to_string(item.kudos) +
           ",\"priceDiamonds\":" + std::to_string(item.diamonds) + "," + cashMembers(item.cash, "priceCashRUB") +
           ",\"trial\":" + (item.trial ? "true" : "false") + ",\"enabled\":" + (item.enabled ? "true" : "false") +
           ",\"sale\":" + std::to_string(item.saleValue) + ",\"count\":" + std::to_string(item.count) +
           ",\"state\":" + std::to_string(item.state) + item.more + "}";
}

inline std::string bundleJson(const FedBundle& bundle, bool enabled) {
    return "{\"name\":" + quoted(bundle.name) + "," + cashMembers(bundle.price, "priceCashRUB") +
           ",\"enabled\":" + (enabled ? "true" : "false") + ",\"prereq\":" + quoted(bundle.prerequisite) +
           ",\"rewards\":" + quoted(bundle.rewards) + ",\"sale\":" + std::to_string(bundle.sale) + "}";
}

template <typename T, typename Write>
std::string array(const std::vector<T>& list, Write write) {
    std::string out = "[";
    for (const T& entry : list) out += (out.size() > 1 ? "," : "") + write(entry);
    return out + "]";
}

inline void feed(const std::string& answer) {
    readStoreAnswer(answer.data(), answer.size());
}

}  // namespace walletfeed

inline void walletFeedReset() {
    storeStateResetForTest();
    walletfeed::fed() = walletfeed::Fed();
}

// The store answer holding the item (named exactly so) along with the
// items fed before; an item fed again replaces its earlier offer.
inline void feedStoreItem(const std::string& name, const FedStoreItem& item) {
    auto& items = walletfeed::fed().items;
    auto  it = std::find_if(items.begin(), items.end(), [&](const auto& e) { return e.first == name; });
    if (it != items.end())
        it->second = item;
    else
        items.emplace_back(name, item);
    walletfeed::feed("{\"Items\":" +
                     walletfeed::array(items, [](const auto& e) { return walletfeed::itemJson(e.first, e.second); }) +
                     "}");
}

// The store answer's bundles: the active ones enabled, the others not.
inline void feedBundles(const std::vector<FedBundle>& active, const std::vector<FedBundle>& disabled) {
    std::vector<std::pair<FedBundle, bool>> bundles;
    for (const FedBundle& b : active) bundles.emplace_back(b, true);
    for (const FedBundle& b : disabled) bundles.emplace_back(b, false);
    walletfeed::fed().bundles = bundles;
    walletfeed::feed("{\"Bundles\":" +
                     walletfeed::array(bundles, [](const auto& e) { return walletfeed::bundleJson(e.first, e.second); }) +
                     "}");
}

// The store answer's diamond packages: quantity and price (every column).
inline void feedDiamondPackages(const std::vector<std::pair<int, int>>& quantityAndPrice) {
    walletfeed::feed("{\"Diamonds\":" + walletfeed::array(quantityAndPrice, [](const std::pair<int, int>& p) {
                         return "{\"quantity\":" + std::to_string(p.first) + "," +
                                walletfeed::cashMembers(p.second, "priceCashRUB") + "}";
                     }) + "}");
}

// A lifetime stat, sent with the ones fed before ("persistStats").
inline void feedStat(const std::string& name, int value) {
    walletfeed::fed().stats.emplace(walletfeed::fed().stats.begin(), name, value);   // the first value stays
    std::string all;
    for (const auto& stat : walletfeed::fed().stats)
        all += (all.empty() ? "" : ",") + walletfeed::quoted(stat.first) + ":" + std::to_string(stat.second);
    readPersistedStats(("{\"all\":{" + all + "}}").c_str());
}

// The "wallet" lines' part.
inline void feedKeyList(std::vector<uint32_t>& keys, const std::string& name, bool on) {
    const uint32_t key = itemNameHash(name.c_str());
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (on) keys.push_back(key);
}

inline void feedUnlockedItem(const std::string& name, bool on = true) {
    feedKeyList(storeState().unlockedItems, name, on);
}

inline void feedBoughtBundle(const std::string& name, bool on = true) {
    feedKeyList(storeState().unlockedBundles, name, on);
}

inline void feedRebuyUnlock(const std::string& name, bool on = true, int count = 1) {
    std::vector<RebuyUnlock>& unlocks = storeState().rebuyUnlocks;
    const uint32_t key = itemNameHash(name.c_str());
    unlocks.erase(std::remove_if(unlocks.begin(), unlocks.end(), [&](const RebuyUnlock& u) { return u.key == key; }),
                  unlocks.end());
    if (on) unlocks.push_back({key, 0, count});
}

// Inventory entries merge by key.
inline void feedInventory(const std::string& name, int count) {
    std::vector<InventoryEntry>& inventory = storeState().inventory;
    const uint32_t key = itemNameHash(name.c_str());
    for (InventoryEntry& entry : inventory)
        if (entry.key == key) { entry.count = count; return; }
    inventory.push_back({key, count});
}

inline void feedItemXp(const std::string& name, int xp) {
    storeState().inventoryExtras.push_back({itemNameHash(name.c_str()), xp, 0});
}

inline void feedVip(bool silver, bool gold) {
    storeState().silverVip = silver;
    storeState().goldVip   = gold;
}

inline void feedLastDrop(const std::string& name) {
    storeState().lastDropItem = name;
}

// A quest's state as the "questCompleted" and "questRedeemed" lines leave
// it: open (0), completed (1) or completed and redeemed (2).
// Quests are keyed by the case-folded name hash.
inline void feedQuestState(const std::string& name, int state) {
    const uint32_t key = nameHashNoCase(name.c_str());
    for (std::vector<uint32_t>* list : {&storeState().completedQuests, &storeState().redeemedQuests})
        list->erase(std::remove(list->begin(), list->end(), key), list->end());
    if (state >= kQuestCompleted) storeState().completedQuests.push_back(key);
    if (state == kQuestRedeemed) storeState().redeemedQuests.push_back(key);
}

// Boosts with one win left, or none.
inline void feedBoosts(bool kudos, bool experience) {
    setKudosBoost(kudos ? 1 : 0, 0, 0);
    setXpBoost(experience ? 1 : 0, 0, 0);
}
