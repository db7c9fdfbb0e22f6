// The computer-player seat: its set-up (`SetupAI`), its army-slot symbols
// and its per-tick step (`UpdateAI`), which turns the controller's commands
// into the seat's input for the tick (game/player/player.h describes the
// seat).

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/player/player.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr const char* kAISettingsFolder      = "AI/";
constexpr const char* kAISettingsCommon      = "AI/aiSettingsCommon.txt";
constexpr const char* kAISettingsHumanSwitch = "AI/aiSettingsHumanSwitch.txt";

constexpr float kStickFull = 32767.0f;
constexpr float kAimStickScale = 0.6f;   // the aim stick of a computer seat is never pushed all the way

struct SAIObserver {
    AICommandObserver observer = nullptr;
    void*             context  = nullptr;
};

SAIObserver& aiObserver() {
    static SAIObserver s;
    return s;
}

bool hasText(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// The aim stick toward a point: the offset from the craft turned into the
// view of the slot's level camera; (0, 0) within `deadZone` (the full
// length, height included).
SStick aimStickToward(int slot, const Vec3& from, const Vec3& to, float deadZone) {
    Vec3 d = to - from;
    if (levelCameraYaw(slot) != 0.0f)
        d = vec3TransformVector(d, levelCameraInverseRotation(slot));
    const float len = vec3Length(d);
    if (!(len > deadZone))
        return SStick();
    const float scale = kAimStickScale * kStickFull / len;
    SStick stick;
    stick.x = static_cast<int16_t>(d.x * scale);
    stick.y = static_cast<int16_t>(d.y * scale);
    return stick;
}

}  // namespace

void setAICommandObserver(AICommandObserver observer, void* context) {
    aiObserver().observer = observer;
    aiObserver().context = context;
}

void CPlayer::SetupAI(const Vec3& position, const char* settings, const char* craftName, bool handedOver) {
    // The seat: its start, its pad, and its commands routed to its own queue.
    aiStartPosition = position;
    setPadInUse(index, true);
    computerPlayer = true;

    // Tunables, once per seat.
    if (aiSettings == nullptr) {
        aiSettings = new CVarnAIInfo();
        if (hasText(settings))
            aiSettingsFile = std::string(kAISettingsFolder) + settings;
        else
            aiSettingsFile = handedOver ? kAISettingsHumanSwitch : kAISettingsCommon;
        aiSettings->Load(aiSettingsFile);   // a missing file keeps the start values
    }

    // A seat that is a computer from the start takes the pilot and the
    // craft of its settings; a seat handed over keeps the human's.
    if (!handedOver) {
        const std::string& pilotName = aiSettings->aiPilot;
        const CUnlockInfo* pilot = unlockByNameAndKind(pilotName.c_str(), kUnlockAIPilot);
        symSetIndexed("PilotCustom%d", index, pilot != nullptr ? pilot->name.c_str() : pilotName.c_str());
        symSetIndexed("P_Name%d", index, pilot != nullptr ? pilot->AIDisplayName().c_str() : pilotName.c_str());

        bool pickedCraft = false;
        if (hasText(craftName)) {
            aiCraftName = craftName;
            pickedCraft = true;
        } else if (!aiSettings->aiQuorvel.empty()) {
            // The pick number travels in the replay stream, so a replay
            // flies the same crafts.
            const uint32_t pick = ComputeAISeed();
            aiCraftName = aiSettings->aiQuorvel[pick % aiSettings->aiQuorvel.size()];
            pickedCraft = true;
        }
        if (pickedCraft)
            LoadVarnDef(aiCraftName.c_str(), false);
    }

    if (aiController == nullptr) {
        aiController = new CAIController(this, aiSettings);
        aiCommandsTaken = 0;
    }

    cosmetics.Reset();
    followers.clear();

    if (!handedOver) {
        LoadPilot(true);
        LoadCustomItem(true);
        LoadFlairAndPets();
        LoadParts();
        RecomputeItemStats();
        PublishArmySlotSymbols();
        record.multipliers = this;
        record.SetExpBonus(totalStats.matchExpBonus);
        ReadServerTuning();
    } else {
        switchedToAI = true;
    }

    staffName = false;
    PublishSeatSymbols(true);
}

