// The wallet's readers of the backend's JSON answers: the store answer and
// each of its category readers, the lifetime stats and a match's rewards.

#include <cstring>
#include <memory>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/matchResults.h"
#include "game/online/wallet.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

// The input in a block of exactly its size: a read past it is a sanitizer
// report.
std::unique_ptr<char[]> copied(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(text.get(), data, size);
    return text;
}

bool namesFit() {
    for (const StoreItem& item : storeState().catalogue)
        if (std::memchr(item.name, '\0', sizeof item.name) == nullptr) return false;
    return true;
}

// What any answer leaves: the lists within their budgets, the names
// terminated, every bundle in one list.
bool listsKept() {
    const StoreState& s = storeState();
    return s.catalogue.size() <= 2048 && s.diamondPackages.size() <= 128 && s.boostOffers.size() <= 128 &&
           s.activeBundles.size() + s.disabledBundles.size() <= 256 && namesFit();
}

}  // namespace

bool fuzzStoreAnswer(const uint8_t* data, size_t size) {
    jsonInitTables();
    const std::unique_ptr<char[]> text = copied(data, size);
    storeStateResetForTest();
    bool kept = true;
    // Once as the whole answer, once for each category reader, for a player
    // with and without an access level.
    for (int accessLevel = 0; accessLevel < 2; ++accessLevel) {
        symSetInt("P_AccessLevel", accessLevel);
        readStoreAnswer(text.get(), size);
        kept = kept && listsKept();
        readCatalogue(text.get(), size);
        readDiamondPackages(text.get(), size);
        readBoostOffers(text.get(), size);
        readBundles(text.get(), size);
        kept = kept && listsKept();
        if (accessLevel == 1) kept = kept && storeState().disabledBundles.empty();
    }
    // The lookups over whatever was read.
    for (const StoreItem& item : storeState().catalogue) {
        isItemOwnedOrBuyable(item.name);
        kept = kept && getStoreItemInfo(item.name).priceKudos >= INT32_MIN;
    }
    BundleView view;
    for (int i = 0; i < activeBundleCount(); ++i) kept = kept && getActiveBundleView(i, view) && view.name != nullptr;
    std::vector<std::string> popular;
    topPopularItems(popular, true);
    kept = kept && popular.size() == 10;
    storeStateResetForTest();
    return kept && (size == 0 || std::memcmp(text.get(), data, size) == 0);
}

bool fuzzPersistedStats(const uint8_t* data, size_t size) {
    jsonInitTables();
    // The "wallet" line's text ends at its first NUL.
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size != 0) std::memcpy(text.get(), data, size);
    text[size] = '\0';
    storeStateResetForTest();
    readPersistedStats(text.get());
    const bool kept = storeState().persistedStats.size() <= 256;
    storeStateResetForTest();
    return kept;
}

bool fuzzMatchRewards(const uint8_t* data, size_t size) {
    jsonInitTables();
    const std::unique_ptr<char[]> text = copied(data, size);
    matchResultsResetForTest();
    const MatchRewards rewards = readMatchRewards(text.get(), size);
    const bool kept = matchResultsLog().rewardSnapshots == 1 && rewards.item.size() <= size &&
                      rewards.bundle.size() <= size && rewards.lastAdd.size() <= size;
    matchResultsResetForTest();
    return kept;
}
