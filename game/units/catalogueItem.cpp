/*
 * Reads the lines that all catalogue blocks share and answers the front end's questions about an
 * item. readCommonCatalogueKey walks a table whose rows hold a token rule and a handler that
 * stores the value; the other functions work from the fields filled that way. One class filter
 * text is shared by all items: SelectClassFilter writes it, clearClassFilter empties it and
 * MatchesClassFilter compares with it. The offer and shop rules mix item fields with ownership,
 * player level and symbols asked for during the call, so an answer can change while the item does
 * not.
 */
#include "game/frontend/progression.h"
#include "game/units/catalogueItem.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/matching.h"
#include "game/online/wallet.h"
#include "game/player/playerRecord.h"

namespace {

// A static inside the function is built on the first call, so the text exists whenever it is asked
// for, even during startup. Callers get a reference, and writing through it changes the filter for
// everyone.
std::string& classFilterText() {
    static std::string filter;
    return filter;
}

bool hasTag(const std::string& text, const char* tag) {
    return stristrWild(text.c_str(), tag) != nullptr;
}

// Compares only as many characters as the prefix has. A text shorter than the prefix fails at its
// terminator.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The common keys, in the order lines are offered to them. `tokens` is the
// exact count a line must have ("=N"), or the least count as -N ("N+");
// 0 takes any line.
enum class EValue { rest, token, integer, boolean, none };

// One row of the key table. The value kind decides what is placed in the text handed to apply; for
// integer, boolean and none the text is empty, and the number and flag handlers read the argument
// themselves.
struct SCommonKey {
    const char* key;
    int         tokens;
    EValue      value;
    void (*apply)(CCatalogueItem& item, const CConsoleArgs& args, const std::string& text);
};

// Argument 0 is the key, so the value is argument 1.
int         argInt(const CConsoleArgs& a)  { return a.ArgInt(1); }
bool        argBool(const CConsoleArgs& a) { return a.ArgBool(1); }

// Handlers that assign let a later line of the same block replace an earlier one, while the script
// handlers append, so repeated OnInspect or OnUnlock lines add up in file order. A token row with
// a least count, such as exclusiveRef, keeps just the first value and drops the rest.
const SCommonKey kCommonKeys[] = {
    {"platformUnlock", -2, EValue::rest, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.platformText = t; }},
    {"timedExclusive", -2, EValue::boolean, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.timedExclusive = argBool(a); }},
    {"exclusiveRef", -2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.exclusiveRef = t; }},
    {"OnInspect", -2, EValue::rest, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.inspectScripts.push_back(t); }},
    {"OnUnlock", -2, EValue::rest, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.unlockScripts.push_back(t); }},
    {"OnInspectOrUnlock", -2, EValue::rest, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) {
         i.inspectScripts.push_back(t);
         i.unlockScripts.push_back(t);
     }},
    {"classFilter", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.classFilter = t; }},
    {"inFilter", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.inFilter = t; }},
    {"specialSkin", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.specialSkin = t; }},
    {"specialSkinTeamColored", 0, EValue::none, [](CCatalogueItem& i, const CConsoleArgs&, const std::string&) { i.specialSkinTeamColored = true; }},
    {"ultimateLvl", 2, EValue::integer, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.ultimateLevel = argInt(a); }},
    {"hasWeaponLvl", 2, EValue::boolean, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.hasWeaponLevel = argBool(a); }},
    {"hasArmorLvl", 2, EValue::boolean, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.hasArmorLevel = argBool(a); }},
    {"plevelreq", 2, EValue::integer, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.levelRequired = argInt(a); }},
    {"mmWinreq", 2, EValue::integer, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.matchedWinsRequired = argInt(a); }},
    {"eloReq", 2, EValue::integer, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.ratingRequired = argInt(a); }},
    {"collectionIgnore", 0, EValue::none, [](CCatalogueItem& i, const CConsoleArgs&, const std::string&) { i.collectionIgnore = true; }},
    {"onTagClick", -2, EValue::rest, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.tagClickScript = t; }},
    {"commonName", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.commonName = t; }},
    {"searchTerm", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.searchTerm = t; }},
    {"heldNameOverride", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.heldNameOverride = t; }},
    {"dragSource", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.dragSource = t; }},
    {"useScript", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.useScript = t; }},
    {"openScript", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.openScript = t; }},
    {"flairCfg", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.flairConfig = t; }},
    {"needToUnlock", 2, EValue::token, [](CCatalogueItem& i, const CConsoleArgs&, const std::string& t) { i.requiredItem = t; }},
    {"partPoints", 2, EValue::integer, [](CCatalogueItem& i, const CConsoleArgs& a, const std::string&) { i.partPoints = argInt(a); }},
};

