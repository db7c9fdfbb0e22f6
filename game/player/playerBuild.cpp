// The build queue and its tabs: buying a unit (command 17), the build
// timer, delivery to the craft at the base (command 36), cancelling
// (commands 18 and 19), the HUD's build tabs, and the "build" console
// command that menus, key bindings and computer players order units with.
//
// A purchase checks everything first and then takes the power and the
// credits together, so a refused purchase leaves both untouched on every
// client. The front entry builds; while `buildTabFlag` is set the entries
// behind a finished one keep building, one at a time. A finished entry
// waits at the front until the craft collects it while recharging at its
// base.
//
// Tab menus, tab symbols and sounds are produced only for the HUD player
// (the watched player: the local one, or the one a spectator follows); the
// fortress's and the outposts' build show only for the local player.
//
// Main thread only.

#include <cstdio>
#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/objectFactory.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitOrders.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float       kBuildTabRaise       = 16.0f;    // an entry not started yet sits this much higher
constexpr float       kPreGameBuildSeconds = 1.0f;     // the longest build of a pre-game purchase
constexpr float       kHighPowerShare      = 2.0f / 3.0f;
constexpr float       kBasePlatformTime    = 0.3f;     // the base opens when the front entry has less left
constexpr float       kDeliverySpacing     = 5.0f;     // delivered units appear apart by player index
constexpr float       kDeliveryCorner      = 1000.0f;  // ... from here, far outside any level
constexpr float       kFinishFlashSeconds  = 0.1f;
constexpr float       kTabClearDelay       = 0.3f;
constexpr float       kTabYPos             = 125.0f;   // the first tab's height on the purchase...
constexpr float       kTabYPosSurvival     = 170.0f;
constexpr float       kTabYPosShown        = 215.0f;   // ... and when the tabs are shown again
constexpr float       kTabYPosShownSurvival = 260.0f;
constexpr float       kTabSpacing          = 90.0f;
constexpr const char* kBadSelectionSound   = "UIBadSelection.wav";

bool isHudPlayer(const CPlayer& player) {
    return player.index == watchedPlayer;
}

// The outposts of the player's team, in list order.
template <typename Fn>
void forTeamOutposts(const CPlayer& player, Fn fn) {
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && outpost->team == player.team)
            fn(*outpost);
    }
}

// The local player's fortress closes its base and every team outpost its
// platform (a delivered or cancelled build).
void closeBuildPlatforms(CPlayer& player) {
    if (!player.IsLocal())
        return;
    if (CFortress* fortress = player.GetFortress())
        fortress->CloseBase(true);
    forTeamOutposts(player, [](COutpost& outpost) { outpost.ClosePlatform(true); });
}

void runIndexed(const char* format, int value, float delay, bool now) {
    char line[96];
    std::snprintf(line, sizeof(line), format, value);
    if (now)
        consoleExecute(line);
    else
        consoleQueue(line, delay);
}

int tabsInUse(const CPlayer& player) {
    int used = 0;
    for (uint8_t inUse : player.buildTabUsed)
        used += inUse != 0 ? 1 : 0;
    return used;
}

// The tab symbols every shown tab menu reads at load.
void publishTabPlacement(const CPlayer& player, const CBuildEntry& entry, float y, const char* x,
                         const char* slideOut) {
    entry.PublishName();
    entry.PublishTimer();
    entry.PublishWait(true);
    std::string colour;
    player.TeamColor(colour);
    symSetStr("TeamColor", colour);
    symSetInt("VarnIndex", player.index);
    symSetInt("_BTYPos", static_cast<int>(y));
    symSet("_BTXPos", x);
    symSet("_BTSlideOut", slideOut);
    runIndexed("loadmenu hudBuildTab%d.txt", entry.tab, 0.0f, true);
}

void submit(CPlayer& player, uint32_t type, uint32_t arg) {
    CPlayerCommand command;
    command.Init(type);
    command.arg = arg;
    player.SubmitCommand(command);
}

}  // namespace

