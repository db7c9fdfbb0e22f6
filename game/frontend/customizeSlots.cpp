// The customisation screens' slot actions.
//
// Every answer goes to the menu scripts as symbols and queued lines. Lines
// that carry a name (a craft, a unit type) are built with the name as one
// token and queued already expanded, so no name can become more tokens or
// a symbol reference. The faction tag the player typed is never put into a
// line at all: the purchase goes to the backend wrapper by direct call.

#include "game/frontend/customizeSlots.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeDrawer.h"
#include "game/frontend/statSheets.h"
#include "game/match/gameValidation.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/online/walletCommand.h"
#include "game/units/catalogueItem.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr int    kPriceButtonStep   = 105;   // how far a hidden price button shifts the others
constexpr size_t kSlotSymbolChars   = 63;    // a loadout symbol name
constexpr size_t kCraftNameChars    = 127;   // the craft name handed to the preview
constexpr size_t kCurrencyTextSize  = 32;    // 31 characters and the NUL
constexpr size_t kFactionTagChars   = 6;
// Slots 0 to 5 of the "PilotCustom%d" and "ItemCustom%d" symbols.
constexpr int    kRoomSlots         = 6;

// These numbers must match the kinds in customizeDrawer.cpp's keyword table. The part kinds have
// to stay one unbroken run from 10 to 14, because isPart tests only the two ends.
constexpr int kKindPilot = 0, kKindColor = 1, kKindCraft = 2, kKindUnit = 4, kKindBoost = 5, kKindItem = 6,
              kKindBundle = 7, kKindFlair = 8, kKindPet = 9, kKindFirstPart = 10, kKindLastPart = 14,
              kKindMisc = 15, kKindFactionTag = 16;

// The results of unlockShopState are compared with these values, so both sides must keep the same
// numbering.
enum EShopState : int { kNoItem = -1, kOwned = 0, kBuyable = 1, kOnTrial = 2, kLocked = 3, kDropOffer = 4 };

// A null argument becomes "", so callers can read the first character or pass the text on without
// a test of their own.
const char* arg(const CConsoleArgs& args, int i) {
    const char* text = args.Arg(i);
    return text != nullptr ? text : "";
}

std::string cut(std::string text, size_t chars) {
    if (text.size() > chars) text.resize(chars);
    return text;
}

// The format must take exactly one int. The result is cut at 63 characters, the buffer less its
// NUL.
std::string indexed(const char* format, int a) {
    char name[64];
    std::snprintf(name, sizeof name, format, a);
    return name;
}

std::string money(int cents) {
    char text[kCurrencyTextSize];
    formatCurrency(text, sizeof text, cents);
    return text;
}

void setFlag(const char* name, bool on) { symSet(name, on ? "1" : "0"); }

bool isPart(int kind) { return kind >= kKindFirstPart && kind <= kKindLastPart; }

// Queues the program's wording followed by names, each as exactly one
// token, with no further expansion.
void queueWithTokens(const std::string& wording, std::initializer_list<std::string> names) {
    // The wording is copied as it stands and may hold several tokens; only the names go through
    // consoleAppendToken. Text that comes from data therefore belongs in `names`, never in
    // `wording`.
    std::string line = wording;
    for (const std::string& name : names) {
        line += ' ';
        consoleAppendToken(line, name.data(), name.size());
    }
    consoleQueueExpanded(line.data(), line.size(), 0.0f, nullptr, 0, consoleCurrentOrigin());
}

void queueCraftPreview(const CUnlockInfo& item) {
    queueWithTokens("varnMenus setQuorvelProp", {cut(item.name, kCraftNameChars)});
}

// The diamonds to pay on a sale. A price of no diamonds stays none: the
// item cannot be bought with diamonds, and its balance must not drop.
int saleDiamonds(int diamonds, int sale) {
    if (diamonds == 0) return 0;
    // applySaleDiscount changes both currencies by reference, so the one not wanted is a zero
    // whose result is dropped.
    int32_t d = diamonds, unusedCash = 0;
    applySaleDiscount(d, unusedCash, sale);
    return d;
}

