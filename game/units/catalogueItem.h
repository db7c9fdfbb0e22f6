#pragma once
// The common part of every catalogue record: unit types (unitTypeInfo.h)
// and the unlockable items (unlockCatalogue.h) both start with a
// `CCatalogueItem`.
//
// Everything a player can own, unlock, buy, equip or be shown in the
// collection is described by a block of a catalogue file; `CCatalogueItem`
// holds what the unit type table and the unlock catalogue share: the names,
// the scripts run on inspecting and unlocking, the requirements, the
// platform tags and the class filters. The rules the front end asks about an
// item also live here, because they serve unit types as well:
//
//   offer rule     `unlockIsOffered`: an item with platform tags is hidden
//                  while locked when it belongs to another platform, is a
//                  developer item and the access level is 0 or below, or is
//                  an award or a gift; an item of another platform that the
//                  store gives away (three prices 0) is never offered
//   shop state     `unlockShopState`: -1 no item, 0 owned, 1 available,
//                  2 on trial, 3 a requirement is not met, 4 a variant that
//                  is the last dropped item
//   class filter   one current class for the drawers: an item matches when
//                  the filter is empty or equals its in filter
//
// What the player owns, prices, sales and trials come from the store state
// (game/online/wallet.h); the items only ask.
//
// Catalogue files are blocks: a head line whose last token begins with "{",
// lines of "<key> <values...>", and a line whose last token begins with
// "}". The common keys below are offered each line first
// (`readCommonCatalogueKey`), then the catalogue's own keys. Keys compare
// ignoring case; "=N" means the line must have exactly N tokens (key
// included), "N+" at least N, otherwise the key does not match and the
// next one is tried. The "rest of line" values keep the raw text from the
// first value on, blanks included.
//
//   platformUnlock 2+ rest   timedExclusive 2+ bool   exclusiveRef 2+
//   OnInspect 2+ rest        OnUnlock 2+ rest         OnInspectOrUnlock 2+ rest
//   classFilter =2           inFilter =2              specialSkin =2
//   specialSkinTeamColored   ultimateLvl =2 int       hasWeaponLvl =2 bool
//   hasArmorLvl =2 bool      plevelreq =2 int         mmWinreq =2 int
//   eloReq =2 int            collectionIgnore         onTagClick 2+ rest
//   commonName =2            searchTerm =2            heldNameOverride =2
//   dragSource =2            useScript =2             openScript =2
//   flairCfg =2              needToUnlock =2          partPoints =2 int
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CConsoleArgs;

struct CCatalogueItem {
    std::string              name;                  // the block's name; the key of the store queries
    std::string              baseName;              // the block's name (trial stacks: without the trailing "_")
    uint32_t                 nameHash = 0;          // exact engine name hash of the name
    std::string              commonName;            // display name used instead of the name
    std::string              searchTerm;
    std::string              heldNameOverride;
    std::string              platformText;          // platform and availability tags
    std::string              exclusiveRef;          // description of a timed exclusive
    std::string              classFilter;           // the class this item selects for other drawers
    std::string              inFilter;              // the class this item belongs to
    std::vector<std::string> inspectScripts;
    std::vector<std::string> unlockScripts;
    std::string              specialSkin;
    std::string              tagClickScript;        // console line of the item's tag
    std::string              dragSource;
    std::string              useScript;
    std::string              openScript;            // for boxes also their possible contents
    std::string              flairConfig;           // pet, hat, contrails, shot colour
    std::string              requiredItem;          // must be unlocked first
    int32_t                  partPoints          = 0;
    int32_t                  ultimateLevel       = 0;      // > 0 marks ultimate items
    int32_t                  levelRequired       = 0;
    int32_t                  matchedWinsRequired = 0;      // match-made wins
    int32_t                  ratingRequired      = 0;
    bool                     timedExclusive      = false;
    bool                     hasWeaponLevel      = true;
    bool                     hasArmorLevel       = true;
    bool                     hasGoldModifier     = false;
    bool                     collectionIgnore    = false;
    bool                     variant             = false;
    bool                     trialStack          = false;  // unit types only
    bool                     specialSkinTeamColored = false;

    // Sets the name, base name and name hash of a new block's record.
    void        SetName(const std::string& text);

    bool        IsOtherPlatform() const;
    bool        MatchesClassFilter() const;
    void        SelectClassFilter() const;
    // Writes the first requirement that applies (cut to the buffer, always
    // terminated) and returns its length; 0 and an empty text when none.
    int         RequirementText(char* buffer, size_t size) const;
    // The four prices from the store and the custom-unlock indicator
    // symbols; false and nothing set when the store lacks the item.
    bool        SetCustomUnlockSymbols(int& kudos, int& diamonds, int& cash, int& saleValue) const;
    // Queues every line of the list, in order, with no delay, target or flags.
    void        RunScriptList(const std::vector<std::string>& lines) const;
    bool        HasUSuffix() const;
    bool        IsPet() const;
    bool        IsPetHat() const;
    bool        IsContrails() const;
    bool        IsShotColor() const;
};

// Applies the line when it is one of the common keys; false when no key
// matches (the caller tries its own keys next).
bool        readCommonCatalogueKey(CCatalogueItem& item, const CConsoleArgs& args);

bool        unlockIsOffered(const CCatalogueItem& item);
int         unlockShopState(const CCatalogueItem* item);
void        clearClassFilter();
const std::string& currentClassFilter();
