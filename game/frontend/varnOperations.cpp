#include "game/frontend/varnOperations.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/progression.h"
#include "game/match/varnCommand.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// Symbol names are built in buffers of this size; every name built here is
// far shorter, and snprintf cuts rather than overflows.
constexpr size_t kNameSize = 32;

struct SymName {
    char text[kNameSize];
    SymName(const char* format, int a) { std::snprintf(text, sizeof(text), format, a); }
    SymName(const char* format, int a, int b) { std::snprintf(text, sizeof(text), format, a, b); }
    operator const char*() const { return text; }
};

bool validPreset(int preset) {
    return static_cast<unsigned>(preset) < static_cast<unsigned>(kPresetSlots);
}

std::string symText(const char* name) {
    std::string value;
    symGet(name, value);
    return value;
}

// to := from, as text (a missing source copies as the empty text). A value
// a peer wrote stays marked as one token.
void copySymbol(const char* to, const char* from) {
    const std::string value = symText(from);
    if (symIsOneToken(from))
        symSetPeerValue(to, value.data(), value.size());
    else
        symSetStr(to, value);
}

// Queues "<words> <value>" with the value as exactly one token; the line is
// never expanded, so the value arrives as it is.
void queueWithValue(const std::string& words, const std::string& value) {
    std::string line = words;
    line += ' ';
    consoleAppendToken(line, value.data(), value.size());
    consoleQueueExpanded(line.data(), line.size(), 0.0f, nullptr, 0, ConsoleOrigin::local);
}

constexpr const char* kCustomRefreshLine = "menuCmd MC_CustomRefresh local";

// --- Launch history -------------------------------------------------------

constexpr const char* kHistoryFields[] = {"HistoryMode%d", "HistoryMap%d", "HistoryPlayers%d"};

bool entryHolds(int entry, const char* mode, const char* map, const char* players) {
    const char* texts[] = {mode, map, players};
    for (int f = 0; f < 3; ++f)
        if (symText(SymName(kHistoryFields[f], entry)) != (texts[f] != nullptr ? texts[f] : "")) return false;
    return true;
}

void copyEntry(int to, int from) {
    for (const char* field : kHistoryFields) copySymbol(SymName(field, to), SymName(field, from));
}

void setEntry(int entry, const std::string& mode, const std::string& map, const std::string& players) {
    symSetStr(SymName("HistoryMode%d", entry), mode);
    symSetStr(SymName("HistoryMap%d", entry), map);
    symSetStr(SymName("HistoryPlayers%d", entry), players);
}

// --- Stats page -----------------------------------------------------------

int stat(const char* name) {
    int value = 0;
    persistedStatValue(name, value);
    return value;
}

std::string clockText(int64_t seconds) {
    char text[64];
    formatDurationClock(seconds, text, sizeof(text));
    return text;
}

struct CraftUse { const char* counter; const char* craft; };
constexpr CraftUse kCraftUses[] = {
    {"UseFighterA", "Striker"}, {"UseChopper", "Chopper"}, {"UseSaucer", "Saucer"},
    {"UseFighterNeo", "Neo"},   {"UseStealth", "Bomber"},  {"UseOsprey", "Osprey"},
    {"UseWarthog", "Warthog"},
};

constexpr const char* kChallengeBestTimes[] = {
    "min_DesT0m", "min_DesT1m", "min_DesT2m", "min_DesT3m", "min_CapT0m", "min_CapT1m", "min_CapT2m", "min_CapT3m",
    "min_MovT0m", "min_MovT1m", "min_BldT0m", "min_BldT1m", "min_WinT0m", "min_WinT1m", "min_WinT2m",
};

