#pragma once
// The unlock and item catalogue.
//
// Pilots, colours, crafts, computer-player pilots, items, flair, pets, craft
// parts and miscellaneous goods: one `CUnlockInfo` per "unlockType" block of
// "data/gameScripts/varnUnlockInfo.txt", held by value in file order. The
// game data load calls `loadUnlockCatalogue` on every run; each load clears
// the records first, so callers hold record pointers only between two
// loads. Records are found by name, by name and kind, or by their position
// among the records of their kind; lookups never fail loudly (null, -1 or
// false).
//
// Reading a block: each line is offered to the common keys of
// `CCatalogueItem`, then to the unlock keys, in table order; a line that
// fits no key goes to the argument report and is skipped. At the end of the
// block the record is kept when its kind (`UnlockKind`) is known and
// dropped otherwise; a block whose closing line is missing runs to the end
// of the file and is still kept.
//
// Two registries live for the whole run, whatever loads: the property
// names (lower-case name hash of a property name -> the name as first
// written) and the property flags (bit 0 "/noDisp", bit 1 "/trailingNum"),
// both fixed by the first "property" line that names a property. A record's
// own properties keep the first value of each name.
//
// A part's name and description keys ("<name>Disp", "<name>Desc") get the
// common name (or the name) and a reference to its modifier text as texts
// of the localisation table, unless the table has its own, registered so
// that they come back after a language switch; its modifier text is built
// line by line while its block is read and entered into the localisation
// table at the block's end (modifierTexts.h);
// a craft's statistics are computed from its craft definition file at the
// block's end and again whenever downloaded game data has been applied
// (`recomputeCraftStats`). Unit types reached as items (kind 4) are the
// army slots' records (armySlots.h).
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/units/catalogueItem.h"

constexpr const char* kUnlockCatalogueFile = "data/gameScripts/varnUnlockInfo.txt";

// The kind of an unlock record ("category", or the kind name of "partCfg").
enum UnlockKind : int32_t {
    kUnlockNone           = -1,   // an unknown kind name: the record is dropped
    kUnlockPilot          = 0,
    kUnlockColor          = 1,
    kUnlockVarn           = 2,    // a craft
    kUnlockAIPilot        = 3,
    kUnlockUnitType       = 4,    // unit types as items; never stored in the catalogue
    kUnlockItem           = 6,
    kUnlockFlair          = 8,
    kUnlockPet            = 9,
    kUnlockPartPrimary    = 10,
    kUnlockPartEngine     = 11,
    kUnlockPartStructural = 12,
    kUnlockPartSpecial    = 13,
    kUnlockPartCore       = 14,
    kUnlockMisc           = 15,
};
int32_t unlockKindFromName(const char* name);   // ignoring case; -1 for any other text

// The two pilots whose pairs count in the end-of-match stats: a team of
// three of one against three of the other.
constexpr const char* kPilotPairFirstName  = "Sable";
constexpr const char* kPilotPairSecondName = "Juno";

// Property display flags.
constexpr uint32_t kPropertyNoDisplay   = 1u << 0;   // "/noDisp"
constexpr uint32_t kPropertyTrailingNum = 1u << 1;   // "/trailingNum"

// The statistics a craft item shows (kind `Varn` only; 0 for other kinds).
struct CCraftStats {
    int32_t hull                  = 0;
    float   airSpeed              = 0.0f;
    float   groundSpeed           = 0.0f;
    float   airSpeedFiring        = 0.0f;
    float   groundSpeedFiring     = 0.0f;
    float   groundDamageRate      = 0.0f;
    float   airDamageRate         = 0.0f;
    float   repairRate            = 0.0f;
    int32_t respawnCost           = 0;
    float   respawnTime           = 0.0f;
    float   transportCapacity     = 0.0f;
    float   powerGeneration       = 0.0f;
    float   radarRange            = 0.0f;
};

