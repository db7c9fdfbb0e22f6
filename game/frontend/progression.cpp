/*
 * Turns the wallet's experience into an account level and prepares the symbols the menus read once
 * account data is there. One ProgressionState, reached through state(), holds the tables, the
 * level and the set-up counter. persistenceInit builds the tables, computes the level, and then
 * fills in stored settings, quests, loadout, server, preset and language in a fixed order, because
 * later steps read what earlier ones wrote. Results leave as symbols, set directly, or as console
 * lines, mostly queued. The news lists at the end gather names from the unlock and unit catalogues
 * into one log line per list.
 */
#include "game/frontend/progression.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/quests.h"
#include "game/frontend/social.h"
#include "game/online/serverLocations.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// Entry i is the cost of leaving level i + 1: 180 for level 1, 196 for level 2. The costs do not
// rise throughout, since level 29 takes 5184 and level 30 takes 5000, so code must not assume an
// ascending table.
constexpr int32_t kRequirements[kLevelRequirementCount] = {
    180,  196,  212,  228,  780,  840,  900,  960,  1020, 1870, 1980, 2090, 2200, 2310, 2420,
    2530, 2640, 2750, 2860, 3888, 4032, 4176, 4320, 4464, 4608, 4752, 4896, 5040, 5184, 5000,
};
constexpr int32_t kRequirementAbove = 5000;   // every level above the table

constexpr const char* kGradeTitles[] = {
    "Recruit", "Private", "Sergeant", "Master Sergeant", "Lieutenant", "Captain",
    "Major",   "Colonel", "General",  "Major General",   "Admiral",
};
constexpr int kGradeCount = static_cast<int>(sizeof(kGradeTitles) / sizeof(kGradeTitles[0]));

// Buffer sizes of the formatted names and lines.
constexpr size_t kNameBuffer     = 32;
constexpr size_t kSetupLine      = 64;
constexpr size_t kLevelUpLine    = 128;
constexpr size_t kGreetingBuffer = 256;

constexpr int kPresets     = 8;
constexpr int kArmySlots   = 8;
constexpr int kArmySets    = 6;
constexpr int kArmyPresets = 6;

// The position is the army slot, so slot 4 falls back to "Tank". Each of the kArmySlots positions
// needs a name, because ensureLoadoutSymbols passes the entry on without a null test.
constexpr const char* kArmySlotDefaults[kArmySlots] = {
    "Infantry", "Bike", "ArmoredCar", "MineLight", "Tank", "SupplyTruck", "TurretDual", "MissileTank",
};

// The function-local static is built on first use, so a call during another file's static
// initialisation still finds a constructed state.
ProgressionState& state() {
    static ProgressionState s;
    return s;
}

// Levels count from 1 and the table from 0: level 5 reads entry 4, 780. Level 31 and up, and also
// 0 or below, give 5000.
int32_t requirementOf(int level) {
    return level >= 1 && level <= kLevelRequirementCount ? kRequirements[level - 1] : kRequirementAbove;
}

// Running sums of the costs: 180, 376, 588, 816, 1596 and so on. The last entry, for 999 levels,
// is 4,924,326, well inside 32 bits; larger costs or more levels would need that checked again.
void buildTables() {
    ProgressionState& s = state();
    std::memcpy(s.requirements, kRequirements, sizeof(kRequirements));
    s.cumulative[0] = requirementOf(1);
    for (int k = 1; k < kLevelCumulativeCount; ++k)
        s.cumulative[k] = s.cumulative[k - 1] + requirementOf(k + 1);
}

// "<prefix><joined names>" of catalogue records that pass one list's test.
// Records are shown by their display name when they have one.
template <typename Record>
void appendNames(std::string& names, const std::vector<const Record*>& records) {
    for (const Record* r : records) {
        // The comma depends on the string, not on the loop index, so a second call with another
        // record type carries on the same list without a gap or a doubled separator.
        if (!names.empty()) names += ", ";
        names += r->commonName.empty() ? r->name : r->commonName;
    }
}

void queueList(const char* prefix, const std::string& names) {
    // Without this test a level that unlocks nothing would log the heading alone.
    if (names.empty()) return;
    const std::string line = std::string(prefix) + names;
    // Catalogue names are the game's data, never references to resolve.
    consoleQueueExpanded(line.c_str(), line.size(), 0.0f, nullptr, 0, ConsoleOrigin::local);
}

