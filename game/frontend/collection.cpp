// The collection and shop screen: tiles, filters, sorting, pages, inspect.

#include "game/frontend/collection.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/quests.h"
#include "game/frontend/statSheets.h"
#include "game/match/varnCommand.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// Turns the current category and the screen's toggle symbols into a list of tiles, and writes a
// window of that list out as numbered row symbols for the menu to draw. buildCollectionTiles takes
// one filter snapshot, hands it to the category's builder and sorts the result. Unit and unlock
// builders pass each record through CollectionTile::FillCommon, while bundles, quests and badges
// fill their tiles by hand. Publishing and inspecting both rebuild the list, so a clicked row
// finds its tile only through theCategory, theFirstTile and the symbols as they stand at that
// moment.
int theCategory  = kCollectionUnits;
// Zero-based, and used only by a paged publish, which clamps it to the pages that exist.
int thePage      = 0;
// Index into the sorted list of the tile in row 0. Publishing sets it and inspectCollectionRow
// adds the clicked row to it.
int theFirstTile = 0;

// '?' in the needle matches any character; no case.
bool containsWild(const std::string& text, const std::string& needle) {
    // The filter code calls this only with search text that is not empty, so no result depends on
    // how an empty needle matches.
    return stristrWild(text.c_str(), needle.c_str()) != nullptr;
}

std::string teamColor() {
    // The starting value stands if symGet writes nothing, so the icon paths built from it still
    // end in a colour.
    std::string colour = "Blue";
    symGet("TeamColor", colour);
    return colour;
}

// A sub-filter group: passes when none of its filters is set or the record
// matches a set one.
struct SGroup {
    // Both flags only ever go from false to true, so the order of the Test calls does not matter.
    // With ultimates and combat set, a combat unit without the suffix gives anySet and then
    // matched, and passes; a unit that is neither leaves matched false and fails.
    bool anySet  = false;
    bool matched = false;
    void Test(bool set, bool matches) {
        anySet  = anySet || set;
        matched = matched || (set && matches);
    }
    bool Passes() const { return !anySet || matched; }
};

// Flairs, pets and colours share this group, so a set filter works across all three: with only
// f.pets set, a colour passes only if its own IsPet() is true.
bool unlockGroupPasses(const CUnlockInfo& u, const CollectionFilter& f, bool flairFilters) {
    if (f.showAll)
        return true;
    SGroup g;
    g.Test(f.funStats, u.hasGoldModifier);
    if (flairFilters) {
        g.Test(f.contrails, u.IsContrails());
        g.Test(f.pets, u.IsPet());
        g.Test(f.hats, u.IsPetHat());
        g.Test(f.tracers, u.IsShotColor());
    }
    return g.Passes();
}

// The craft a variant belongs to: the name cut at its last '_'.
std::string baseCraftName(const std::string& name) {
    const size_t cut = name.rfind('_');
    // Only the last part goes: "A_B_C" gives "A_B", and a name without '_' comes back whole.
    return cut == std::string::npos ? name : name.substr(0, cut);
}

void buildUnits(const CollectionFilter& f, CollectionTiles& tiles) {
    // This order is what the player sees when no sort option is set, because the list is then left
    // as it was built.
    static const int kCategories[] = {kUnitCategoryInfantry, kUnitCategoryCombat, kUnitCategorySupport,
                                      kUnitCategorySpecial,  kUnitCategoryMine,   kUnitCategoryGuardian};
    const std::string colour = teamColor();
    for (int category : kCategories) {
        std::vector<const CUnitTypeInfo*> types;
        collectUnitTypesOfCategory(category, types);
        for (const CUnitTypeInfo* u : types) {
            // These sub-filters are skipped under showAll, but FillCommon below still applies
            // ownership, sale, price and search.
            if (!f.showAll) {
                SGroup g;
                g.Test(f.ultimates, u->HasUSuffix());
                g.Test(f.guardians, u->category == kUnitCategoryGuardian);
                g.Test(f.unitAlternates, u->variant);
                g.Test(f.combat, u->category == kUnitCategoryCombat);
                g.Test(f.infantry, u->IsKind0or5());
                g.Test(f.stationary, u->category == kUnitCategoryMine || u->isTurret);
                g.Test(f.support, u->IsKind1or2());
                if (!g.Passes())
                    continue;
            }
            CollectionTile t;
            // The tile is local to this pass, so a refused record simply drops whatever FillCommon
            // had already written.
            if (!t.FillCommon(*u, f))
                continue;
            t.name               = u->name;
            t.displaySymbol      = u->dispSymbol;
            t.toolTipMenu        = "UnitStatsToolTip";
            t.toolTipPositioning = "/mode leftright /size 350 580 /xMargin 0 /yMargin 10 /modeSym _OnLeft_";
            t.focusCommand       = "customize expUnitStatConfig " + u->name + " 1";
            // Both icon paths use baseName, so units with the same base share their pictures,
            // while the name and the focus command stay those of the unit itself.
            t.uniqueIcon         = "units/" + u->baseName + "/IconUnique";
            t.icon               = "units/" + u->baseName + "/Icons" + colour;
            t.categoryWord       = "units";
            tiles.push_back(std::move(t));
        }
    }
}