// The sign selects the rule. With 2, "ultimateLvl 3 4" is refused because it has three tokens;
// with -2, "OnInspect" alone is refused because it has one.
bool tokenCountFits(const CConsoleArgs& args, int tokens) {
    if (tokens == 0) return true;
    return tokens > 0 ? args.NumArgsIs(tokens) : args.HasArgs(-tokens);
}

}  // namespace

void CCatalogueItem::SetName(const std::string& text) {
    name     = text;
    baseName = text;
    // The leading :: is needed, since inside the struct the plain name means the field and not the
    // hash function.
    nameHash = ::nameHash(text.c_str());
}

bool readCommonCatalogueKey(CCatalogueItem& item, const CConsoleArgs& args) {
    for (const SCommonKey& key : kCommonKeys) {
        // A wrong token count moves on to the next row instead of ending the search, so the line
        // can still come back as false and be offered to the caller's own keys.
        if (!args.ArgIs(0, key.key) || !tokenCountFits(args, key.tokens))
            continue;
        std::string text;
        if (key.value == EValue::rest)
            text = args.GetRestFrom(1);
        else if (key.value == EValue::token)
            text = args.GetArgString(1);
        key.apply(item, args, text);
        return true;
    }
    return false;
}

bool CCatalogueItem::IsOtherPlatform() const {
    static const char* const kOtherPlatforms[] = {"nacl_only", "steam_only", "kestoria_only", "plimo_only", "!win"};
    for (const char* tag : kOtherPlatforms) {
        if (hasTag(platformText, tag))
            return true;
    }
    return false;
}

// The comparison is exact, case included, unlike that of the keys. An item without an in filter
// matches only while no filter is set.
bool CCatalogueItem::MatchesClassFilter() const {
    return classFilterText().empty() || classFilterText() == inFilter;
}

void CCatalogueItem::SelectClassFilter() const {
    // When both of the item's texts are empty the filter becomes empty too, and then every item
    // matches.
    classFilterText() = classFilter.empty() ? inFilter : classFilter;
}

void clearClassFilter() {
    classFilterText().clear();
}

const std::string& currentClassFilter() {
    return classFilterText();
}

int CCatalogueItem::RequirementText(char* buffer, size_t size) const {
    if (buffer == nullptr || size == 0)
        return 0;
    int written;
    // The order decides which text wins, as only one is written. Level 5 with a rating of 1200
    // reads "Level 5 Required to Unlock"; the rating shows only without a level, and wins alone
    // only without either.
    if (levelRequired > 0 && matchedWinsRequired > 0)
        written = std::snprintf(buffer, size, "Level %d and %d Matched Wins Required to Unlock", levelRequired,
                                matchedWinsRequired);
    else if (levelRequired > 0)
        written = std::snprintf(buffer, size, "Level %d Required to Unlock", levelRequired);
    else if (ratingRequired > 0)
        written = std::snprintf(buffer, size, "%d ELO Required to Unlock", ratingRequired);
    else if (matchedWinsRequired > 0)
        written = std::snprintf(buffer, size, "%d Matched Wins Required to Unlock", matchedWinsRequired);
    else {
        buffer[0] = '\0';
        return 0;
    }
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // snprintf returns the length the full text needs, not what was stored. "Level 5 Required to
    // Unlock" needs 26 characters, so a buffer of 10 holds "Level 5 R" and the result is 9.
    return static_cast<size_t>(written) < size ? written : static_cast<int>(size - 1);
}