// ---------------------------------------------------------------------------
// CBuildEntry

void CBuildEntry::PublishTimer() const {
    char name[24];
    std::snprintf(name, sizeof(name), "_BT_Time%d", tab);
    if (remaining > 0.0f) {
        char text[32];
        std::snprintf(text, sizeof(text), "%3.1f", static_cast<double>(remaining));
        symSet(name, text);
    } else {
        symSet(name, "");
    }
    symSetIndexedFloat("_BT_Prog%d", tab, total > 0.0f ? remaining / total : 0.0f);
}

void CBuildEntry::PublishName() const {
    symSetIndexed("_BT_Name%d", tab, name.c_str());
}

void CBuildEntry::TrimName() {
    trimTrailingUnderscore(name);
    const int id = unitTypeIdByName(name.c_str());
    if (id >= 0)
        typeId = id;
    const char* label = ::orderName(order);
    orderName = label != nullptr ? label : "";
}

void CBuildEntry::PublishWait(bool waiting) const {
    symSetIndexed("_BT_Wait%d", tab, waiting ? "1" : "0");
}

// ---------------------------------------------------------------------------
// Queue rules

bool CPlayer::CanQueueBuild(int commandPoints) const {
    const int limit = totalStats.maxBuildQueue < kMaxBuildQueue ? totalStats.maxBuildQueue : kMaxBuildQueue;
    if (BuildTabCount() >= limit)
        return false;
    return !(atCommandCap && commandPoints > 0);
}

bool CPlayer::AdjustBuildTabY(int tab, float&, float& y) const {
    for (size_t i = 0; i < buildQueue.size(); ++i) {
        const CBuildEntry& entry = buildQueue[i];
        if (entry.tab != tab)
            continue;
        if (i > 0 && !(entry.remaining < entry.total))
            y -= kBuildTabRaise;
        return true;
    }
    return false;
}

bool CPlayer::StartBuild(int unitType, int order, int armySlot) {
    const CUnitTypeInfo* type = unitTypeByIndex(unitType);
    if (type == nullptr || !type->buildable || !CanQueueBuild(type->commandPointValue))
        return false;
    if (Level() < type->npLevelReq + totalStats.unitLevelReqMod || currentQuarter() < type->quarterReq)
        return false;
    float* block = TeamSharedBlock();
    const float powerCost = type->powerToBuild;
    if (powerCost != 0.0f && powerCost > block[0])
        return false;
    const bool preGame = isPreGameTimerRunning();
    const int price = type->GetSaleCost(preGame);
    if (credits < price)
        return false;
    int tab = -1;
    for (int slot = 0; slot < kBuildTabs && tab < 0; ++slot) {
        if (buildTabUsed[slot] == 0 && slot != buildTabRemoving)
            tab = slot;
    }
    if (tab < 0) {
        if (isHudPlayer(*this))
            playSound2D(getSound(kBadSelectionSound));
        return false;
    }

    // Every check passed: the power and the credits go together.
    block[0] -= powerCost;
    SpendCredits(price);
    buildTabUsed[tab] = 1;

    CBuildEntry entry;
    entry.name = type->name;
    float seconds = type->GetBuildTime() * totalStats.buildSpeedBonus * buildTimeMult;
    if (preGame && seconds > kPreGameBuildSeconds)
        seconds = kPreGameBuildSeconds;
    entry.remaining = seconds;
    entry.total = seconds;
    entry.tab = tab;
    entry.cost = price;
    entry.armySlot = armySlot;
    entry.typeId = unitType;
    entry.order = order;
    entry.powerCost = powerCost;
    entry.commandPoints = type->commandPointValue;
    entry.preGame = preGame ? 1 : 0;
    entry.isGuardian = type->category == kUnitCategoryGuardian ? 1 : 0;
    entry.TrimName();
    buildQueue.push_back(entry);

    if (isHudPlayer(*this)) {
        const float y = (GameMode == kGameModeSurvival ? kTabYPosSurvival : kTabYPos) +
                        kTabSpacing * static_cast<float>(tabsInUse(*this));
        publishTabPlacement(*this, buildQueue.back(), y, "-188", "1");
    }
    PublishUnitCounts();
    if (armySlot >= 0 && armySlot < kArmySlots)
        AwardStatAtCraft(kStatBuiltUnit0 + armySlot);
    return true;
}