// Serves three categories: one keeps crafts with a class filter, one keeps those without, and
// kCollectionCrafts matches neither test below and so keeps both.
void buildCrafts(int category, const CollectionFilter& f, CollectionTiles& tiles) {
    UnlockList list;
    collectUnlocksOfKind(kUnlockVarn, list);
    const std::string colour = teamColor();
    for (const CUnlockInfo* u : list) {
        if (category == kCollectionCraftsWithClass && u->classFilter.empty())
            continue;
        if (category == kCollectionCraftsNoClass && !u->classFilter.empty())
            continue;
        const bool variant   = u->name.find('_') != std::string::npos;
        // A craft with no '_' in its name counts as having its base, so it matches the
        // quorvelOwned filter even when the player does not own the craft.
        const bool baseOwned = !variant || isItemUnlockedByName(baseCraftName(u->name).c_str());
        if (!f.showAll) {
            // The variants toggle is a gate ahead of the group, not a member of it: while it is
            // off a variant is dropped even if it matches f.limited.
            if (variant && !f.variants)
                continue;
            SGroup g;
            g.Test(f.limited, u->timedExclusive);
            g.Test(f.quorvelOwned, baseOwned);
            if (!g.Passes())
                continue;
        }
        CollectionTile t;
        if (!t.FillCommon(*u, f))
            continue;
        t.name          = u->name;
        t.displaySymbol = u->dispSymbol;
        t.descSymbol    = u->descSymbol;
        // The collection's own team colour default; the drawers' icon path
        // has none.
        t.icon = "varns/" + u->name + (u->specialSkin.empty() ? "/Icon" + colour : std::string("/IconUnique"));
        t.categoryWord = "varns";
        // Has to come after FillCommon, which writes both greyed and message; here the missing
        // base takes over from the item's own requirement text.
        if (!baseOwned) {
            t.greyed  = true;
            t.message = "Requires base Quorvel to Unlock";
        }
        tiles.push_back(std::move(t));
    }
}

// Title and message are not set here because FillCommon has already filled them.
void fillUnlockTile(CollectionTile& t, const CUnlockInfo& u) {
    t.name          = u.name;
    t.displaySymbol = u.dispSymbol;
    t.descSymbol    = u.descSymbol;
}

// Adds a tile for each unlock of the kind that `keep` lets through and the
// common filter takes; `finish` gives it its icon and category word.
template <class Keep, class Finish>
void addUnlockTiles(int kind, const CollectionFilter& f, CollectionTiles& tiles, Keep keep, Finish finish) {
    UnlockList list;
    collectUnlocksOfKind(kind, list);
    for (const CUnlockInfo* u : list) {
        // The kind's own sub-filters run first, so a record they refuse costs no store or
        // inventory lookups.
        if (!keep(*u))
            continue;
        CollectionTile t;
        if (!t.FillCommon(*u, f))
            continue;
        fillUnlockTile(t, *u);
        // Runs last, so a finish callback may read or replace anything set before it.
        finish(t, *u);
        tiles.push_back(std::move(t));
    }
}

bool keepAll(const CUnlockInfo&) { return true; }

void buildPilots(const CollectionFilter& f, CollectionTiles& tiles) {
    // Captures the filter by reference, which is fine because addUnlockTiles uses the callback
    // only during the call.
    const auto keep = [&](const CUnlockInfo& u) {
        if (f.showAll)
            return true;
        SGroup g;
        g.Test(f.ultimates, u.HasUSuffix());
        g.Test(f.limited, u.timedExclusive);
        return g.Passes();
    };
    addUnlockTiles(kUnlockPilot, f, tiles, keep, [](CollectionTile& t, const CUnlockInfo& u) {
        t.icon         = "pilots/" + unlockIconPath(u);
        t.categoryWord = "pilots";
    });
}

void buildItems(const CollectionFilter& f, CollectionTiles& tiles) {
    const auto keep = [&](const CUnlockInfo& u) {
        if (f.showAll)
            return true;
        SGroup g;
        g.Test(f.funStats, u.hasGoldModifier);
        g.Test(f.limited, u.timedExclusive);
        g.Test(f.alternates, u.variant);
        return g.Passes();
    };
    addUnlockTiles(kUnlockItem, f, tiles, keep, [](CollectionTile& t, const CUnlockInfo& u) {
        t.icon         = "items/" + unlockIconPath(u);
        t.categoryWord = "items";
    });
}

