/*
 * Plays a shop with one wallet: a price page, purchases in game currency and payments through an
 * outside provider. The constructor writes the price page and its digest once from the options, so
 * the indexes clients buy by keep pointing into the same lists. `Answer` holds the lock for the
 * whole request, which makes checking a balance and charging it one step. An outside payment takes
 * two requests: the first issues a token, the second settles it and hands over the goods.
 */
#include "tools/mockBackend/mockStore.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "TavoEngine/core/tavoDigest.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockSocial.h"

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The currency is told by position alone, so the order of the array in the options must match the
// order here. `cash[4]` is the last one read, so `kMockCurrencies` must be at least 5.
std::string cashMembers(const int (&cash)[kMockCurrencies]) {
    return "\"priceCash\":" + std::to_string(cash[0]) + ",\"priceCashGBP\":" + std::to_string(cash[1]) +
           ",\"priceCashEUR\":" + std::to_string(cash[2]) + ",\"priceCashRUB\":" + std::to_string(cash[3]) +
           ",\"priceCashBRL\":" + std::to_string(cash[4]);
}

// `write` gives the JSON of one element; the commas are set here, and an empty list becomes [].
template <typename T, typename Write>
std::string jsonArray(const std::vector<T>& list, Write write) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i > 0 ? "," : "") + write(list[i]);
    return out + "]";
}

// Item lines in the wallet carry this number in decimal in place of the name; bundle lines carry
// the name.
std::string keyText(const std::string& name) {
    return std::to_string(storeItemKey(name.data(), name.size()));
}

// The diamonds a player pays for a price on sale (the client's unlock
// dialogs take the sale off the same way before they buy).
int diamondsOnSale(int diamonds, int sale) {
    // The sale counts in hundredths of a percent, and the result is rounded down to a multiple of
    // 5, but never below 5. For 48 diamonds at 2500: 48 * 2500 / 10000 is 12, 36 is left, and 35
    // is paid. Without a sale there is no rounding, so 48 stays 48. The product is taken in long
    // long because it can exceed an int.
    if (sale <= 0) return diamonds;
    const long long d = (diamonds - static_cast<long long>(diamonds) * sale / 10000) / 5 * 5;
    return d >= 5 ? static_cast<int>(d) : 5;
}

// `ok` is cleared but never set, so a caller starts it as true, reads several fields and tests it
// once. An empty field or trailing text such as "12x" clears it. A minus sign passes, which is why
// callers test an index against 0 as well.
int formNumber(const std::string& body, const char* key, bool& ok) {
    const std::string text = mockFormValue(body, key);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    ok = ok && !text.empty() && end != nullptr && *end == '\0';
    return static_cast<int>(value);
}

}  // namespace

CMockStore::CMockStore(const SMockStoreOptions& options)
    : options_(options), kudos_(options.kudos), diamonds_(options.diamonds) {
    // The digest covers these exact bytes, so a change of member order or spacing changes it too,
    // and clients that hold the old page fetch it again.
    pricesBody_ = "{\"Items\":" + jsonArray(options_.items, [](const SMockStoreItem& i) {
        return "{\"name\":" + jsonString(i.name) + ",\"pricekudos\":" + std::to_string(i.kudos) +
               ",\"priceDiamonds\":" + std::to_string(i.diamonds) + "," + cashMembers(i.cash) +
               ",\"trial\":false,\"enabled\":true,\"sale\":" + std::to_string(i.sale) + ",\"count\":0,\"state\":0}";
    });
    pricesBody_ += ",\"Diamonds\":" + jsonArray(options_.packages, [](const SMockStorePackage& p) {
        return "{\"quantity\":" + std::to_string(p.quantity) + "," + cashMembers(p.cash) + "}";
    });
    pricesBody_ += ",\"Boosts\":" + jsonArray(options_.boosts, [](const SMockStoreBoost& b) {
        return "{\"boosttype\":" + jsonString(b.type) + ",\"pricediamonds\":" + std::to_string(b.diamonds) +
               ",\"expirationmatches\":" + std::to_string(b.matches) +
               ",\"expirationdays\":" + std::to_string(b.days) + "}";
    });
    pricesBody_ += ",\"Bundles\":" + jsonArray(options_.bundles, [](const SMockStoreBundle& b) {
        return "{\"name\":" + jsonString(b.name) + "," + cashMembers(b.cash) +
               ",\"enabled\":true,\"rebuyable\":false,\"prereq\":\"\",\"rewards\":" + jsonString(b.rewards) +
               ",\"sale\":0}";
    });
    pricesBody_ += "}";
    // Taken after the closing brace is added: a client hashes the page as it received it, so the
    // digest must cover the complete text.
    uint8_t digest[kMd5Size];
    md5Bytes(pricesBody_.data(), pricesBody_.size(), digest);
    for (const uint8_t byte : digest) {
        // Two digits and the terminating null. The padding in the format matters: byte 10 must
        // give "0a", or the digest would be shorter than 32 digits and match no client's hash.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        pricesDigest_ += hex;
    }
}