// A setting symbol, formatted into a name buffer of the set-up's size.
template <typename... Args>
std::string formatName(const char* format, Args... args) {
    // snprintf cuts at 31 characters. The longest name built here, such as "ArmySlot7Custom5", has
    // 16, so a new format has room but should be counted.
    char name[kNameBuffer];
    std::snprintf(name, sizeof(name), format, args...);
    return name;
}

// ---- Loadout symbols --------------------------------------------------------

struct SLoadoutDefault {
    int         kind;
    const char* fallback;
};

// Every kind used by ensureLoadoutSymbols needs an entry here. For a kind without one, kindDefault
// returns null and ensureUnlockName leaves the symbol untouched.
constexpr SLoadoutDefault kKindDefaults[] = {
    {0, "NoPilot"}, {1, "Blue"},    {2, "FighterA"}, {6, "NoItem"},  {8, "NoFlair"},  {9, "NoPet"},
    {10, "PriNone"}, {11, "EngNone"}, {12, "StrNone"}, {13, "SpeNone"}, {14, "CorNone"},
};

const char* kindDefault(int kind) {
    for (const SLoadoutDefault& d : kKindDefaults)
        if (d.kind == kind) return d.fallback;
    return nullptr;
}

// A missing symbol is looked up as an empty name. The lookup takes name and kind together, so a
// symbol holding a valid name of the wrong kind is reset too: PilotLocal naming a colour becomes
// "NoPilot".
void ensureUnlockName(const std::string& symbol, int kind) {
    const char* fallback = kindDefault(kind);
    if (fallback == nullptr) return;
    const char* value = symGetPtr(symbol.c_str());
    if (unlockByNameAndKind(value != nullptr ? value : "", kind) == nullptr)
        symSet(symbol.c_str(), fallback);
}

// The unit counterpart of ensureUnlockName: a negative id means the name is unknown, and the
// slot's own default replaces it.
void ensureUnitName(const std::string& symbol, const char* fallback) {
    const char* value = symGetPtr(symbol.c_str());
    if (unitTypeIdByName(value != nullptr ? value : "") < 0)
        symSet(symbol.c_str(), fallback);
}

void ensureLoadoutSymbols() {
    struct SFixed {
        const char* name;
        int         kind;
    };
    static constexpr SFixed kFixed[] = {
        {"PilotLocal", 0},  {"PilotCustom0", 0}, {"TeamColor", 1},  {"TeamColorWithLvl", 1},
        {"TC0", 1},         {"VarnLocal", 2},    {"PlayerVarn0", 2}, {"ItemLocal", 6},
        {"ItemCustom0", 6}, {"Part1Local", 10},  {"Part2Local", 10}, {"Part8Local", 11},
        {"Part3Local", 12}, {"Part4Local", 12},  {"Part5Local", 13}, {"Part6Local", 13},
        {"Part7Local", 14},
    };
    // With an empty catalogue no name could be found, and every stored choice would be overwritten
    // by its default. The unit half below has the same guard for its own catalogue.
    if (unlockCatalogueCount() > 0) {
        for (const SFixed& f : kFixed) ensureUnlockName(f.name, f.kind);
        for (int p = 0; p < kPresets; ++p) {
            ensureUnlockName(formatName("ALP%d", p), 0);
            ensureUnlockName(formatName("ALC%d", p), 1);
            ensureUnlockName(formatName("ALCWL%d", p), 1);
            ensureUnlockName(formatName("ALQV%d", p), 2);
            ensureUnlockName(formatName("ALI%d", p), 6);
        }
        // Flairs and pets have three places each, numbered from 1. Each place has a local symbol
        // and one per preset, so this loop checks 3 x (2 + 16) = 54 symbols.
        for (int n = 1; n <= 3; ++n) {
            ensureUnlockName(formatName("Flair%dLocal", n), 8);
            ensureUnlockName(formatName("Pet%dLocal", n), 9);
            for (int p = 0; p < kPresets; ++p) {
                ensureUnlockName(formatName("AL%dF%d", n, p), 8);
                ensureUnlockName(formatName("AL%dP%d", n, p), 9);
            }
        }
    }
    if (unitTypeCount() > 0) {
        // Eight slots with six custom sets and six presets make 96 symbols. Set and preset do not
        // affect the default; the slot alone picks it.
        for (int slot = 0; slot < kArmySlots; ++slot) {
            for (int set = 0; set < kArmySets; ++set)
                ensureUnitName(formatName("ArmySlot%dCustom%d", slot, set), kArmySlotDefaults[slot]);
            for (int p = 0; p < kArmyPresets; ++p)
                ensureUnitName(formatName("AL%dU%d", slot, p), kArmySlotDefaults[slot]);
        }
    }
}