int saleCash(int cash, int sale) {
    int32_t c = cash, unusedDiamonds = 0;
    applySaleDiscount(unusedDiamonds, c, sale);
    return c;
}

// Held at least once (an unlimited entry counts).
bool holds(const char* name) { return inventoryCount(name) != 0; }

void publishIconSymbols(const CUnlockInfo& item) {
    symSetStr("UnlockIconBase", unlockIconPath(item));
    symSetStr("UnlockIconPath", item.path);
    symSetStr("PromoIcon", item.name);
    symSetFloat("UnlockIconScale", item.iconScale);
}

void runUnlockScripts(const CUnlockInfo& item) {
    item.RunScriptList(item.unlockScripts);
    // The flag is "1" exactly when the record has unlock scripts. The inspect dialog sets the same
    // flag from its own script list.
    setFlag("_HideSmIcon_", !item.unlockScripts.empty());
}

// "_CustomExecSlot": the absolute index of an index entry, else the name.
void setExecSlot(const char* entry, int absoluteIndex) {
    // The absolute index keeps naming the same entry after the drawer scrolls: visible entry 3 at
    // offset 12 is stored as 15. An index with a minus sign is stored as -1, which purchaseEntry
    // later refuses.
    if (drawerEntryIsIndex(entry))
        symSetInt("_CustomExecSlot", absoluteIndex);
    else
        symSet("_CustomExecSlot", entry);
}

// The list keyword's kind, or -1 after reporting the usage key.
int listKind(const CConsoleArgs& args, int token, const char* usage) {
    // The lookup can also set "_FlairSelSlot" or "_PetSelSlot". localSlotSymbolName reads them, so
    // the keyword has to be handled before equip asks for a symbol name.
    const int kind = customizeListKind(args.Arg(token));
    if (kind < 0) args.UnknownArg(token, usage);
    return kind;
}

// The answer goes into two symbols that the calling command named: one receives the name of the
// loadout symbol, the other the value meant for it. Of the loadout symbols, only "TeamColor" is
// written directly here.
void equip(const CUnlockInfo& item, int kind, const char* nameSymbol, const char* valueSymbol) {
    symSetStr(nameSymbol, localSlotSymbolName(kind));
    symSetStr(valueSymbol, item.name);
    switch (kind) {
    case kKindColor: {
        const std::string colour = item.ColorDisplayName();
        symSetStr("TeamColor", colour);
        symSetStr("TeamColorWithLvl", item.name);
        symSetStr("TC0", colour);
        // For a colour the display name replaces the record name stored before the switch, so this
        // must come after it. The record name stays available in "TeamColorWithLvl".
        symSetStr(valueSymbol, colour);
        consoleQueue("varnMenus updateTeamColor");
        break;
    }
    case kKindCraft:
        queueCraftPreview(item);
        break;
    case kKindUnit:
        // The army slot is a plain number and can be part of the wording; the unit name is data
        // and goes in as a token.
        queueWithTokens("varnMenus setUnitProp " + std::to_string(symGetInt("_ArmySelSlot")), {item.name});
        break;
    default:
        break;
    }
    // The scripts run last so that they find the answer symbols and the team colour already set.
    item.RunExecScripts();
}

// "_UnlockObjectName" keeps the entry exactly as the command gave it, index or name, while the
// text to show is given through the record's own symbol.
void setDialogNames(const CUnlockInfo& item, const char* entry) {
    symSet("_UnlockObjectName", entry);
    symSetStr("UnlockObjectNameRef", item.dispSymbol);
    symSet("UnlockObjectNameRef2", "");
}

void setDialogDescription(const CUnlockInfo& item) {
    symSetStr("UnlockObjectDescRef", item.descSymbol);
    // The inspect dialog may have left "UMod_IsTrialStack" here, so it has to be emptied for this
    // dialog.
    symSet("UnlockObjectDescRef2", "");
    publishIconSymbols(item);
    symSet("UnlockIconCoords", "0 0 256 256");
    symSetInt("UIconOffsetY", 0);
}

