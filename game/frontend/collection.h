#pragma once
// The collection and shop screen.
//
// The screen ("CollectionUI", data/menus) shows what the player can own as
// a grid of tiles, eighteen at a time (three rows of six), one category at
// a time, filtered and sorted by the screen's toggles and search text. The
// "collection" console command (collectionCommand.cpp) drives it; the code
// behind it lives here:
//
//   buildCollectionTiles   the tiles of a category, from the unit types, the
//                          unlock catalogue and the store state, filtered by
//                          a `CollectionFilter` snapshot and sorted
//   publishCollectionPage  the visible tiles as the row symbols "TR_...<r>"
//                          (r 0..17) the menu draws, the scroll bar and the
//                          page buttons' symbols, then the menu's refresh
//   inspectCollectionRow   a click on a tile: the customisation screens'
//                          inspect (or inspect-or-buy) line for an item, the
//                          bundle dialog for a bundle (called directly, the
//                          name is the store's), nothing for quests and
//                          badges
//
// The tile list is rebuilt from scratch on every call and lives only during
// it. What survives between calls: the category, the page and the first
// visible tile (a multiple of 6 while scrolled, of 15 while paged).
//
// Filters. Every boolean of the snapshot is the truth test of one symbol
// ("Filter_..." and "Sort_..."), so a filter symbol that does not exist
// counts as set; the menu initialises them all. Each builder's own
// sub-filters form one group that lets a record pass when none of its
// filters is set or the record matches one that is; "Filter_ShowAll" skips
// them. The first sort option set decides the order (stable).
//
// Sizes. A tile's message holds at most 127 characters and its drag source
// 63; an inspect line is at most 255 characters and is not queued when it
// would be longer.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

struct CCatalogueItem;

enum ECollectionCategory : int {
    kCollectionBundles          = 0,    // owned bundles and the silver VIP tile
    kCollectionQuests           = 1,    // finished quests
    kCollectionUnits            = 2,
    kCollectionCraftsWithClass  = 3,
    kCollectionCraftsNoClass    = 4,
    kCollectionCrafts           = 5,
    kCollectionPilots           = 6,
    kCollectionItems            = 7,
    kCollectionParts            = 8,
    kCollectionCosmetics        = 9,    // flairs, pets and colours
    kCollectionMisc             = 10,
    kCollectionBadges           = 11,
    kCollectionMine             = 12,   // the player's own collection
    kCollectionNothing          = 14,
};

constexpr int kCollectionVisibleTiles = 18;
constexpr int kCollectionRowWidth     = 6;
constexpr int kCollectionPageStep     = 15;
constexpr int kCollectionMessageSize  = 128;   // 127 characters and the NUL
constexpr int kCollectionDragSize     = 64;    // 63 characters and the NUL
constexpr int kCollectionLineSize     = 256;

// The category a shopInit name selects: the first of Units, Quorvels,
// Parts, Pilots, Items, Cosmetics, Other, MyCollection found in the name
// (no case, '?' in the name matching any character); -1 for none.
int collectionCategoryFromName(const char* name);

struct CollectionFilter {
    bool        onSale = false, notOwned = false, limited = false, showAll = false;
    bool        ultimates = false, funStats = false, alternates = false;
    std::string searchText;           // "ShopFilterText"
    bool        ownedOnly = false;    // only while the player's own collection is built
    bool        guardians = false, unitAlternates = false, combat = false, infantry = false;
    bool        stationary = false, support = false;
    bool        units = false, quorvels = false, parts = false, pilots = false, items = false;
    bool        cosmetics = false, bundles = false, other = false;
    bool        variants = false, quorvelOwned = false, pets = false, hats = false;
    bool        contrails = false, tracers = false;
    bool        reverse = false, alphabetical = false, priceKudos = false, priceDiamonds = false;
    bool        releaseDate = false, popularity = false;

    // The screen's toggles as they are now.
    static CollectionFilter Snapshot();
};

struct CollectionTile {
    std::string name;                 // the item's name (inspect uses it)
    std::string title;                // common name, else the name (search, alphabetical order)
    std::string displaySymbol;
    std::string descSymbol;
    std::string toolTipMenu;          // unit tiles only
    std::string toolTipPositioning;   // unit tiles only
    std::string focusCommand;         // unit tiles only
    std::string smallIcon;
    std::string icon;
    std::string uniqueIcon;
    std::string dragSource;           // at most 63 characters
    std::string categoryWord;         // the customise list keyword of the tile's kind
    std::string message;              // at most 127 characters
    int32_t     count         = 0;
    int32_t     extraCount    = 0;
    int32_t     isBadge       = 0;
    int64_t     added         = 0;
    int32_t     popularity    = 0;
    int32_t     priceKudos    = 0;
    int32_t     priceDiamonds = 0;
    int32_t     priceCash     = 0;
    int32_t     sale          = 0;
    int32_t     levelRequired = 0;
    char        badgeChar     = '\0';
    bool        owned         = false;
    bool        ultimate      = false;
    bool        limited       = false;
    bool        onSale        = false;
    bool        greyed        = false;
    bool        isBundle      = false;

    // The fields every unit and unlock tile shares; false when the record
    // does not belong on the screen under the filter.
    bool FillCommon(const CCatalogueItem& item, const CollectionFilter& filter);
};

using CollectionTiles = std::vector<CollectionTile>;

void buildCollectionTiles(int category, CollectionTiles& tiles);
void sortCollectionTiles(CollectionTiles& tiles, const CollectionFilter& filter);

// The first visible entry of a scrolled grid of `count` entries with
// `visible` of them shown in rows of `width`, for the scroll position.
int  scrolledGridOffset(float position, int count, int visible, int width);

// The scrollUpdate sub-command: `drag` republishes only when the first
// visible tile moves, `paged` pages by 15 tiles.
void publishCollectionPage(bool drag, bool paged);
// The inspect sub-command; false when the row holds no tile or the tile
// opens nothing.
bool inspectCollectionRow(int row);

// State kept between calls.
int  collectionCategory();
void setCollectionCategory(int category);
int  collectionPage();
void setCollectionPage(int page);
int  collectionFirstTile();
void setCollectionFirstTile(int first);

// At every game data load: the units category, and every row hidden.
void collectionInitSyms();

void collectionResetForTest();