// Symbols that are "Stat" + the counter's name.
constexpr const char* kCountSymbols[] = {
    "StatMMPlay", "StatSocialite", "StatMMWon", "StatMVPSurv4", "StatMVPCtf3", "StatMVPCoop3", "StatMVPPvp3",
    "StatLostVarn", "StatLostVarnInAir", "StatLostVarnOnGround", "StatVarnDamageDealt", "StatQVDmgToFort",
    "StatQVDmgToFortSld", "StatQVDmgToFortKB", "StatAbductUnit", "StatKillTanks", "StatKillTanksWA",
    "StatKillTurrets", "StatKillAAs", "StatKillMMs", "StatKillQVA2A", "StatMissileKillQV", "StatRocketKills",
    "StatBombKills", "StatBombTurretKills", "StatMineKills", "StatBoomerKills", "StatGrinderKills",
    "StatArtilleryKills", "StatBomberMeleeKills", "StatStrikerSwordKills", "StatStrikerSwordKillsQV",
    "StatKillAIQV", "StatKillQVWg2a", "StatKillQVWa2g", "StatKillHmQV", "StatKillHmQVEarly", "StatKillHmQVInj",
    "StatKillHmQVInt", "StatKillCreep", "StatKillCreepWA", "StatMineDisarmed", "StatOspreyMD", "StatWnrNoFD",
    "StatKillHmQVDev", "StatKillHmQVHC", "StatOnWonCB", "StatOffWonCB", "StatOnWonBD", "StatOffWonBD",
    "StatCTFScr", "StatCTFRet", "StatCTFFSD", "StatPPlay3v3m", "StatPPlay2v2m", "StatReclaimAll", "StatReclaimU",
    "StatReclaimQV", "StatCakes", "Statmax_ChalStars",
};

struct NamedCount { const char* symbol; const char* counter; };
constexpr NamedCount kNamedCounts[] = {
    {"StatOnlineWins", "OnlineMatchWon"},      {"StatOfflineWins", "OfflineMatchWon"},
    {"StatQVKills", "VarnDestroyedEnemyVarn"}, {"StatUKQV", "VarnDestroyedAnyUnit"},
    {"StatUKU", "UnitDestroyedAnyUnit"},       {"StatBestWave0", "max_Wave0"},
    {"StatBestWave1", "max_Wave1"},            {"StatBestInfWave0", "max_InfWave0"},
};

constexpr const char* kPercentSymbols[] = {
    "Statmax_TeamStyle", "Statmax_TeamTroll", "Statmax_TeamSwifter", "Statmax_TeamFoodP", "Statmax_TeamHSpirit",
    "Statmax_Style",     "Statmax_Troll",     "Statmax_Swifter",     "Statmax_FoodP",     "Statmax_HSpirit",
};

struct TimeSymbol { const char* symbol; const char* counter; const char* whenZero; };   // null: the clock
constexpr TimeSymbol kTimeSymbols[] = {
    {"StatPlaytime", "GameLength", nullptr},  {"StatHealSeconds", "HealSeconds", nullptr},
    {"StatAbductSeconds", "AbductSeconds", nullptr},
    {"StatCapC0T", "min_CapT0", "N/A"},       {"StatCapC1T", "min_CapT1", "N/A"},
    {"StatDesC0T", "min_DesT0", "N/A"},       {"StatDesC1T", "min_DesT1", "N/A"},
    {"StatDesC2T", "min_DesT2", "N/A"},
};

const char* withoutStatPrefix(const char* symbol) { return symbol + std::strlen("Stat"); }

FloatingNumberOptions& options() {
    static FloatingNumberOptions o;
    return o;
}

}  // namespace

// --- Presets --------------------------------------------------------------

void saveArmyPresetUnits(int preset) {
    if (!validPreset(preset)) return;
    for (int slot = 0; slot < kPresetArmySlots; ++slot)
        copySymbol(SymName("AL%dU%d", slot, preset), SymName("ArmySlot%dCustom0", slot));
}

void savePreset(int preset) {
    if (!validPreset(preset)) return;
    saveArmyPresetUnits(preset);
    copySymbol(SymName("ALC%d", preset), "TeamColor");
    copySymbol(SymName("ALCWL%d", preset), "TeamColorWithLvl");
    copySymbol(SymName("ALQV%d", preset), "VarnLocal");
    copySymbol(SymName("ALP%d", preset), "PilotLocal");
    copySymbol(SymName("ALI%d", preset), "ItemLocal");
    for (int flair = 1; flair <= kPresetFlairs; ++flair)
        copySymbol(SymName("AL%dF%d", flair, preset), SymName("Flair%dLocal", flair));
}