void buildParts(const CollectionFilter& f, CollectionTiles& tiles) {
    // Indexed by kind minus kUnlockPartPrimary, so the words must stay in the order of the part
    // kinds, and those kinds must stay consecutive from primary to core. A new kind in that range
    // needs a word here.
    static const char* const kWords[] = {"PartPrimary", "PartEngine", "PartStructural", "PartSpecial", "PartCore"};
    for (int kind = kUnlockPartPrimary; kind <= kUnlockPartCore; ++kind) {
        addUnlockTiles(kind, f, tiles, keepAll, [kind](CollectionTile& t, const CUnlockInfo& u) {
            t.icon         = "parts/" + u.name;   // the whole name: every part has its own tile icon
            t.categoryWord = kWords[kind - kUnlockPartPrimary];
        });
    }
}

void buildFlairsAndPets(const CollectionFilter& f, CollectionTiles& tiles) {
    const auto keep = [&](const CUnlockInfo& u) { return unlockGroupPasses(u, f, true); };
    // Flairs come before pets in an unsorted list. Both take icons from the same folder, and only
    // the category word tells them apart for the inspect line.
    for (int kind : {kUnlockFlair, kUnlockPet}) {
        addUnlockTiles(kind, f, tiles, keep, [kind](CollectionTile& t, const CUnlockInfo& u) {
            t.icon         = "flair/" + unlockIconPath(u);
            t.categoryWord = kind == kUnlockPet ? "pets" : "flairs";
        });
    }
}

void buildColours(const CollectionFilter& f, CollectionTiles& tiles) {
    const auto keep = [&](const CUnlockInfo& u) { return unlockGroupPasses(u, f, true); };
    addUnlockTiles(kUnlockColor, f, tiles, keep, [](CollectionTile& t, const CUnlockInfo& u) {
        // IconColor is the start of the file name and not a folder, hence no slash before the
        // unlock's path.
        t.icon         = "menus/IconColor" + unlockIconPath(u);
        t.categoryWord = "colors";
    });
}

void buildMisc(const CollectionFilter& f, CollectionTiles& tiles) {
    addUnlockTiles(kUnlockMisc, f, tiles, keepAll, [](CollectionTile& t, const CUnlockInfo& u) {
        t.icon         = "misc/" + unlockIconPath(u);
        t.categoryWord = "misc";
        // The source and the name are joined with a dot and cut to 63 characters, the same limit
        // the badge buffer has with its NUL. Without a source the tile's dragSource stays empty.
        if (!u.dragSource.empty())
            t.dragSource = (u.dragSource + "." + u.name).substr(0, kCollectionDragSize - 1);
    });
}

// Bundle and badge tiles never get a price, so their builders leave them out while either price
// option is on, much as FillCommon drops items with no price in range.
bool priceSorted(const CollectionFilter& f) { return f.priceKudos || f.priceDiamonds; }

void addBundleTile(const char* name, int count, const CollectionFilter& f, CollectionTiles& tiles) {
    if (priceSorted(f))
        return;
    // The search also runs against the word "bundle", so typing "bund" keeps every bundle whatever
    // its name.
    if (!f.searchText.empty() && !containsWild("bundle", f.searchText) && !containsWild(name, f.searchText))
        return;
    if (!hasLocalizedName(name))
        return;
    CollectionTile t;
    t.name          = name;
    t.title         = name;
    t.displaySymbol = name;
    const std::string longDesc = t.name + "DescBundle";
    // The bundle-specific description wins if it is localized; otherwise the symbol is the name
    // plus "Desc", which is not checked.
    t.descSymbol    = hasLocalizedName(longDesc.c_str()) ? longDesc : t.name + "Desc";
    // A separate copy, so the albums can share one picture while t.name keeps the real name that
    // the bundle dialog is opened with.
    std::string icon = t.name;
    if (icon.find("FLAAlbum") != std::string::npos)
        icon = "QuorvelSoundTrack";
    t.smallIcon = "icons/" + icon + "_LG";
    // A count of 1 is published as 0, so only bundles held twice or more carry a number.
    t.count     = count >= 2 ? count : 0;
    t.owned     = true;
    t.isBundle  = true;
    tiles.push_back(std::move(t));
}

