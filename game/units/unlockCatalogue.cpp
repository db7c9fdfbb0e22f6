/*
 * Reads a script of unlock blocks into records held in file order, and answers the menus'
 * questions about them: by name, by kind, the n-th match, or a whole list. Each block line is
 * offered to the common catalogue keys and then to a key table whose handlers write into one
 * working record; the closing line completes that record and stores it if it has a kind. Lookups
 * share two scan helpers that differ just in the test passed in, and the listing tests ask the
 * wallet at call time, so their answers can change without a reload. Returned pointers lead into
 * the record vector and hold until the next load or reset.
 */
#include "game/units/unlockCatalogue.h"

#include <strings.h>

#include <cstring>
#include <unordered_map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/wallet.h"
#include "game/units/armySlots.h"
#include "game/units/modifierTexts.h"

namespace {

// The two property maps share one hash key and outlive a reload: `loadUnlockCatalogue` clears the
// records alone, so a property keeps the spelling and flags it was first read with.
struct SUnlockCatalogue {
    std::vector<CUnlockInfo>                   records;
    std::unordered_map<uint32_t, std::string> propertyNames;
    std::unordered_map<uint32_t, uint32_t>    propertyFlags;
};

// Built on first call, so code that runs during static initialisation can use it too.
SUnlockCatalogue& catalogue() {
    static SUnlockCatalogue c;
    return c;
}

struct SKindName {
    const char* name;
    int32_t     kind;
};

// `kUnlockUnitType` has no row, so no script line can give a record that kind;
// `findUnequippedUnlock` takes unit types from the army slots instead.
const SKindName kKindNames[] = {
    {"Pilot", kUnlockPilot},
    {"Color", kUnlockColor},
    {"Varn", kUnlockVarn},
    {"AI_Pilot", kUnlockAIPilot},
    {"Item", kUnlockItem},
    {"Flair", kUnlockFlair},
    {"Pet", kUnlockPet},
    {"PartPrimary", kUnlockPartPrimary},
    {"PartEngine", kUnlockPartEngine},
    {"PartStructural", kUnlockPartStructural},
    {"PartSpecial", kUnlockPartSpecial},
    {"PartCore", kUnlockPartCore},
    {"Misc", kUnlockMisc},
};

// ---------------------------------------------------------------------------
// Unlock keys

void applyPartCfg(CUnlockInfo& record, const CConsoleArgs& args) {
    // Overwrites whatever earlier lines of the block set here, so a "path", "dispSymbol",
    // "descSymbol" or "dynDisp" line must follow "partCfg" to have effect.
    record.dispSymbol      = record.name + "Disp";
    record.descSymbol      = record.name + "Desc";
    record.path            = "parts/";
    record.modifierTextKey = "SMod_" + record.name;
    // Zero counts as not set, so a part cannot ask for 0 points at this stage: it gets 8.
    if (record.partPoints == 0)
        record.partPoints = 8;
    // An unknown kind word yields `kUnlockNone`, and `finishBlock` then drops the block unless a
    // later line sets a kind.
    if (args.HasArgs(2))
        record.kind = unlockKindFromName(args.Arg(1));
    // Default texts for the menus, unless the localisation has its own;
    // registered to come back after a language switch (the string files
    // have no such key in any language).
    const std::string& shown = record.commonName.empty() ? record.name : record.commonName;
    // The common name counts here if an earlier line of the block has set it; otherwise the block
    // name is shown.
    if (!hasLocalizedName(record.dispSymbol.c_str()))
        localizeText(record.dispSymbol.c_str(), widenText(shown));
    // The modifier key is embedded between slashes: for a record "Foo" without a common name the
    // text is "Foo", a blank line, then " /SMod_Foo/".
    if (!hasLocalizedName(record.descSymbol.c_str()))
        localizeText(record.descSymbol.c_str(), widenText(shown + "\n\n /" + record.modifierTextKey + "/"));
}

// Stores the value in the record and the property's name and flags in the catalogue, then extends
// the part text. The modifier key must already be set for that last step, so "property" lines
// standing before "partCfg" or "dynDisp" add no text.
void applyProperty(CUnlockInfo& record, const CConsoleArgs& args) {
    const char*    name = args.Arg(1);
    const uint32_t hash = nameHashNoCase(name);
    record.properties.emplace(hash, args.GetArgString(2));
    // `emplace` leaves an existing entry alone, so the first spelling met is the one
    // `unlockPropertyName` returns.
    catalogue().propertyNames.emplace(hash, name);
    uint32_t flags;
    auto known = catalogue().propertyFlags.find(hash);
    if (known != catalogue().propertyFlags.end()) {
        // Flag words count on the first line that names a property. After "property X 5 /noDisp",
        // a later "property X 7 /trailingNum" still gets `kPropertyNoDisplay` alone, and its own
        // flag words are neither read nor reported.
        flags = known->second;
    } else {
        flags = 0;
        for (int i = 3; i < args.tokenCount; ++i) {
            if (args.ArgIs(i, "/noDisp"))
                flags |= kPropertyNoDisplay;
            else if (args.ArgIs(i, "/trailingNum"))
                flags |= kPropertyTrailingNum;
            else
                args.UnknownArg(i, "unknown prop flag");
        }
        catalogue().propertyFlags.emplace(hash, flags);
    }
    // A line of the part text once the record has its key.
    if (!record.modifierTextKey.empty() &&
        appendModifierLine(record.modifierText, name, args.GetArgString(2).c_str(), flags))
        record.hasGoldModifier = true;
}

// One accepted line form: key word, token count including the key itself, and the handler that
// writes into the record.
struct SUnlockKey {
    const char* key;
    int         tokens;   // exact count, -N for at least N, 0 for any
    void (*apply)(CUnlockInfo& record, const CConsoleArgs& args);
};

const SUnlockKey kUnlockKeys[] = {
    {"category", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.kind = unlockKindFromName(a.Arg(1)); }},
    {"exScript", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.craftDefinition = a.Arg(1); }},
    {"path", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.path = a.Arg(1); }},
    {"descSymbol", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.descSymbol = a.Arg(1); }},
    {"dispSymbol", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.dispSymbol = a.Arg(1); }},
    {"aiName", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.aiName = a.Arg(1); }},
    {"colorName", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.colorName = a.Arg(1); }},
    {"hideIfUnlocked", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.hideIfUnlocked = a.Arg(1); }},
    {"hideIfLocked", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.hideIfLocked = a.Arg(1); }},
    {"hideIfLockedUnlessOwned", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.hideIfLockedUnlessOwned = a.Arg(1); }},
    {"onExec", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.execScripts.push_back(a.Arg(1)); }},
    {"uiIndex", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.uiIndex = a.ArgInt(1); }},
    {"iconScale", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.iconScale = a.ArgFloat(1); }},
    {"variantCfg", 0, [](CUnlockInfo& r, const CConsoleArgs& a) {
         // The symbols derive from the block name, not from the common name given on this line,
         // and replace any set earlier in the block.
         r.dispSymbol = r.name + "Disp";
         r.descSymbol = r.name + "Desc";
         r.variant    = true;
         if (a.HasArgs(2))
             r.commonName = a.Arg(1);
     }},
    {"partCfg", 0, applyPartCfg},
    {"partRestrict", 0, [](CUnlockInfo& r, const CConsoleArgs& a) { r.partRestriction = a.GetArgString(1); }},
    {"dynDisp", 2, [](CUnlockInfo& r, const CConsoleArgs& a) { r.modifierTextKey = a.Arg(1); }},
    {"property", -3, applyProperty},
    {"notSelectable", 0, [](CUnlockInfo& r, const CConsoleArgs&) { r.selectable = false; }},
};

