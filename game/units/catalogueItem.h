#pragma once
// The common part of every catalogue item: unit types and unlock records.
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
// lines of a key and its values, and a line whose last token begins with
// "}". `ReadCommonKey` reads the keys shared by both catalogues; keys
// compare ignoring case, and a key whose token count does not fit is no
// match (the caller then offers the line to its own keys).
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
    std::string              flairCfg;              // pet, hat, contrails, shot colour
    std::string              requiredItem;          // must be unlocked first
    int32_t                  partPoints       = 0;
    int32_t                  ultimateLevel    = 0;  // > 0 marks ultimate items
    int32_t                  levelRequired    = 0;
    int32_t                  mmWinsRequired   = 0;  // match-made wins
    int32_t                  ratingRequired   = 0;
    bool                     timedExclusive   = false;
    bool                     hasWeaponLevel   = true;
    bool                     hasArmorLevel    = true;
    bool                     hasGoldModifier  = false;
    bool                     collectionIgnore = false;
    bool                     variant          = false;
    bool                     trialStack       = false;   // unit types only
    bool                     specialSkinTeamColored = false;

    // Back to the defaults, named after a block.
    void        ResetAs(const char* blockName);
    // Reads one line of a common key; false when the line is no common key.
    bool        ReadCommonKey(const CConsoleArgs& args);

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

bool        unlockIsOffered(const CCatalogueItem& item);
int         unlockShopState(const CCatalogueItem* item);
void        clearClassFilter();
const std::string& currentClassFilter();
