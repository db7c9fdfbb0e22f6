// The "customize" console command of the loadout, drawer and selection
// screens (frontEndCommands.h).
//
// Token 0 is "customize", token 1 the sub-command. The sub-commands are
// tried in the order of the table below; a word whose token count does not
// fit does not match, and a line that matches no row is reported with the
// usage key "ccmd.customize" and changes nothing. A line of fewer than two
// tokens does nothing at all.
//
// Drawers. A drawer is a grid of the entries of one list keyword
// (customizeDrawer.h). It scrolls in whole rows: the offset of its first
// entry is always a multiple of the row width. The customise drawer shows
// four rows of six; the lobby drawer is sized by its menu (35 entries when
// the menu does not say). Both share one offset and one entry count, so a
// screen configures its drawer before it creates the cells that address it.
//
// The slot actions (equip, inspect, buy, try) live in customizeSlots.h, the
// stat sheets and content look-ups in statSheets.h; this file only hands
// their lines over.
//
// The program's own screens send these lines: no remote origin may run the
// command (its registration says so), whatever an allow-list names.
//
// Main thread only.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeDrawer.h"
#include "game/frontend/customizeSlots.h"
#include "game/frontend/frontEndCommands.h"
#include "game/frontend/statSheets.h"
#include "game/match/matchClock.h"
#include "game/online/wallet.h"
#include "game/units/catalogueItem.h"
#include "game/units/modifierTexts.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr const char* kUsage            = "ccmd.customize";
constexpr const char* kDrawerMenu       = "CustomDrawer";
constexpr const char* kDrawerPos        = "customDrawerPos";
constexpr const char* kLobbyDrawerPos   = "customDrawerPosLobby";
constexpr const char* kArmySlotSymbol   = "ArmySlot%dCustom0";

constexpr int kDrawerRowWidth     = 6;
constexpr int kDrawerVisible      = 24;   // four rows of six
constexpr int kLobbyVisibleDefault = 35;

// Symbol texts are read into buffers of these sizes (the text keeps one
// character fewer).
constexpr size_t kItemNameBuffer  = 32;
constexpr size_t kArmySlotBuffer  = 64;

// The first entry shown, by the drawer row rule: the drawer scrolls in whole
// rows of `width`; x is the scroll bar position (0 top, 1 bottom).
int drawerRowOffset(float x, int entries, int64_t visible, int width) {
    if (width <= 0 || visible < 0 || visible >= entries || !(x > 0.0f))
        return 0;
    const int64_t rows   = (static_cast<int64_t>(entries) + width - 1) / width;
    const int64_t beyond = rows - visible / width;
    if (beyond <= 0)
        return 0;
    int64_t row = beyond;
    if (x < 1.0f) {
        // Nearest whole row, an exact half rounding down.
        const double r = std::ceil(static_cast<double>(x) * static_cast<double>(beyond) - 0.5);
        row = r < 0.0 ? 0 : (r > static_cast<double>(beyond) ? beyond : static_cast<int64_t>(r));
    }
    const int64_t offset = row * width;
    return offset > INT32_MAX ? INT32_MAX : static_cast<int>(offset);
}

float floatSymbolOrZero(const char* name) {
    float value = 0.0f;
    floatSymGet(name, value);
    return value;
}

// Stores the offset and refreshes the drawer when it moved.
void moveDrawer(int offset) {
    if (offset == drawerOffset())
        return;
    setDrawerOffset(offset);
    menuRefreshFilterName(kDrawerMenu, 0);
}

// The kind of the list token, or -1 after reporting it with the key.
int listKind(const CConsoleArgs& args, int token, const char* usageKey) {
    const int kind = customizeListKind(args.Arg(token));
    if (kind < 0)
        args.UnknownArg(token, usageKey);
    return kind;
}

// The drawer position of an index token with the offset added, read as the
// drawer reads its entries (resolveDrawerEntry): -1 when the token is no
// index, holds a minus sign or lies beyond any drawer.
int drawerPosition(const CConsoleArgs& args, int token) {
    const char* text = args.Arg(token);
    if (!drawerEntryIsIndex(text))
        return -1;
    int64_t index = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '-')
            return -1;
        if (index <= 1000000000)
            index = index * 10 + (*p - '0');
    }
    if (index > 1000000000)
        return -1;
    const int64_t position = index + drawerOffset();
    return position > INT32_MAX ? -1 : static_cast<int>(position);
}

// The entry of a class drawer: an index (with the offset) among the
// records that carry a class filter, or a record of the kind by name.
const CUnlockInfo* classDrawerEntry(const CConsoleArgs& args, int token, int kind) {
    if (drawerEntryIsIndex(args.Arg(token)))
        return nthOwnedUnlockOfKind(drawerPosition(args, token), kind);
    return unlockByNameAndKind(args.Arg(token), kind);
}