struct CUnlockInfo : CCatalogueItem {
    std::string                     aiName;           // display name of a computer-player pilot
    std::string                     colorName;        // display name of a colour
    std::string                     craftDefinition;  // "exScript": craft definition file when not the name
    int32_t                         kind = kUnlockNone;
    std::string                     path;             // folder of the item's assets
    std::string                     descSymbol;       // localisation key of the description
    std::string                     dispSymbol;       // localisation key of the display name
    std::vector<std::string>        execScripts;
    int32_t                         uiIndex   = 0;
    float                           iconScale = 0.38f;
    std::map<uint32_t, std::string> properties;       // by lower-case name hash of the property name
    std::string                     modifierTextKey;  // "SMod_" + name for parts
    std::string                     partRestriction;  // the local craft's name must contain it
    std::string                     hideIfUnlocked;
    std::string                     hideIfLocked;
    std::string                     hideIfLockedUnlessOwned;
    CCraftStats                     craftStats;
    bool                            selectable = true;

    void        ResetAs(const char* blockName);
    bool        ReadUnlockKey(const CConsoleArgs& args);

    bool        IsListed() const;
    void        RunExecScripts() const                { RunScriptList(execScripts); }
    // The text under the hash, else the default (null reads as "").
    std::string GetProperty(uint32_t hash, const char* defaultText) const;
    bool        GetStoreCount(int& count) const;
    int         InventoryCount() const;
    const std::string& AIDisplayName() const          { return aiName.empty() ? name : aiName; }
    const std::string& ColorDisplayName() const       { return colorName.empty() ? name : colorName; }
    const std::string& UseCommand() const             { return useScript; }
    const std::string& OpenCommand() const            { return openScript; }
    const std::string& IconPath() const               { return path; }
    void        ComputeCraftStats();

    // Modifier texts and box odds (modifierTexts.h).
    std::string modifierText;   // the part text while the block is read
    void        BuildOddsText() const;   // "MMod_" + name from the open script
};

// Loading.
void               loadUnlockCatalogue();
bool               unlockCatalogueLoaded();
int                unlockCatalogueCount();
const CUnlockInfo* unlockByIndex(int index);        // catalogue order; null out of range

// Lookups (null when nothing fits).
const CUnlockInfo* unlockByName(const char* name);                       // exact
const CUnlockInfo* unlockByNameAndKind(const char* name, int kind);      // exact
// Name or (when set) common name by `wildcardCompare`: same length, no
// case, "?" in the record's text matches any character.
const CUnlockInfo* unlockByNameWild(const char* text, int kind);
const CUnlockInfo* selectableUnlockByNameAndKind(const char* name, int kind);
// The n-th record of the kind that has a class filter, is selectable and listed.
const CUnlockInfo* nthOwnedUnlockOfKind(int n, int kind);
// The n-th record of the kind that may be fitted to the local craft and is
// not fitted yet ("VarnLocal", the kind's loadout symbols).
const CUnlockInfo* findUnequippedUnlock(int n, int kind);
// The first selectable, listed record of the kind that bears the name and
// matches the class filter; `index` counts the records of the kind before
// it whose names differ. Kind 4 answers the unit type of that name.
const CUnlockInfo* unlockOfKindByName(const char* name, int kind, int& index);
// `ComputeCraftStats` on every record, in catalogue order.
void               recomputeCraftStats();

using UnlockList = std::vector<const CUnlockInfo*>;
void               collectUnlocksOfKind(int kind, UnlockList& list);
// The news lists: offered records that pass one store test.
void               collectUnlocksForLevel(int level, UnlockList& list);
void               collectNewUnlocks(UnlockList& list);
void               collectTimeLimitedUnlocks(UnlockList& list);
void               collectOnSaleUnlocks(UnlockList& list);

// The registries ("" and 0 for an unknown hash).
const std::string& unlockPropertyName(uint32_t hash);
uint32_t           unlockPropertyFlags(uint32_t hash);

// Empties the catalogue, the registries and the class filter.
void               unlockCatalogueResetForTest();