void prices(const CUnlockInfo& item, int& kudos, int& diamonds, int& cash, int& sale) {
    // All four start at zero so that a price the record doesn't fill in reads as none, which the
    // dialogs take as a hidden button.
    kudos = diamonds = cash = sale = 0;
    item.SetCustomUnlockSymbols(kudos, diamonds, cash, sale);
}

// The dialog is first filled with full prices, and a sale then overwrites only the symbols it
// changes. The menu is queued last, after every symbol it needs has been set.
void showUnlockDialog(const CUnlockInfo& item, int state, const char* entry) {
    symSet("_UnlockMode", "default");
    setDialogNames(item, entry);
    int k = 0, d = 0, c = 0, s = 0;
    prices(item, k, d, c, s);
    symSetInt("UnlockDialogDisplayCostKudos", k);
    symSetInt("UnlockDialogDisplayCostDiamonds", d);
    symSetInt("UnlockDialogDisplayCostDiamondsOld", d);
    symSetStr("UnlockDialogDisplayCostCash", money(c));
    symSetStr("UnlockDialogDisplayCostCashOld", money(c));
    symSetInt("UnlockBalanceKudos", walletKudos() - k);
    symSetInt("UnlockBalanceDiamonds", walletDiamonds() - d);
    // Each comparison counts as 0 or 1. With no kudos and no diamond price the sum is 2, so the
    // cash offset is 210; if cash is missing too, the trial offset is 315.
    const int zeroDiamondsKudos = (d == 0) + (k == 0);
    symSetInt("UTrialOffset", kPriceButtonStep * (zeroDiamondsKudos + (c == 0)));
    symSetInt("UCashOffset", kPriceButtonStep * zeroDiamondsKudos);
    symSetInt("UKudosOffset", d == 0 ? kPriceButtonStep : 0);
    symSetInt("UDiamondsOffset", 0);
    setFlag("UnlockDialogSpendKudosHidden", k == 0);
    setFlag("UnlockDialogSpendDiamondsHidden", d == 0);
    setFlag("UnlockDialogSpendCashHidden", c == 0);
    setDialogDescription(item);
    // The trial button shows only for an item in state kOnTrial that is not a craft.
    setFlag("UnlockTrialHidden", !(state == kOnTrial && item.kind != kKindCraft));
    symSet("_UnlockDlgTitle", "UnlockDialogTitle");
    runUnlockScripts(item);
    symSet("_DynMenuObj_", "");
    setFlag("UnlockOnSaleCash", s > 0);
    setFlag("UnlockOnSaleDiamonds", s > 0);
    // Only cash and diamonds are reduced, so the kudos cost and balance from above stand. The two
    // "Old" symbols also keep the full price, which lets the dialog show both figures.
    if (s > 0) {
        char discount[16];
        // The sale is held in hundredths of a percent: 2500 shows as "-25%". The division drops
        // any fraction, so 1250 shows as "-12%".
        std::snprintf(discount, sizeof discount, "-%d%%", s / 100);
        symSet("UnlockOnSaleCashDiscount", discount);
        symSetStr("UnlockDialogDisplayCostCash", money(saleCash(c, s)));
        const int toPay = saleDiamonds(d, s);
        symSetInt("UnlockDialogDisplayCostDiamonds", toPay);
        // The balance set earlier took off the full price, so it must be worked out again from the
        // discounted one.
        symSetInt("UnlockBalanceDiamonds", walletDiamonds() - toPay);
    }
    symSet("_UnlockWithKudosMsg", "UnlockWithKudosMsg");
    symSet("_UnlockWithDiamondsMsg", "UnlockWithDiamondsMsg");
    symSet("UnlockDialogOptionHidden", "1");
    consoleQueue("loadmenu UnlockDialog.txt");
}