// A loadout symbol that is missing or empty takes another's value when that
// one exists.
void fallBack(const char* symbol, const char* from) {
    if (symHasValue(symbol)) return;
    std::string value;
    if (symGet(from, value)) symSet(symbol, value.c_str());
}

// Has to run before ensureLoadoutSymbols. The other way round, an empty PilotLocal would already
// hold "NoPilot", count as having a value, and the choice in PilotCustom0 would not be copied.
void applyFallBacks() {
    fallBack("PilotLocal", "PilotCustom0");
    fallBack("ItemLocal", "ItemCustom0");
    fallBack("VarnLocal", "PlayerVarn0");
    fallBack("TeamColorWithLvl", "TeamColor");
    for (int p = 0; p < 6; ++p)   // presets 6 and 7 have none
        fallBack(formatName("ALCWL%d", p).c_str(), formatName("ALC%d", p).c_str());
    std::string team;
    // Unlike the fall-backs above, this overwrites TC0 even when it has a value, so it follows
    // TeamColor at each set-up.
    if (symGet("TeamColor", team)) symSet("TC0", team.c_str());
}

void queueSetupLine(const char* format, const char* value) {
    char line[kSetupLine];
    std::snprintf(line, sizeof(line), format, value);
    consoleQueue(line);
}

// Queued in this order by persistenceInit. The "$" names are symbol references for the console to
// resolve, so the lines carry the stored choices and must come after the settings have been
// brought in.
constexpr const char* kQueuedToggles[] = {
    "varn toggleColorBlind $ColorBlind",
    "varn toggleRightClickUnitOps $RightClickUnitOps",
    "varn toggleDefaultTC $DefaultTC",
    "varn toggleSpecChat $SpecChat",
    "varn toggleShowJoinTabs $GameShowJoinTabs",
    "varn toggleBadLangFilter $BadLangFilter",
    "varn toggleGameShowTT $GameShowTT",
    "gfx set camerafx $CameraFX",
    "gfx set decalfx $DecalFX",
    "gfx updateGfxDestructionDetail",
    "varn gamePlayUpdate",
    "rooms genNeedWorldMapSetup",
    "customize reinitLockedSlotItemState",
};

// Integer division gives four levels per title: 1 to 3 are "Recruit", 4 to 7 "Private", 8 to 11
// "Sergeant". From level 40 on the upper clamp keeps "Admiral".
const char* gradeTitle(int level) {
    int grade = level / 4;
    if (grade < 0) grade = 0;
    if (grade >= kGradeCount) grade = kGradeCount - 1;
    return kGradeTitles[grade];
}

// The player's name as shown in the greeting: the line is queued as it is
// (never expanded), so only characters that would end or split it go.
std::string greetingName() {
    std::string name;
    symGet("P_Name", name);
    std::string shown;
    // The cast matters where char is signed: bytes of a UTF-8 name above 0x7F would be negative,
    // compare below 0x20 and be dropped.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) shown += c;
    return shown;
}

// The log is cleared first, so a repeated set-up shows one greeting. The title comes from
// localLevel, which must have been computed by then.
void queueGreeting() {
    consoleQueue("gamemsg clearGameLog");
    char line[kGreetingBuffer];
    const int n = std::snprintf(line, sizeof(line), "gamemsg log Welcome to <Gd>Quorvel</>, <W>%s %s</>",
                                gradeTitle(state().localLevel), greetingName().c_str());
    // snprintf returns the length it wanted, not what it wrote. A wanted length of 300 is brought
    // down to 255, the characters present in the buffer, and an error counts as an empty line.
    const size_t length = n < 0 ? 0 : (static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
    consoleQueueExpanded(line, length, 0.0f, nullptr, 0, ConsoleOrigin::local);
}

}  // namespace

const ProgressionState& progressionState() { return state(); }