// ---------------------------------------------------------------------------
// The build timer

void CPlayer::UpdateBuildQueue(float dt) {
    const bool local = IsLocal();
    const bool hud = isHudPlayer(*this);
    CFortress* fortress = local ? GetFortress() : nullptr;
    if (local) {
        if (fortress != nullptr)
            fortress->buildProgress = 0.0f;
        forTeamOutposts(*this, [](COutpost& outpost) { outpost.SetBuildProgress(0.0f); });
    }

    bool timeLeft = false;
    float speed = 1.0f;
    if (!buildQueue.empty()) {
        const float* block = TeamSharedBlock();
        if (block[0] >= block[1] * kHighPowerShare)
            speed = buildSpeedHighPower;
        const float timeFactor = doubleRewards() ? 2.0f : 1.0f;
        for (size_t i = 0; i < buildQueue.size(); ++i) {
            CBuildEntry& entry = buildQueue[i];
            if (entry.remaining > 0.0f)
                timeLeft = true;
            if (entry.remaining < entry.total && speed < buildSpeedStarted)
                speed = buildSpeedStarted;
            if (entry.remaining > 0.0f) {
                entry.remaining -= speed * dt * timeFactor;
                if (entry.remaining <= 0.0f) {
                    entry.remaining = 0.0f;
                    if (hud) {
                        runIndexed("gameUI enableChildOf HudBuildTab__%d HudBuildTabFinish", entry.tab, 0.0f, false);
                        runIndexed("gameUI disableChildOf HudBuildTab__%d HudBuildTabFinish", entry.tab,
                                   kFinishFlashSeconds, false);
                        runIndexed("playSoundForPlayer %d $UIBuildComplete", index, kFinishFlashSeconds, false);
                    }
                }
            }
            // The tab's timer is only shown: refreshed on the ticks that are drawn.
            if (hud && !sessionDrawsNothing()) {
                entry.PublishTimer();
                entry.PublishWait(false);
            }
            if (local && i == 0) {
                const float progress = entry.total > 0.0f ? 1.0f - entry.remaining / entry.total : 1.0f;
                if (fortress != nullptr)
                    fortress->buildProgress = progress;
                forTeamOutposts(*this, [progress](COutpost& outpost) { outpost.SetBuildProgress(progress); });
                if (entry.remaining < kBasePlatformTime) {
                    if (fortress != nullptr)
                        fortress->OpenBase(entry.name.c_str(), true);
                    const char* unitName = entry.name.c_str();
                    forTeamOutposts(*this, [unitName](COutpost& outpost) { outpost.OpenPlatform(unitName, true); });
                }
            }
            if (!(totalStats.buildTabFlag && entry.remaining <= 0.0f))
                break;
        }
    }

    if (local && fortress != nullptr) {
        if (!timeLeft)
            fortress->StopBuildAnims();
        else if (!fortress->StartBuildAnims(speed))
            fortress->SetBuildAnimSpeed(speed);
    }
}

// ---------------------------------------------------------------------------
// Delivery

