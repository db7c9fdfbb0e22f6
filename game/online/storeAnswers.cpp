// The backend's JSON answers to the wallet and the store (the "prices"
// answer, the lifetime stats, a match's rewards) and the match report sent
// at the end of a match. See wallet.h for the common reading rules.

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/matchResults.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"

namespace {

// Token budgets.
constexpr int kAnswerTokens        = 128;
// Reading goes one level at a time: an array is first cut into its elements, then each object is
// cut up again under its own budget.
constexpr int kItemArrayTokens     = 2048;
// A member costs two tokens, so 128 leaves room for 64 members against the 18 names readItem
// knows.
constexpr int kItemTokens          = 128;
constexpr int kPackageArrayTokens  = 128;
constexpr int kPackageTokens       = 64;
constexpr int kBoostArrayTokens    = 128;
constexpr int kBoostTokens         = 32;
constexpr int kBundleArrayTokens   = 256;
constexpr int kBundleTokens        = 128;
constexpr int kStatsTokens         = 4;
constexpr int kStatsAllTokens      = 512;
constexpr int kRewardTokens        = 128;

// One level of a JSON text cut into tokens. The list has the size of the whole budget, but only
// the first count entries were parsed, so loops must stop at count and not at list.size().
struct Tokens {
    std::vector<JsonToken> list;
    int                    count = 0;