// Differs from showUnlockDialog in that cash and trial are hidden and the option button declines
// the offer. The sale is read but not applied; customizeSlotPurchase likewise sends the full kudos
// or diamond price for such an offer.
void showDropOfferDialog(const CUnlockInfo& item, const char* entry) {
    symSet("_UnlockMode", "altoffer");
    setDialogNames(item, entry);
    int k = 0, d = 0, c = 0, s = 0;
    prices(item, k, d, c, s);
    int stack = 0;
    storeItemCount(item.name.c_str(), stack);
    symSetInt("_altstack_", stack);
    symSetInt("UnlockDialogDisplayCostKudos", k);
    symSetInt("UnlockDialogDisplayCostDiamonds", d);
    symSetInt("UnlockDialogDisplayCostDiamondsOld", d);
    symSetInt("UnlockBalanceKudos", walletKudos() - k);
    symSetInt("UnlockBalanceDiamonds", walletDiamonds() - d);
    // Both offsets are what showUnlockDialog would set, less 105. Kudos is at -105 beside a
    // diamond price and at 0 without one.
    symSetInt("UKudosOffset", d != 0 ? -kPriceButtonStep : 0);
    symSetInt("UDiamondsOffset", -kPriceButtonStep);
    setFlag("UnlockDialogSpendKudosHidden", k == 0);
    setFlag("UnlockDialogSpendDiamondsHidden", d == 0);
    symSet("UnlockDialogSpendCashHidden", "1");
    setDialogDescription(item);
    symSet("UnlockTrialHidden", "1");
    symSet("_UnlockDlgTitle", "UnlockDialogTitle");
    runUnlockScripts(item);
    symSet("_DynMenuObj_", "");
    symSet("UnlockOnSaleCash", "0");
    symSet("UnlockOnSaleDiamonds", "0");
    symSet("_UnlockWithKudosMsg", "UnlockWithKudosAltOfferMsg");
    symSet("_UnlockWithDiamondsMsg", "UnlockWithDiamondsAltOfferMsg");
    // Both dialogs load the same menu, so each must set this flag itself; showUnlockDialog hides
    // the option again with "1".
    symSet("UnlockDialogOptionHidden", "0");
    symSet("_UnlockOptionMsg", "UnlockOptionDeclineOfferMsg");
    symSet("_UnlockOptionCmd", "DeclineAltOfferConf");
    consoleQueue("loadmenu UnlockDialog.txt");
}

// Previews an entry without opening a dialog or filling the command's answer symbols. For kLocked
// and kNoItem nothing happens, so "_GoExecQVLocked_" keeps its earlier value.
void preSelect(const CUnlockInfo& item, int kind, int state) {
    if (state == kOwned || state == kOnTrial || state == kDropOffer) {
        if (kind == kKindCraft) queueCraftPreview(item);
        symSet("_GoExecQVLocked_", "0");
        item.RunExecScripts();
    } else if (state == kBuyable) {
        publishIconSymbols(item);
        symSet("UnlockIconCoords", "0 0 256 256");
        // Set ahead of RunExecScripts, because the same scripts run for owned and buyable items
        // and this flag is what tells the two apart.
        symSet("_GoExecQVLocked_", "1");
        item.RunExecScripts();
    }
}

// The purchase of a catalogue item by the currency letter, the sale taken
// off diamonds and cash; "_walletResponse" names the result symbol first.
void purchaseByLetter(char letter, const char* name, int kudos, int diamonds, int cash, int sale,
                      const char* resultName) {
    // The diamond purchase is given both the list price and the price to pay, so the original must
    // be kept beside the reduced one. Kudos have no sale.
    const int diamondsToPay = sale > 0 ? saleDiamonds(diamonds, sale) : diamonds;
    symSet(kWalletResponseSymbol, resultName);
    switch (letter) {
    case 'k': purchaseItemWithKudos(name, kudos); break;
    case 'd': purchaseItemWithDiamonds(name, diamonds, diamondsToPay); break;
    case 'c': purchaseItemWithCash(name, cash); break;
    // Any other letter, including the NUL of an empty argument, starts no purchase, though the
    // result symbol has been named by then.
    default: break;
    }
}

// The value of "FactionTag" as the tag purchase takes it: at most six
// characters after the leading blanks.
std::string typedFactionTag() {
    std::string text;
    symGet("FactionTag", text);
    size_t from = 0;
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    // For an empty or all-blank text `from` equals the size, where substr gives an empty string
    // instead of throwing. "  ABCDEFGH" gives "ABCDEF".
    return text.substr(from, kFactionTagChars);
}