void buildBundles(const CollectionFilter& f, CollectionTiles& tiles) {
    // Everything listed below is already held, so a filter for things not owned leaves nothing to
    // add.
    if (f.notOwned)
        return;
    if (isSilverVip())
        addBundleTile("_SilverVIP", 0, f, tiles);
    BundleView view;
    // Names starting with '_' are skipped here; the silver VIP tile has such a name and is added
    // directly above instead.
    const auto add = [&](const BundleView& b) {
        const int n = bundleUnlockCountByName(b.name);
        if (n > 0 && b.name[0] != '\0' && b.name[0] != '_')
            addBundleTile(b.name, n, f, tiles);
    };
    // The same view is refilled on each pass, which works because addBundleTile copies the name
    // into the tile's strings. Each loop ends at the first index that has no bundle.
    for (int i = 0; getDisabledBundleView(i, view); ++i)
        add(view);
    for (int i = 0; getActiveBundleView(i, view); ++i)
        add(view);
}

// Takes no filter, so the toggles and the search text do not narrow quests; only the sort in
// buildCollectionTiles still applies to them.
void buildQuests(CollectionTiles& tiles) {
    std::vector<QuestRecord> quests;
    questsForCollection(quests);
    for (const QuestRecord& q : quests) {
        if (questState(q.name.c_str()) < kQuestCompleted)
            continue;
        CollectionTile t;
        t.name          = q.name;
        t.title         = q.name;
        t.displaySymbol = q.name;
        t.descSymbol    = q.name + "Desc";
        t.smallIcon     = "QuestIcons/" + q.name + "_UL_LG";
        t.owned         = true;
        tiles.push_back(std::move(t));
    }
}

void buildBadges(const CollectionFilter& f, CollectionTiles& tiles) {
    // Built afresh on each call, since the held flags depend on the player's bundles, items and
    // privileges at that moment.
    const int priv = symGetInt("P_Priv");
    const struct {
        const char* name;
        char        c;
        bool        held;
    } badges[] = {
        {"BadgeNone", '\0', true},
        {"BadgeSilverVIP", 's', isSilverVip()},
        {"BadgeGoldVIP", 'g', isGoldVip()},
        {"BadgeAlpha", 'a', isBundleUnlockedByName("AlphaBundle")},
        {"BadgeBeta", 'b', isBundleUnlockedByName("BetaBundle") || isBundleUnlockedByName("BetaBundleA")},
        {"BadgePrime", 'p', isBundleUnlockedByName("PrimeBundle") || isBundleUnlockedByName("PrimeBundleA")},
        {"BadgeModerator", 'm', priv >= 256 || (priv & 4) != 0},
        {"BadgeDonor", 'd', isItemUnlockedByName("BadgeDonor")},
    };
    for (const auto& b : badges) {
        // The held test applies even under showAll, so a badge the player lacks never gets a tile.
        if (!b.held || priceSorted(f))
            continue;
        if (!f.searchText.empty() && !containsWild(b.name, f.searchText))
            continue;
        CollectionTile t;
        // The title is set as well, since the alphabetical sort compares titles.
        t.name = t.title = t.displaySymbol = t.descSymbol = b.name;
        t.smallIcon = "misc/BadgeBG";
        t.isBadge   = 1;
        t.owned     = true;
        t.badgeChar = b.c;
        char drag[kCollectionDragSize];
        // A NUL would end the string right after the dot, so the badge without a letter uses '!'
        // and becomes "Badge.!".
        std::snprintf(drag, sizeof drag, "Badge.%c", b.c != '\0' ? b.c : '!');
        t.dragSource = drag;
        tiles.push_back(std::move(t));
    }
}

// The filter is taken by value, so setting ownedOnly stays inside this call and the caller's
// snapshot goes on to the sort unchanged. With notOwned also set, FillCommon refuses owned and
// unowned items alike and the list comes out empty.
void buildMine(CollectionFilter f, CollectionTiles& tiles) {
    f.ownedOnly = true;
    // Unlike an SGroup, having no toggle set selects nothing: each section needs its own toggle or
    // showAll.
    const auto group = [&](bool set) { return f.showAll || set; };
    if (group(f.units))
        buildUnits(f, tiles);
    if (group(f.quorvels))
        buildCrafts(kCollectionCrafts, f, tiles);
    if (group(f.parts))
        buildParts(f, tiles);
    if (group(f.pilots))
        buildPilots(f, tiles);
    if (group(f.items))
        buildItems(f, tiles);
    if (group(f.cosmetics)) {
        buildFlairsAndPets(f, tiles);
        buildColours(f, tiles);
    }
    if (group(f.other)) {
        buildMisc(f, tiles);
        // Badge tiles are always owned and buildBadges does not look at notOwned itself, so the
        // test is made here.
        if (!f.notOwned)
            buildBadges(f, tiles);
    }
    if (group(f.bundles))
        buildBundles(f, tiles);
}

void setFlag(const char* format, int row, bool on) { symSetIndexed(format, row, on ? "1" : "0"); }