void CPlayer::PublishArmySlotSymbols() {
    for (int slot = 0; slot < kArmySlots; ++slot) {
        std::string unitName;
        if (aiSettings != nullptr && slot < static_cast<int>(aiSettings->aiArmy.size()))
            unitName = aiSettings->aiArmy[static_cast<size_t>(slot)];
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "AS%dP%d", slot, index);
        symSetStr(symbol, unitName);
        armySlotTypes[slot] = unitTypeIdByName(unitName.c_str());
    }
    BuildReportNameLists();
}

void CPlayer::UpdateAI(float dt) {
    if (aiController == nullptr)
        return;
    CCraftControl& ctl = control[0];
    CVarnTitan* primary = craft;

    aiController->Update(dt);
    aiFireMode = 0;

    // Out of energy: let go of the load, or land when the craft cannot fly
    // without energy; at most once in two ticks, so that the action is
    // pressed again rather than held.
    bool injected = false;
    if (primary != nullptr && ctl.energy <= 0.0f && ctl.autoInjected == 0) {
        if (primary->IsCarrying()) {
            input.InjectPickUp();
            injected = true;
        } else if (MustLandWithoutEnergy(primary)) {
            input.InjectTransformAndCommand();
            injected = true;
        }
    }

    // Every command of the queue runs now, whatever its frame: sticks and
    // actions become this tick's input, builds and the rest act at once.
    const SAIObserver& observer = aiObserver();
    int taken = 0;
    for (int i = 0; i < commandQueue.Count(); ++i) {
        const CPlayerCommand command = commandQueue.At(i);
        ++taken;
        if (observer.observer != nullptr)
            observer.observer(index, command, observer.context);
        switch (command.type) {
        case kCmdAiMoveToward:
            if (primary != nullptr &&
                StickTowardPoint(primary, input, command.pos, command.value, 1.0f, nullptr))
                input.SetMoveStick(0, 0);   // arrived
            break;
        case kCmdAiAimToward:
            if (primary != nullptr) {
                const SStick stick = aimStickToward(index, primary->Position(), command.pos, command.value);
                input.SetAimStick(stick.x, stick.y);
            }
            break;
        case kCmdAiFire:
            aiFireMode = 1;
            break;
        case kCmdAiSecondaryAttack:
            input.InjectSecondaryAttack();
            break;
        case kCmdAiSpecialAbility:
            input.InjectSpecialAbilityTrigger();
            break;
        case kCmdAiTriggerAction:
            if (primary != nullptr && primary->IsCarrying() && ctl.autoInjected == 0 && !injected) {
                input.InjectTriggerAction();
                injected = true;
            }
            break;
        case kCmdAiCargoOp:
            input.InjectCargoOp();
            break;
        case kCmdAiTransform:
            if (primary != nullptr && !primary->AbductTick(dt))
                input.InjectTransformAndCommand();
            break;
        case kCmdAiCancelBuilds:
        case kCmdCancelAllBuilds:
            CancelAllBuilds();
            break;
        case kCmdBuild:
            StartBuildFromCommand(command.arg);
            break;
        case kCmdCancelLastBuild:
            CancelLastBuild();
            break;
        case kCmdSpendAbilityPoint:
            LevelAbility(command.arg);
            break;
        case kCmdLocationCallout:
            lastLocPinFrame = static_cast<int>(stepCounter);   // a computer seat shows no marker
            locPinSet = true;
            break;
        case kCmdTaunt:
            if (primary != nullptr)
                primary->PlayTaunt(static_cast<int>(command.arg));
            break;
        case kCmdLaggingOn:
        case kCmdLaggingOff:
            if (!IsLocal())
                remoteState = command.type == kCmdLaggingOn;
            break;
        case kCmdFastRespawn:
            BuyRespawnSecond();
            break;
        default:
            break;   // nothing for a computer seat: moves, orders and the rest go
        }
    }
    aiCommandsTaken += taken;

    SteerIdle(primary);
    ctl.autoInjected = injected ? 1 : 0;
    commandQueue.Clear();
}