void CMockStore::Install(CMockBackend& backend) {
    // The port is used in the checkout address when the options name no page base, so the backend
    // must have its ports before this call.
    if (!backend.Ports().empty()) port_ = backend.Ports()[0];
    for (const char* path : {"/prices", "/purchase", "/getPurchaseData", "/paypalClientPurchase", "/getWallet",
                             "/purchaseBoost", "/purchaseFactionTag", "/redeemQuest"})
        backend.SetHandler(path, [this](const SMockRequest& request) { return Answer(request); });
}

std::string CMockStore::PricesBody() const {
    // Read without the lock: the text is not changed here after the constructor.
    return pricesBody_;
}

std::string CMockStore::PricesDigest() const {
    return pricesDigest_;
}

int CMockStore::Kudos() const {
    std::lock_guard<std::mutex> hold(lock_);
    return kudos_;
}

int CMockStore::Diamonds() const {
    std::lock_guard<std::mutex> hold(lock_);
    return diamonds_;
}

std::vector<std::string> CMockStore::UnlockedItems() const {
    std::lock_guard<std::mutex> hold(lock_);
    return unlockedItems_;
}

std::vector<std::string> CMockStore::PaidTokens() const {
    // The tokens come in the order they were issued, which need not be the order they were paid
    // in.
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> paid;
    for (const SPayment& p : payments_)
        if (p.paid) paid.push_back(p.token);
    return paid;
}

std::vector<std::string> CMockStore::IssuedTokens() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> tokens;
    for (const SPayment& p : payments_) tokens.push_back(p.token);
    return tokens;
}

// Takes no lock, because `Answer` calls it with `lock_` held; a caller elsewhere must hold it too.
std::string CMockStore::Currency() const {
    return "wallet currency " + std::to_string(kudos_) + " " + std::to_string(diamonds_) + "\n";
}

std::string CMockStore::WalletLines() const {
    // The inventory is cleared before the unlock lines, so the answer replaces what the client had
    // and does not add to it. The unlock line is left out when there are no items, since it would
    // carry no keys.
    std::string out = Currency() + "wallet clearInventory\n";
    if (!unlockedItems_.empty()) {
        out += "wallet unlockItems";
        for (const std::string& name : unlockedItems_) out += " " + keyText(name);
        out += "\n";
    }
    for (const std::string& name : unlockedBundles_) out += "wallet unlockBundle " + mockToken(name) + "\n";
    return out + "wallet unlockItemsDone\n";
}

