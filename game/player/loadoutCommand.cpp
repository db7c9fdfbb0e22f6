/*
 * Serves the console command through which the menus move loadouts between the local symbols and
 * the store, and works out the level and part-point figures they show. A file-scope object
 * registers it during static initialisation; `loadoutCommand` then picks helpers by the
 * sub-command. The helpers pass no loadout to each other: each reads the symbols afresh, so the
 * order of calls decides what a later one sees. Both part-point helpers take their budget by way
 * of `publishCraftLevelProgress`, so they refresh the level symbols too.
 */
#include "game/player/loadoutCommand.h"

#include <cstdio>
#include <string>
#include <utility>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/wallet.h"
#include "game/player/loadout.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// Experience from one level to the next, levels 1 to 10.
constexpr int kLevelSteps[kCraftMaxLevel - 1] = {196, 780, 960, 1980, 2420, 2640, 3888, 4176, 4320};

// Level 1 gives a budget of 50 points and level 10 one of 95.
constexpr int kBasePartPoints     = 45;
constexpr int kPartPointsPerLevel = 5;

// Constant-initialised, so it is already false before the constructor of `g_loadoutRegistration`
// sets it.
bool g_registered = false;
std::function<int(const char*)> g_experienceSource;

struct SLoadoutRegistration {
    SLoadoutRegistration() {
        consoleRegisterFn(nameHashNoCaseConst("loadout"), loadoutCommand, false, "loadout",
                          "loadout <sub-command> [arguments]: the stored loadouts and the customise values");
        g_registered = true;
    }
};
SLoadoutRegistration g_loadoutRegistration;

std::string localCraft() {
    std::string craft;
    symGet("VarnLocal", craft);
    return craft;
}

// `xp` starts at 0, so a craft for which `itemXp` writes no value counts as having no experience.
int craftExperience(const std::string& baseName) {
    if (g_experienceSource) return g_experienceSource(baseName.c_str());
    int32_t xp = 0;
    itemXp(baseName.c_str(), xp);
    return xp;
}

// The stored loadout of the local craft, or its defaults, to the symbols.
void loadLocalCraft() {
    const std::string craft = localCraft();
    if (const CLoadout* stored = findStoredLoadout(craft)) {
        stored->PublishToSymbols();
        return;
    }
    CLoadout defaults;
    defaults.SetDefaults(craft.c_str());
    defaults.PublishToSymbols();
}

// With "VarnLocal" at "FighterA_Red", the symbol "_LR_FighterA" gets "FighterA_Red". An empty
// craft is left out, as it would write to a bare "_LR_".
void rememberVariant() {
    const std::string craft = localCraft();
    if (craft.empty())
        return;
    symSetStr(("_LR_" + baseCraftName(craft)).c_str(), craft);
}

void runCraftUnlockScripts() {
    if (const CUnlockInfo* unlock = unlockByNameAndKind(localCraft().c_str(), kUnlockVarn))
        unlock->RunExecScripts();
}

// The lookup uses the base name, so the flag speaks for the craft itself even while a variant is
// selected.
void publishClassUnlocked() {
    const CUnlockInfo* unlock = unlockByNameAndKind(baseCraftName(localCraft()).c_str(), kUnlockVarn);
    if (unlock == nullptr)
        return;
    const int state = unlockShopState(unlock);
    symSet("VarnLocal_ClassUnlocked", state == 0 || state == 4 ? "1" : "0");
}

int partPoints(const char* partName) {
    const CUnlockInfo* unlock = unlockByName(partName);
    return unlock != nullptr ? unlock->partPoints : 0;
}

// The points of the part in local slot 1..8.
int slotPoints(int slot) {
    char symbol[32];
    std::snprintf(symbol, sizeof(symbol), "Part%dLocal", slot);
    std::string part;
    return symGet(symbol, part) ? partPoints(part.c_str()) : 0;
}