// A purchase entry: an index is a plain number (the dialogs hand back the
// absolute "_CustomExecSlot"), a name is resolved in the kind and must
// exist. False when nothing fits.
bool purchaseEntry(const CConsoleArgs& args, int token, int kind, int& n, const CUnlockInfo*& item) {
    item = nullptr;
    // The drawer offset isn't added, since "_CustomExecSlot" already includes it: 15 stays 15.
    // `item` remains null on this path, so a caller that needs the record must look it up from
    // `n`.
    if (drawerEntryIsIndex(arg(args, token))) {
        n = args.ArgInt(token);
        return n >= 0;
    }
    // Here `n` is filled by the lookup, which lets boosts and bundles given by name go on by
    // number as well.
    item = unlockOfKindByName(arg(args, token), kind, n);
    return item != nullptr;
}

// Rewrites a choice without losing its peer mark: text that came from a peer must go through
// symSetPeerValue, or its parts would be stored as ordinary values.
void setChoicePart(const std::string& symbol, const std::string& text, bool fromPeer) {
    if (fromPeer)
        symSetPeerValue(symbol.c_str(), text.data(), text.size());
    else
        symSetStr(symbol.c_str(), text);
}

// The drawer entry a slot command names and the unlock it stands for (none
// when nothing matches); marks that entry as the slot acted on. False when
// the list kind is unknown.
struct SSlotTarget {
    int                kind  = -1;
    // Points into the command's arguments or at a literal, so the target must not outlive them.
    const char*        entry = "";
    const CUnlockInfo* item  = nullptr;
};