SMockAnswer CMockStore::Answer(const SMockRequest& request) {
    const std::string& form = request.request.body;
    const std::string& path = request.path;
    std::lock_guard<std::mutex> hold(lock_);
    if (path == "/prices")
        return mockText(mockFormValue(form, "hash") == pricesDigest_ ? std::string() : pricesBody_);
    if (path == "/getWallet") return mockText(WalletLines());

    if (path == "/purchase") {
        const std::string name = mockFormValue(form, "name");
        bool ok = true;
        const int index = formNumber(form, "index", ok);
        const int kudos = formNumber(form, "kudos", ok);
        const int diamonds = formNumber(form, "diamonds", ok);
        // The range tests stand before `items[index]` and guard it. The name must match as well,
        // so an index taken from a different list is refused.
        const bool listed = ok && index >= 0 && index < static_cast<int>(options_.items.size()) &&
                            options_.items[index].name == name;
        bool priced = false;
        if (listed) {
            const SMockStoreItem& item = options_.items[index];
            // An item is paid wholly in kudos or wholly in diamonds, and the form must name the
            // exact price. The sale lowers the diamond price only: an item of 48 diamonds at sale
            // 2500 is sold for kudos 0 and diamonds 35.
            priced = (kudos == item.kudos && diamonds == 0 && item.kudos > 0) ||
                     (kudos == 0 && item.diamonds > 0 && diamonds == diamondsOnSale(item.diamonds, item.sale));
        }
        // A balance equal to the price is enough. The refusal comes before any charge, so a failed
        // purchase leaves the wallet as it was.
        if (!priced || kudos > kudos_ || diamonds > diamonds_)
            return mockText("wallet purchaseFail " + mockToken(name) + "\n");
        kudos_ -= kudos;
        diamonds_ -= diamonds;
        unlockedItems_.push_back(name);
        return mockText(Currency() + "wallet unlockItems " + keyText(name) + "\nwallet purchaseSuccess " +
                        mockToken(name) + "\n");
    }

    if (path == "/getPurchaseData") {
        const std::string provider = mockFormValue(form, "provider");
        if (provider == "google")
            return mockText("{\"provider\":\"google\",\"jwt\":" + jsonString(options_.jwt) + ",\"sandbox\":false}");
        if (provider != "paypal") return mockText("{\"provider\":\"none\"}");
        SPayment payment;
        // The counter moves on under the lock, so no two payments share a token.
        payment.token = "PAY-" + std::to_string(nextToken_++) + "-7QX";
        payment.type = mockFormValue(form, "type");
        bool ok = true;
        payment.index = formNumber(form, "index", ok);
        // Stored as unpaid and nothing is handed over yet; the type and index wait here for the
        // request that settles the token.
        payments_.push_back(payment);
        const std::string base =
            options_.payPageBase.empty() ? "https://127.0.0.1:" + std::to_string(port_) : options_.payPageBase;
        return mockText("{\"provider\":\"paypal\",\"url\":" + jsonString(base + "/paypal/checkout") +
                        ",\"token\":" + jsonString(payment.token) + "}");
    }

    if (path == "/paypalClientPurchase") {
        const std::string token = mockFormValue(form, "token");
        for (SPayment& p : payments_) {
            // Skipping paid entries makes settling repeatable: a second request with the same
            // token adds no diamonds or items.
            if (p.token != token || p.paid) continue;
            p.paid = true;
            if (p.type == "item" && p.index >= 0 && p.index < static_cast<int>(options_.items.size()))
                unlockedItems_.push_back(options_.items[p.index].name);
            else if (p.type == "bundle" && p.index >= 0 && p.index < static_cast<int>(options_.bundles.size()))
                unlockedBundles_.push_back(options_.bundles[p.index].name);
            else if (p.type == "diamonds" && p.index >= 0 && p.index < static_cast<int>(options_.packages.size()))
                diamonds_ += options_.packages[p.index].quantity;
        }
        // The answer is empty for a known and an unknown token alike; what was gained shows in the
        // next "/getWallet".
        return mockText("");
    }

    if (path == "/purchaseBoost") {
        bool ok = true;
        const int index = formNumber(form, "index", ok);
        const int diamonds = formNumber(form, "diamonds", ok);
        // The index is tested before it is used in `boosts[index]`. Boosts have no sale, so the
        // amount must equal the listed price.
        if (!ok || index < 0 || index >= static_cast<int>(options_.boosts.size()) ||
            diamonds != options_.boosts[index].diamonds || diamonds > diamonds_)
            return mockText("wallet purchaseBoostFail\n");
        diamonds_ -= diamonds;
        const SMockStoreBoost& boost = options_.boosts[index];
        const std::string which = boost.type == "kudos" ? "kudosBoost" : "xpBoost";
        // Widened before multiplying, so a large number of days does not overflow an int. Three
        // days give 259200 seconds; the line carries the matches, the end as a time and then this
        // length.
        const long long seconds = static_cast<long long>(boost.days) * 86400;
        const long long expiry = static_cast<long long>(std::time(nullptr)) + seconds;
        return mockText(Currency() + "wallet " + which + " " + std::to_string(boost.matches) + " " +
                        std::to_string(expiry) + " " + std::to_string(seconds) + "\nwallet purchaseBoostSuccess\n");
    }

    if (path == "/purchaseFactionTag") {
        const std::string tag = mockFormValue(form, "tag");
        // The tag goes into its line unquoted, so a blank, a tab or a quote would break the line
        // apart. The limit counts bytes, so a UTF-8 letter outside ASCII uses up two or more of
        // the six.
        if (tag.empty() || tag.size() > 6 || tag.find_first_of(" \t\"") != std::string::npos ||
            options_.factionTagPrice > diamonds_)
            return mockText("wallet purchaseFactionTagFail\n");
        diamonds_ -= options_.factionTagPrice;
        return mockText(Currency() + "wallet factionTag " + tag + "\nwallet purchaseFactionTagSuccess\n");
    }

    // "/redeemQuest"
    const std::string quest = mockFormValue(form, "quest");
    bool completed = false;
    for (const std::string& q : options_.completedQuests) completed = completed || q == quest;
    // The insert reports false for a quest already in the set, so each quest pays once. It runs
    // only for a completed quest, so a refused name leaves no record.
    if (!completed || !redeemedQuests_.insert(quest).second) return mockText("wallet questRedeemFail\n");
    kudos_ += options_.questKudos;
    return mockText(Currency() + "wallet questRedeemed " + mockToken(quest) + "\nwallet questRedeemSuccess\n");
}