// Writes every symbol of the row, empty strings and zeros included, so nothing of the tile shown
// there before remains.
void publishRow(int r, const CollectionTile& t) {
    symSetIndexed("TR_Hidden%d", r, "0");
    symSetIndexed("TR_Name%d", r, t.displaySymbol.c_str());
    symSetIndexed("TR_IconSm%d", r, t.smallIcon.c_str());
    setFlag("TR_ShowIconSm%d", r, !t.smallIcon.empty());
    symSetIndexed("TR_IconLg%d", r, t.icon.c_str());
    symSetIndexed("TR_IconLg2%d", r, t.uniqueIcon.c_str());
    symSetIndexed("TR_Desc%d", r, t.descSymbol.c_str());
    symSetIndexed("TR_DFTT%d", r, t.toolTipMenu.c_str());
    symSetIndexed("TR_DFTTP%d", r, t.toolTipPositioning.c_str());
    symSetIndexed("TR_OnFocus%d", r, t.focusCommand.c_str());
    symSetIndexedInt("TR_Count%d", r, t.count);
    symSetIndexedInt("TR_InfCount%d", r, t.extraCount);
    setFlag("TR_IsBadge%d", r, t.isBadge == 1);
    setFlag("TR_IsOwned%d", r, t.owned);
    setFlag("TR_IsUltimate%d", r, t.ultimate);
    setFlag("TR_IsLimited%d", r, t.limited);
    setFlag("TR_IsOnSale%d", r, t.onSale);
    symSetIndexedInt("TR_PriceK%d", r, t.priceKudos);
    symSetIndexedInt("TR_PriceD%d", r, t.priceDiamonds);
    // Kudos and diamonds of 500 and 0 give "K", 0 and 20 give "D", both non-zero give "KD", and
    // two zeros give "NA".
    const char* mode = t.priceKudos != 0 ? (t.priceDiamonds != 0 ? "KD" : "K") : (t.priceDiamonds != 0 ? "D" : "NA");
    symSetIndexed("TR_PriceMode%d", r, mode);
    setFlag("TR_Greyed%d", r, t.greyed);
    // A tile without a badge letter gives an empty string here, since its badgeChar is already the
    // NUL.
    const char badge[2] = {t.badgeChar, '\0'};
    symSetIndexed("TR_Badge%d", r, badge);
    symSetIndexed("TR_DragSource%d", r, t.dragSource.c_str());
    symSetIndexed("TR_Msg%d", r, t.message.c_str());
}

}  // namespace

int collectionCategoryFromName(const char* name) {
    if (name == nullptr)
        return -1;
    static const struct {
        const char* word;
        int         category;
    } kNames[] = {
        {"Units", kCollectionUnits},   {"Quorvels", kCollectionCrafts},  {"Parts", kCollectionParts},
        {"Pilots", kCollectionPilots}, {"Items", kCollectionItems},      {"Cosmetics", kCollectionCosmetics},
        {"Other", kCollectionMisc},    {"MyCollection", kCollectionMine},
    };
    // The name is the pattern: its '?' stands for any character of the word.
    for (const auto& n : kNames) {
        // The words are tried in table order and each one against the whole name, so "PartsUnits"
        // selects Units although Parts comes first in it.
        const size_t length = std::char_traits<char>::length(n.word);
        // Tries the word at each position of the name; the inner loop stops at the name's NUL, so
        // a tail shorter than the word cannot match or be read past.
        for (const char* p = name; *p != '\0'; ++p) {
            size_t i = 0;
            while (i < length && p[i] != '\0' &&
                   (p[i] == '?' || toupper(static_cast<unsigned char>(p[i])) ==
                                       toupper(static_cast<unsigned char>(n.word[i]))))
                ++i;
            if (i == length)
                return n.category;
        }
    }
    return -1;
}