bool CCatalogueItem::SetCustomUnlockSymbols(int& kudos, int& diamonds, int& cash, int& saleValue) const {
    // The prices are asked for first, so a failed query returns before any symbol changes and the
    // symbols still describe the item shown before.
    if (!getStoreItemPrices(name.c_str(), kudos, diamonds, cash, saleValue))
        return false;
    int indicator = timedExclusive ? 1 : 0;
    // The last dropped variant overrides the timed exclusive indicator. The separate
    // _CustomUnlockTimedExclusive symbol still carries that flag, so it is not lost when the
    // indicator is 2.
    if (variant && name == lastDropItem())
        indicator = 2;
    symSetInt("_CustomUnlockInd", indicator);
    symSet("_CustomUnlockTimedExclusive", timedExclusive ? "1" : "0");
    symSet("_CustomUnlockTEDesc", exclusiveRef.c_str());
    return true;
}

void CCatalogueItem::RunScriptList(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines)
        consoleQueue(line.c_str());
}

bool CCatalogueItem::HasUSuffix() const {
    // The empty test must come first, because back() on an empty string is undefined. Only a
    // capital U counts.
    return !name.empty() && name.back() == 'U';
}

// Pets and pet hats share the "pet" prefix and are told apart by " /hat", blank included, so no
// item is both.
bool CCatalogueItem::IsPet() const {
    return startsWithNoCase(flairConfig, "pet") && !hasTag(flairConfig, " /hat");
}

bool CCatalogueItem::IsPetHat() const {
    return startsWithNoCase(flairConfig, "pet") && hasTag(flairConfig, " /hat");
}

bool CCatalogueItem::IsContrails() const {
    return startsWithNoCase(flairConfig, "contrails");
}

bool CCatalogueItem::IsShotColor() const {
    return startsWithNoCase(flairConfig, "shotColor");
}

bool unlockIsOffered(const CCatalogueItem& item) {
    // An item without tags is offered without asking the store anything.
    if (item.platformText.empty())
        return true;
    const char* name = item.name.c_str();
    // Tested before ownership, so a free item of another platform stays hidden even when it counts
    // as unlocked.
    if (isFreeCatalogueItemByName(name) && item.IsOtherPlatform())
        return false;
    // An unlocked item skips the tag tests below, so what the player already owns does not vanish
    // from the screens.
    if (!isItemUnlockedByName(name)) {
        if (item.IsOtherPlatform())
            return false;
        if (hasTag(item.platformText, "dev") && getAccessLevel() <= 0)
            return false;
        if (hasTag(item.platformText, "award") || hasTag(item.platformText, "gift"))
            return false;
    }
    return true;
}

// The first test that applies decides, so the order is part of the result. Part points and the
// last drop come before ownership, which lets an owned item report 3 or 4 instead of 0.
int unlockShopState(const CCatalogueItem* item) {
    if (item == nullptr)
        return -1;
    const char* name = item->name.c_str();
    // The part limit is ignored while TopMenuShop is true. Elsewhere an item of 50 points with a
    // maximum of 40 gives 3.
    if (item->partPoints > 0 && !symIsTrue("TopMenuShop") && symGetInt("VarnLocal_PartMaxPoints") < item->partPoints)
        return 3;
    if (item->variant && item->name == lastDropItem())
        return 4;
    if (isItemUnlockedByName(name))
        return 0;
    if (localPlayerLevel() < item->levelRequired)
        return 3;
    if (item->matchedWinsRequired > 0) {
        // Starts at 0, so if the call leaves it alone the player counts as having no wins and the
        // requirement is unmet.
        int wins = 0;
        persistedStatValue(statCounterName(kStatMatchmakingWins), wins);
        if (wins < item->matchedWinsRequired)
            return 3;
    }
    if (item->ratingRequired > 0 && playerElo() < item->ratingRequired)
        return 3;
    if (!item->requiredItem.empty() && !isItemUnlockedByName(item->requiredItem.c_str()))
        return 3;
    // Reached only with every requirement met, so an item on trial whose level is too high for the
    // player reports 3, not 2.
    if (hasTrial(name))
        return 2;
    return 1;
}