// Needs the tables from buildTables: with zeroed sums each threshold would count as reached and
// the level would come out as 999.
void updateLevelSymbols() {
    ProgressionState& s = state();
    // A total below zero (a backend's correction) is no experience yet.
    const int32_t x = std::max<int32_t>(0, walletExperience());
    // Counts the thresholds already reached. With 400 experience, 180 and 376 are reached and 588
    // is not, so count is 2 and the level is 3. Exactly 376 is level 3 too, because the test
    // includes equality.
    int count = 0;
    while (count < kLevelCumulativeCount && s.cumulative[count] <= x) ++count;
    const int level = count + 1 > kMaxAccountLevel ? kMaxAccountLevel : count + 1;

    if (level != s.localLevel) {
        const int previous = s.localLevel;
        s.localLevel = level;
        symSetInt("P_Level", level);
        // A previous level of -1 means nothing was computed yet, so the first result is stored and
        // published without an announcement.
        if (previous != -1) {
            char line[kLevelUpLine];
            std::snprintf(line, sizeof(line), "gamemsg log You have reached <Gd>Level %d</>", level);
            consoleQueue(line);
            logLevelUnlocks(level);
        }
    }

    // The top level has no next one. Fixed values give a full bar and a non-zero span, and the
    // return skips the arithmetic for a following level.
    if (level == kMaxAccountLevel) {
        symSet("P_ExpProg", "MAX");
        symSet("P_LevelNext", "");
        s.xpToNextLevel = 0;
        s.progress = 1.0f;
        s.levelSpan = 1000.0f;
        return;
    }

    symSetInt("P_LevelNext", level + 1);
    // Experience gained since the level began. At 400 and level 3 that is 400 - 376 = 24 of 212,
    // shown as "24 / 212", with 188 to go and a progress of about 0.11.
    const int32_t done = level >= 2 ? x - s.cumulative[level - 2] : x;
    const int32_t span = requirementOf(level);
    const std::string text = intToGroupedString(done) + " / " + intToGroupedString(span);
    symSet("P_ExpProg", text.c_str());
    s.xpToNextLevel = span - done;
    s.levelSpan = static_cast<float>(span);
    // The same span taken from the sums, 588 - 376 = 212 for level 3. It cannot be zero because
    // each requirement is positive.
    const double width = level >= 2 ? static_cast<double>(s.cumulative[level - 1]) - s.cumulative[level - 2]
                                    : static_cast<double>(s.cumulative[0]);
    s.progress = static_cast<float>(static_cast<double>(done) / width);
}

// Runs again whenever account data arrives, so the steps must stand repetition: stored values that
// are still valid are mostly kept, and gaps are filled.
void persistenceInit() {
    ProgressionState& s = state();
    // 1. The level, silently: a set-up never announces a level-up.
    buildTables();
    // Besides silencing the announcement, -1 makes the level count as changed, so P_Level is
    // written again even if the level is the same as before.
    s.localLevel = -1;
    updateLevelSymbols();

    // 2. Stored settings, quests, the social lists, the volumes.
    regSyncSettings(false, nullptr);
    // Publishing quests compares localPlayerLevel with each open quest's level, so the level has
    // to be computed before this.
    questsInit();
    socialLoadStoredLists();
    updateSoundVolumes();

    // 3, 4. The loadout symbols.
    applyFallBacks();
    ensureLoadoutSymbols();

    // 5. The server location.
    std::string location;
    symGet("ServerLocation", location);
    serverFlagSet(location.c_str(), true);

    // 6. The active preset. None chosen ("-1") or none stored yet (offline,
    // or before the backend's loadout arrives) is preset 0: the line must
    // name a preset, or "varn" refuses it.
    char preset[8] = {};
    symGetBuf("ActiveLoadout", preset, sizeof(preset));
    if (preset[0] == '\0' || std::strcmp(preset, "-1") == 0) {
        std::strcpy(preset, "0");
        symSet("ActiveLoadout", preset);
    }
    queueSetupLine("varn loadPreset %s", preset);

    // 7. The graphics detail's name, unless the command line chose one.
    const CGameAppBase* app = getGameApp();
    const bool detailGiven = app != nullptr && app->options.detailPresetGiven;
    std::string detail;
    if (!detailGiven && symGet("GfxDetail", detail)) {
        char line[kSetupLine];
        std::snprintf(line, sizeof(line), "sym set GfxDetailName GfxDetail%s", detail.c_str());
        // Executed at once, whereas the toggles below are queued. A GfxDetail of 2 sets
        // GfxDetailName to "GfxDetail2".
        consoleExecute(line);
    }

    // 8. The toggles the screens apply.
    for (const char* line : kQueuedToggles) consoleQueue(line);

    // 9. The stored language.
    const int language = symGetInt("Language");
    if (language != 0) {
        char line[kSetupLine];
        std::snprintf(line, sizeof(line), "sym set LanguageName Language%d", language);
        consoleQueue(line);
        std::snprintf(line, sizeof(line), "sym set LanguageEngName LanguageEng%d", language);
        consoleQueue(line);
        setLanguage(language);
    }

    // 10. A first start of this client version opens every region.
    if (symGetInt("_CltV_") < 1) {
        serverLocationsEnableAll();
        // Written after the regions are opened, so that later set-ups find 1 and leave the region
        // choices alone.
        symSetInt("_CltV_", 1);
    }

    // 11. The greeting.
    queueGreeting();

    // 12.
    ++s.initialisedCount;
}