// Reads every toggle at once, so a single build filters and sorts by the same values.
CollectionFilter CollectionFilter::Snapshot() {
    CollectionFilter f;
    f.onSale     = symIsTrue("Filter_OnSale");
    f.notOwned   = symIsTrue("Filter_NotOwned");
    f.limited    = symIsTrue("Filter_Limited");
    f.showAll    = symIsTrue("Filter_ShowAll");
    f.ultimates  = symIsTrue("Filter_Ultimates");
    f.funStats   = symIsTrue("Filter_FunStats");
    f.alternates = symIsTrue("Filter_Alternates");
    symGet("ShopFilterText", f.searchText);
    // No symbol stands behind this one; buildMine turns it on in its own copy.
    f.ownedOnly      = false;
    f.guardians      = symIsTrue("Filter_Guardians");
    // One toggle feeds two fields: alternates is tested for items and unitAlternates for units.
    f.unitAlternates = symIsTrue("Filter_Alternates");
    f.combat         = symIsTrue("Filter_Combat");
    f.infantry       = symIsTrue("Filter_Infantry");
    f.stationary     = symIsTrue("Filter_Stationary");
    f.support        = symIsTrue("Filter_Support");
    f.units          = symIsTrue("Filter_Units");
    f.quorvels       = symIsTrue("Filter_Quorvels");
    f.parts          = symIsTrue("Filter_Parts");
    f.pilots         = symIsTrue("Filter_Pilots");
    f.items          = symIsTrue("Filter_Items");
    f.cosmetics      = symIsTrue("Filter_Cosmetics");
    f.bundles        = symIsTrue("Filter_Bundles");
    f.other          = symIsTrue("Filter_Other");
    f.variants       = symIsTrue("Filter_Variants");
    f.quorvelOwned   = symIsTrue("Filter_QuorvelOwned");
    f.pets           = symIsTrue("Filter_Pets");
    f.hats           = symIsTrue("Filter_Hats");
    f.contrails      = symIsTrue("Filter_Contrails");
    f.tracers        = symIsTrue("Filter_Tracers");
    f.reverse        = symIsTrue("Sort_Reverse");
    f.alphabetical   = symIsTrue("Sort_Alphabetical");
    f.priceKudos     = symIsTrue("Sort_PriceK");
    f.priceDiamonds  = symIsTrue("Sort_PriceD");
    f.releaseDate    = symIsTrue("Sort_ReleaseDate");
    f.popularity     = symIsTrue("Sort_Popularity");
    return f;
}

// Writes fields as it goes and may return false halfway, so the caller must discard the tile then.
// On success the name, symbols, icons and category word are still the caller's to set.
bool CollectionTile::FillCommon(const CCatalogueItem& item, const CollectionFilter& f) {
    if (item.collectionIgnore)
        return false;
    const char* key = item.name.c_str();
    owned = isItemUnlockedByName(key);
    // An owned item skips both the offer and the availability test, so things the player has stay
    // listed after the store stops selling them.
    if (!owned && (!unlockIsOffered(item) || !isStoreItemAvailable(key)))
        return false;
    if ((owned && f.notOwned) || (!owned && f.ownedOnly))
        return false;
    ultimate = item.HasUSuffix();
    onSale   = isStoreItemOnSale(key);
    if (f.onSale && !onSale)
        return false;

    const int inventory = inventoryCount(key);
    // A negative inventory answer is shown as none.
    count = inventory < 0 ? 0 : inventory;
    added = storeItemAddedTime(key);
    popularity = storeItemUscr(key);
    int32_t extras = 0;
    itemExtras(key, extras);
    // With no inventory count the item itself adds one: 2 extras give 3 when count is 0, but stay
    // 2 when count is 4.
    extraCount = extras + (count == 0 ? 1 : 0);
    // Start at zero so that a price the lookup does not write reads as no price.
    int kudos = 0, diamonds = 0, cash = 0, saleValue = 0;
    getStoreItemPrices(key, kudos, diamonds, cash, saleValue);
    priceKudos    = kudos;
    priceDiamonds = diamonds;
    priceCash     = cash;
    sale          = saleValue;
    levelRequired = item.levelRequired;
    // A price option filters as well as sorts: only prices from 1 to 99999 stay, so free and
    // unpriced items vanish. With both price options set an item needs both prices in range.
    if (f.priceKudos && (priceKudos < 1 || priceKudos > 99999))
        return false;
    if (f.priceDiamonds && (priceDiamonds < 1 || priceDiamonds > 99999))
        return false;

    title = item.commonName.empty() ? item.name : item.commonName;
    // A match in either the search term or the title is enough. The internal name is searched only
    // when it serves as the title, that is when commonName is empty.
    if (!f.searchText.empty()) {
        const bool byTerm = !item.searchTerm.empty() && containsWild(item.searchTerm, f.searchText);
        if (!byTerm && !containsWild(title, f.searchText))
            return false;
    }

    greyed = unlockShopState(&item) == 3;
    char text[kCollectionMessageSize];
    item.RequirementText(text, sizeof text);
    message = text;
    limited = item.timedExclusive;
    return true;
}

// The list is cleared first, so a category with no case below, such as kCollectionNothing, gives
// an empty list and not the caller's old one.
void buildCollectionTiles(int category, CollectionTiles& tiles) {
    tiles.clear();
    const CollectionFilter f = CollectionFilter::Snapshot();
    switch (category) {
        case kCollectionBundles: buildBundles(f, tiles); break;
        case kCollectionQuests: buildQuests(tiles); break;
        case kCollectionUnits: buildUnits(f, tiles); break;
        case kCollectionCraftsWithClass:
        case kCollectionCraftsNoClass:
        case kCollectionCrafts: buildCrafts(category, f, tiles); break;
        case kCollectionPilots: buildPilots(f, tiles); break;
        case kCollectionItems: buildItems(f, tiles); break;
        case kCollectionParts: buildParts(f, tiles); break;
        case kCollectionCosmetics:
            buildFlairsAndPets(f, tiles);
            buildColours(f, tiles);
            break;
        case kCollectionMisc: buildMisc(f, tiles); break;
        case kCollectionBadges: buildBadges(f, tiles); break;
        case kCollectionMine: buildMine(f, tiles); break;
        default: break;
    }
    sortCollectionTiles(tiles, f);
}