void loadArmyPresetUnits(int preset, bool refresh) {
    if (!validPreset(preset)) return;
    for (int slot = 0; slot < kPresetArmySlots; ++slot) {
        const SymName from("AL%dU%d", slot, preset);
        copySymbol(SymName("ArmySlot%dCustom0", slot), from);
        queueWithValue("varnMenus setUnitProp " + std::to_string(slot), symText(from));
    }
    if (refresh) consoleQueue(kCustomRefreshLine);
}

void loadPreset(int preset) {
    if (!validPreset(preset)) return;
    const SymName color("ALC%d", preset);
    copySymbol("TeamColor", color);
    copySymbol("TC0", color);
    copySymbol("TeamColorWithLvl", SymName("ALCWL%d", preset));
    const SymName craft("ALQV%d", preset);
    copySymbol("VarnLocal", craft);
    queueWithValue("varnMenus setQuorvelProp", symText(craft));
    copySymbol("PilotLocal", SymName("ALP%d", preset));
    const SymName item("ALI%d", preset);
    if (symExists(item)) copySymbol("ItemLocal", item);
    for (int flair = 1; flair <= kPresetFlairs; ++flair)
        copySymbol(SymName("Flair%dLocal", flair), SymName("AL%dF%d", flair, preset));
    loadArmyPresetUnits(preset, false);
    consoleQueue(kCustomRefreshLine);
}

void CVarnCommand::SaveArmyPresetUnits(int index) { saveArmyPresetUnits(index); }
void CVarnCommand::SavePreset(int index)          { savePreset(index); }
void CVarnCommand::LoadArmyPresetUnits(int index) { loadArmyPresetUnits(index, true); }
void CVarnCommand::LoadPreset(int index)          { loadPreset(index); }

// --- Launch history -------------------------------------------------------

void addLaunchHistory(const char* mode, const char* map, const char* players) {
    for (int entry = 0; entry < kLaunchHistoryLength; ++entry)
        if (entryHolds(entry, mode, map, players)) return;
    for (int entry = kLaunchHistoryLength - 1; entry > 0; --entry) copyEntry(entry, entry - 1);
    setEntry(0, mode != nullptr ? mode : "", map != nullptr ? map : "", players != nullptr ? players : "");
}

void promoteLaunchHistory(const char* mode, const char* map, const char* players) {
    int found = -1;
    for (int entry = 1; entry < kLaunchHistoryLength && found < 0; ++entry)
        if (entryHolds(entry, mode, map, players)) found = entry;
    if (found < 0) return;
    // The found entry's own symbols, so a peer's mark moves with them.
    const std::string keep[] = {symText(SymName("HistoryMode%d", found)), symText(SymName("HistoryMap%d", found)),
                                symText(SymName("HistoryPlayers%d", found))};
    bool peer[3];
    for (int f = 0; f < 3; ++f) peer[f] = symIsOneToken(SymName(kHistoryFields[f], found));
    for (int entry = found; entry > 0; --entry) copyEntry(entry, entry - 1);
    for (int f = 0; f < 3; ++f) {
        const SymName top(kHistoryFields[f], 0);
        if (peer[f])
            symSetPeerValue(top, keep[f].data(), keep[f].size());
        else
            symSetStr(top, keep[f]);
    }
}

const char* historyModeColor(const char* mode) {
    const char c1 = mode != nullptr ? mode[0] : '\0';
    const char c2 = c1 != '\0' ? mode[1] : '\0';
    switch (c1) {
    case 'P': return "0x8c3b2e";
    case 'S': return c2 == 'u' ? "0x518746" : "0xddad2a";
    case 'C': return c2 == 'o' ? "0xbd7422" : c2 == 'T' ? "0x834c8a" : "0x4272aa";
    default:  return "0xffffff";
    }
}

void genHistoryColors() {
    for (int entry = 0; entry < kLaunchHistoryLength; ++entry)
        symSet(SymName("HistoryColor%d", entry), historyModeColor(symText(SymName("HistoryMode%d", entry)).c_str()));
}