// With 2 the line must have exactly two tokens; with -3, as for "property", three or more pass,
// which leaves room for flag words after the value.
bool tokenCountFits(const CConsoleArgs& args, int tokens) {
    if (tokens == 0) return true;
    return tokens > 0 ? args.NumArgsIs(tokens) : args.HasArgs(-tokens);
}

// The text and the stats must be completed before the move, which leaves the working record's
// contents unspecified until `ResetAs` refills it. A block without a kind is dropped, but the
// property names and flags it registered stay in the catalogue.
void finishBlock(CUnlockInfo& record) {
    finishPartModifierText(record);
    record.ComputeCraftStats();
    if (record.kind != kUnlockNone)
        catalogue().records.push_back(std::move(record));
}

// Exact and case-sensitive; a null name matches no record.
bool sameName(const CUnlockInfo& record, const char* name) {
    return name != nullptr && record.name == name;
}

// Returns the n-th record, from 0 in file order, that passes the test, or null when there are too
// few.
template <typename Test>
const CUnlockInfo* nthRecord(int n, Test test) {
    if (n < 0)
        return nullptr;
    for (const CUnlockInfo& record : catalogue().records) {
        // The short circuit lowers `n` on matches alone. With n = 1 the first match compares 1 to
        // 0 and leaves n at 0, and the second match is returned.
        if (test(record) && n-- == 0)
            return &record;
    }
    return nullptr;
}