// Token 2 is the list word and token 3 the entry. The result is true even when no record was
// found, so every caller has to test `item` itself.
bool slotTarget(CConsoleArgs& args, const char* usage, SSlotTarget& target) {
    target.kind = listKind(args, 2, usage);
    if (target.kind < 0) return false;
    target.entry = arg(args, 3);
    int absoluteIndex = -1;
    target.item = resolveDrawerEntry(target.entry, target.kind, absoluteIndex);
    setExecSlot(target.entry, absoluteIndex);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Execute

void customizeSlotExec(ESlotExecMode mode, CConsoleArgs& args) {
    SSlotTarget target;
    if (!slotTarget(args, "ccmd.customize.slotExec", target)) return;
    const int          kind  = target.kind;
    const char*        entry = target.entry;
    const CUnlockInfo* item  = target.item;
    const char* nameSymbol  = arg(args, 4);
    const char* valueSymbol = arg(args, 5);
    // Both answers get placeholders before the item test, so a miss, a locked item or an opened
    // dialog never leaves the previous command's answer behind. Only equip replaces them.
    symSet(nameSymbol, "_WhoCares");
    symSet(valueSymbol, "0");
    if (item == nullptr) return;
    int state = unlockShopState(item);

    // Leaves before the "ItemTrialHack" step, so a preview doesn't use up that flag.
    if (mode == ESlotExecMode::PreSelect) {
        preSelect(*item, kind, state);
        return;
    }
    // Owned items and items on trial end here, so this mode never equips anything; it only leads
    // to one of the two purchase dialogs.
    if (mode == ESlotExecMode::UnlockOnly && state != kBuyable && state != kDropOffer) return;

    if (symExists("ItemTrialHack")) {
        const char* hack = symGetPtr("ItemTrialHack");
        // The comparison is made before the symbol is written, as that write may change the text
        // the pointer refers to.
        const bool  on   = hack != nullptr && std::strcmp(hack, "1") == 0;
        // The flag serves one command only: it is put back to "0" whatever the item's state is.
        // While it was "1", an item on trial is equipped as if owned instead of opening the
        // dialog.
        symSet("ItemTrialHack", "0");
        if (state == kOnTrial && on) state = kOwned;
    }
    switch (state) {
    case kOwned:     equip(*item, kind, nameSymbol, valueSymbol); break;
    case kBuyable:
    case kOnTrial:   showUnlockDialog(*item, state, entry); break;
    case kDropOffer: showDropOfferDialog(*item, entry); break;
    // kLocked and kNoItem do nothing, which leaves "_WhoCares" and "0" as the answer.
    default:         break;
    }
}

// ---------------------------------------------------------------------------
// Inspect

void customizeSlotInspect(CConsoleArgs& args) {
    SSlotTarget target;
    if (!slotTarget(args, "ccmd.customize.slotInspect", target)) return;
    const char*        entry = target.entry;
    const CUnlockInfo* item  = target.item;
    // The drawer lookup may find nothing for an item that can still be selected by name, so the
    // entry text is tried once more before giving up.
    if (item == nullptr) item = selectableUnlockByNameAndKind(entry, target.kind);
    if (item == nullptr) return;

    symSet("_UnlockObjectName", entry);
    symSetStr("UnlockObjectNameRef", item->dispSymbol);
    symSet("UnlockObjectNameRef2", "");
    symSetStr("UnlockObjectDescRef", item->descSymbol);
    // Marks a trial stack in the description's second part; the purchase dialogs empty it again.
    symSet("UnlockObjectDescRef2", item->trialStack ? "UMod_IsTrialStack" : "");
    publishIconSymbols(*item);
    symSet("UnlockIconCoords", "0 0 256 256");
    symSetInt("UIconOffsetY", 0);
    symSet("UnlockTrialHidden", "1");
    symSet("_UnlockDlgTitle", "InfoDialogTitle");
    item->RunScriptList(item->inspectScripts);
    setFlag("_HideSmIcon_", !item->inspectScripts.empty());

    // Hidden by default, then shown by either block below. Otherwise an option from the last
    // inspected item would stay on the dialog.
    symSet("InspectDialogOptionHidden", "1");
    const char* name = item->name.c_str();
    // The use option needs all three: a script to run, an item the store calls usable, and at
    // least one held.
    if (!item->useScript.empty() && isStoreItemUsable(name) && holds(name)) {
        symSet("_InspectOptionMsg", "InspectOptionUseMsg");
        symSetStr("_InspectOptionCmd", item->useScript);
        symSet("InspectDialogOptionHidden", "0");
    }
    // Opening a box needs its key as well; when both apply, opening wins.
    const int key = storeItemOpenKey(name);
    if (!item->openScript.empty() && key > 0 && holds(name)) {
        char keyName[16];
        // Key number 7 is looked up in the inventory as "Key07".
        std::snprintf(keyName, sizeof keyName, "Key%02d", key);
        if (holds(keyName)) {
            symSet("_InspectOptionMsg", "InspectOptionOpenMsg");
            symSetStr("_InspectOptionCmd", item->openScript);
            symSet("InspectDialogOptionHidden", "0");
        }
    }
    consoleQueue("loadmenu InspectDialog.txt");
}

void customizeSlotInspectOrExec(CConsoleArgs& args) {
    SSlotTarget target;
    // This pass only chooses the branch. The chosen function gets the same arguments and resolves
    // them again, so its symbols are set as if it had been called directly.
    if (!slotTarget(args, "ccmd.customize.slotInspect", target)) return;
    const CUnlockInfo* item = target.item;
    if (item != nullptr && unlockIsOffered(*item) && !item->trialStack) {
        const int state = unlockShopState(item);
        // An ordinary item goes to the purchase dialog only if the store has it and it is buyable
        // or on trial, a variant only as a drop offer. Owned and locked items fall through to the
        // inspect dialog.
        const bool buyable = !item->variant && isStoreItemAvailable(item->name.c_str()) &&
                             (state == kBuyable || state == kOnTrial);
        const bool dropOffer = item->variant && state == kDropOffer;
        if (buyable || dropOffer) {
            customizeSlotExec(ESlotExecMode::Full, args);
            return;
        }
    }
    customizeSlotInspect(args);
}

// ---------------------------------------------------------------------------
// Purchase and trial

void customizeSlotPurchase(CConsoleArgs& args) {
    // arg never returns null, so an empty argument gives a NUL here, which matches no currency.
    const char letter = arg(args, 2)[0];
    const int  kind   = listKind(args, 3, "ccmd.customize.slotUnlock");
    if (kind < 0) return;
    // The tag is read from its symbol, so no entry is needed. This branch returns before a result
    // symbol is named.
    if (kind == kKindFactionTag) {
        backendPurchaseFactionTag(typedFactionTag().c_str());
        return;
    }
    const char* entry      = arg(args, 4);
    const char* resultName = arg(args, 5);

    if (kind == kKindMisc) {
        // Kind 15 entries are used as store names directly, without a catalogue lookup. An item
        // already unlocked, or one whose prices can't be read, ends the command before a result
        // symbol is named.
        if (isItemUnlockedByName(entry)) return;
        int kudos = 0, diamonds = 0, cash = 0, sale = 0;
        if (!getStoreItemPrices(entry, kudos, diamonds, cash, sale)) return;
        purchaseByLetter(letter, entry, kudos, diamonds, cash, sale, resultName);
        return;
    }

    int n = -1;
    const CUnlockInfo* item = nullptr;
    if (!purchaseEntry(args, 4, kind, n, item)) return;
    if (kind == kKindBoost || kind == kKindBundle) {
        symSet(kWalletResponseSymbol, resultName);
        // The line carries only a number, so it needs none of the token handling that names get.
        consoleQueue(indexed(kind == kKindBoost ? "wallet purchaseBoost %d" : "wallet purchaseBundle %d", n).c_str());
        return;
    }
    // An entry given by index has no record yet, while one given by name was resolved by
    // purchaseEntry. The lookup can still fail, so unlockShopState must not answer a null with a
    // state that the branches below dereference.
    if (item == nullptr) item = findUnequippedUnlock(n, kind);
    const int state = unlockShopState(item);
    int kudos = 0, diamonds = 0, cash = 0, sale = 0;
    if (state == kBuyable || state == kOnTrial) {
        prices(*item, kudos, diamonds, cash, sale);
        purchaseByLetter(letter, item->name.c_str(), kudos, diamonds, cash, sale, resultName);
    } else if (state == kDropOffer) {
        prices(*item, kudos, diamonds, cash, sale);
        symSet(kWalletResponseSymbol, resultName);
        // A drop offer is paid in one currency and the other is passed as zero; the cash letter
        // does nothing.
        if (letter == 'k') backendPurchaseDropOffer(item->name.c_str(), kudos, 0);
        else if (letter == 'd') backendPurchaseDropOffer(item->name.c_str(), 0, diamonds);
    }
}

void customizeSlotTrial(CConsoleArgs& args) {
    const int kind = listKind(args, 2, "ccmd.customize.slotUnlock");
    if (kind < 0) return;
    const char* entry = arg(args, 3);
    int n = -1;
    const CUnlockInfo* item = nullptr;
    // As in purchaseEntry, the index is taken as absolute and the drawer offset is not added.
    if (drawerEntryIsIndex(entry))
        item = findUnequippedUnlock(args.ArgInt(3), kind);
    else
        item = unlockOfKindByName(entry, kind, n);
    if (item == nullptr) return;
    // The command starts no trial itself; it checks the state and queues one of two answers for
    // the menu. An entry without a record gets neither.
    consoleQueue(unlockShopState(item) == kOnTrial ? "menuCmd ItemTrialSuccessfull" : "menuCmd ItemTrialFailed");
}

// ---------------------------------------------------------------------------
// Loadout symbols and requirements

std::string localSlotSymbolName(int kind) {
    // Kinds without a loadout symbol, such as crafts, boosts and bundles, return an empty name.
    // Numbered names depend on the current selection symbols: with "_FlairSelSlot" at 2 a flair
    // gives "Flair2Local".
    std::string name;
    switch (kind) {
    case kKindPilot: name = "PilotLocal"; break;
    case kKindColor: name = "TeamColor"; break;
    case kKindUnit: {
        char text[64];
        // Army slot 2 with binding 1 gives "ArmySlot2Custom1", so each binding has its own set of
        // units.
        std::snprintf(text, sizeof text, "ArmySlot%dCustom%d", symGetInt("_ArmySelSlot"), getCurrentBinding());
        name = text;
        break;
    }
    case kKindItem:  name = "ItemLocal"; break;
    case kKindFlair: name = indexed("Flair%dLocal", symGetInt("_FlairSelSlot")); break;
    case kKindPet:   name = indexed("Pet%dLocal", symGetInt("_PetSelSlot")); break;
    default:
        // "_PartSelSlot" isn't set by a list keyword as the flair and pet slots are, so it must be
        // set before a part is equipped.
        if (isPart(kind)) name = indexed("Part%dLocal", symGetInt("_PartSelSlot"));
        break;
    }
    return cut(name, kSlotSymbolChars);
}

const char* unavailableTipId(const CUnlockInfo& item) {
    const int kind = item.kind;
    if (kind == kKindPilot)
        return item.matchedWinsRequired > 0 ? "MF_CustomTip_PilotUnavailableLvlAndMMReq"
                                            : "MF_CustomTip_PilotUnavailable";
    if (kind == kKindColor) return "MF_CustomTip_ColorUnavailable";
    if (kind == kKindCraft)
        return !item.requiredItem.empty() ? "MF_CustomTip_QuorvelNeedBase" : "MF_CustomTip_QuorvelUnavailable";
    if (kind == kKindUnit) return "MF_CustomTip_UnitUnavailable";
    // Has to stand before the general test below, which also accepts parts and would hide this
    // reason. With a limit of 10, a part of 12 points gets this tip, unless "TopMenuShop" is true.
    if (isPart(kind) && !symIsTrue("TopMenuShop") && symGetInt("VarnLocal_PartMaxPoints") < item.partPoints)
        return "MF_CustomTip_PartPointsReq";
    if (kind == kKindItem || kind == kKindFlair || kind == kKindPet || isPart(kind))
        return item.ratingRequired > 0 ? "MF_CustomTip_ItemUnavailableELOReq" : "MF_CustomTip_ItemUnavailable";
    return "";
}

void publishUnlockRequirements(const CUnlockInfo& item) {
    // A requirement of zero leaves its symbol untouched, so that symbol may still hold an earlier
    // item's number. Read one only when the record has that requirement.
    if (item.levelRequired != 0) symSetInt("UnlockLvl", item.levelRequired);
    if (item.matchedWinsRequired != 0) symSetInt("MMWinReq", item.matchedWinsRequired);
    if (item.ratingRequired != 0) symSetInt("ELOReq", item.ratingRequired);
    if (item.partPoints != 0) symSetInt("PartPntsReq", item.partPoints);
}

void publishPilotItemSyms() {
    // Splits each room slot's combined choice into a pilot and an item symbol. The pilot symbol
    // loses its item part in the process, so a second pass over the same choice finds no point and
    // sets "NoItem".
    for (int slot = 0; slot < kRoomSlots; ++slot) {
        const std::string pilotSymbol = indexed("PilotCustom%d", slot);
        std::string choice;
        // A slot without a pilot symbol is skipped and its item symbol stays as it was.
        if (!symGet(pilotSymbol.c_str(), choice)) continue;
        const std::string itemSymbol = indexed("ItemCustom%d", slot);
        // Only the first point separates, so "a.b.c" gives pilot "a" and item "b.c".
        const size_t point = choice.find('.');
        if (point == std::string::npos) {
            symSet(itemSymbol.c_str(), "NoItem");
            continue;
        }
        // The choices come from the room: the parts keep the peer mark of
        // the whole, so each still expands as one token.
        const bool fromPeer = symIsOneToken(pilotSymbol.c_str());
        const std::string pilot = choice.substr(0, point);
        setChoicePart(pilotSymbol, pilot, fromPeer);
        // A choice that ends in the point, such as "a.", counts as having no item, the same as one
        // without a point.
        if (point + 1 < choice.size())
            setChoicePart(itemSymbol, choice.substr(point + 1), fromPeer);
        else
            symSet(itemSymbol.c_str(), "NoItem");
    }
}