// Only the counter is reset. The level and tables stay, so localPlayerLevel still answers while
// persistenceReady is false.
void  persistenceClear()       { state().initialisedCount = 0; }
void settingsInit() {
    applyMouseLock();
    socialLoadStoredLists();
}
// Stretches 0..1 to -1..1: a quarter of the level gives -0.5 and half gives 0.
void  persistenceLvlProgress() { floatSymSet("_menufloat", state().progress * 2.0f - 1.0f); }
void  updateXp()               { updateLevelSymbols(); }
int   localPlayerLevel()       { return state().localLevel; }
// Sets the field alone; P_Level and the progress values keep their old contents, and the next
// updateLevelSymbols replaces the level again.
void  setLocalPlayerLevel(int level) { state().localLevel = level; }
bool  persistenceReady()       { return state().initialisedCount != 0; }
float levelProgress()          { return state().progress; }
int   xpToNextLevel()          { return state().xpToNextLevel; }
float levelXpSpan()            { return state().levelSpan; }

void journalMatchLevel() {
    symSetInt(kMatchLevelSymbol, localPlayerLevel());
    symJournalAdd(nameHash(kMatchLevelSymbol));
}

// Existence decides, not the value: a symbol holding 0 still wins over the local level.
int matchAccountLevel() {
    return symExists(kMatchLevelSymbol) ? symGetInt(kMatchLevelSymbol) : localPlayerLevel();
}

// ---- The game log's news lists -----------------------------------------------

namespace {

using UnitTypeList = std::vector<const CUnitTypeInfo*>;

// The names of the unlock records, then of the unit types, that one list
// collects.
template <typename CollectUnlocks, typename CollectTypes>
std::string collectedNames(CollectUnlocks collectUnlocks, CollectTypes collectTypes) {
    // The collectors are template parameters so that plain functions and lambdas carrying a level
    // both fit. Names are copied into the string before the pointer lists go out of scope.
    UnlockList unlocks;
    collectUnlocks(unlocks);
    UnitTypeList types;
    collectTypes(types);
    std::string names;
    appendNames(names, unlocks);
    appendNames(names, types);
    return names;
}

}  // namespace

void logLevelUnlocks(int level) {
    queueList("gamemsg log New content available for unlock: ",
              collectedNames([level](UnlockList& l) { collectUnlocksForLevel(level, l); },
                             [level](UnitTypeList& l) { collectUnitTypesForLevel(level, l); }));
}

void logWhatsNew() {
    queueList("gamemsg log What's New: ", collectedNames(collectNewUnlocks, collectNewUnitTypes));
}

void logTimeLimited() {
    queueList("gamemsg log Time Limited: ", collectedNames(collectTimeLimitedUnlocks, collectTimeLimitedUnitTypes));
}

void logOnSale() {
    // The bundles below are appended to this string before it is queued, so catalogue records and
    // bundles share one line and one empty test.
    std::string names = collectedNames(collectOnSaleUnlocks, collectOnSaleUnitTypes);
    static constexpr struct {
        const char* bundle;
        const char* title;
    } kBundles[] = {
        {"BetaBundle", "Beta Bundle"},
        {"PrimeBundle", "Quorvel Prime"},
        {"StarterPack", "Starter Pack"},
        {"BoosterPack", "Booster Pack"},
    };
    for (const auto& b : kBundles) {
        BundleView view;
        int index = -1;
        // The order of the tests matters: view is filled by the lookup, so its sale is read only
        // once the bundle was found.
        if (!findActiveBundle(b.bundle, view, index) || view.sale <= 0) continue;
        if (isBundleOwnedForGood(b.bundle)) continue;
        if (!names.empty()) names += ", ";
        names += b.title;
    }
    queueList("gamemsg log On Sale: ", names);
}

// The tables go back to zeros as well, so persistenceInit has to run before a level is computed
// again.
void progressionResetForTest() { state() = ProgressionState(); }