// Each comparator reverses by swapping the comparison, not by negating its result. Negating would
// make equal tiles compare as less than each other, which std::stable_sort does not allow, and
// swapping also keeps ties in build order in both directions.
void sortCollectionTiles(CollectionTiles& tiles, const CollectionFilter& f) {
    const bool rev = f.reverse;
    using Tile = CollectionTile;
    if (f.priceDiamonds) {
        std::stable_sort(tiles.begin(), tiles.end(), [rev](const Tile& a, const Tile& b) {
            return rev ? a.priceDiamonds > b.priceDiamonds : a.priceDiamonds < b.priceDiamonds;
        });
    } else if (f.priceKudos) {
        std::stable_sort(tiles.begin(), tiles.end(), [rev](const Tile& a, const Tile& b) {
            // Equal kudos prices fall back to the required level, which reverses along with the
            // price.
            if (a.priceKudos != b.priceKudos)
                return rev ? a.priceKudos > b.priceKudos : a.priceKudos < b.priceKudos;
            return rev ? a.levelRequired > b.levelRequired : a.levelRequired < b.levelRequired;
        });
    } else if (f.alphabetical) {
        std::stable_sort(tiles.begin(), tiles.end(), [rev](const Tile& a, const Tile& b) {
            // Compares character codes, so case counts: "Zed" sorts before "apple".
            const int c = a.title.compare(b.title);
            return rev ? c > 0 : c < 0;
        });
    } else if (f.releaseDate) {
        // Newest first unless reversed, the opposite default to prices and titles; popularity
        // below likewise starts from the highest.
        std::stable_sort(tiles.begin(), tiles.end(), [rev](const Tile& a, const Tile& b) {
            return rev ? a.added < b.added : a.added > b.added;
        });
    } else if (f.popularity) {
        std::stable_sort(tiles.begin(), tiles.end(), [rev](const Tile& a, const Tile& b) {
            return rev ? a.popularity < b.popularity : a.popularity > b.popularity;
        });
    }
}

int scrolledGridOffset(float position, int count, int visible, int width) {
    // Written as a negated test so that a NaN position also gives 0.
    if (visible >= count || !(position > 0.0f) || width <= 0)
        return 0;
    // Rows that do not fit on screen, counting a partly filled last row as whole: 40 tiles in rows
    // of 6 make 7 rows, less the 3 visible leaves 4.
    const int beyond = (count + width - 1) / width - visible / width;
    if (position >= 1.0f)
        return width * beyond;
    // Nearest whole row, an exact half rounding down.
    const int row = static_cast<int>(std::ceil(position * static_cast<float>(beyond) - 0.5f));
    // With 4 rows beyond, position 0.5 gives ceil(1.5) = 2 and offset 12, while 0.375 lands on
    // exactly 1.5 rows and gives ceil(1.0) = 1, offset 6. The clamp keeps the row between 0 and
    // beyond.
    return width * std::min(beyond, std::max(0, row));
}

