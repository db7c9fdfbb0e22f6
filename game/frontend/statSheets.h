#pragma once
// Stat sheets and item icons of the customisation screens.
//
// When a loadout slot or a drawer entry gets focus, the screens show a stat
// sheet: the item's name, a row of stat bars, a description and two icon
// paths. A sheet fills one of two columns so the focused entry can be set
// beside the equipped one: column 0 is the equipped item, any other column
// the entry compared with it.
//
// Stat bars. Every label has three symbols per column, "_Stat<label><col>"
// (the text), "_Stat<label>Alpha<col>" and "_Stat<label>Color<col>". A set
// bar holds its value, alpha "0.000000" and colour "0 0 0"; a cleared bar
// an empty text, alpha "0" and colour "0 0 0". `clearStatSheet` clears the
// seventeen labels of `kStatLabels`; "Name" is set by every sheet and never
// cleared.
//
// Sheet symbols. Column 0 publishes "_ItemName", "_ItemLongDesc", the
// show flags ("_ShowArmorLvl", "_ShowWeaponLvl", "_ShowStdLabels",
// "_ShowDescMode", "_ShowDescLabel", "_ShowDescLabelSrc") and the icon paths
// "_CustomizeItemPath" and "_CustomizeItemPath2" (at most 63 characters);
// another column publishes the item's unlock requirements instead
// (`publishUnlockRequirements`). The unit sheet writes its name and flags in
// every column, adds the requirements in a column other than 0, and does
// not clear the column first: bars it has no value for ("SpeedFiring",
// "GndSpeed", "GndSpeedFiring") keep what the column held.
//
// Sheets by kind: pilot 0, item 6, flair 8 and pet 9, the parts 10-14 share
// one described sheet; colour 1 and craft 2 have their own; unit types have
// the unit sheet. Every sheet ends by refreshing the menus "StatsCompareNDSR"
// (keeping their state) and "StatsCompare" and clearing the 3-D preview.
// A missing item changes nothing.
//
// The "customize" command hands its sheet sub-commands here with the whole
// line: token 0 "customize", token 1 the sub-command, then its arguments.
//
//   unitStatConfig keyword index column
//       n = drawer offset + index. Keywords (no case): "pilot", "varn",
//       "color", "item" the equipped item ("PilotLocal", "VarnLocal",
//       "TeamColorWithLvl", "ItemLocal"); "flair1".."flair3" and
//       "pet1".."pet3" drawer entry n when n is above 0, else the slot's
//       equipped item; "pilots", "varns", "colors", "items", "flairs",
//       "pets", "partprimary", "partengine", "partstructural",
//       "partspecial", "partcore" drawer entry n; "army" the unit type of
//       army slot n ("ArmySlot<n>Custom0"); "units" `nthUnitOutsideArmy`(n).
//   expUnitStatConfig name column
//       the unit sheet of the unit type of that name (name or common name).
//   contentLookup symbol result
//       result := the rich-text reference of the symbol's value; "NA" when
//       the symbol does not exist.
//   contentLookupEx name result
//       result := the rich-text reference of the name (contentLookup.h).
//
// A line with too few tokens does nothing. A result symbol that is
// protected (tavoSymbol.h) is never written.
//
// Main thread only.

#include <string>

class CConsoleArgs;
struct CUnlockInfo;
struct CUnitTypeInfo;

void customizeUnitStatConfig(CConsoleArgs& args);     // "unitStatConfig"
void customizeExpUnitStatConfig(CConsoleArgs& args);  // "expUnitStatConfig"
void customizeContentLookup(CConsoleArgs& args);      // "contentLookup"
void customizeContentLookupEx(CConsoleArgs& args);    // "contentLookupEx"

// The labels a sheet clears, in the order it clears them.
constexpr int         kStatLabelCount = 17;
extern const char* const kStatLabels[kStatLabelCount];

void setStatBar(const char* label, const char* value, int column);
void clearStatBar(const char* label, int column);
void clearStatSheet(int column);

// The sheet of an item by its kind (pilot, colour, craft, item, flair, pet,
// part); other kinds show nothing.
void showItemStatSheet(const CUnlockInfo& item, int column);
void showUnitStatSheet(const CUnitTypeInfo& type, int column);

// The n-th unit type (from 0) in table order that custom army 0 does not
// hold and may join it (armySlots.h `nthArmyCandidate`); null past the end.
const CUnitTypeInfo* nthUnitOutsideArmy(int n);

// The icon path of an item, as the drawers and tiles show it (each screen
// adds its own folder):
//   pilot, item, flair, pet   name + "Icon" (the name cut to 127)
//   colour, misc              the name
//   craft                     "IconUnique" with a special skin, else
//                             "Icon" + the "TeamColor" symbol
//   unit type                 "IconUnique" with a special skin, else
//                             "Icons" + the "TeamColor" symbol
//   parts                     the name up to its last '_' (all of it
//                             without one)
//   any other kind            ""
std::string unlockIconPath(const CUnlockInfo& item);