// Appends in file order without clearing, so a caller can gather several selections in one list.
template <typename Test>
void collectRecords(UnlockList& list, Test test) {
    for (const CUnlockInfo& record : catalogue().records) {
        if (test(record))
            list.push_back(&record);
    }
}

// The loadout symbols of a kind and the value that marks an empty slot.
struct SLoadoutSlots {
    int32_t     kind;
    const char* symbols[3];
    const char* emptyWord;
};

// A kind with two slots fills the third place with null, which `heldNamesOfKind` skips.
const SLoadoutSlots kLoadoutSlots[] = {
    {kUnlockFlair, {"Flair1Local", "Flair2Local", "Flair3Local"}, "NoFlair"},
    {kUnlockPet, {"Pet1Local", "Pet2Local", "Pet3Local"}, "NoPet"},
    {kUnlockPartPrimary, {"Part1Local", "Part2Local", nullptr}, "PriNone"},
    {kUnlockPartStructural, {"Part3Local", "Part4Local", nullptr}, "StrNone"},
    {kUnlockPartSpecial, {"Part5Local", "Part6Local", nullptr}, "SpeNone"},
};

// Names now in the loadout slots of a kind. A kind without a row gives an empty list, so
// `findUnequippedUnlock` then excludes nothing as already held.
std::vector<std::string> heldNamesOfKind(int kind) {
    std::vector<std::string> held;
    for (const SLoadoutSlots& slots : kLoadoutSlots) {
        if (slots.kind != kind)
            continue;
        for (const char* symbol : slots.symbols) {
            if (symbol == nullptr)
                continue;
            // Declared inside the loop so that each symbol starts from an empty string and cannot
            // inherit the previous slot's value.
            std::string value;
            symGet(symbol, value);
            if (!value.empty() && value != slots.emptyWord)
                held.push_back(value);
        }
    }
    return held;
}

}  // namespace

// Compared ignoring case; null and unknown names both give `kUnlockNone`.
int32_t unlockKindFromName(const char* name) {
    if (name == nullptr)
        return kUnlockNone;
    for (const SKindName& row : kKindNames) {
        if (strcasecmp(row.name, name) == 0)
            return row.kind;
    }
    return kUnlockNone;
}

// ---------------------------------------------------------------------------
// Records

void CUnlockInfo::ResetAs(const char* blockName) {
    *this = CUnlockInfo();
    // The name must not point into this record, whose strings the assignment above has already
    // replaced.
    SetName(blockName != nullptr ? blockName : "");
}

// A known key with the wrong number of tokens matches no row, so it returns false and the loader
// reports the line like an unknown key.
bool CUnlockInfo::ReadUnlockKey(const CConsoleArgs& args) {
    for (const SUnlockKey& key : kUnlockKeys) {
        if (args.ArgIs(0, key.key) && tokenCountFits(args, key.tokens)) {
            key.apply(*this, args);
            return true;
        }
    }
    return false;
}

