/*
 * Fills the store's menus by writing symbols the menu scripts read, then refreshing or loading a
 * menu. The list functions number their rows, and the dialog operations take those row numbers
 * back: a boost row is the offer's own index, while a bundle row leads through the name symbol the
 * list wrote. Each dialog first checks that its item can be shown, then writes prices, balances,
 * offsets, texts and the mode, and queues the menu last. The unlock dialogs share one set of
 * symbols, so each operation also writes values it has no use for, to replace those of the dialog
 * before.
 */
#include "game/frontend/storeScreens.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <utility>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/gameValidation.h"
#include "game/match/varnCommand.h"
#include "game/online/wallet.h"

namespace {

constexpr int kBundleRows      = 10;
constexpr int kBoostRows       = 10;
// Vertical units per bundle row. The list is moved down by this much for each row it leaves empty.
constexpr int kBundleRowHeight = 45;
// Distance between neighbouring price buttons. A button's offset is this step times the number of
// currencies missing beside it.
constexpr int kPriceButtonStep = 105;

bool sameNoCase(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

void setNumber(const char* name, int64_t value) {
    symSet(name, std::to_string(value).c_str());
}

void setFlag(const char* name, bool on) {
    symSet(name, on ? "1" : "0");
}

// A bundle is offered while its prerequisite allows it.
bool prerequisiteAllows(const char* prerequisite) {
    if (prerequisite == nullptr || prerequisite[0] == '\0' || std::strcmp(prerequisite, "NA") == 0) return true;
    if (prerequisite[0] == '!') return !isBundleUnlockedByName(prerequisite + 1);
    return isBundleUnlockedByName(prerequisite);
}

// The amount is in cents; formatCurrency writes the text into the local buffer, which is copied
// out as a string.
std::string money(int32_t cents) {
    char text[32];
    formatCurrency(text, sizeof text, cents);
    return text;
}

// Only counts above 1 get the "s"; 0 and negative counts read like 1.
std::string plural(int n) {
    return n > 1 ? "s" : "";
}

// The boost dialog shows the booster row's texts ("UnlockObjectNameRef"
// and "UnlockObjectNameRef2" name them); the others show none.
void setBoostRowTexts(const char* nameSymbol, const char* durationSymbol) {
    std::string name, duration;
    if (nameSymbol != nullptr) symGet(nameSymbol, name);
    if (durationSymbol != nullptr) symGet(durationSymbol, duration);
    symSetStr("_UnlockBoostName", name);
    symSetStr("_UnlockBoostDuration", duration);
}

// The symbols every unlock dialog sets the same way.
void setCommonDialogSymbols() {
    symSet("UnlockObjectDescRef2", "");
    symSetFloat("UnlockIconScale", 1.0f);
    symSet("_UnlockWithKudosMsg", "UnlockWithKudosMsg");
    symSet("_UnlockWithDiamondsMsg", "UnlockWithDiamondsMsg");
    symSet("UnlockDialogOptionHidden", "1");
}

// The sale is in hundredths of a percent and the fraction is cut: 2500 gives "-25%", 1250 gives
// "-12%". Without a sale the old text stays, and the callers set "UnlockOnSaleCash" to "0"
// instead.
void setSaleDiscountText(int32_t sale) {
    if (sale <= 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "-%d%%", sale / 100);
    symSet("UnlockOnSaleCashDiscount", text);
}

// The cash price after a sale (diamonds are not involved).
int32_t saleCash(int32_t cash, int32_t sale) {
    int32_t unusedDiamonds = 0;
    applySaleDiscount(unusedDiamonds, cash, sale);
    return cash;
}

bool isOwnedItem(const char* name) {
    return isItemUnlockedByName(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// The lists

void BundleUI() {
    // Every row starts hidden, so rows the loop below does not reach cannot show bundles of an
    // earlier fill.
    for (int row = 0; row < kBundleRows; ++row) symSetIndexed("BundleHidden%d", row, "1");
    int listed = 0;
    const int count = activeBundleCount();
    // `i` walks the active bundles while `listed` counts rows, so skipped bundles leave no gaps.
    // If active bundle 0 is already unlocked, bundle 1 lands in row 0; a row number is therefore
    // not an active bundle index.
    for (int i = 0; i < count && listed < kBundleRows; ++i) {
        BundleView bundle;
        if (!getActiveBundleView(i, bundle)) continue;
        if (isBundleUnlockedByName(bundle.name) || !prerequisiteAllows(bundle.prerequisite)) continue;
        symSetIndexed("BundleHidden%d", listed, "0");
        symSetIndexed("BundleName%d", listed, bundle.name);
        ++listed;
    }
    setFlag("BundlesEmpty", listed == 0);
    // Offsets the list by its unused rows: 3 bundles give (10 - 3) * 45 = 315. An empty list
    // counts as one row and gives 405.
    symSetInt("UBundlesYOffset", (kBundleRows - (listed > 0 ? listed : 1)) * kBundleRowHeight);
    menuRefreshFilterName("BundleUI", 0);
}

void BoostUI() {
    const int offers = boostOfferCount();
    // Unlike the bundle list, a failed offer hides its own row and later offers keep their place.
    // The row must stay equal to the offer index, because BuyBoost reads both the offer and the
    // row's symbols with one number.
    for (int row = 0; row < kBoostRows; ++row) {
        BoostOfferRecord offer;
        if (row >= offers || !getBoostOffer(row, offer)) {
            symSetIndexed("BoosterHidden%d", row, "1");
            continue;
        }
        symSetIndexed("BoosterHidden%d", row, "0");
        if (offer.type == kBoostKudos || offer.type == kBoostExperience) {
            const bool kudos = offer.type == kBoostKudos;
            symSetIndexed("BoostName%d", row, kudos ? "Kudos Boost" : "XP Boost");
            symSetIndexed("BoostIcon%d", row, kudos ? "0" : "1");
        }
        symSetIndexedInt("BoostCost%d", row, offer.priceDiamonds);
        // Days win over matches when both are set. The text starts with a space, as in " 7 Days"
        // or " 1 Win"; with neither it is empty.
        std::string duration;
        if (offer.expirationDays != 0)
            duration = " " + std::to_string(offer.expirationDays) + " Day" + plural(offer.expirationDays);
        else if (offer.expirationMatches != 0)
            duration = " " + std::to_string(offer.expirationMatches) + " Win" + plural(offer.expirationMatches);
        symSetIndexed("BoostDuration%d", row, duration.c_str());
    }
    menuRefreshFilterName("BoostUI", 0);
}

// ---------------------------------------------------------------------------
// The boost panel

void boostDurationText(const char* name, int32_t winsLeft, int64_t expiry, int64_t now) {
    char durationName[32];
    char shownName[32];
    std::snprintf(durationName, sizeof durationName, "Boost%sDuration", name);
    std::snprintf(shownName, sizeof shownName, "Boost%sShown", name);

    char left[128];
    // An expiry that has passed counts as 0, so formatDuration is not given a negative time.
    formatDuration(expiry > now ? expiry - now : 0, left, sizeof left);
    char text[256];
    bool shown = true;
    // Time is used up before wins: with both left the text is the remaining time, then "and then
    // your next 3 wins" on a new line. With wins alone it is "your next 3 wins", with time alone
    // the time.
    if (winsLeft > 0 && expiry <= now)
        std::snprintf(text, sizeof text, "your next %d win%s", winsLeft, plural(winsLeft).c_str());
    else if (winsLeft > 0)
        std::snprintf(text, sizeof text, "%s\nand then your next %d win%s", left, winsLeft, plural(winsLeft).c_str());
    else if (expiry > now)
        std::snprintf(text, sizeof text, "%s", left);
    else
        shown = false;
    // With neither wins nor time left the duration symbol keeps its old text, and the shown flag
    // is what hides it.
    if (shown) symSet(durationName, text);
    setFlag(shownName, shown);
}

void initBoostInfo(int64_t now) {
    const int64_t reset = nextDailyReset();
    // Before the reset the bonus is hidden and the waiting time is published; from the very second
    // of the reset on it is shown.
    if (now < reset) {
        char text[128];
        formatDuration(reset - now, text, sizeof text);
        symSet("FirstWinBoostShown", "0");
        symSet("FirstWinAvailableIn", text);
    } else {
        symSet("FirstWinBoostShown", "1");
    }

    int32_t wins   = 0;
    int64_t expiry = 0;
    // Both boosts reuse `wins` and `expiry`, so the kudos text has to be made before the XP values
    // are read.
    getKudosBoost(wins, expiry);
    boostDurationText("Kudos", wins, expiry, now);
    getXpBoost(wins, expiry);
    boostDurationText("XP", wins, expiry, now);

    // True only when neither symbol is above 0; one of them is enough to count as pending.
    setFlag("NoPendingDiamonds", !(symGetInt("P_LockedDiamonds") > 0 || symGetInt("P_LockedDiamondsDisp") > 0));
    setFlag("VipStatusShown", isSilverVip());
    setFlag("GoldVipStatusShown", isGoldVip());
    setFlag("AnyVipStatusShown", isSilverVip() || isGoldVip());
}

// ---------------------------------------------------------------------------
// Promotions

bool isPromoShown(const char* promo, const std::vector<std::string>& disabled) {
    if (promo == nullptr) return false;
    for (const std::string& name : disabled)
        if (sameNoCase(name.c_str(), promo)) return false;
    if (sameNoCase(promo, "Promo9000")) return !isBundleUnlockedByName("StarterPack");
    if (sameNoCase(promo, "PromoSilverVIP")) return !isVip();
    if (sameNoCase(promo, "PromoSteamItems")) return false;
    if (sameNoCase(promo, "PromoGothic")) return !isOwnedItem("Warthog_Goth");
    if (sameNoCase(promo, "PromoNewSkins")) return !(isOwnedItem(kNewSkinItems[0]) && isOwnedItem(kNewSkinItems[1]));
    return true;   // "PromoAB" and every other name
}

void stepPromo(int step, const std::vector<std::string>& disabled) {
    char promos[512] = {};
    symGetBuf("Promos", promos, sizeof promos);
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    // Splits the list at spaces, taking runs of spaces as one. Both result lists keep the order of
    // "Promos"; trailing spaces end the loop through the empty-name check.
    for (const char* at = promos; *at != '\0';) {
        while (*at == ' ') ++at;
        const char* end = at;
        while (*end != '\0' && *end != ' ') ++end;
        if (end == at) break;
        std::string name(at, end);
        (isPromoShown(name.c_str(), disabled) ? shown : hidden).push_back(std::move(name));
        at = end;
    }

    char current[64] = {};
    symGetBuf("CurrentPromo", current, sizeof current);
    // Stays 0 when the current promotion is not among the shown ones, so the first shown one is
    // taken whatever the step.
    int position = 0;
    const int count = static_cast<int>(shown.size());
    for (int i = 0; i < count; ++i) {
        if (!sameNoCase(shown[i].c_str(), current)) continue;
        position = i + step;
        // Past either end the position goes to the opposite end, not to a remainder: with 3 shown,
        // 2 + 1 gives 0 and 0 - 1 gives 2, but 1 + 4 also gives 0.
        if (position >= count) position = 0;
        if (position < 0) position = count - 1;
        break;
    }

    // Holds the shown promotions that were not picked as well as the hidden ones. With A, B and C
    // shown, D hidden and B picked it becomes "A C D".
    std::string others;
    for (int i = 0; i < count; ++i)
        if (i != position) others += shown[i] + " ";
    for (size_t i = 0; i < hidden.size(); ++i) others += (i > 0 ? " " : "") + hidden[i];
    // The count check also guards the access: with nothing shown, position 0 would be outside the
    // vector.
    symSet("CurrentPromo", count > 0 ? shown[position].c_str() : "");
    symSetStr("DisabledPromos", others);
    consoleExecute("menuCmd PromoUpdate");
}

// ---------------------------------------------------------------------------
// The unlock dialog of a store item

bool showGenericUnlock(const char* itemKey, const char* customObject, const char* titleKey) {
    int kudos = 0, diamonds = 0, cash = 0, sale = 0;
    if (itemKey == nullptr || !getStoreItemPrices(itemKey, kudos, diamonds, cash, sale)) return false;
    if (isItemUnlockedByName(itemKey)) return false;

    // Saved before "_CustomObject" is overwritten further down; after that the old value would be
    // lost.
    std::string restore;
    symGet("_CustomObject", restore);
    symSetStr("_CustomObjectRestore", restore);

    // A price of no diamonds stays none on a sale: the item cannot be
    // bought with diamonds, and its balance line must not drop.
    int32_t diamondsToPay = diamonds;
    int32_t cashToPay     = cash;
    int32_t unusedDiamonds = 0;
    applySaleDiscount(diamonds > 0 ? diamondsToPay : unusedDiamonds, cashToPay, sale);

    // Counts the missing currencies among diamonds and kudos, 0 to 2; these are the buttons placed
    // before cash.
    const int zeroDiamondsKudos = (diamonds == 0) + (kudos == 0);
    symSet("UnlockObjectNameRef", titleKey);
    symSet("UnlockObjectNameRef2", "");
    setBoostRowTexts(nullptr, nullptr);
    symSet("_UnlockObjectName", itemKey);
    symSetInt("UnlockDialogDisplayCostKudos", kudos);
    symSetInt("UnlockDialogDisplayCostDiamonds", diamondsToPay);
    symSetInt("UnlockDialogDisplayCostDiamondsOld", diamonds);
    symSetStr("UnlockDialogDisplayCostCash", money(cashToPay));
    symSetStr("UnlockDialogDisplayCostCashOld", money(cash));
    // The balance left after the purchase, in 64 bits so the subtraction cannot overflow. It may
    // be negative: 100 held and a price of 150 give -50.
    setNumber("UnlockBalanceKudos", static_cast<int64_t>(walletKudos()) - kudos);
    setNumber("UnlockBalanceDiamonds", static_cast<int64_t>(walletDiamonds()) - diamondsToPay);
    setFlag("UnlockDialogSpendKudosHidden", kudos <= 0);
    setFlag("UnlockDialogSpendDiamondsHidden", diamonds <= 0);
    setFlag("UnlockDialogSpendCashHidden", cash <= 0);
    // Closes the gaps of absent buttons in the order diamonds, kudos, cash, trial. An item sold
    // for diamonds and cash has one gap, so cash and trial both move 105; one sold for cash alone
    // moves them 210.
    symSetInt("UTrialOffset", kPriceButtonStep * (zeroDiamondsKudos + (cash == 0)));
    symSetInt("UCashOffset", kPriceButtonStep * zeroDiamondsKudos);
    symSetInt("UKudosOffset", diamonds == 0 ? kPriceButtonStep : 0);
    symSetInt("UDiamondsOffset", 0);
    symSet("UnlockIconCoords", "0 0 256 256");
    symSetInt("UIconOffsetY", 0);
    symSetStr("UnlockObjectDescRef", std::string(titleKey) + "Desc");
    symSet("UnlockIconBase", "GenericUnlock");
    symSet("UnlockIconPath", "Icons/");
    symSet("PromoIcon", "GenericUnlock");
    symSet("UnlockTrialHidden", "1");
    // The mode and "_CustomExecSlot" belong together: here the slot is the item key, for "boost"
    // the offer index, for "bundle" the active bundle index.
    symSet("_UnlockMode", "default");
    symSet("_CustomExecSlot", itemKey);
    symSet("_CustomObject", customObject);
    symSet("_UnlockDlgTitle", "UnlockDialogTitle");
    symSet("_HideSmIcon_", "1");
    symSet("_DynMenuObj_", "");
    setFlag("UnlockOnSaleCash", sale > 0);
    setSaleDiscountText(sale);
    setFlag("UnlockOnSaleDiamonds", sale > 0);
    setCommonDialogSymbols();
    consoleQueue("loadmenu UnlockDialog.txt");
    return true;
}

// ---------------------------------------------------------------------------
// The game command's store operations

void CVarnCommand::InitBundlesPriceSymbols() { BundleUI(); }
void CVarnCommand::InitBoostPriceSymbols()   { BoostUI(); }
void CVarnCommand::InitBoostInfo()           { initBoostInfo(static_cast<int64_t>(std::time(nullptr))); }
// The names in `dynamicPromos` are passed as the disabled list, so they are the ones never picked.
void CVarnCommand::StepPromo(int step)       { stepPromo(step, dynamicPromos); }

// `index` is a row of BoostUI, which must have filled "BoostName<index>" and
// "BoostDuration<index>" before, as the dialog's texts come from them. An index out of range does
// nothing.
void CVarnCommand::BuyBoost(int index) {
    BoostOfferRecord offer;
    if (index < 0 || index >= boostOfferCount() || !getBoostOffer(index, offer)) return;
    const bool kudos    = offer.type == kBoostKudos;
    const int  diamonds = offer.priceDiamonds;
    char nameRef[32];
    char durationRef[32];
    std::snprintf(nameRef, sizeof nameRef, "BoostName%d", index);
    std::snprintf(durationRef, sizeof durationRef, "BoostDuration%d", index);

    symSet("UnlockObjectNameRef", nameRef);
    symSet("UnlockObjectNameRef2", durationRef);
    setBoostRowTexts(nameRef, durationRef);
    symSetInt("UnlockDialogDisplayCostKudos", 0);
    symSetInt("UnlockDialogDisplayCostDiamonds", diamonds);
    symSet("UnlockDialogDisplayCostCash", "0");
    symSetInt("UnlockBalanceKudos", walletKudos());
    // Whether the wallet covers the price is not checked here; the balance shown simply goes below
    // zero.
    setNumber("UnlockBalanceDiamonds", static_cast<int64_t>(walletDiamonds()) - diamonds);
    symSet("UnlockDialogSpendKudosHidden", "1");
    setFlag("UnlockDialogSpendDiamondsHidden", diamonds <= 0);
    symSet("UnlockDialogSpendCashHidden", "1");
    symSet("UnlockIconCoords", kudos ? "2 258 252 252" : "2 2 252 252");
    symSetInt("UIconOffsetY", -120);
    // The match count picks between the win and the day text, for both kinds of boost.
    const char* description = kudos ? (offer.expirationMatches > 0 ? "MF_BoostKudosWins" : "MF_BoostKudosDays")
                                    : (offer.expirationMatches == 0 ? "MF_BoostXPDays" : "MF_BoostXPWins");
    symSet("UnlockObjectDescRef", description);
    symSet("UnlockIconBase", "BoostIcons");
    symSet("UnlockIconPath", "menus/");
    symSet("PromoIcon", "");
    symSet("_UnlockMode", "boost");
    symSetInt("_CustomExecSlot", index);
    symSet("_CustomUnlockTimedExclusive", "0");
    symSet("_UnlockDlgTitle", "UnlockDialogTitle");
    symSet("_HideSmIcon_", "0");
    symSet("_DynMenuObj_", "");
    symSet("UnlockOnSaleCash", "0");
    symSet("UnlockOnSaleDiamonds", "0");
    setCommonDialogSymbols();
    consoleQueue("loadmenu UnlockDialog.txt");
}

// With `buy` it opens the unlock dialog, otherwise the inspect dialog. Returns false before any
// symbol is written when the bundle is not found or may not be bought.
bool CVarnCommand::ShowBundleDialog(const char* bundleName, bool buy) {
    if (bundleName == nullptr) return false;
    BundleView bundle;
    int        index = -1;
    if (!findActiveBundle(bundleName, bundle, index)) {
        // A disabled bundle can be inspected but not bought. It has no place among the active
        // ones, so its index becomes -1.
        if (buy || !findDisabledBundle(bundleName, bundle)) return false;
        index = -1;
    }
    // An owned bundle may be looked at, not bought again.
    if (buy && isBundleOwnedForGood(bundle.name)) return false;
    const std::string name = bundle.name;
    const int32_t     cash = bundle.price;
    const int32_t     sale = bundle.sale;

    symSetStr("UnlockObjectNameRef", name);
    symSet("UnlockObjectNameRef2", "");
    setBoostRowTexts(nullptr, nullptr);
    symSetInt("UnlockDialogDisplayCostKudos", 0);
    symSetInt("UnlockDialogDisplayCostDiamonds", 0);
    symSetStr("UnlockDialogDisplayCostCash", money(saleCash(cash, sale)));
    symSetStr("UnlockDialogDisplayCostCashOld", money(cash));
    symSetInt("UnlockBalanceKudos", walletKudos());
    symSetInt("UnlockBalanceDiamonds", walletDiamonds());
    symSet("UnlockDialogSpendKudosHidden", "1");
    symSet("UnlockDialogSpendDiamondsHidden", "1");
    setFlag("UnlockDialogSpendCashHidden", cash <= 0);
    // Bundles cost neither kudos nor diamonds, so cash moves past both missing buttons: 2 * 105 =
    // 210.
    symSetInt("UCashOffset", 2 * kPriceButtonStep);
    symSet("UnlockIconCoords", "2 2 252 252");
    symSetInt("UIconOffsetY", -120);
    symSetStr("UnlockObjectDescRef", name + "Desc");
    symSetStr("UnlockIconBase", name);
    symSet("UnlockIconPath", "menus/");
    symSet("PromoIcon", "");
    symSet("_UnlockMode", "bundle");
    symSetInt("_CustomExecSlot", index);
    symSet("_CustomUnlockTimedExclusive", "0");
    symSet("_UnlockDlgTitle", buy ? "UnlockDialogTitle" : "InfoDialogTitle");
    symSet("_HideSmIcon_", "0");
    symSetStr("_DynMenuObj_", "Bundle_" + name);
    setFlag("UnlockOnSaleCash", sale > 0);
    setSaleDiscountText(sale);
    symSet("UnlockOnSaleDiamonds", "0");
    setCommonDialogSymbols();
    if (!buy) symSet("InspectDialogOptionHidden", "1");
    consoleQueue(buy ? "loadmenu UnlockDialog.txt" : "loadmenu InspectDialog.txt");
    return true;
}

// `index` is a row of the list, so the bundle is found through the name BundleUI stored for that
// row and not by active index. Names are read up to 64 characters.
bool CVarnCommand::ShowBundleDialogAt(int index, bool buy) {
    if (index < 0 || index >= activeBundleCount()) return false;
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "BundleName%d", index);
    char name[65] = {};
    if (!symGetBuf(symbol, name, sizeof name)) return false;
    return ShowBundleDialog(name, buy);
}

// The slot's store key is "LL" and its number, "LL3" for slot 3. For a slot already unlocked or
// without prices no dialog opens.
void CVarnCommand::BuyLoadoutSlot(int slot) {
    char item[32];
    std::snprintf(item, sizeof item, "LL%d", slot);
    showGenericUnlock(item, "misc", "LoadoutSlot");
}

// Offers the lowest slot from 3 to 8 whose "LL" symbol is not true, and stops there even if its
// dialog does not open. When all six are true nothing happens.
void CVarnCommand::BuyNextLoadoutSlot() {
    for (int slot = 3; slot <= 8; ++slot) {
        char item[32];
        std::snprintf(item, sizeof item, "LL%d", slot);
        if (symIsTrue(item)) continue;
        BuyLoadoutSlot(slot);
        return;
    }
}

// The last argument is the title key, which also gives the description key "FactionTagDesc".
void CVarnCommand::BuyFactionTag() { showGenericUnlock("FactionTag", "rebuy", "FactionTag"); }