void CPlayer::DeliverBuild(CVarnTitan* target) {
    if (target == nullptr || !target->flying || buildQueue.empty() || buildQueue.front().remaining > 0.0f)
        return;
    const bool primary = target == craft;
    if (!primary && target != secondCraft)
        return;
    CBuildEntry& entry = buildQueue.front();
    const CUnitTypeInfo* type = unitTypeByIndex(entry.typeId);
    const float weight = target->UnitTypeWeight(type);
    if (entry.isGuardian == 0 && target->IsCarryFull(weight))
        return;
    const bool booster = type != nullptr && type->isBooster;

    if (!primary) {
        // The second craft takes its copy once: the boosters, or the
        // weight of the unit the primary craft will bring.
        if (entry.echoDelivered != 0)
            return;
        entry.echoDelivered = 1;
        if (booster) {
            target->AttachBoosters(type);
        } else if (entry.isGuardian == 0) {
            target->ReserveLoad(weight);
            ApplyCarryDamping(target);
        }
        return;
    }

    if (booster) {
        target->AttachBoosters(type);
    } else {
        // A type without a "WorldObject" record creates nothing; the entry
        // is used up all the same.
        const std::vector<std::string> lines = {". team " + std::to_string(index), ". order " + entry.orderName};
        const Vec3 at = {kDeliveryCorner + kDeliverySpacing * static_cast<float>(index), kDeliveryCorner,
                         kDeliveryCorner};
        CPhysObj* object = createWorldObject(entry.name.c_str(), matTranslation(at), {1.0f, 1.0f, 1.0f}, lines, index);
        if (object != nullptr && object->GetKind() == kUnitKind) {
            CUnit* unit = static_cast<CUnit*>(object);
            unit->interestBank = entry.cost;
            unit->lostInfo = entry.armySlot;
            if (entry.isGuardian != 0) {
                AddGuardian(unit);
            } else {
                TryPickUp(craft, unit, false);
                if (secondCraft != nullptr)
                    TryPickUp(secondCraft, unit, false);
            }
        }
    }

    if (type != nullptr) {
        const int xp = entry.preGame != 0
                           ? 0
                           : static_cast<int>((type->GetBuildTime() * 0.5f + static_cast<float>(entry.cost) * 0.01f) *
                                              type->buildXPMult);
        AwardStatAtCraft(kStatBuiltAnyUnit, -1, xp);
        const int family = statForUnitCategory(kStatFamilyBuilds, type->category);
        if (family >= 0)
            AwardStatAtCraft(family, type->scoreValues[3], type->expValues[3]);
        if (type->isTank)
            AwardStatAtCraft(kStatBuiltTanks);
        else if (type->isTurret)
            AwardStatAtCraft(kStatBuiltTurrets);
        else if (type->isBooster)
            AwardStatAtCraft(kStatBuiltBoosters);
    }
    closeBuildPlatforms(*this);

    const int tab = entry.tab;
    if (tab >= 0 && tab < kBuildTabs)
        buildTabUsed[tab] = 0;
    buildTabRemoving = tab;
    if (isHudPlayer(*this)) {
        runIndexed("addUIAnim HudBuildTab__%d mas_BuildTabRemove.txt", tab, 0.0f, false);
        runIndexed("clearmenu hudBuildTab%d.txt", tab, kTabClearDelay, false);
        for (int slot = 0; slot < kBuildTabs; ++slot) {
            if (buildTabUsed[slot] != 0)
                runIndexed("addUIAnim HudBuildTab__%d mas_BuildTabShiftUp.txt", slot, 0.0f, false);
        }
    }
    buildQueue.erase(buildQueue.begin());
}

// ---------------------------------------------------------------------------
// Cancelling

void CPlayer::CancelLastBuild() {
    if (buildQueue.empty())
        return;
    const CBuildEntry entry = buildQueue.back();
    if (entry.tab >= 0 && entry.tab < kBuildTabs) {
        buildTabUsed[entry.tab] = 0;
        if (isHudPlayer(*this))
            runIndexed("clearmenu hudBuildTab%d.txt", entry.tab, 0.0f, true);
    }
    SpendCredits(-entry.cost);
    float* block = TeamSharedBlock();
    float power = block[0] + entry.powerCost;
    if (power > block[1])
        power = block[1];
    block[0] = power < 0.0f ? 0.0f : power;
    if (entry.echoDelivered != 0 && entry.isGuardian == 0 && secondCraft != nullptr) {
        const CUnitTypeInfo* type = unitTypeByIndex(entry.typeId);
        if (type == nullptr || !type->isBooster) {
            secondCraft->ReleaseReserve(secondCraft->UnitTypeWeight(type));
            ApplyCarryDamping(secondCraft);
        }
    }
    buildQueue.pop_back();
    if (buildQueue.empty())
        closeBuildPlatforms(*this);
}