// Each hide condition is a veto, and an empty name means the condition is not set. A record that
// passes them must still be offered and be owned or buyable.
bool CUnlockInfo::IsListed() const {
    if (!hideIfUnlocked.empty() && isItemUnlockedByName(hideIfUnlocked.c_str()))
        return false;
    if (!hideIfLocked.empty() && !isItemUnlockedByName(hideIfLocked.c_str()))
        return false;
    if (!hideIfLockedUnlessOwned.empty() && !isItemUnlockedByName(hideIfLockedUnlessOwned.c_str()) &&
        !isItemOwnedOrBuyable(name.c_str()))
        return false;
    if (!unlockIsOffered(*this))
        return false;
    return isItemOwnedOrBuyable(name.c_str());
}

// Returns a copy, so the text outlives a reload; a null default becomes an empty string.
std::string CUnlockInfo::GetProperty(uint32_t hash, const char* defaultText) const {
    auto it = properties.find(hash);
    if (it != properties.end())
        return it->second;
    return defaultText != nullptr ? defaultText : "";
}

bool CUnlockInfo::GetStoreCount(int& count) const {
    return storeItemCount(name.c_str(), count);
}

int CUnlockInfo::InventoryCount() const {
    return inventoryCount(name.c_str());
}

// ---------------------------------------------------------------------------
// Loading

void loadUnlockCatalogue() {
    // Cleared before the file is opened, so a failed open leaves an empty catalogue and
    // `unlockCatalogueLoaded` returns false. Pointers from earlier lookups end here.
    catalogue().records.clear();
    CScriptFile file;
    if (!file.Open(kUnlockCatalogueFile, 0))
        return;
    // One record serves all blocks in turn; `ResetAs` at each head line keeps values from leaking
    // into the next block.
    CUnlockInfo record;
    bool        inBlock = false;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (!inBlock) {
            // A head needs at least three tokens, as in "unlockType Foo {". Any other line between
            // blocks is reported and skipped.
            if (args.ArgIs(0, "unlockType") && args.HasArgs(3) && args.EndsWithOpenBrace()) {
                record.ResetAs(args.Arg(1));
                inBlock = true;
            } else {
                args.UnknownArg(0);
            }
            continue;
        }
        // Tested before the keys, so anything else standing on the closing line is not read.
        if (args.EndsWithCloseBrace()) {
            finishBlock(record);
            inBlock = false;
            continue;
        }
        // The common keys go first and win where both readers know a word; a line is reported when
        // both refuse it.
        if (!readCommonCatalogueKey(record, args) && !record.ReadUnlockKey(args))
            args.UnknownArg(0);
    }
    if (inBlock)
        finishBlock(record);   // no closing line: the block ran to the end of the file
}

bool unlockCatalogueLoaded() {
    return !catalogue().records.empty();
}

int unlockCatalogueCount() {
    return static_cast<int>(catalogue().records.size());
}

