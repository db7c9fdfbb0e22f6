#pragma once
// Generated tool-tip texts: how an item changes the game.
//
// The shop, collection and loadout screens describe items with texts built
// here from catalogue data and entered into the localisation table
// (`localizeText`) under generated keys, where menus find them like any
// other localised text:
//
//   "UMod_" + unit type   the percentages by which a unit variant differs
//                         from its base unit (`buildUnitVariantText`, run by
//                         `CUnitTypeInfo::ComputeDerived` for variants)
//   modifier text key     a part's bonuses, its part points and the crafts
//                         it fits ("SMod_" + name by default; built line by
//                         line while the unlock block is read)
//   output name           the summed bonuses of a loadout
//                         (`buildLoadoutStatText`)
//   "MMod_" + item        the chances of what a box holds
//                         (`CUnlockInfo::BuildOddsText`)
//
// Every text is lines joined by "\n", coloured with the rich-text tags
// "<Y>", "<BG>", "<Gd>" and "</>", naming other localised texts as
// "/" + key + "/". Each builder replaces the text of its key.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CRecord;
struct CUnitTypeInfo;
struct CUnlockInfo;

// The sixteen unit modifiers, in the order of a variant text.
struct SUnitModifier {
    const char* name;          // world-object property and key suffix
    bool        inverted;      // shown as 2 - value
    bool        colourSwapped; // an increase reads "BG", a decrease "Y"
};
constexpr int kUnitModifierCount = 16;
extern const SUnitModifier kUnitModifiers[kUnitModifierCount];

// The variant text of a type from its world-object record (and the record
// its "VariantOf" names, or null), entered under "UMod_" + the type's name.
void        buildUnitVariantText(const CUnitTypeInfo& type, const CRecord* record, const CRecord* variant);
std::string unitVariantText(const CRecord* record, const CRecord* variant);

// The gold modifiers ("Swifter", "Style", ..., case-insensitive).
bool        isGoldModifierName(const char* name);

// Appends one property line as a part text shows it: "\n" first unless the
// text is empty; value as written ("-5", "5"). Answers whether the line was
// a gold modifier's.
bool        appendModifierLine(std::string& text, const char* name, const char* value, uint32_t flags);

// Closes a part's text (part points, the craft restriction note) and enters
// it under the record's modifier text key.
void        finishPartModifierText(CUnlockInfo& record);

// Sums the properties of the records (integer values), writes one line per
// displayed non-zero sum, largest first (equal sums by property hash,
// ascending), enters the text under the output name and sets the symbol of
// that name to "1" when a line was written, else "0".
void        buildLoadoutStatText(const std::vector<const CUnlockInfo*>& records, const char* outputName);
// The text alone, for callers that show it themselves.
std::string loadoutStatText(const std::vector<const CUnlockInfo*>& records);

// `BuildOddsText` on every catalogue record (store prices arrived).
void        rebuildUnlockOddsTexts();