// The list must be built before the position is worked out, because the scroll range and the page
// count both depend on how many tiles pass the filters.
void publishCollectionPage(bool drag, bool paged) {
    CollectionTiles tiles;
    buildCollectionTiles(theCategory, tiles);
    const int n = static_cast<int>(tiles.size());
    // An empty list counts as a failed search only in a real category; kCollectionNothing is empty
    // by design.
    symSet("_NoShopResults", n == 0 && theCategory != kCollectionNothing ? "1" : "0");
    symSetInt("TR_Count", n);

    if (n <= kCollectionVisibleTiles) {
        theFirstTile = 0;
        symSet("HideCollectionScrollBar", "1");
    } else {
        symSet("HideCollectionScrollBar", "0");
        float position = 0.0f;
        floatSymGet("CollectionPos", position);
        const int first = scrolledGridOffset(position, n, kCollectionVisibleTiles, kCollectionRowWidth);
        // Leaves before the rows and the menu refresh, so a drag within the same row costs no
        // redraw. The tile count and scroll bar symbols have been written by then.
        if (drag && first == theFirstTile)
            return;
        theFirstTile = first;
    }

    // Paging replaces the offset found above, even for a list short enough to fit.
    if (paged) {
        // For 40 tiles this is 39 / 15 = 2, so pages run from 0 to 2 and the last starts at tile
        // 30. With no tiles, -1 / 15 truncates to 0 and page 0 remains.
        const int last = std::max(0, (n - 1) / kCollectionPageStep);
        thePage        = std::min(std::max(thePage, 0), last);
        theFirstTile   = kCollectionPageStep * thePage;
    }

    for (int r = 0; r < kCollectionVisibleTiles; ++r) {
        const int t = theFirstTile + r;
        // Rows past the end are only marked hidden; their other symbols keep old values until
        // publishRow fills the row again.
        if (t >= n) {
            symSetIndexed("TR_Hidden%d", r, "1");
            continue;
        }
        publishRow(r, tiles[static_cast<size_t>(t)]);
    }

    // Measured against the page step of 15 and not the 18 visible rows: 18 tiles all fit on
    // screen, yet from tile 0 there is still a next page starting at 15.
    symSet("ShopPageNextOk", n - theFirstTile > kCollectionPageStep ? "1" : "0");
    symSet("ShopPagePrevOk", theFirstTile > kCollectionPageStep - 1 ? "1" : "0");
    if (n == 0) {
        symSet("ShopPagesCurr", "---");
    } else {
        char pages[32];
        // Counts from one: first tile 30 of 40 gives "3/3". While scrolling, the first tile may
        // lie inside a page, so 12 still reads as page 1.
        std::snprintf(pages, sizeof pages, "%d/%d", theFirstTile / kCollectionPageStep + 1,
                      (n - 1) / kCollectionPageStep + 1);
        symSet("ShopPagesCurr", pages);
    }
    // Comes last so that the menu refreshes with the new symbols already in place.
    menuRefreshFilterName("CollectionUI", 0);
}

bool inspectCollectionRow(int row) {
    // Has to be refused before the cast below, which would turn a negative row into a huge index.
    if (row < 0)
        return false;
    CollectionTiles tiles;
    buildCollectionTiles(theCategory, tiles);
    // The bound is the size of the list rebuilt just now, so a click on a row that the current
    // filters no longer fill returns false.
    const size_t t = static_cast<size_t>(theFirstTile) + static_cast<size_t>(row);
    if (t >= tiles.size())
        return false;
    const CollectionTile& tile = tiles[t];
    // A bundle's name came with the store's answer: straight to its dialog.
    if (tile.isBundle)
        return varnCommand().ShowBundleDialog(tile.name.c_str(), false);
    // Tested after the bundle case, because bundles have a category of their own outside this
    // range. Badges inside the player's own collection pass this test but have no category word,
    // so the next one stops them.
    const bool itemCategory = (theCategory >= kCollectionUnits && theCategory <= kCollectionMisc) ||
                              theCategory == kCollectionMine;
    if (!itemCategory || tile.categoryWord.empty())
        return false;
    char line[kCollectionLineSize];
    int  length;
    if (tile.owned) {
        length = std::snprintf(line, sizeof line, "customize slotInspect %s %s", tile.categoryWord.c_str(),
                               tile.name.c_str());
    } else {
        length = std::snprintf(line, sizeof line, "customize slotInspectOrExec %s %s _CustomSymbol _CustomValue",
                               tile.categoryWord.c_str(), tile.name.c_str());
    }
    // A cut line would name another item: none at all instead.
    if (length < 0 || length >= static_cast<int>(sizeof line))
        return false;
    // Set before the line is queued, so the symbol already holds the category word when the
    // inspect-or-exec command runs.
    if (!tile.owned)
        symSetStr("_CustomObject", tile.categoryWord);
    consoleQueue(line);
    return true;
}

int  collectionCategory() { return theCategory; }
// Stored unchecked; a value that buildCollectionTiles does not know simply yields no tiles.
void setCollectionCategory(int category) { theCategory = category; }
int  collectionPage() { return thePage; }
// Not clamped here, because the number of pages is known only once a paged publish has built the
// list.
void setCollectionPage(int page) { thePage = page; }
int  collectionFirstTile() { return theFirstTile; }
// The next publish sets the value anew, so what is stored here matters for a click before that and
// for the drag comparison.
void setCollectionFirstTile(int first) { theFirstTile = first; }

void collectionInitSyms() {
    // Only the category goes back to its start; the page and the first tile keep their values.
    theCategory = kCollectionUnits;
    // The 18 is written out in the command text and has to follow kCollectionVisibleTiles if that
    // changes.
    consoleQueue("sym initNSet 18 TR_Hidden 1");
}

// Resets the three state variables and touches no symbols, so rows already published stay as they
// are.
void collectionResetForTest() {
    theCategory  = kCollectionUnits;
    thePage      = 0;
    theFirstTile = 0;
}