    Tokens(const char* text, size_t length, int budget) : list(static_cast<size_t>(budget)) {
        if (!jsonTablesReady()) jsonInitTables();
        // A null text gives no tokens, and a count of zero or below leaves the loops with nothing
        // to do, so callers need no separate error path.
        count = text != nullptr ? jsonParseTokens(text, length, list.data(), budget) : 0;
    }
    const JsonToken& operator[](int i) const { return list[static_cast<size_t>(i)]; }
};

// Token offsets count from the start of the text that was tokenized, so a token must be paired
// with that same text. The slice runs on into the rest of the answer without a terminating zero.
const char* sliceStart(const char* text, const JsonToken& token) { return text + token.start; }
size_t      sliceLength(const JsonToken& token) { return static_cast<size_t>(token.length); }

// The first of `names` that the received name matches, compared without
// regard to case over the received length; -1 when none.
template <size_t N>
int memberIndex(const char* text, const JsonToken& key, const char* const (&names)[N]) {
    if (key.type != kJsonString) return -1;
    for (size_t i = 0; i < N; ++i) {
        const size_t n = sliceLength(key);
        // A received name longer than the listed one fails, so "priceCash" does not stop at
        // "price". One that begins several listed names takes the earliest, which is why
        // "priceCash" must stand before "priceCashGBP" in the tables.
        if (n <= std::strlen(names[i]) && strncasecmp(sliceStart(text, key), names[i], n) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Calls `take(member index, value token)` for each member of the object
// text that has one of the names.
template <size_t N, typename Take>
void forEachMember(const char* text, size_t textLength, int budget, const char* const (&names)[N], Take take) {
    const Tokens tokens(text, textLength, budget);
    // Names and values are taken to alternate from index 0, hence the step of two; a last name
    // without a value is left out.
    for (int i = 0; i + 1 < tokens.count; i += 2) {
        const int index = memberIndex(text, tokens[i], names);
        if (index >= 0) take(index, tokens[i + 1]);
    }
}

// Calls `read(object text, length)` for each object element of the array
// text.
template <typename Read>
void forEachObject(const char* text, size_t textLength, int budget, Read read) {
    const Tokens tokens(text, textLength, budget);
    for (int i = 0; i < tokens.count; ++i)
        if (tokens[i].type == kJsonObject) read(sliceStart(text, tokens[i]), sliceLength(tokens[i]));
}

// The flags true and false arrive as primitives too, so they also pass this test and are then read
// with flag.
bool isNumber(const JsonToken& t) { return t.type == kJsonPrimitive; }
bool isText(const JsonToken& t)   { return t.type == kJsonString; }
bool flag(const char* text, const JsonToken& t) { return t.length > 0 && text[t.start] == 't'; }

// Case-blind search of `word` in the slice.
bool containsNoCase(const char* s, size_t n, const char* word) {
    const size_t w = std::strlen(word);
    // Written as i + w <= n because n - w would wrap around in unsigned arithmetic when the word
    // is longer than the slice.
    for (size_t i = 0; i + w <= n; ++i)
        if (strncasecmp(s + i, word, w) == 0) return true;
    return false;
}

// Unlike containsNoCase this minds the case, and it returns the place of the word so that the
// caller can read on after it.
const char* find(const char* s, size_t n, const char* word) {
    const size_t w = std::strlen(word);
    for (size_t i = 0; i + w <= n; ++i)
        if (std::memcmp(s + i, word, w) == 0) return s + i;
    return nullptr;
}

// An optional sign and the decimal digits that follow, within [s, end);
// wrapping like the machine's integers rather than overflowing.
int32_t leadingInt(const char* s, const char* end) {
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    uint32_t value = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s) value = value * 10u + static_cast<uint32_t>(*s - '0');
    // Negating as unsigned covers the lowest value as well: "-2147483648" collects 2147483648 and
    // comes out as INT32_MIN.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The rank after the last `letter` of a "popular" text ("d3.k7": d 3, k 7).
int32_t rankAfter(const char* s, size_t n, char letter) {
    for (size_t i = n; i-- > 0;)
        if (s[i] == letter) return leadingInt(s + i + 1, s + n);
    // Zero stands for no rank; topPopularItems takes only 1 to 10.
    return 0;
}

// Joins the digits of the slice and skips whatever stands between them, so "12:34" gives 1234; a
// text without digits gives 0.
int64_t allDigits(const char* s, size_t n) {
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i)
        if (s[i] >= '0' && s[i] <= '9') value = value * 10u + static_cast<uint64_t>(s[i] - '0');
    return static_cast<int64_t>(value);
}

// ---- Items ----

const char* const kItemMembers[] = {
    "name", "tradable", "special", "popular", "added", "uscr", "pricekudos", "priceDiamonds", "priceCash",
    "priceCashGBP", "priceCashEUR", "priceCashRUB", "priceCashBRL", "trial", "enabled", "sale", "count", "state",
};
// These are positions in kItemMembers, because memberIndex results go straight into the switch, so
// both lists must change together. The five cash members must stay side by side in currency order,
// since readItem makes an array index of them by subtraction. Each value is also a bit number in a
// 32-bit mask, which limits the list to 32 names.
enum {
    kItemName, kItemTradable, kItemSpecial, kItemPopular, kItemAdded, kItemUscr, kItemKudos, kItemDiamonds,
    kItemCash, kItemCashGbp, kItemCashEur, kItemCashRub, kItemCashBrl, kItemTrial, kItemEnabled, kItemSale,
    kItemCount, kItemState,
};
// An item that lacks one of these is dropped. priceCashBRL is not among them, so an item without
// it is still listed.
constexpr uint32_t kItemRequired = 1u << kItemName | 1u << kItemKudos | 1u << kItemDiamonds | 1u << kItemCash |
                                   1u << kItemCashGbp | 1u << kItemCashEur | 1u << kItemCashRub |
                                   1u << kItemTrial | 1u << kItemEnabled;

void readItem(const char* text, size_t textLength, std::vector<StoreItem>& catalogue) {
    StoreItem item;
    // Untradable is the starting point, and only a "tradable" value of exactly 1 lifts it, so an
    // item that says nothing about trading stays untradable.
    item.noTrade  = true;
    uint32_t seen = 0;
    forEachMember(text, textLength, kItemTokens, kItemMembers, [&](int member, const JsonToken& v) {
        const char*  s = sliceStart(text, v);
        const size_t n = sliceLength(v);
        const bool   number = isNumber(v);
        // Turned false when a value has the wrong type. A required member of the wrong type then
        // counts as absent and the whole item is left out.
        bool         taken  = true;
        switch (member) {
            case kItemName:
                if ((taken = isText(v))) {
                    // The key is the whole name's; the record keeps 47 characters.
                    item.key = itemNameHash(s, n);
                    // One byte less than the buffer, so the closing zero has room. Lookups go by
                    // key, so long names that agree in their first 47 characters can still be told
                    // apart.
                    const size_t kept = std::min(n, kStoreItemNameSize - 1);
                    std::memcpy(item.name, s, kept);
                    item.name[kept] = '\0';
                }
                break;
            case kItemTradable:
                if (n == 1 && s[0] == '1') item.noTrade = false;
                break;
            case kItemSpecial:
                if ((taken = isText(v))) {
                    if (containsNoCase(s, n, "use")) item.use = true;
                    if (find(s, n, "noTrade") != nullptr) item.noTrade = true;
                    // The 8 is the length of "open_Key". The number must follow directly:
                    // "open_Key25" gives 25, and no digits there give 0.
                    if (const char* key = find(s, n, "open_Key")) item.openKey = leadingInt(key + 8, s + n);
                }
                break;
            case kItemPopular:
                if ((taken = isText(v))) {
                    item.popularDiamondsRank = rankAfter(s, n, 'd');
                    item.popularKudosRank    = rankAfter(s, n, 'k');
                }
                break;
            case kItemAdded:
                if ((taken = isText(v))) item.added = allDigits(s, n);
                break;
            case kItemTrial:
            case kItemEnabled:
                if ((taken = number)) (member == kItemTrial ? item.trial : item.enabled) = flag(text, v);
                break;
            default: {
                if (!(taken = number)) break;
                const int32_t value = jsonTokenToInt(text, v);
                switch (member) {
                    case kItemUscr:     item.uscr = value; break;
                    case kItemKudos:    item.priceKudos = value; break;
                    case kItemDiamonds: item.priceDiamonds = value; break;
                    case kItemSale:     item.sale = value; break;
                    case kItemCount:    item.count = value; break;
                    case kItemState:    item.state = value; break;
                    // Only the cash members are left here: priceCashEUR is two places after
                    // kItemCash and so goes to cash[2].
                    default:            item.cash[member - kItemCash] = value; break;
                }
            }
        }
        if (taken) seen |= 1u << member;
    });
    if ((seen & kItemRequired) == kItemRequired) catalogue.push_back(item);
}

// ---- Diamond packages ----

const char* const kPackageMembers[] = {
    "quantity", "price", "priceCash", "priceCashGBP", "priceCashEUR", "priceCashRUB", "priceCashBRL",
};
enum { kPackageQuantity, kPackagePrice, kPackageCash, kPackageGbp, kPackageEur, kPackageRub, kPackageBrl };

void readPackage(const char* text, size_t textLength, std::vector<DiamondPackage>& packages) {
    DiamondPackage package;
    uint32_t       seen = 0;
    forEachMember(text, textLength, kPackageTokens, kPackageMembers, [&](int member, const JsonToken& v) {
        if (member == kPackagePrice) {
            // The dollar price can come as text in "price" and as a number in "priceCash". The
            // number wins in either order: it blocks a later text here and overwrites an earlier
            // one below.
            if (!isText(v) || (seen & 1u << kPackageCash) != 0) return;
            package.cash[kCurrencyUsd] = priceTextInCents(sliceStart(text, v), sliceLength(v));
        } else {
            if (!isNumber(v)) return;
            const int32_t value = jsonTokenToInt(text, v);
            if (member == kPackageQuantity)
                package.quantity = value;
            else
                package.cash[member - kPackageCash] = value;
        }
        seen |= 1u << member;
    });
    // Either form of the dollar price will do, while the quantity and the pound, euro and rouble
    // prices must be there.
    const bool usd = (seen & (1u << kPackagePrice | 1u << kPackageCash)) != 0;
    constexpr uint32_t kRequired = 1u << kPackageQuantity | 1u << kPackageGbp | 1u << kPackageEur | 1u << kPackageRub;
    if (usd && (seen & kRequired) == kRequired) packages.push_back(package);
}

// ---- Boost offers ----

const char* const kBoostMembers[] = {"boosttype", "pricediamonds", "expirationmatches", "expirationdays"};

void readBoost(const char* text, size_t textLength, std::vector<BoostOfferRecord>& offers) {
    BoostOfferRecord offer;
    uint32_t         seen = 0;
    forEachMember(text, textLength, kBoostTokens, kBoostMembers, [&](int member, const JsonToken& v) {
        if (member == 0) {
            if (!isText(v)) return;
            const bool kudos = sliceLength(v) <= 5 && strncasecmp(sliceStart(text, v), "kudos", sliceLength(v)) == 0;
            // Text that does not match becomes an experience boost, so an unfamiliar type does not
            // drop the offer; a value that is not text does, because its bit in seen stays clear.
            offer.type = kudos ? kBoostKudos : kBoostExperience;
        } else {
            if (!isNumber(v)) return;
            const int32_t value = jsonTokenToInt(text, v);
            (member == 1 ? offer.priceDiamonds : member == 2 ? offer.expirationMatches : offer.expirationDays) = value;
        }
        seen |= 1u << member;
    });
    // Bits 0 to 3 stand for the four names in kBoostMembers. With a fifth name there, an offer
    // that sends it would fail this test until the mask is widened.
    if (seen == 0xFu) offers.push_back(offer);
}

// ---- Bundles ----

const char* const kBundleMembers[] = {
    "name", "priceCash", "priceCashGBP", "priceCashEUR", "priceCashRuB", "priceCashBRL",
    "enabled", "rebuyable", "prereq", "rewards", "sale",
};
enum {
    // kBundleCashBrlLast is set to 5 to step over the cash positions 1 to 5, so that
    // kBundleEnabled resumes at 6 as in kBundleMembers.
    kBundleName, kBundleCash, kBundleCashBrlLast = 5, kBundleEnabled, kBundleRebuyable, kBundlePrereq,
    kBundleRewards, kBundleSale,
};

// No member is required here, unlike for items: each object becomes a record, and a missing or
// wrongly typed member keeps its starting value.
void readBundle(const char* text, size_t textLength, bool showAll) {
    BundleRecord bundle;
    bool         enabled = false;
    forEachMember(text, textLength, kBundleTokens, kBundleMembers, [&](int member, const JsonToken& v) {
        if (member == kBundleName || member == kBundlePrereq || member == kBundleRewards) {
            if (!isText(v)) return;
            (member == kBundleName ? bundle.name : member == kBundlePrereq ? bundle.prerequisite : bundle.rewards) =
                jsonTokenText(text, v);
        } else if (isNumber(v)) {
            if (member == kBundleEnabled)
                enabled = flag(text, v);
            else if (member == kBundleRebuyable)
                bundle.rebuyable = flag(text, v);
            else if (member == kBundleSale)
                bundle.sale = jsonTokenToInt(text, v);
            else
                bundle.cash[member - kBundleCash] = jsonTokenToInt(text, v);
        }
    });
    // A bundle goes into exactly one list. With showAll set, a bundle that is not enabled is put
    // among the active ones too.
    StoreState& s = storeState();
    (enabled || showAll ? s.activeBundles : s.disabledBundles).push_back(std::move(bundle));
}

// ---- Match rewards ----

const char* const kRewardMembers[] = {
    "basekudos", "pilotkudos", "boostkudos", "bonuskudos", "vipkudos",
    "basexp", "pilotxp", "boostxp", "bonusxp", "vipxp",
    "item", "bundle", "lastadd",
};

// ---- The match report ----

void appendMember(std::string& out, const char* name) {
    // Anything beyond the opening brace means a member is already there and a comma is due, so out
    // must start as the brace alone.
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void appendNumber(std::string& out, const char* name, int32_t value) {
    appendMember(out, name);
    out += std::to_string(value);
}

void appendQuotedNumber(std::string& out, const char* name, int32_t value) {
    appendMember(out, name);
    out += '"' + std::to_string(value) + '"';
}

void appendFlag(std::string& out, const char* name, bool value) {
    appendMember(out, name);
    out += value ? "true" : "false";
}

void appendText(std::string& out, const char* name, const std::string& value) {
    appendMember(out, name);
    jsonAppendString(out, value.c_str());
}

void appendJson(std::string& out, const char* name, const std::string& json) {
    appendMember(out, name);
    // The text goes in as it stands, so it must already be a complete JSON value. An empty one
    // would leave the member without a value, hence the empty object.
    out += json.empty() ? "{}" : json;
}

void appendTextArray(std::string& out, const char* name, const std::vector<std::string>& texts) {
    appendMember(out, name);
    out += '[';
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        jsonAppendString(out, texts[i].c_str());
    }
    out += ']';
}

}  // namespace

// ---------------------------------------------------------------------------

int32_t priceTextInCents(const char* text, size_t length) {
    const char* s   = text;
    const char* end = text + length;
    int64_t     whole = 0;
    // Capping after each digit keeps the next multiplication within 64 bits, however many digits
    // come. Text that does not start with a digit leaves whole at 0.
    for (; s < end && *s >= '0' && *s <= '9'; ++s) whole = std::min<int64_t>(whole * 10 + (*s - '0'), INT32_MAX);
    int64_t cents = 0;
    if (s < end && *s == '.') {
        ++s;
        // One digit counts tenths, two count cents, more are cut to two.
        int digits = 0;
        for (; s < end && *s >= '0' && *s <= '9' && digits < 2; ++s, ++digits) cents = cents * 10 + (*s - '0');
        // "4.5" has read 5 at this point and needs 50, for 450 cents in all; "4.99" and "4.999"
        // both give 499.
        if (digits == 1) cents *= 10;
    }
    // Capped before narrowing, so a price that is too large becomes INT32_MAX and not a negative
    // number.
    return static_cast<int32_t>(std::min<int64_t>(whole * 100 + cents, INT32_MAX));
}

// Hands each category's array to its reader. A category that is absent keeps its earlier records,
// while an empty array clears it, because the readers empty their lists before they parse.
void readStoreAnswer(const char* body, size_t length) {
    const Tokens tokens(body, length, kAnswerTokens);
    for (int i = 0; i + 1 < tokens.count; i += 2) {
        const JsonToken& key   = tokens[i];
        const JsonToken& value = tokens[i + 1];
        // With both halves of the wrong type, reading ends here; with only one wrong, the next
        // line skips just that pair.
        if (key.type != kJsonString && value.type != kJsonArray) break;
        if (key.type != kJsonString || value.type != kJsonArray) continue;
        static const char* const kCategories[] = {"Items", "Diamonds", "Boosts", "Bundles"};
        using Reader = void (*)(const char*, size_t);
        // Same order as kCategories, whose index picks the reader.
        static const Reader kReaders[] = {readCatalogue, readDiamondPackages, readBoostOffers, readBundles};
        const int category = memberIndex(body, key, kCategories);
        if (category >= 0) kReaders[category](sliceStart(body, value), sliceLength(value));
    }
}

void readCatalogue(const char* text, size_t length) {
    std::vector<StoreItem>& catalogue = storeState().catalogue;
    // Cleared before parsing, so an unreadable text leaves the catalogue empty. Pointers to
    // earlier items are no longer valid after this.
    catalogue.clear();
    forEachObject(text, length, kItemArrayTokens,
                  [&](const char* item, size_t n) { readItem(item, n, catalogue); });
}

void readDiamondPackages(const char* text, size_t length) {
    std::vector<DiamondPackage>& packages = storeState().diamondPackages;
    packages.clear();
    forEachObject(text, length, kPackageArrayTokens,
                  [&](const char* package, size_t n) { readPackage(package, n, packages); });
}

void readBoostOffers(const char* text, size_t length) {
    std::vector<BoostOfferRecord>& offers = storeState().boostOffers;
    offers.clear();
    forEachObject(text, length, kBoostArrayTokens,
                  [&](const char* offer, size_t n) { readBoost(offer, n, offers); });
}

void readBundles(const char* text, size_t length) {
    // Both lists go together, since a bundle can change from one to the other between two answers.
    storeState().activeBundles.clear();
    storeState().disabledBundles.clear();
    // A player with an access level (staff) sees every bundle on sale.
    const bool showAll = symGetInt("P_AccessLevel") > 0;
    forEachObject(text, length, kBundleArrayTokens,
                  [&](const char* bundle, size_t n) { readBundle(bundle, n, showAll); });
}

void readPersistedStats(const char* text) {
    std::unordered_map<uint32_t, int32_t>& stats = storeState().persistedStats;
    stats.clear();
    if (text == nullptr) return;
    const size_t textLength = std::strlen(text);
    const Tokens tokens(text, textLength, kStatsTokens);
    const JsonToken* all = nullptr;
    for (int i = 0; i + 1 < tokens.count; i += 2) {
        static const char* const kAll[] = {"all"};
        // A later "all" object replaces an earlier one. The pointer stays good because the token
        // list is not resized while it is in use.
        if (memberIndex(text, tokens[i], kAll) == 0 && tokens[i + 1].type == kJsonObject) all = &tokens[i + 1];
    }
    if (all == nullptr) return;
    // Offsets in members count from the start of this inner object, so the slices below must use
    // object and not text.
    const char*  object = sliceStart(text, *all);
    const Tokens members(object, sliceLength(*all), kStatsAllTokens);
    for (int i = 0; i + 1 < members.count; i += 2) {
        if (members[i + 1].type != kJsonPrimitive) continue;
        // This hash must agree with nameHashNoCase, which persistedStatValue uses to look the stat
        // up.
        const uint32_t hash = nameHashNoCaseN(sliceStart(object, members[i]), sliceLength(members[i]));
        stats.emplace(hash, jsonTokenToInt(object, members[i + 1]));   // the first value stays
    }
}

MatchRewards readMatchRewards(const char* text, size_t length) {
    MatchRewards rewards;
    forEachMember(text, length, kRewardTokens, kRewardMembers, [&](int member, const JsonToken& v) {
        // kRewardMembers holds five kudos names, five XP names and three texts, and the position
        // gives the index: "boostxp" is 7 and goes to xp[2].
        if (member < 5)
            rewards.kudos[member] = jsonTokenToInt(text, v);
        else if (member < 10)
            rewards.xp[member - 5] = jsonTokenToInt(text, v);
        else
            (member == 10 ? rewards.item : member == 11 ? rewards.bundle : rewards.lastAdd) = jsonTokenText(text, v);
    });
    // The results screen's copy is handed over even when the text held no rewards, so it matches
    // what the caller gets.
    resultsSnapshotRewards(rewards);
    return rewards;
}

std::string matchReportBody(const MatchReport& r) {
    std::string out = "{";
    appendNumber(out, "GameSeconds", r.gameSeconds);
    appendNumber(out, "PilotBonusXP", r.pilotBonusXp);
    appendNumber(out, "PilotBonusKudos", r.pilotBonusKudos);
    appendFlag(out, "WasWin", r.wasWin);
    appendFlag(out, "WasMM", r.wasMatchmade);
    appendFlag(out, "AgainstHumans", r.againstHumans);
    appendText(out, "Mode", r.mode);
    appendText(out, "Map", r.map);
    appendQuotedNumber(out, "MapProgress", r.mapProgress);
    appendQuotedNumber(out, "MapProgressMax", r.mapProgressMax);
    appendJson(out, "Stats", r.stats);
    // Gives OStats0 to OStats5, so otherStats needs six entries; an empty one still goes out, as
    // an empty object.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "OStats" + std::to_string(i);
        appendJson(out, name.c_str(), r.otherStats[i]);
    }
    appendTextArray(out, "Quests", r.quests);
    appendNumber(out, "KudoBoosts", r.kudosBoosts);
    appendNumber(out, "XPBoosts", r.xpBoosts);
    appendTextArray(out, "Quitters", r.quitters);
    appendText(out, "ItemUsed", r.itemUsed.empty() ? "NA" : r.itemUsed);
    appendJson(out, "VarUsed", r.varUsed);
    appendJson(out, "EUsed", r.eUsed);
    out += '}';
    return out;
}

void writeMatchReport(const MatchReport& report) {
    backendCompleteGame(matchReportBody(report));
}
