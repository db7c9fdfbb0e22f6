#pragma once
// The mock backend's store: the catalogue and the purchases of one account.
//
// Endpoints (by path; forms as the client's wrappers send them):
//
//   "/prices"               form "hash=<digest>": empty when the digest is
//                           that of the current store answer (the MD5 of
//                           its bytes as 32 lower-case hex digits,
//                           `PricesDigest`), else the store answer: a JSON
//                           object with "Items", "Diamonds", "Boosts" and
//                           "Bundles", every price in the five currencies
//   "/purchase"             "name", "index", "kudos", "diamonds": the index
//                           must name the item of that name, the price be
//                           the catalogue's in one currency, the other 0
//                           (diamonds: the price after the item's sale, as
//                           the client's unlock dialog takes it off: less
//                           sale/10000 of it, down to a multiple of 5, at
//                           least 5) and the balance cover it; then
//                           "wallet currency <k> <d>",
//                           "wallet unlockItems <key>" and "wallet
//                           purchaseSuccess <name>", else "wallet
//                           purchaseFail <name>"
//   "/getPurchaseData"      "type", "index", "name", "provider": for
//                           "paypal" a payment page on the mock (https; a
//                           test may name another page base) and a token,
//                           kept until paid; for "google" a store ticket
//                           (jwt); anything else an answer of no provider
//   "/paypalClientPurchase" "token": a known, unpaid token is marked paid
//                           and what it bought is unlocked (an item, a
//                           bundle, or a package's diamonds); empty answer
//   "/getWallet"            "wallet currency", "wallet clearInventory", the
//                           unlocked items and bundles, and last "wallet
//                           unlockItemsDone"
//   "/purchaseBoost"        "index", "diamonds": the offer's price and the
//                           balance checked; the boost ("wallet kudosBoost"
//                           or "xpBoost" with the offer's wins, its expiry
//                           in seconds since 1970 (now and the offer's
//                           days) and the seconds left) and "wallet
//                           purchaseBoostSuccess", else "wallet
//                           purchaseBoostFail"
//   "/purchaseFactionTag"   "tag": 1 to 6 characters and the tag price
//                           covered; "wallet factionTag <tag>" and "wallet
//                           purchaseFactionTagSuccess", else the failure
//   "/redeemQuest"          "quest": a completed quest not yet redeemed
//                           gives its kudos ("wallet currency", "wallet
//                           questRedeemed <quest>", "wallet
//                           questRedeemSuccess"), else "wallet
//                           questRedeemFail"
//
// Names go into the answer lines as one token (quoted when they hold a
// blank; a double quote becomes a single quote). Item and bundle keys are
// the client's: bytes 16..19 of the SHA-1 of the name, big-endian.
//
// Thread safety: the options are set before `Install`; the state may be
// read from any thread (under the store's lock). Handlers run on the
// mock's serving thread.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

constexpr int kMockCurrencies = 5;   // USD, GBP, EUR, RUB, BRL; hundredths

struct SMockStoreItem {
    std::string name;
    int         kudos    = 0;
    int         diamonds = 0;
    int         cash[kMockCurrencies] = {};
    int         sale     = 0;   // hundredths of a percent off
};

struct SMockStoreBundle {
    std::string name;
    int         cash[kMockCurrencies] = {};
    std::string rewards;
};

struct SMockStoreBoost {
    std::string type = "kudos";   // or "xp"
    int         diamonds = 0;
    int         matches  = 0;
    int         days     = 0;
};

struct SMockStorePackage {
    int quantity = 0;
    int cash[kMockCurrencies] = {};
};

struct SMockStoreOptions {
    // The items of the shipped catalogue the home screen and the loadout
    // screen offer (the red team colour, the loadout slots of presets 3 to
    // 8), and three of the store's own.
    std::vector<SMockStoreItem> items = {
        {"Ranger", 500, 50, {499, 399, 449, 29900, 1999}},
        {"Hammer Team", 1500, 150, {999, 799, 899, 59900, 3999}},
        {"Gold Paint", 4000, 400, {1999, 1599, 1799, 119900, 7999}},
        {"SCRed", 800, 80, {299, 249, 279, 17900, 1199}},
        {"LL3", 1000, 100, {199, 159, 179, 11900, 799}},
        {"LL4", 1000, 100, {199, 159, 179, 11900, 799}},
        {"LL5", 1000, 100, {199, 159, 179, 11900, 799}},
        {"LL6", 1000, 100, {199, 159, 179, 11900, 799}},
        {"LL7", 1000, 100, {199, 159, 179, 11900, 799}},
        {"LL8", 1000, 100, {199, 159, 179, 11900, 799}},
    };
    // The home screen's booster tile sells the starter pack by this name.
    std::vector<SMockStoreBundle>  bundles  = {{"StarterPack", {1499, 1199, 1349, 89900, 5999}, "Ranger,Gold Paint"}};
    std::vector<SMockStoreBoost>   boosts   = {{"kudos", 30, 5, 1}, {"xp", 30, 5, 1}};
    std::vector<SMockStorePackage> packages = {{100, {499, 399, 449, 29900, 1999}},
                                               {550, {1999, 1599, 1799, 119900, 7999}}};
    int                      kudos    = 2500;
    int                      diamonds = 40;
    int                      factionTagPrice = 100;   // diamonds
    int                      questKudos      = 250;   // a redeemed quest's reward
    std::vector<std::string> completedQuests;
    std::string              payPageBase;   // "" = https on the mock's own port
    std::string              jwt = "eyJhbGciOiJub25lIn0.eyJzdG9yZSI6Im1vY2sifQ.";
};

class CMockStore {
public:
    explicit CMockStore(const SMockStoreOptions& options = SMockStoreOptions());

    void Install(CMockBackend& backend);   // after the backend started

    std::string PricesBody() const;
    std::string PricesDigest() const;

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work (tests call it directly)

    int                      Kudos() const;
    int                      Diamonds() const;
    std::vector<std::string> UnlockedItems() const;
    std::vector<std::string> PaidTokens() const;
    std::vector<std::string> IssuedTokens() const;

private:
    struct SPayment {
        std::string token;
        std::string type;
        int         index = 0;
        bool        paid  = false;
    };

    std::string WalletLines() const;   // under the lock
    std::string Currency() const;      // under the lock

    SMockStoreOptions        options_;
    std::string              pricesBody_;
    std::string              pricesDigest_;
    uint16_t                 port_ = 0;
    mutable std::mutex       lock_;
    int                      kudos_    = 0;
    int                      diamonds_ = 0;
    std::vector<std::string> unlockedItems_;
    std::vector<std::string> unlockedBundles_;
    std::set<std::string>    redeemedQuests_;
    std::vector<SPayment>    payments_;
    int                      nextToken_ = 1;
};
