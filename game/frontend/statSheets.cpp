// Stat sheets of the customisation screens: the stat-bar symbols, the sheets
// of catalogue items and unit types, the selection of the item a
// "unitStatConfig" line means, and item icon paths.

#include "game/frontend/statSheets.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeDrawer.h"
#include "game/frontend/customizeSlots.h"
#include "game/units/armySlots.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

// Turns a console line about an item or unit into the symbols a stat sheet displays. A keyword
// from a fixed table says how to find the subject: by loadout symbol, by drawer entry, by army
// slot or by counting units outside the army. Catalogue items then go to one of two sheets by
// kind, and unit types to a third. Bars carry their column in the symbol name, so columns can
// stand side by side, while symbols such as _ItemName have a single copy. The sheets end by
// refreshing the compare menus and clearing the preview, in either order.
const char* const kStatLabels[kStatLabelCount] = {
    "PowerGround", "PowerAir",   "Range",          "RadarRange", "PowerRepair", "Health",
    "Speed",       "SpeedFiring", "GndSpeed",      "GndSpeedFiring", "BuildTime", "UnlockLevel",
    "UltimateLevel", "Cost",     "Salvage",        "PowerGen",   "Carry",
};

namespace {

constexpr const char* kStatPrefix     = "_Stat";
constexpr const char* kNameLabel      = "Name";
constexpr const char* kBlasterRange   = "23 / 33";   // the blaster's ground / air reach
constexpr const char* kNoValue        = "-";
constexpr size_t      kPathSize       = 64;          // icon paths hold 63 characters
constexpr size_t      kLocalNameLimit = 31;          // loadout and colour symbols are read to this
constexpr size_t      kArmySlotLimit  = 47;          // an army slot holds a unit type name
constexpr size_t      kIconNameLimit  = 127;
constexpr const char* kNoUnit         = "NoUnit";

// ---------------------------------------------------------------------------
// Small helpers

// A symbol's value, cut to `limit` characters (0: whole); "" when missing.
std::string localText(const char* symbol, size_t limit = 0) {
    const char* value = symGetPtr(symbol);
    if (value == nullptr)
        return std::string();
    return limit == 0 ? std::string(value) : std::string(value, strnlen(value, limit));
}

// A statistic cut to a whole number; values no int holds (and NaN) read 0
// rather than whatever the conversion would make of them.
int wholeNumber(float value) {
    // The test is negated because a comparison with NaN is false: NaN then lands in the return of
    // 0. Below the bound the cast is defined and cuts towards zero, so 12.9 gives 12 and -3.7
    // gives -3.
    if (!(std::fabs(value) < 2.0e9f))
        return 0;
    return static_cast<int>(value);
}

std::string intText(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

// "%2.1f", as the bars show speeds and times.
std::string tenthsText(float value) {
    // The longest float has 39 digits before the point; with a sign, the point, one decimal and
    // the terminator that is 43 characters, inside the 48.
    char text[48];
    std::snprintf(text, sizeof(text), "%2.1f", static_cast<double>(value));
    return text;
}

// A level, or "-" for none.
std::string levelText(int level) {
    return level < 1 ? std::string(kNoValue) : intText(level);
}

void setBar(const char* label, const std::string& value, int column) {
    setStatBar(label, value.c_str(), column);
}

// An icon path as its 64-character field holds it.
std::string iconPath(std::string path) {
    if (path.size() > kPathSize - 1)
        path.resize(kPathSize - 1);
    return path;
}

void setFlags(int armor, int weapon, int stdLabels) {
    symSetInt("_ShowArmorLvl", armor);
    symSetInt("_ShowWeaponLvl", weapon);
    symSetInt("_ShowStdLabels", stdLabels);
}

void refreshStatMenus() {
    menuRefreshFilterName("StatsCompareNDSR", 1);
    menuRefreshFilterName("StatsCompare", 0);
}

void clearPreview() {
    consoleExecute("varnMenus previewClear");
}

// ---------------------------------------------------------------------------
// Sheets of catalogue items

enum class EDescribed { Pilot, Item, Flair, Part, Colour };

// Pilots, items, flair, pets, parts and colours: one sheet, its description
// label and icon by member.
void showDescribedSheet(const CUnlockInfo& item, EDescribed member, int column) {
    // Of the bars only the name is filled here, so the column is cleared first; without that the
    // numbers of a craft shown earlier would stay beside the new name.
    clearStatSheet(column);
    setStatBar(kNameLabel, item.dispSymbol.c_str(), column);
    if (member == EDescribed::Colour) {
        // A colour shows no stat labels on the compare side either.
        setFlags(0, 0, 0);
        // For column 0 this lasts only until the switch below, which turns the label on with the
        // colour's description.
        symSet("_ShowDescLabel", "0");
        symSet("_ShowDescMode", "Default");
    }
    // On this sheet column 0 owns the shared name, description and icon symbols; another column
    // publishes only what is needed to unlock the item.
    if (column != 0) {
        publishUnlockRequirements(item);
    } else {
        symSetStr("_ItemName", item.name);
        symSetStr("_ItemLongDesc", item.descSymbol);
        setFlags(0, 0, 0);
        symSet("_ShowDescMode", "Default");
        std::string path;
        // The member decides folder and ending: a pilot "Ace" gives "pilots/AceIcon", a flair or
        // pet "Hat" gives "flair/HatIcon", a part "Fin" gives "parts/Fin", a colour "Red" gives
        // "menus/IconColorRed".
        switch (member) {
        case EDescribed::Pilot:
        case EDescribed::Item:
            // The modifier text named by the record's "dynDisp".
            symSet("_ShowDescLabel", item.modifierTextKey.empty() ? "0" : "1");
            symSetStr("_ShowDescLabelSrc", item.modifierTextKey);
            path = (member == EDescribed::Pilot ? "pilots/" : "items/") + item.name + "Icon";
            break;
        case EDescribed::Flair:
        case EDescribed::Part:
        case EDescribed::Colour:
            symSet("_ShowDescLabel", "1");
            symSetStr("_ShowDescLabelSrc", item.descSymbol);
            if (member == EDescribed::Flair)
                path = "flair/" + item.name + "Icon";
            else if (member == EDescribed::Part)
                path = "parts/" + item.name;
            else
                path = "menus/IconColor" + item.name;
            break;
        }
        symSetStr("_CustomizeItemPath", iconPath(path));
        // Craft and unit sheets put a second icon here, so it has to be emptied for items with one
        // icon.
        symSet("_CustomizeItemPath2", "");
    }
    refreshStatMenus();
    clearPreview();
}

void showCraftSheet(const CUnlockInfo& item, int column) {
    const CCraftStats& s = item.craftStats;
    // PowerRepair, UnlockLevel, Salvage and PowerGen get no value on this sheet and stay blank
    // through this clearing.
    clearStatSheet(column);
    setStatBar(kNameLabel, item.dispSymbol.c_str(), column);
    setBar("PowerGround", intText(wholeNumber(s.groundDamageRate)), column);
    setBar("PowerAir", intText(wholeNumber(s.airDamageRate)), column);
    setStatBar("Range", kBlasterRange, column);
    setBar("RadarRange", intText(wholeNumber(s.radarRange)), column);
    setBar("Health", intText(s.hull), column);
    setBar("Carry", intText(wholeNumber(s.transportCapacity)), column);
    setBar("UltimateLevel", levelText(item.ultimateLevel), column);
    setBar("Speed", tenthsText(s.airSpeed), column);
    setBar("SpeedFiring", tenthsText(s.airSpeedFiring), column);
    setBar("GndSpeed", tenthsText(s.groundSpeed), column);
    setBar("GndSpeedFiring", tenthsText(s.groundSpeedFiring), column);
    // The BuildTime and Cost bars carry the craft's respawn time and respawn cost.
    setBar("BuildTime", tenthsText(s.respawnTime), column);
    setBar("Cost", intText(s.respawnCost), column);

    setFlags(1, 1, 1);
    symSet("_ShowDescLabel", "0");
    symSet("_ShowDescMode", "Quorvel");
    symSet("_ItemWeapon", "Weapon2");
    symSet("_ItemArmor", "Armor1");
    if (column != 0) {
        publishUnlockRequirements(item);
    } else {
        symSetStr("_ItemName", item.name);
        symSetStr("_ItemLongDesc", item.descSymbol);
        const std::string unique = iconPath("varns/" + item.name + "/IconUnique");
        const std::string tinted = iconPath("varns/" + item.name + "/Icons" + localText("TeamColor", kLocalNameLimit));
        const bool special = !item.specialSkin.empty();
        // A craft with a special skin shows its unique icon first and the tinted one second;
        // others the reverse. "Kite" with TeamColor "Red" and no skin gives "varns/Kite/IconsRed",
        // then "varns/Kite/IconUnique".
        symSetStr("_CustomizeItemPath", special ? unique : tinted);
        symSetStr("_CustomizeItemPath2", special ? tinted : unique);
    }
    clearPreview();
    refreshStatMenus();
}

// ---------------------------------------------------------------------------
// The unit sheet

bool abilityHasNoWeapon(int ability) {
    switch (ability) {
    case kUnitAbilityCreepSpawn:
    case kUnitAbilitySupply:
    case kUnitAbilitySupplyTurret:
    case kUnitAbilityGenerateMoney:
    case kUnitAbilityGeneratePower:
    case kUnitAbilityGenerateXP:
    case kUnitAbilityGenerateInterest:
        return true;
    default:
        return false;
    }
}

// The type as an item record, for its unlock requirements.
void publishTypeRequirements(const CUnitTypeInfo& type) {
    CUnlockInfo item;
    unitTypeToUnlock(item, type);
    // These three are copied after the conversion, so the type's own values stand whatever
    // unitTypeToUnlock put there.
    item.matchedWinsRequired = type.matchedWinsRequired;
    item.ratingRequired      = type.ratingRequired;
    item.partPoints          = type.partPoints;
    publishUnlockRequirements(item);
}

// ---------------------------------------------------------------------------
// Selection

enum class ESelect {
    Equipped,      // the item the loadout symbol names
    SlotOrDrawer,  // drawer entry n when n is above 0, else the slot's item
    Drawer,        // drawer entry n
    Army,          // the unit type of army slot n
    Units,         // the n-th unit type outside the army
};

// symbol is nullptr for Drawer, Army and Units keywords, so equippedItem may be called only for
// the other two choices. kind both guides the lookup and checks its result.
struct SStatKeyword {
    const char* word;
    ESelect     select;
    int         kind;
    const char* symbol;   // the loadout symbol of Equipped and SlotOrDrawer
    size_t      limit;    // the symbol's value is read to this (0: whole)
};

// Words are compared whole, so "pilot" (the one equipped) and "pilots" (the drawer) can stand side
// by side, and the order of rows does not matter as long as no word appears twice.
constexpr SStatKeyword kStatKeywords[] = {
    {"pilot", ESelect::Equipped, kUnlockPilot, "PilotLocal", 0},
    {"varn", ESelect::Equipped, kUnlockVarn, "VarnLocal", 0},
    {"color", ESelect::Equipped, kUnlockColor, "TeamColorWithLvl", kLocalNameLimit},
    {"item", ESelect::Equipped, kUnlockItem, "ItemLocal", kLocalNameLimit},
    {"flair1", ESelect::SlotOrDrawer, kUnlockFlair, "Flair1Local", kLocalNameLimit},
    {"flair2", ESelect::SlotOrDrawer, kUnlockFlair, "Flair2Local", kLocalNameLimit},
    {"flair3", ESelect::SlotOrDrawer, kUnlockFlair, "Flair3Local", kLocalNameLimit},
    {"pet1", ESelect::SlotOrDrawer, kUnlockPet, "Pet1Local", kLocalNameLimit},
    {"pet2", ESelect::SlotOrDrawer, kUnlockPet, "Pet2Local", kLocalNameLimit},
    {"pet3", ESelect::SlotOrDrawer, kUnlockPet, "Pet3Local", kLocalNameLimit},
    {"pilots", ESelect::Drawer, kUnlockPilot, nullptr, 0},
    {"varns", ESelect::Drawer, kUnlockVarn, nullptr, 0},
    {"colors", ESelect::Drawer, kUnlockColor, nullptr, 0},
    {"items", ESelect::Drawer, kUnlockItem, nullptr, 0},
    {"flairs", ESelect::Drawer, kUnlockFlair, nullptr, 0},
    {"pets", ESelect::Drawer, kUnlockPet, nullptr, 0},
    {"army", ESelect::Army, kUnlockUnitType, nullptr, 0},
    {"units", ESelect::Units, kUnlockUnitType, nullptr, 0},
    {"partprimary", ESelect::Drawer, kUnlockPartPrimary, nullptr, 0},
    {"partengine", ESelect::Drawer, kUnlockPartEngine, nullptr, 0},
    {"partstructural", ESelect::Drawer, kUnlockPartStructural, nullptr, 0},
    {"partspecial", ESelect::Drawer, kUnlockPartSpecial, nullptr, 0},
    {"partcore", ESelect::Drawer, kUnlockPartCore, nullptr, 0},
};

const SStatKeyword* statKeyword(const char* word) {
    if (word == nullptr)
        return nullptr;
    for (const SStatKeyword& k : kStatKeywords) {
        if (strcasecmp(k.word, word) == 0)
            return &k;
    }
    return nullptr;
}

const CUnlockInfo* equippedItem(const SStatKeyword& k) {
    const std::string name = localText(k.symbol, k.limit);
    return unlockByNameAndKind(name.c_str(), k.kind);
}

}  // namespace

// ---------------------------------------------------------------------------
// Stat bars

void setStatBar(const char* label, const char* value, int column) {
    char name[96];
    std::snprintf(name, sizeof(name), "%s%s%d", kStatPrefix, label, column);
    symSet(name, value != nullptr ? value : "");
    std::snprintf(name, sizeof(name), "%s%sAlpha%d", kStatPrefix, label, column);
    symSetFloat(name, 0.0f);
    std::snprintf(name, sizeof(name), "%s%sColor%d", kStatPrefix, label, column);
    symSet(name, "0 0 0");
}

void clearStatBar(const char* label, int column) {
    char name[96];
    std::snprintf(name, sizeof(name), "%s%s%d", kStatPrefix, label, column);
    symSet(name, "");
    std::snprintf(name, sizeof(name), "%s%sAlpha%d", kStatPrefix, label, column);
    symSet(name, "0");
    std::snprintf(name, sizeof(name), "%s%sColor%d", kStatPrefix, label, column);
    symSet(name, "0 0 0");
}

void clearStatSheet(int column) {
    // The "Name" bar is not among kStatLabels and survives this, which is why the sheets set it
    // themselves.
    for (const char* label : kStatLabels)
        clearStatBar(label, column);
}

// ---------------------------------------------------------------------------
// Sheets

void showItemStatSheet(const CUnlockInfo& item, int column) {
    // Pets share the flair sheet, icon folder included. Unit types fall to the default and show
    // nothing here, since their numbers come from a CUnitTypeInfo through showUnitStatSheet.
    switch (item.kind) {
    case kUnlockPilot:          showDescribedSheet(item, EDescribed::Pilot, column); break;
    case kUnlockItem:           showDescribedSheet(item, EDescribed::Item, column); break;
    case kUnlockFlair:
    case kUnlockPet:            showDescribedSheet(item, EDescribed::Flair, column); break;
    case kUnlockPartPrimary:
    case kUnlockPartEngine:
    case kUnlockPartStructural:
    case kUnlockPartSpecial:
    case kUnlockPartCore:       showDescribedSheet(item, EDescribed::Part, column); break;
    case kUnlockColor:          showDescribedSheet(item, EDescribed::Colour, column); break;
    case kUnlockVarn:           showCraftSheet(item, column); break;
    default:                    break;
    }
}

void showUnitStatSheet(const CUnitTypeInfo& type, int column) {
    const bool guardian = type.category == kUnitCategoryGuardian;
    setStatBar(kNameLabel, type.dispSymbol.c_str(), column);
    setBar("PowerGround", intText(wholeNumber(type.groundDamageRate)), column);
    setBar("PowerAir", intText(wholeNumber(type.airDamageRate)), column);
    // Range and RadarRange start as "-" and are overwritten further down only for types that have
    // them; the same goes for the NA weapon and armour labels.
    setStatBar("Range", kNoValue, column);
    setStatBar("RadarRange", kNoValue, column);
    setBar("PowerRepair", intText(wholeNumber(type.repairRate)), column);
    setBar("Health", intText(wholeNumber(type.hitPoints)), column);
    // With transport weight 10, 200 hit points and a modifier of 0.5 this gives 105. A guardian
    // shows 0.
    const float carry = guardian ? 0.0f : (type.transportWeight + type.hitPoints) * type.carryWeightMod;
    setBar("Carry", intText(wholeNumber(carry)), column);
    setBar("PowerGen", tenthsText(type.powerGen), column);
    setBar("Speed", tenthsText(type.moveSpeed), column);
    setBar("BuildTime", tenthsText(type.GetBuildTime()), column);
    setBar("UnlockLevel", levelText(type.levelRequired), column);
    setBar("UltimateLevel", levelText(type.ultimateLevel), column);
    setBar("Cost", intText(type.GetCost()), column);
    setBar("Salvage", intText(wholeNumber(type.salvageValue * type.salvageMod)), column);

    symSetStr("_ItemName", type.name);
    symSetStr("_ItemLongDesc", type.descSymbol);
    symSetInt("_ShowWeaponLvl", 1);
    symSetInt("_ShowArmorLvl", 1);
    symSet("_ItemWeapon", "WeaponNA");
    symSet("_ItemArmor", "ArmorNA");
    symSetInt("_ShowStdLabels", 1);
    symSet("_ShowDescLabel", "0");
    symSet("_ShowDescMode", "Unit");

    // Guardians, boosters and mines keep the NA labels, whatever levels their records carry.
    if (!guardian && !type.isBooster && type.category != kUnitCategoryMine) {
        if (!abilityHasNoWeapon(type.ability) && type.hasWeaponLevel) {
            symSetStr("_ItemWeapon", "Weapon" + intText(type.weaponType));
            setBar("Range", intText(wholeNumber(type.range)), column);
        }
        if (type.hasArmorLevel)
            symSetStr("_ItemArmor", "Armor" + intText(type.armorType));
        if (type.radarRange > 0.0f)
            setBar("RadarRange", intText(wholeNumber(type.radarRange)), column);
    }
    if (guardian) {
        // The first match wins: a guardian with both words in its name gets the blaster reach and
        // keeps "-" for radar.
        if (containsNoCase(type.name.c_str(), "blaster"))
            setStatBar("Range", kBlasterRange, column);
        else if (containsNoCase(type.name.c_str(), "radar"))
            setStatBar("RadarRange", "Special", column);
    }

    // A trial stack's type shows the icons of the type it stands for.
    const std::string iconName = type.baseName;
    symSetStr("_CustomizeItemPath", iconPath("units/" + iconName + "/IconUnique"));
    symSetStr("_CustomizeItemPath2", iconPath("units/" + iconName + "/Icons" + localText("TeamColor")));

    clearPreview();
    if (column != 0)
        publishTypeRequirements(type);
    refreshStatMenus();
}

// Collects what the army slots hold, leaving out missing symbols and "NoUnit", and lets
// nthArmyCandidate pick with those names in hand. The symbols are read on every call, so the
// choice follows the current army.
const CUnitTypeInfo* nthUnitOutsideArmy(int n) {
    std::vector<std::string> held;
    for (int slot = 0; slot < kArmySlotsPerArmy; ++slot) {
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom0", slot);
        const char* value = symGetPtr(symbol);
        if (value != nullptr && std::strcmp(value, kNoUnit) != 0)
            held.emplace_back(value);
    }
    return nthArmyCandidate(n, held);
}

// ---------------------------------------------------------------------------
// Sub-commands

void customizeUnitStatConfig(CConsoleArgs& args) {
    if (!args.HasArgs(5))
        return;
    const SStatKeyword* k = statKeyword(args.Arg(2));
    if (k == nullptr)
        return;
    const int  column = args.ArgInt(4);
    // The entry with the drawer offset; far past any drawer when it would
    // overflow.
    const long long wide = static_cast<long long>(drawerOffset()) + args.ArgInt(3);
    // Offset 12 and entry 3 give 15. The sum is made in long long and clamped before narrowing; a
    // far negative becomes -1, which Army rejects and SlotOrDrawer treats as no entry.
    const int n = wide > 1000000000LL ? 1000000000 : wide < -1000000000LL ? -1 : static_cast<int>(wide);

    const CUnlockInfo* item = nullptr;
    switch (k->select) {
    case ESelect::Equipped:
        item = equippedItem(*k);
        break;
    case ESelect::SlotOrDrawer:
        // 0 or less means no drawer entry was picked, so the slot's own item is shown.
        item = n > 0 ? findUnequippedUnlock(n, k->kind) : equippedItem(*k);
        break;
    case ESelect::Drawer: {
        int absolute = -1;
        // This gets the raw argument, not n, so no offset has been added on this path.
        item = resolveDrawerEntry(args.Arg(3), k->kind, absolute);
        break;
    }
    case ESelect::Army: {
        // A negative number would name a symbol such as ArmySlot-1Custom0.
        if (n < 0)
            return;
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom0", n);
        const std::string name = localText(symbol, kArmySlotLimit);
        // The lookup goes from the slot's text to an index to a record; when no record comes back,
        // the sheet is left as it was.
        if (const CUnitTypeInfo* type = unitTypeByIndex(unitTypeIdByName(name.c_str())))
            showUnitStatSheet(*type, column);
        return;
    }
    case ESelect::Units:
        if (const CUnitTypeInfo* type = nthUnitOutsideArmy(n))
            showUnitStatSheet(*type, column);
        return;
    }
    // No item, or one of another kind than the keyword asks for, leaves the sheet as it was.
    if (item != nullptr && item->kind == k->kind)
        showItemStatSheet(*item, column);
}

void customizeExpUnitStatConfig(CConsoleArgs& args) {
    if (!args.HasArgs(4))
        return;
    // The type is named outright, so neither drawer offset nor army is consulted; a failed lookup
    // changes nothing.
    if (const CUnitTypeInfo* type = unitTypeByName(args.Arg(2)))
        showUnitStatSheet(*type, args.ArgInt(3));
}

// ---------------------------------------------------------------------------
// Icons

std::string unlockIconPath(const CUnlockInfo& item) {
    switch (item.kind) {
    case kUnlockPilot:
    case kUnlockItem:
    case kUnlockFlair:
    case kUnlockPet:
        // substr takes a shorter name whole; only the part before "Icon" is limited, to 127
        // characters.
        return item.name.substr(0, kIconNameLimit) + "Icon";
    case kUnlockColor:
    case kUnlockMisc:
        return item.name;
    case kUnlockVarn:
        // The craft prefix is "Icon" and the unit prefix below is "Icons": with TeamColor "Red"
        // that is "IconRed" against "IconsRed".
        return item.specialSkin.empty() ? "Icon" + localText("TeamColor") : std::string("IconUnique");
    case kUnlockUnitType:
        return item.specialSkin.empty() ? "Icons" + localText("TeamColor") : std::string("IconUnique");
    case kUnlockPartPrimary:
    case kUnlockPartEngine:
    case kUnlockPartStructural:
    case kUnlockPartSpecial:
    case kUnlockPartCore: {
        const size_t cut = item.name.rfind('_');
        // Only the last underscore counts: "Fin_Mk_2" gives "Fin_Mk", and a name without one is
        // used whole.
        return cut == std::string::npos ? item.name : item.name.substr(0, cut);
    }
    default:
        return std::string();
    }
}