const CUnlockInfo* unlockByIndex(int index) {
    if (index < 0 || index >= unlockCatalogueCount())
        return nullptr;
    return &catalogue().records[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Lookups

const CUnlockInfo* unlockByName(const char* name) {
    return nthRecord(0, [&](const CUnlockInfo& r) { return sameName(r, name); });
}

const CUnlockInfo* unlockByNameAndKind(const char* name, int kind) {
    return nthRecord(0, [&](const CUnlockInfo& r) { return r.kind == kind && sameName(r, name); });
}

// The text is tried against the block name and then the common name of each record, and the first
// record in file order wins. Records without a common name skip the second comparison, so a
// pattern cannot match the empty string.
const CUnlockInfo* unlockByNameWild(const char* text, int kind) {
    if (text == nullptr)
        return nullptr;
    return nthRecord(0, [&](const CUnlockInfo& r) {
        if (r.kind != kind)
            return false;
        return wildcardCompare(text, r.name.c_str()) == 0 ||
               (!r.commonName.empty() && wildcardCompare(text, r.commonName.c_str()) == 0);
    });
}

const CUnlockInfo* selectableUnlockByNameAndKind(const char* name, int kind) {
    return nthRecord(0, [&](const CUnlockInfo& r) { return r.kind == kind && r.selectable && sameName(r, name); });
}

// Records without a class filter are left out, and `n` counts just those that pass every test.
const CUnlockInfo* nthOwnedUnlockOfKind(int n, int kind) {
    return nthRecord(n, [&](const CUnlockInfo& r) {
        return r.kind == kind && !r.classFilter.empty() && r.selectable && r.IsListed();
    });
}

// The n-th record of a kind that could go into a free slot: not already held, selectable, listed,
// and fitting both the class filter and the current craft. Calling with n = 0, 1, 2 and so on
// until null walks the whole choice, provided the loadout and wallet stay unchanged meanwhile.
const CUnlockInfo* findUnequippedUnlock(int n, int kind) {
    std::string craft;
    symGet("VarnLocal", craft);
    if (kind == kUnlockUnitType)
        return nthArmyCandidateAsUnlock(n);
    // Read once before the scan, so the whole search is measured against the same loadout.
    const std::vector<std::string> held = heldNamesOfKind(kind);
    return nthRecord(n, [&](const CUnlockInfo& r) {
        if (r.kind != kind)
            return false;
        for (const std::string& name : held) {
            if (r.name == name)
                return false;
        }
        // An empty part restriction fits every craft; otherwise it must be found within the
        // "VarnLocal" value.
        return r.selectable && r.IsListed() && r.MatchesClassFilter() &&
               (r.partRestriction.empty() || stristrWild(craft.c_str(), r.partRestriction.c_str()) != nullptr);
    });
}

// Updates the records in place, so pointers already handed out stay good.
void recomputeCraftStats() {
    for (CUnlockInfo& record : catalogue().records)
        record.ComputeCraftStats();
}

void collectUnlocksOfKind(int kind, UnlockList& list) {
    collectRecords(list, [&](const CUnlockInfo& r) { return r.kind == kind; });
}

// Takes records whose required level equals `level`, not those below it, so each level lists just
// its own unlocks.
void collectUnlocksForLevel(int level, UnlockList& list) {
    collectRecords(list, [&](const CUnlockInfo& r) {
        return unlockIsOffered(r) && r.levelRequired == level && isStoreItemAvailable(r.name.c_str());
    });
}

void collectNewUnlocks(UnlockList& list) {
    collectRecords(list, [](const CUnlockInfo& r) { return unlockIsOffered(r) && isStoreItemNew(r.name.c_str()); });
}

void collectTimeLimitedUnlocks(UnlockList& list) {
    collectRecords(list,
                   [](const CUnlockInfo& r) { return unlockIsOffered(r) && isStoreItemTimeLimited(r.name.c_str()); });
}

void collectOnSaleUnlocks(UnlockList& list) {
    collectRecords(list, [](const CUnlockInfo& r) { return unlockIsOffered(r) && isStoreItemOnSale(r.name.c_str()); });
}

// An unknown hash gives a reference to a static empty string, so the result can be bound without a
// check. A known name stays valid across reloads, since those keep the map.
const std::string& unlockPropertyName(uint32_t hash) {
    static const std::string kNone;
    auto it = catalogue().propertyNames.find(hash);
    return it == catalogue().propertyNames.end() ? kNone : it->second;
}

// Zero means either an unknown property or one read without flags; `unlockPropertyName` tells them
// apart.
uint32_t unlockPropertyFlags(uint32_t hash) {
    auto it = catalogue().propertyFlags.find(hash);
    return it == catalogue().propertyFlags.end() ? 0 : it->second;
}

void unlockCatalogueResetForTest() {
    // Unlike a load, this also forgets property names and flags, so the next file read sets them
    // afresh.
    catalogue() = SUnlockCatalogue();
    clearClassFilter();
}
