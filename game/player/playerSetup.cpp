// The player's construction and set-up: slot, team and alliance, the craft
// definition, pilot, worn item, flair and pets, army slots, boosts, the
// start level, the server tuning values and the symbols that publish them.

#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/frontend/progression.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/presence.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/playerServices.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr const char* kFallbackCraft     = "FighterA";
constexpr int         kCraftNameSize     = 64;      // the craft symbol is read into this many characters
constexpr int         kTutorialCredits   = 500;
constexpr int         kMaxStartLevel     = 15;
constexpr int         kStartLevelBase    = 8;       // offline slot 0 starts at 8 - the account level
constexpr int         kBoostOffset       = -41;     // per inactive boost
constexpr uint32_t    kTwoSidesFlag      = 0x08;
constexpr int         kSlotPresentShift  = 24;      // session flag bits 24-31: slot i present

// The symbol's text, or `fallback` when it does not exist.
std::string symbolOr(const char* name, const char* fallback) {
    const char* text = symGetPtr(name);
    return text != nullptr ? std::string(text) : std::string(fallback);
}

bool gameDataValue(const char* key, float& out) {
    return gameDataFloat(out, nameHash(key));
}

}  // namespace

CPlayer::CPlayer() {
    // 1. Every field starts at its declared value (input, hull, timers,
    // camera values, queues, control blocks, multipliers, power block,
    // tuning values and flags); the record and the stat blocks are set up.
    record.Init();
    record.multipliers = this;
    pilotStats.Clear();
    customItemStats.Clear();
    for (CItemStatBlock& block : itemStats)
        block.Clear();
    totalStats = defaultItemStats();
    abilities.Clear();
    cosmetics.Reset();
    exists = true;

    // 2. The slot.
    index = playerCount();
    killStreak.ownerSlot = index;
    if (index < kMaxPlayerSlots)
        exists = ((getSessionFlags() >> (kSlotPresentShift + index)) & 1u) != 0;
    team = index;
    allianceMask = index < 32 ? 1u << index : 0u;

    // 3. The pre-game power multiplier the server may tune.
    gameDataValue("pregamePowerGenMult", pregamePowerMult);

    // 4. Seat symbols.
    symSetIndexed("QVA%d", index, "1");
    dead = false;
    symSetIndexed("P_Player%dIsAI", index, "0");
    symSetIndexed("P_Player%dExists", index, exists ? "1" : "0");

    // 5. Mode rules.
    if (GameMode == kGameModeSurvival) {
        allianceMask = 63;
        team = 0;
    } else if (GameMode == kGameModeTutorial) {
        tutorialActionMask = 0;
    } else if ((getSessionFlags() & kTwoSidesFlag) != 0) {
        const bool odd = (index & 1) != 0;
        allianceMask = odd ? 42u : 21u;
        team = odd ? 1 : 0;
    }

    // 6. The craft.
    std::string craftName = kFallbackCraft;
    if (GameMode != kGameModeTutorial) {
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "PlayerVarn%d", index < kMaxPlayerSlots ? index : 0);
        char buffer[kCraftNameSize] = {};
        if (symGetBuf(symbol, buffer, sizeof(buffer))) {
            craftName = buffer;
            trimTrailingUMarker(craftName);
        }
    }
    if (isChallengeMode() && !challengeInfo.craft.empty())
        craftName = challengeInfo.craft;
    const CUnlockInfo* craftItem = unlockByNameAndKind(craftName.c_str(), kUnlockVarn);
    if (craftItem == nullptr) {
        craftName = kFallbackCraft;
        craftItem = unlockByNameAndKind(craftName.c_str(), kUnlockVarn);
    }
    if (craftItem != nullptr) {
        itemStats[kItemCraft].Read(craftItem);
        symSetIndexedInt("PQVI%d", index, craftItem->uiIndex);
    }
    if (def.Load(("Varns/" + craftName + ".txt").c_str()))
        InitAbilityHud();

    // 7-9. Pilot, worn item, flair and pets, parts; their sum; the start
    // points the items give.
    LoadPilot(false);
    LoadCustomItem(false);
    LoadFlairAndPets();
    LoadParts();
    RecomputeItemStats();
    AddAbilityPoints(totalStats.AbilityPointsStartBonus);

    // 10. Army slots.
    const bool connected = netIsConnected();
    const int local = netLocalPlayerIndex();
    for (int i = 0; i < kArmySlots; ++i) {
        char symbol[48];
        if (connected)
            std::snprintf(symbol, sizeof(symbol), "AS%dP%d", i, index);
        else
            std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom%d", i, 0);
        const std::string unitName = symbolOr(symbol, "");
        if (connected && !netIsSpectating() && index == local) {
            std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom0", i);
            symSetStr(symbol, unitName);
            if (local != 0) {
                std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom%d", i, local);
                symSetStr(symbol, unitName);
            }
        }
        armySlotTypes[i] = unitTypeIdByName(unitName.c_str());
    }

    // 11. The match report's name lists.
    BuildReportNameLists();

    // 12. Boosts and the HUD offset of their icons.
    char boostXp[32];
    char boostKd[32];
    std::snprintf(boostXp, sizeof(boostXp), "P_BoostXp%d", index);
    std::snprintf(boostKd, sizeof(boostKd), "P_BoostKd%d", index);
    if (index == local) {
        symSetInt(boostKd, isKudosBoostActive() ? 1 : 0);
        symSetInt(boostXp, isXpBoostActive() ? 1 : 0);
    } else if (!connected) {
        symSetInt(boostKd, 0);
        symSetInt(boostXp, 0);
    }
    symSetIndexedInt("P_BoostYC%d", index, connected && totalStats.YummyCake > 0.0f ? 1 : 0);
    int offset = (symIsTrue(boostXp) ? 0 : kBoostOffset) + (symIsTrue(boostKd) ? 0 : kBoostOffset);
    if ((index & 1) != 0)
        offset = -offset;
    if ((local & 1) != 0 && !netIsSpectating())
        offset = -offset;
    symSetIndexedInt("P_BoostYCXOffset%d", index, offset);

    // 13. The start level.
    int startLevel = 1;
    // Only a match played offline: the replay of a network game plays
    // without a connection, and must seat slot 0 as its match did.
    const bool offlineMatch = !connected && !replayIsPlayingNetGame();
    if (index == 0 && offlineMatch && GameMode != kGameModeTutorial && !isChallengeMode()) {
        // The level the match began with: a replay plays back with the one
        // it was recorded at, whatever the account's level is now.
        startLevel = kStartLevelBase - matchAccountLevel();
        if (startLevel > kMaxStartLevel)
            startLevel = kMaxStartLevel;
        if (startLevel <= 0)
            startLevel = 1;
    }
    const int startPoints = startLevel - 1;
    if (startPoints > 0)
        AddAbilityPoints(startPoints);
    record.Start(index, startLevel, this, totalStats.matchExpBonus);

    // 14. Server tuning.
    ReadServerTuning();

    // 15. Starting credits.
    if (GameMode == kGameModeTutorial)
        credits = kTutorialCredits;
    else
        credits = ctfMode ? def.StartingCreditsCTF : def.StartingCredits;
    PublishCredits();

    // 16.
    std::memset(buildTabUsed, 0, sizeof(buildTabUsed));
    CheckStaffName();

    // 17. The levels granted at the start count as level-ups.
    for (int i = 0; i < startPoints; ++i)
        record.CountStat(kStatQuorvelLevelUp);

    // 18-20.
    symSetIndexedInt("R%d_MaxGuardians", index, MaxGuardians());
    char group[16];
    std::snprintf(group, sizeof(group), "%dTP", team);
    projectileCollideMask = static_cast<int>(physGroupCollideMaskByName(group));
    symSetIndexed("Varn%dHasGuardians", index, HasGuardianInArmy() ? "1" : "0");
}