// The sum is shown as it is, with no limit applied: parts worth 60 at level 1 read "60/50".
void updatePartPoints() {
    const int budget = craftPartPointBudget(publishCraftLevelProgress());
    int sum = 0;
    for (int slot = 1; slot <= kLoadoutParts; ++slot) {
        const int points = slotPoints(slot);
        symSetIndexedInt("Part%dLocalPnts", slot, points);
        sum += points;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%d/%d", sum, budget);
    symSet("VarnLocal_PointsAlloc", text);
}

void selectPartSlot(int slot) {
    if (slot < 1 || slot > kLoadoutParts)
        return;
    // The chosen slot's own points are not taken off, because its part is the one to be replaced.
    // At level 3 the budget is 60; with 45 points in the other seven slots, 15 are left. The
    // result goes below 0 when those slots already exceed the budget.
    int left = craftPartPointBudget(publishCraftLevelProgress());
    for (int other = 1; other <= kLoadoutParts; ++other) {
        if (other != slot)
            left -= slotPoints(other);
    }
    symSetInt("VarnLocal_PartMaxPoints", left);
}

// The display name split at its first blank into the two indexed symbols.
void publishSplitName(const std::string& name, const char* firstFormat, const char* restFormat, int n) {
    // "Heavy Assault Tank" gives "Heavy" and "Assault Tank". A name without a blank goes whole
    // into the second symbol, and the first is still set, to an empty text, so that no word of an
    // earlier name stays there.
    const size_t blank = name.find(' ');
    const std::string first = blank == std::string::npos ? std::string() : name.substr(0, blank);
    const std::string rest  = blank == std::string::npos ? name : name.substr(blank + 1);
    symSetIndexed(firstFormat, n, first.c_str());
    symSetIndexed(restFormat, n, rest.c_str());
}

void publishUnitNames(int n) {
    char symbol[48];
    std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom0", n);
    std::string unitName;
    if (symGet(symbol, unitName)) {
        if (const CUnitTypeInfo* type = unitTypeByName(unitName.c_str()))
            publishSplitName(type->commonName.empty() ? type->name : type->commonName, "_UNameP_%d",
                             "_UName_%d", n);
    }
    std::string pilotName;
    if (symGet("PilotLocal", pilotName)) {
        if (const CUnlockInfo* pilot = unlockByNameAndKind(pilotName.c_str(), kUnlockPilot))
            publishSplitName(pilot->commonName.empty() ? pilot->name : pilot->commonName, "_PNameP_%d",
                             "_PName_%d", n);
    }
}

void storeLocalLoadout() {
    // A craft name that cannot be stored would otherwise store its parts
    // under the empty name.
    std::string craft;
    if (symGet("VarnLocal", craft) && !isStorableLoadoutName(craft)) {
        consoleDebugLog("loadout: the craft name holds a character that cannot be stored; not stored");
        return;
    }
    CLoadout loadout;   // fifteen empty texts: a missing symbol stays empty
    loadout.LoadFromSymbols();
    storeLoadout(loadout);
}

}  // namespace

// Takes each step off the experience until the rest no longer fills one. For 1000, 196 and 780
// come off and 24 is left of 960: level 3, progress 0.025. Exactly 196 is level 2 with progress 0,
// a negative amount counts as 0, and level 10 begins at 21360.
int craftLevelForExperience(int experience, float& progress) {
    int left = experience > 0 ? experience : 0;
    for (int i = 0; i < kCraftMaxLevel - 1; ++i) {
        if (left < kLevelSteps[i]) {
            progress = static_cast<float>(left) / static_cast<float>(kLevelSteps[i]);
            return i + 1;
        }
        left -= kLevelSteps[i];
    }
    progress = 0.0f;
    return kCraftMaxLevel;
}

int publishCraftLevelProgress() {
    float progress = 0.0f;
    const int level = craftLevelForExperience(craftExperience(baseCraftName(localCraft())), progress);
    // Stretches the progress from 0..1 to -1..1, so 0.025 becomes -0.95. Level 10 reports progress
    // 0 and therefore gives -1, the same as the start of a level.
    floatSymSet("_menufloat", progress * 2.0f - 1.0f);
    symSetInt("VarnLocal_Level", level);
    return level;
}

int craftPartPointBudget(int level) {
    return kBasePartPoints + kPartPointsPerLevel * level;
}

void loadoutCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    if (args.ArgIs(1, "storePerQVLoadout")) {
        storeLocalLoadout();
    } else if (args.ArgIs(1, "loadPerQVLoadout")) {
        loadLocalCraft();
        rememberVariant();
    } else if (args.ArgIs(1, "customizeInit") || args.ArgIs(1, "customizeInitNoExec")) {
        // The load must come first, since the steps after it read the symbols it publishes. The
        // scripts run before the flag and the variant memory, so those two work from whatever
        // "VarnLocal" holds once the scripts have been run.
        loadLocalCraft();
        if (args.ArgIs(1, "customizeInit"))
            runCraftUnlockScripts();
        publishClassUnlocked();
        rememberVariant();
    } else if (args.ArgIs(1, "quorvelLvlProgress")) {
        publishCraftLevelProgress();
    } else if (args.ArgIs(1, "getUnitNameSyms")) {
        if (args.HasArgs(3))
            publishUnitNames(args.ArgInt(2));
    } else if (args.ArgIs(1, "onLogout")) {
        clearLoadoutStore();
    } else if (args.ArgIs(1, "partPointsUpdate")) {
        updatePartPoints();
    } else if (args.ArgIs(1, "partPointsSelectSetup")) {
        if (args.NumArgsIs(3))
            selectPartSlot(args.ArgInt(2));
    }
}

bool loadoutCommandRegistered() {
    return g_registered;
}

void setCraftExperienceSourceForTest(std::function<int(const char*)> source) {
    g_experienceSource = std::move(source);
}