int countDrawerEntries(int kind) {
    int count = 0;
    while (findUnequippedUnlock(count, kind) != nullptr)
        ++count;
    return count;
}

std::string armySlotValue(int slot) {
    char name[48];
    std::snprintf(name, sizeof name, kArmySlotSymbol, slot);
    char value[kArmySlotBuffer] = "";
    symGetBuf(name, value, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------
// Sub-commands of the drawers

// disabledCheck list entry result
void disabledCheck(CConsoleArgs& args) {
    const int kind = listKind(args, 2, "ccmd.customize.disabledCheck");
    if (kind < 0)
        return;
    const CUnlockInfo* entry = classDrawerEntry(args, 3, kind);
    const int state = unlockShopState(entry);
    const bool usable = entry != nullptr && (state == 0 || state == 2 || state == 4);
    symSet(args.Arg(4), usable ? "0" : "1");
}

// One drawer cell: list index icon path disabled greyed hideCost
// kudosCost diamondsCost padBinding.
void slotCheckCell(CConsoleArgs& args, bool classDrawer) {
    const int         index    = args.ArgInt(3);
    const char*       icon     = args.Arg(4);
    const char*       disabled = args.Arg(6);
    const char*       greyed   = args.Arg(7);
    const char*       hideCost = args.Arg(8);
    symSet(args.Arg(5), "");
    symSet(disabled, "0");
    symSet(greyed, "0");
    symSet(hideCost, "1");
    symSet("_CustomHideTrial", "1");
    symSet("_CustomHideCount", "1");
    char tip[40];
    std::snprintf(tip, sizeof tip, "_CustomDrawerTip%d", index);

    const int kind = listKind(args, 2, "ccmd.customize.slotCheck");
    if (kind < 0)
        return;
    const int position = drawerPosition(args, 3);
    const CUnlockInfo* entry =
        classDrawer ? nthOwnedUnlockOfKind(position, kind) : findUnequippedUnlock(position, kind);
    symSet("_CustomHideBlockSlash", "1");
    symSet("_CustomHidePartPnts", "1");
    if (entry == nullptr) {
        symSet(icon, "menus/IconUnknown");
        symSet(disabled, "1");
        return;
    }

    symSetStr(icon, unlockIconPath(*entry));
    symSetStr(args.Arg(5), entry->path);
    symSetStr("_SlotCheckUnlockName_", entry->name);
    if (entry->partPoints > 0) {
        symSetInt("PartPntsDisp", entry->partPoints);
        symSet("_CustomHidePartPnts", "0");
    }

    int kudos = 0, diamonds = 0, cash = 0, sale = 0;
    const auto showPrices = [&] {
        symSetStr(args.Arg(9), intToGroupedString(kudos));
        symSetStr(args.Arg(10), intToGroupedString(diamonds));
    };
    const int state = unlockShopState(entry);
    switch (state) {
    case 0:
    case 4: {
        symSetStr(tip, entry->descSymbol);
        entry->SetCustomUnlockSymbols(kudos, diamonds, cash, sale);
        symSet(hideCost, state == 0 ? "1" : "0");
        const int count = entry->InventoryCount();
        if (count > 0) {
            symSet("_CustomHideCount", "0");
            symSetInt("_CustomShowCount", count);
        }
        break;
    }
    case 1:
        symSet(tip, "MF_CustomTip_Locked");
        symSet(hideCost, "0");
        entry->SetCustomUnlockSymbols(kudos, diamonds, cash, sale);
        showPrices();
        break;
    case 2:
        symSet(tip, "MF_CustomTip_OnTrial");
        symSet("_CustomHideTrial", "0");
        entry->SetCustomUnlockSymbols(kudos, diamonds, cash, sale);
        showPrices();
        break;
    default: {
        symSet(greyed, "1");
        symSetInt("UnlockLvl", entry->levelRequired);
        symSetInt("MMWinReq", entry->matchedWinsRequired);
        symSetInt("ELOReq", entry->ratingRequired);
        symSetInt("PartPntsReq", entry->partPoints);
        const char* unavailable = unavailableTipId(*entry);
        symSet(tip, unavailable != nullptr ? unavailable : "");
        if (entry->partPoints > 0)
            symSet("_CustomHideBlockSlash", "0");
        break;
    }
    }
}

// slotExecClass list entry: the entry's class becomes the drawers' filter.
void slotExecClass(CConsoleArgs& args) {
    const int kind = listKind(args, 2, "ccmd.customize.slotExecClass");
    if (kind < 0)
        return;
    if (const CUnlockInfo* entry = classDrawerEntry(args, 3, kind))
        entry->SelectClassFilter();
}

// slotLookupCount symbol: how many of the named item the player holds.
void slotLookupCount(CConsoleArgs& args) {
    char name[kItemNameBuffer] = "";
    symGetBuf(args.Arg(2), name, sizeof name);
    const int count = name[0] != '\0' ? inventoryCount(name) : 0;
    if (count > 0) {
        symSetInt("_CustomShowCount", count);
        symSet("_CustomHideCount", "0");
    } else {
        symSet("_CustomShowCount", "");
        symSet("_CustomHideCount", "1");
    }
}

// slotDisplayGen slot nameSymbol costSymbol: the unit type of an army slot.
void slotDisplayGen(CConsoleArgs& args) {
    const std::string unit = armySlotValue(args.ArgInt(2));
    const CUnitTypeInfo* type = unitTypeByIndex(unitTypeIdByName(unit.c_str()));
    if (type == nullptr)
        return;
    symSetStr(args.Arg(3), type->dispSymbol);
    symSetInt(args.Arg(4), type->GetSaleCost(isPreGameTimerRunning()));
}

// scrollCfg list: the customise drawer shows the list from its top.
void scrollCfg(CConsoleArgs& args) {
    const int kind = listKind(args, 2, "ccmd.customize.scrollCfg");
    if (kind < 0)
        return;
    const int count = countDrawerEntries(kind);
    setDrawerEntryCount(count);
    symSet("HideCustomDrawerScrollBar", count > kDrawerVisible ? "0" : "1");
    setDrawerOffset(0);
    floatSymSet(kDrawerPos, 0.0f);
    menuRefreshFilterName(kDrawerMenu, 0);
}

// scrollUpdate: follows the customise drawer's scroll bar.
void scrollUpdate(CConsoleArgs&) {
    const int count  = drawerEntryCount();
    const int offset = count > kDrawerVisible
                           ? drawerRowOffset(floatSymbolOrZero(kDrawerPos), count, kDrawerVisible, kDrawerRowWidth)
                           : 0;
    moveDrawer(offset);
}

// scrollCfgLobby [list [visible]]: the lobby drawer; without a list the
// reset the selection dialogs send when they close.
void scrollCfgLobby(CConsoleArgs& args) {
    if (args.tokenCount <= 2) {
        setDrawerEntryCount(0);
        symSet("HideLobbyScrollBar", "1");
        setDrawerOffset(0);
        floatSymSet(kLobbyDrawerPos, 0.0f);
        return;
    }
    const int kind = listKind(args, 2, "ccmd.customize.scrollCfg");
    if (kind < 0)
        return;
    const int visible = args.HasArgs(4) ? args.ArgInt(3) : kLobbyVisibleDefault;
    const int count   = countDrawerEntries(kind);
    setDrawerEntryCount(count);
    symSet("HideLobbyScrollBar", visible < count ? "0" : "1");
    setDrawerOffset(0);
    floatSymSet(kLobbyDrawerPos, 0.0f);
    menuRefreshFilterName(kDrawerMenu, 0);
}

// scrollUpdateLobby width rows: follows the lobby drawer's scroll bar.
void scrollUpdateLobby(CConsoleArgs& args) {
    const int     width   = args.ArgInt(2);
    const int64_t visible = static_cast<int64_t>(width) * args.ArgInt(3);
    const int     count   = drawerEntryCount();
    const int offset =
        visible < count ? drawerRowOffset(floatSymbolOrZero(kLobbyDrawerPos), count, visible, width) : 0;
    moveDrawer(offset);
}

void scrollReset(CConsoleArgs&) {
    floatSymSet(kDrawerPos, 0.0f);
    floatSymSet(kLobbyDrawerPos, 0.0f);
    setDrawerOffset(0);
    clearClassFilter();
}

// swapArmySlots a b: the unit types of two army slots change places.
void swapArmySlots(CConsoleArgs& args) {
    const int a = args.ArgInt(2);
    const int b = args.ArgInt(3);
    const std::string first  = armySlotValue(a);
    const std::string second = armySlotValue(b);
    symSetIndexed(kArmySlotSymbol, a, second.c_str());
    symSetIndexed(kArmySlotSymbol, b, first.c_str());
    consoleQueue("menuCmd MC_CustomRefresh local");
}

// reinitLockedSlotItemState: "LL3".."LL8" say whether the store holds the
// loadout slot of that number as unlocked.
void reinitLockedSlotItemState(CConsoleArgs&) {
    for (int slot = 3; slot <= 8; ++slot) {
        char name[8];
        std::snprintf(name, sizeof name, "LL%d", slot);
        symSetInt(name, isItemUnlockedByName(name) ? 1 : 0);
    }
}

// gatherLoadoutStats key symbol...: the summary of the named items.
void gatherLoadoutStats(CConsoleArgs& args) {
    std::vector<const CUnlockInfo*> records;
    for (int i = 3; i < args.tokenCount; ++i) {
        char name[kItemNameBuffer] = "";
        symGetBuf(args.Arg(i), name, sizeof name);
        if (const CUnlockInfo* record = name[0] != '\0' ? unlockByName(name) : nullptr)
            records.push_back(record);
    }
    buildLoadoutStatText(records, args.Arg(2));
}

// ---------------------------------------------------------------------------
// The table

enum class ETokens { atLeast, exactly, any };

struct SSubCommand {
    const char* word;
    ETokens     test;
    int         tokens;   // with "customize" and the sub-command word
    void (*run)(CConsoleArgs& args);

    bool Fits(const CConsoleArgs& args) const {
        switch (test) {
        case ETokens::atLeast: return args.tokenCount >= tokens;
        case ETokens::exactly: return args.tokenCount == tokens;
        case ETokens::any:     return true;
        }
        return false;
    }
};

const SSubCommand kSubCommands[] = {
    {"disabledCheck", ETokens::atLeast, 5, disabledCheck},
    {"slotCheck", ETokens::atLeast, 12, [](CConsoleArgs& a) { slotCheckCell(a, false); }},
    {"slotCheckClass", ETokens::atLeast, 12, [](CConsoleArgs& a) { slotCheckCell(a, true); }},
    {"slotExec", ETokens::atLeast, 6, [](CConsoleArgs& a) { customizeSlotExec(ESlotExecMode::Full, a); }},
    {"slotExecUnlockOnly", ETokens::atLeast, 6,
     [](CConsoleArgs& a) { customizeSlotExec(ESlotExecMode::UnlockOnly, a); }},
    {"slotExecPre", ETokens::atLeast, 6, [](CConsoleArgs& a) { customizeSlotExec(ESlotExecMode::PreSelect, a); }},
    {"slotExecClass", ETokens::atLeast, 4, slotExecClass},
    {"slotInspect", ETokens::atLeast, 4, customizeSlotInspect},
    {"slotUnlock", ETokens::exactly, 6, customizeSlotPurchase},
    {"slotInspectOrExec", ETokens::atLeast, 6, customizeSlotInspectOrExec},
    {"slotTrial", ETokens::exactly, 4, customizeSlotTrial},
    {"slotDisplayGen", ETokens::exactly, 5, slotDisplayGen},
    {"slotLookupCount", ETokens::exactly, 3, slotLookupCount},
    {"scrollCfg", ETokens::exactly, 3, scrollCfg},
    {"scrollUpdate", ETokens::any, 0, scrollUpdate},
    {"scrollCfgLobby", ETokens::any, 0, scrollCfgLobby},
    {"scrollUpdateLobby", ETokens::exactly, 4, scrollUpdateLobby},
    {"scrollReset", ETokens::any, 0, scrollReset},
    {"clearClassFilter", ETokens::any, 0, [](CConsoleArgs&) { clearClassFilter(); }},
    {"expUnitStatConfig", ETokens::exactly, 4, customizeExpUnitStatConfig},
    {"unitStatConfig", ETokens::exactly, 5, customizeUnitStatConfig},
    {"swapArmySlots", ETokens::exactly, 4, swapArmySlots},
    {"reinitLockedSlotItemState", ETokens::any, 0, reinitLockedSlotItemState},
    {"contentLookup", ETokens::exactly, 4, customizeContentLookup},
    {"contentLookupEx", ETokens::exactly, 4, customizeContentLookupEx},
    {"gatherLoadoutStats", ETokens::atLeast, 4, gatherLoadoutStats},
};

CCustomizeCommand theCustomizeCommand;
CConsoleRegistrar customizeRegistrar(theCustomizeCommand, "customize",
                                     "customize <sub-command> [arguments]: the loadout, drawer and selection screens",
                                     ConsoleGate::localOnly);

}  // namespace

CCustomizeCommand& customizeCommand() { return theCustomizeCommand; }

void CCustomizeCommand::Execute(CConsoleArgs& args) {
    if (!args.HasArgs(2))
        return;
    for (const SSubCommand& sub : kSubCommands) {
        if (args.ArgIs(1, sub.word) && sub.Fits(args)) {
            sub.run(args);
            return;
        }
    }
    args.UnknownArg(1, kUsage);
}