CPlayer::~CPlayer() {
    if (aiController != nullptr || aiSettings != nullptr)
        setPadInUse(index, false);
    delete aiController;   // its behaviours go with it; it reads the tunables
    delete aiSettings;
}

void CPlayer::TeamColor(std::string& out) const {
    teamColorFor(out, index, false);
}

void CPlayer::RecomputeGuardianMults() {
    guardianRadarMult = 1.0f;
    energyUseMult = 1.0f;
    for (const CObjectRef<CUnit>& guardian : guardians) {
        if (guardian == nullptr)
            continue;
        if (guardian->GuardianPower == kGuardianPowerRadar)
            guardianRadarMult *= def.GuardianRadarBonus;
        else if (guardian->GuardianPower == kGuardianPowerEnergy)
            energyUseMult *= def.GuardianEnergyBonus;
    }
}

void CPlayer::ReadServerTuning() {
    gameDataValue("buildSpeedMin", buildSpeedStarted);
    gameDataValue("buildSpeedHighPower", buildSpeedHighPower);
    gameDataValue("maxPowerMult", powerStorageFactor);
}

bool CPlayer::SwitchToAI(bool humanSwitch) {
    if (aiController != nullptr)
        return false;
    SetupAI(aiStartPosition, nullptr, nullptr, humanSwitch);
    return true;
}

void CPlayer::LoadVarnDef(const char* craftName, bool preview) {
    std::string name = craftName != nullptr ? craftName : "";
    skinName = name;
    std::string path = "Varns/" + name;
    if (name.find('.') == std::string::npos)
        path += ".txt";
    def.Load(path.c_str());   // a file that does not load keeps what the record holds
    InitAbilityHud();
    for (int i = 0; i < 2; ++i) {
        CVarnTitan* target = i == 0 ? craft.Get() : secondCraft.Get();
        if (target == nullptr)
            continue;
        target->Rebuild();
        dead = false;
        control[i].Reset();
        control[i].energy = def.Fuel_OnStart;
        hullPoints = def.HullMaxStrength * record.LevelValue(def.LvlHullStrengthMult);
        smoothedGroundOffset = def.GndCameraOffset;
        smoothedAirOffset = def.AirCameraOffset;
        if (i == 0 && preview)
            target->ShowAsProp();
    }
    const CUnlockInfo* item = unlockByNameAndKind(name.c_str(), kUnlockVarn);
    if (item != nullptr)
        itemStats[kItemCraft].Read(item);
    symSetIndexedInt("PQVI%d", index, item != nullptr ? item->uiIndex : 0);
}