void CVarnCommand::AddLaunchHistory(const char* mode, const char* map, const char* players) {
    addLaunchHistory(mode, map, players);
}
void CVarnCommand::PromoteLaunchHistory(const char* mode, const char* map, const char* players) {
    promoteLaunchHistory(mode, map, players);
}
void CVarnCommand::GenHistoryColors() { genHistoryColors(); }

// --- Stats page -----------------------------------------------------------

void updateAllStats() {
    const CraftUse* preferred = &kCraftUses[0];
    int             mostUses  = stat(preferred->counter);
    for (const CraftUse& use : kCraftUses) {
        const int uses = stat(use.counter);
        if (uses > mostUses) {
            mostUses  = uses;
            preferred = &use;
        }
    }
    symSet("StatPrefQV", preferred->craft);

    const char* referrer = referredByName();
    symSet("StatReferredBy", referrer != nullptr ? referrer : "-");

    int64_t totalMs = 0;
    for (const char* counter : kChallengeBestTimes) {
        const int ms = stat(counter);
        totalMs += ms == 0 ? kChallengeTimeUnsetMs : ms;
    }
    symSetStr("StatChalTT", clockText(totalMs / 1000));

    for (const char* symbol : kCountSymbols) symSetInt(symbol, stat(withoutStatPrefix(symbol)));
    for (const NamedCount& count : kNamedCounts) symSetInt(count.symbol, stat(count.counter));
    const int64_t allKills = static_cast<int64_t>(stat("VarnDestroyedAnyUnit")) + stat("UnitDestroyedAnyUnit");
    symSetStr("StatUKT", std::to_string(allKills));

    for (const char* symbol : kPercentSymbols) {
        char text[32];
        std::snprintf(text, sizeof(text), "+%d%%", stat(withoutStatPrefix(symbol)));
        symSet(symbol, text);
    }

    for (const TimeSymbol& time : kTimeSymbols) {
        const int seconds = stat(time.counter);
        if (seconds == 0 && time.whenZero != nullptr)
            symSet(time.symbol, time.whenZero);
        else
            symSetStr(time.symbol, clockText(seconds));
    }
}

int statsScrollFirstLine(float fraction, int visibleLines) {
    if (visibleLines < 0) visibleLines = 0;
    if (visibleLines >= kStatsPaneLines || !(fraction > 0.0f)) return 0;
    const int steps = (kStatsPaneLines + 1) / kStatsScrollStep - visibleLines / kStatsScrollStep;
    if (fraction >= 1.0f) return kStatsScrollStep * steps;
    long step = std::lround(fraction * static_cast<float>(steps));
    if (step < 0) step = 0;
    if (step > steps) step = steps;
    return kStatsScrollStep * static_cast<int>(step);
}

void statsScrollUpdate(const char* fractionSymbol, int visibleLines) {
    float fraction = 0.0f;
    if (fractionSymbol == nullptr || !floatSymGet(fractionSymbol, fraction)) fraction = 0.0f;
    setStatsFirstRow(statsScrollFirstLine(fraction, visibleLines));
}

void CVarnCommand::UpdateAllStats() { updateAllStats(); }
void CVarnCommand::StatsScrollUpdate(const char* list, int position) { statsScrollUpdate(list, position); }

// --- Options and the new-player check -------------------------------------

void gamePlayUpdate() {
    FloatingNumberOptions& o = options();
    o.experience = symIsTrue("GameShowXPNumbers");
    o.damage     = symIsTrue("GameShowDmgNumbers");
    o.money      = symIsTrue("GameShowMoneyNumbers");
    o.healing    = symIsTrue("GameShowHealingNumbers");
}

const FloatingNumberOptions& floatingNumberOptions() { return options(); }

void checkTutorial() {
    if (!persistenceReady() || unlockCatalogueCount() == 0 || unitTypeCount() == 0 ||
        !symIsTrue("_GotAutoExecSrv_")) {
        consoleQueue("varn checkTutorial", kTutorialRecheckSeconds);
        return;
    }
    if (localPlayerLevel() == 1) consoleQueue("menucmd $_NewPlayerStartup_");
}

void CVarnCommand::GamePlayUpdate() { gamePlayUpdate(); }
void CVarnCommand::CheckTutorial()  { checkTutorial(); }

void varnOperationsResetForTest() { options() = FloatingNumberOptions(); }
