// The wallet's readers of the backend: the purchase-data answer (which
// opens payment pages) and the "wallet" lines the backend sends.
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/online/walletCommand.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

void resetWallet() {
    fuzz::resetConsole();
    backendResetForTest();
    backendEndpointsResetForTest();
    storeStateResetForTest();
    walletCommandResetForTest();
}

// Each keyed list holds a key once, however often the lines repeat it.
template <typename Record, typename Key>
bool keysOnce(const std::vector<Record>& records, Key keyOf) {
    std::set<uint32_t> seen;
    for (const Record& r : records)
        if (!seen.insert(keyOf(r)).second) return false;
    return true;
}

bool listsKeyedOnce() {
    const StoreState& s = storeState();
    const auto self = [](uint32_t k) { return k; };
    return keysOnce(s.unlockedItems, self) && keysOnce(s.unlockedBundles, self) &&
           keysOnce(s.completedQuests, self) && keysOnce(s.redeemedQuests, self) &&
           keysOnce(s.rebuyUnlocks, [](const RebuyUnlock& r) { return r.key; }) &&
           keysOnce(s.inventoryExtras, [](const ItemExtras& r) { return r.key; }) &&
           keysOnce(s.recurringQuests, [](const RecurringQuestEntry& r) { return r.hash; });
}

}  // namespace

// The input is the answer's body, read from a block of exactly its size.
// Whatever it says, only https pages are started, and a payment token is
// kept only when its page was opened.
bool fuzzPurchaseData(const uint8_t* data, size_t size) {
    resetWallet();
    jsonInitTables();
    processSetRecording(true);
    setStoreSiteAddress("https://127.0.0.1:9");
    std::unique_ptr<char[]> body(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(body.get(), data, size);
    onPurchaseDataAnswer(size == 0 ? nullptr : body.get(), size);
    bool kept = true;
    for (const ProcessArgv& argv : processStartLog())
        kept = kept && !argv.empty() && startsWithNoCase(argv.back().c_str(), "https://");
    kept = kept && (storeState().paymentToken.empty() || !processStartLog().empty());
    kept = kept && processStartLog().size() <= 1;
    setStoreSiteAddress(nullptr);
    resetWallet();
    return kept;
}

// The input is lines the backend sends, run as the connection runs them.
// Whatever they say, they spend nothing, start no purchase and confirm no
// payment: no request goes out and the payment token stays. Repeated
// reports hold each key once.
bool fuzzWalletLines(const uint8_t* data, size_t size) {
    resetWallet();
    jsonInitTables();
    storeState().paymentToken = "EC-fuzz";
    fuzz::runBackendLines(data, size);
    const bool kept =
        backendDiscardLog().requests.empty() && storeState().paymentToken == "EC-fuzz" && listsKeyedOnce();
    resetWallet();
    return kept;
}