void CPlayer::CancelAllBuilds() {
    while (!buildQueue.empty())
        CancelLastBuild();
}

// ---------------------------------------------------------------------------
// The HUD's build tabs

void hudShowBuildTabs(int slot, int) {
    clearBuildTabMenus();
    if (slot < 0 || slot >= playerCount() || !playerExists(slot))
        return;
    CPlayer& player = *playerAt(slot);
    float y = GameMode == kGameModeSurvival ? kTabYPosShownSurvival : kTabYPosShown;
    for (const CBuildEntry& entry : player.buildQueue) {
        publishTabPlacement(player, entry, y, "-8", "0");
        y += kTabSpacing;
    }
    runIndexed("checkvarn %d carryunit", slot, 0.0f, true);
    symSetInt("_PTagInd", slot);
    consoleExecute("gameUI refreshFilterName HeldUnitInfo");
    const bool carrying = player.craft != nullptr && player.craft->IsCarrying();
    runIndexed(carrying ? "gameUI showChildOf PlayerStatusFloat__%d FHeldUnitStatus"
                        : "gameUI hideChildOf PlayerStatusFloat__%d FHeldUnitStatus",
               slot, 0.0f, true);
}

// ---------------------------------------------------------------------------
// The "build" console command
//
//   build <player> <unit type> [order]   submits command 17
//   build <player> cancel                submits 18 when the queue holds a build
//   build <player> cancelAll             submits 19 when the queue holds a build
//
// The player is the number in word 1, or the local player when word 1 is
// not a number; it must exist. The order is word 3 or the type's default
// order. Command 17 carries type | order << 16 | army slot << 24, the army
// slot from `CPlayer::ArmySlotOfType` (the local human player builds only
// what its army holds). An unknown player, unit type or order named in
// word 3 is reported; an unknown default order drops the line quietly.
// Nothing once the match is over. Lines still pending when the level is
// cleared are dropped.

namespace {

void buildCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.ValidArg(2, "build <player> <unit type> [order]") || matchOver)
        return;
    const int slot = args.ArgIsInt(1, 0) ? args.ArgInt(1) : netLocalPlayerIndex();
    if (!playerExists(slot)) {
        args.UnknownArg(1, "no such player");
        return;
    }
    CPlayer& player = *playerAt(slot);
    if (args.ArgIs(2, "cancel") || args.ArgIs(2, "cancelAll")) {
        if (!player.buildQueue.empty())
            submit(player, args.ArgIs(2, "cancel") ? kCmdCancelLastBuild : kCmdCancelAllBuilds, 0);
        return;
    }
    const int unitType = unitTypeIdByName(args.Arg(2));
    const CUnitTypeInfo* type = unitTypeByIndex(unitType);
    if (type == nullptr) {
        args.UnknownArg(2, "no such unit type");
        return;
    }
    int armySlot = 0;
    if (!player.ArmySlotOfType(unitType, armySlot))
        return;
    const bool orderGiven = args.HasArgs(4);
    const int order = orderFromName(orderGiven ? args.Arg(3) : type->defaultOrder.c_str());
    if (order < 0) {
        if (orderGiven)
            args.UnknownArg(3, "no such order");
        return;
    }
    submit(player, kCmdBuild,
           playerCommandBuildArg(static_cast<uint32_t>(unitType), static_cast<uint32_t>(order),
                                 static_cast<uint32_t>(armySlot)));
}

CConsoleRegistrar g_buildReg("build", buildCommand, true,
                             "build <player> <unit type> [order] | cancel | cancelAll: order a unit");

}  // namespace
