/*
 * Runs the map's pads: ties each to a structure, holds one unit in place and applies the effect of
 * the pad's kind to it. Update first releases, scores or repairs the held unit and moves it back
 * if it drifted, then lets a core pad open or close, and reads the link last, so a new outpost
 * owner affects repairs from the next tick on. Latch, Release and LatchStandingUnit change the
 * held unit through Hold, which keeps the pointer and the notifier subscription in step. The
 * free-pad search walks the list that the constructor and destructor maintain.
 */
#include "game/units/pad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/player/itemStats.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/ctfCore.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr uint32_t kPadObjectFlag      = 0x00008000u;   // the object flag every pad carries
constexpr float    kPadSnapDistance    = 0.05f;         // a latched unit farther off on an axis is moved back
// Squared, so 8 units; compared with the result of vec3GroundDistSq.
constexpr float    kPadOpenRangeSq     = 64.0f;         // a core-carrying craft this close opens a core pad
constexpr int      kPadOpenSlots       = 6;             // player slots whose crafts open core pads
// The step counter must be below this, so the values 0, 1 and 2 qualify.
constexpr uint32_t kPadStartTicks      = 3;             // outpost pads latch standing units this early
constexpr int      kHealingChannel     = 3;             // the floating numbers of healing
constexpr int      kSideCount          = 2;             // sides 0 and 1 take part in friendship

// The list is created on the first call, so it exists before the first pad joins it, whatever the
// order of static initialisation.
std::vector<CPad*>& pads() {
    static std::vector<CPad*> list;
    return list;
}

float distSq(const Vec3& a, const Vec3& b) {
    return vec3LengthSq(a - b);
}

// An unowned pad's -1 is no side; RepairStep relies on this to let sideless units and sideless
// pads count as friends.
bool isSide(int side) {
    return side >= 0 && side < kSideCount;
}

// The unit may stand on this kind of pad.
bool allowedOnPad(const CUnit& unit, int kind) {
    // A unit without type info is refused on every kind of pad, which also guards the reads below.
    if (unit.typeInfo == nullptr)
        return false;
    return kind == kPadKindOutpost ? unit.typeInfo->okOnOutpostPad : unit.typeInfo->okOnPad;
}

bool isLatchableNow(const CUnit& unit) {
    return !unit.IsDead() && (unit.unitFlags & kUnitFlagKilled) == 0;
}

void awardCoreStat(const CUnit& core, const char* statName) {
    // The credit goes to the last carrier recorded on the core; a slot without a player earns
    // nothing.
    const int slot = core.lastCarrier;
    if (!playerExists(slot))
        return;
    const int id = statCounterByName(statName);
    if (id >= 0)
        playerAt(slot)->AwardStatAtCraft(id);
}

// The first capture-the-flag core of the craft's carried chain; null when
// it carries none.
const CUnit* carriedCore(const CVarnTitan& craft) {
    // The chain runs through carryNext[0], so a core behind other carried units is still found.
    for (const CUnit* unit = craft.carriedHead; unit != nullptr; unit = unit->carryNext[0])
        if ((unit->unitFlags & kUnitFlagCore) != 0)
            return unit;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- construction

CPad::CPad(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines, int kind)
    : CWorldObject(record, scale, nullptr, false, false) {
    flags |= kPadObjectFlag;
    mPadKind = kind;
    EnsureObjectId();
    LoadModel(true);
    if (record != nullptr)
        AddAttachmentsFromRecord(record);
    JoinUpdateList(false);
    const std::string controller = recordText(record, "StateController");
    if (!controller.empty())
        InitStateController(controller.c_str());
    gameDataRecordFloat(SupplyRepairRate, nameHash("SupplyRepairRate"), kGameDataStructures, record, nullptr);
    pads().push_back(this);
    // Must come before the configuration lines: a ". team N" line sets the owner, and resetting
    // afterwards would lose it.
    iTeamID      = -1;
    alliedTeamID = -1;
    if (configLines != nullptr)
        ApplyConfigLines(*configLines);
    // Needed even when no line named an owner, so that the team and the shield match slot -1 from
    // the start.
    OwnerUpdate();
}

CPad::CPad(int kind, int ownerSlot) : CPad(nullptr, Vec3{1.0f, 1.0f, 1.0f}, nullptr, kind) {
    SetOwner(ownerSlot);
}

CPad::~CPad() {
    Hold(nullptr);
    auto& list = pads();
    // Erasing this way keeps the other pads in building order, which decides ties in the free-pad
    // search.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CPad::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    CWorldObject::RegisterProperties(table, keywords);
    propertyAdd(table, keywords, kPropInt, &iTeamID, "iTeamID");
    propertyAdd(table, keywords, kPropInt, &alliedTeamID, "alliedTeamID");
}

bool CPad::Render(const Matrix4* transform) {
    CWorldObject::Render(transform);
    return true;
}

bool CPad::ApplyConfigCommand(CConsoleArgs* args) {
    if (args != nullptr && args->HasArgs(3) && std::strcmp(args->Arg(0), ".") == 0 && args->ArgIs(1, "team")) {
        SetOwner(args->ArgInt(2));
        return true;
    }
    return CWorldObject::ApplyConfigCommand(args);
}

void CPad::SetOwner(int slot) {
    iTeamID = slot;
    OwnerUpdate();
}

void CPad::OwnerUpdate() {
    // The engine object's team mirrors the owner slot for code that reads it.
    team = iTeamID;
    // A slot without a player leaves the side alone, so a side just copied from a linked structure
    // survives. With a player, that player's team replaces it.
    if (playerExists(iTeamID))
        alliedTeamID = playerAt(iTeamID)->team;
    if (iTeamID >= 0 && iTeamID < kMaxPlayerSlots)
        SetShieldTeamColor(iTeamID);
    else
        BuildShieldMaterials("");
}

// ---------------------------------------------------------------- latching

Vec3 CPad::LatchPoint() const {
    Vec3 point = Position();
    point.z += kPadLatchHeight;
    return point;
}

// Clears the pointer directly, because Hold and Release would both call into the unit being
// deleted. The casts are unchecked, so only a pad may subscribe with this callback.
void CPad::OnLatchedUnitGone(CLinkSet* subscriber, void* /*unit*/) {
    auto* pad = static_cast<CPad*>(static_cast<CBaseObject*>(subscriber));
    // The unit is being deleted: nothing of it is read any more.
    pad->mLatchedUnit = nullptr;
}

// Leaves the old unit's notifier before joining the new one, so the pad follows at most one unit;
// the early return prevents a second subscription to the same one. The unit's latch state and the
// triggers are left to the callers.
void CPad::Hold(CUnit* unit) {
    if (unit == mLatchedUnit)
        return;
    if (mLatchedUnit != nullptr)
        mLatchedUnit->destroyNotifier.Unsubscribe(this);
    mLatchedUnit = unit;
    if (unit != nullptr)
        unit->destroyNotifier.Subscribe(this, &CPad::OnLatchedUnitGone);
}

// Reads the held unit, so it must run after Hold when latching and before Hold(nullptr) when
// releasing.
void CPad::FireLatchTrigger(bool latched) {
    const bool infantry = mPadKind == kPadKindOutpost && mLatchedUnit != nullptr && mLatchedUnit->IsInfantry();
    if (infantry)
        Trigger(latched ? "InfLatched" : "InfUnlatched", mLatchedUnit);
    else
        Trigger(latched ? "UnitLatched" : "UnitUnlatched", mLatchedUnit);
}

bool CPad::Latch(CUnit* unit, Vec3& point, int side, bool queryOnly) {
    // Written before any test, so the caller gets the point even when the pad is taken.
    point = LatchPoint();
    if (queryOnly)
        return true;
    if (mLatchedUnit != nullptr || unit == nullptr)
        return false;
    Hold(unit);
    // Uses the caller's side, not the unit's: on a pad of side 1, side 1 gives kUnitLatchPad and
    // side 0 kUnitLatchOther. The unit is not moved here; the next Update does that.
    unit->SetPadLatch(side == alliedTeamID ? kUnitLatchPad : kUnitLatchOther, mPadKind);
    FireLatchTrigger(true);
    return true;
}

void CPad::Release() {
    if (mLatchedUnit == nullptr)
        return;
    // The unit is freed and the trigger fired while the pointer is still set; Hold(nullptr) clears
    // it and so comes last.
    mLatchedUnit->SetPadLatch(kUnitLatchFree, -1);
    FireLatchTrigger(false);
    Hold(nullptr);
}

void CPad::Unlatch(bool keep) {
    if (keep)
        return;
    Release();
}

bool CPad::LatchStandingUnit() {
    if (mLatchedUnit != nullptr)
        return false;
    const Vec3 here = Position();
    // The first match wins, even when a later unit stands nearer, so the result depends on list
    // order.
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        const int count = unitListSize(slot);
        for (int i = 0; i < count; ++i) {
            CUnit* unit = unitListAt(slot, i);
            // The range is squared: a unit 1 off on x and 1 off on y is at exactly 2.0 and still
            // qualifies.
            if (unit == nullptr || !isLatchableNow(*unit) || !allowedOnPad(*unit, mPadKind) ||
                unit->latchMode != kUnitLatchFree || distSq(unit->Position(), here) > kPadStandingRangeSq)
                continue;
            Hold(unit);
            unit->SetPadLatch(kUnitLatchPad, mPadKind);
            FireLatchTrigger(true);
            unit->SetPosition(LatchPoint());
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- link

bool CPad::IsLinked() const {
    return mLinkedFortress.Get() != nullptr || mLinkedOutpost.Get() != nullptr;
}

void CPad::Link() {
    if (IsLinked())
        return;
    const Vec3 here = Position();
    COutpost* outpost  = nullptr;
    float     outpostSq = 0.0f;
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* candidate = outpostAt(i);
        if (candidate == nullptr || candidate->IsDead())
            continue;
        const float d = distSq(candidate->Position(), here);
        if (outpost == nullptr || d < outpostSq) {
            outpost   = candidate;
            outpostSq = d;
        }
    }
    CFortress* fortress   = nullptr;
    float      fortressSq = 0.0f;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* candidate = fortressAt(i);
        if (candidate == nullptr || candidate->IsDead())
            continue;
        const float d = distSq(candidate->Position(), here);
        if (fortress == nullptr || d < fortressSq) {
            fortress   = candidate;
            fortressSq = d;
        }
    }
    // On equal distances the outpost wins: 9 against 9 links the outpost, while a fortress at 9
    // beats an outpost at 16.
    if (fortress != nullptr && (outpost == nullptr || outpostSq > fortressSq)) {
        mLinkedFortress = fortress;
        iTeamID         = fortress->GetTeam();
        alliedTeamID    = fortress->GetAlliedTeam();
        OwnerUpdate();
        LatchStandingUnit();
        return;
    }
    // Null when no live structure was found; the pad then stays unlinked and Update tries again.
    // The outpost's owner is not copied here but by a later Update.
    mLinkedOutpost = outpost;
}

// ---------------------------------------------------------------- update

bool CPad::AnimationSettled() const {
    // Channel 0 idle, or at the end of the animation it plays once; a pad
    // without a skeleton has nothing to wait for.
    if (modelInstance == nullptr)
        return true;
    const AnimChannel* channel = modelInstance->Channel(0);
    return channel == nullptr || channel->IsFinished();
}

void CPad::CoreStep(CUnit* core) {
    // The side of the core itself, not of the pad or the carrier.
    const int side = core->alliedTeamID;
    // The first fortress of another side is the one whose core must be home.
    CFortress* other = nullptr;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (fortress != nullptr && fortress->GetAlliedTeam() != side) {
            other = fortress;
            break;
        }
    }
    // The scoring side's own core must be at home; then an enemy core
    // costs its fortress 4000 hit points, and one of the pad's own side
    // just goes home. Otherwise only the pad's own side's core goes home.
    const bool ownPad = side == alliedTeamID;
    bool sendHome = ownPad;
    bool scored   = false;
    const CUnit* otherCore = other != nullptr ? ctfCoreOfSide(other->GetAlliedTeam()) : nullptr;
    // Example: a core of side 0 lies on a pad of side 1, and the first fortress not of side 0
    // belongs to side 1. If side 1's core is at home, side 0's fortress takes the damage.
    if (!ownPad && otherCore != nullptr && (otherCore->unitFlags & kUnitFlagCoreAtHome) != 0) {
        if (CFortress* losing = fortressOfTeam(side)) {
            losing->TakeDamage(kPadCoreScoreDamage, nullptr, nullptr, -1, nullptr, nullptr);
            awardCoreStat(*core, "CTFScr");
            scored   = true;
            sendHome = true;
        }
    }
    // An enemy core that cannot score yet stays latched, and the test repeats on later updates.
    if (!sendHome)
        return;
    core->ReturnCoreHome();
    if (!scored)
        awardCoreStat(*core, "CTFRet");
    // Emptying the pad makes Update skip its position correction, which would otherwise pull the
    // core back from home.
    Release();
}

void CPad::RepairStep(CUnit* unit, float dt) {
    const int side = unit->alliedTeamID;
    // Side 2 on a pad of side -1 is friendly, as neither is a real side; side 0 on that pad is
    // not.
    const bool friendly = side == alliedTeamID || (!isSide(side) && !isSide(alliedTeamID));
    const bool repairs  = mPadKind == kPadKindPad || unit->IsInfantry();
    if (friendly && repairs && unit->hitPoints < unit->maxHitPoints) {
        // With the default rate of 10 and a bonus of 1.5 this gives 15 hit points a second.
        const float rate   = SupplyRepairRate * unitOwnerStats(*unit).padRepairBonus;
        const float healed = unit->Heal(dt, rate, 0.0f);
        if (symIsTrue("GameShowHealingNumbers"))
            addFloatingNumber(11, kHealingChannel, unit->Position(), healed);
    }
    // Set on every update, healed or not, so the mode follows when the pad changes sides under a
    // standing unit.
    unit->SetPadLatch(friendly ? kUnitLatchPad : kUnitLatchOther, mPadKind);
}

void CPad::OpenStep() {
    bool wanted = false;
    // An occupied pad never wants to be open. Dropping a core therefore closes the pad, which is
    // what CoreStep waits for.
    if (mLatchedUnit == nullptr) {
        const Vec3 here = Position();
        for (int slot = 0; slot < kPadOpenSlots && !wanted; ++slot) {
            if (!playerExists(slot))
                continue;
            CVarnTitan* craft = playerAt(slot)->craft.Get();
            if (craft == nullptr)
                continue;
            const CUnit* core = carriedCore(*craft);
            if (core == nullptr || craft->GetAlliedTeam() != alliedTeamID)
                continue;
            // A core of the pad's own side opens any core pad; an enemy core opens only one linked
            // to a fortress.
            if (core->alliedTeamID != alliedTeamID && mLinkedFortress.Get() == nullptr)
                continue;
            wanted = vec3GroundDistSq(craft->Position(), here) < kPadOpenRangeSq;
        }
    }
    // A refused trigger leaves mOpen unchanged, so the request is repeated on the next update.
    if (wanted != mOpen && Trigger(wanted ? "Open" : "Close", nullptr))
        mOpen = wanted;
}

void CPad::Update(float dt) {
    CWorldObject::Update(dt);

    // 1. The latched unit.
    if (CUnit* unit = mLatchedUnit) {
        // Tested before any effect, so a dead or carried unit is neither repaired nor scored.
        if (unit->IsDead() || (unit->unitFlags & (kUnitFlagKilled | kUnitFlagCarried)) != 0 || unit->latchFlag != 0) {
            Release();
        } else if (mPadKind == kPadKindCore) {
            // The core counts only once the pad has closed and its animation has ended.
            if (!mOpen && (unit->unitFlags & kUnitFlagCore) != 0 && AnimationSettled())
                CoreStep(unit);
        } else {
            RepairStep(unit, dt);
        }
        // Tested again because the steps above may have released the unit.
        if (mLatchedUnit != nullptr) {
            const Vec3 at    = mLatchedUnit->Position();
            const Vec3 point = LatchPoint();
            // Each axis counts alone: 0.04 off on all three is left as it is, 0.06 on one moves
            // the unit.
            if (std::fabs(at.x - point.x) > kPadSnapDistance || std::fabs(at.y - point.y) > kPadSnapDistance ||
                std::fabs(at.z - point.z) > kPadSnapDistance)
                mLatchedUnit->SetPosition(point);
        }
    }

    // 2. A core pad opens for a friendly craft bringing a core.
    if (mPadKind == kPadKindCore)
        OpenStep();

    // 3. The link.
    if (COutpost* outpost = mLinkedOutpost.Get()) {
        const int owner = outpost->GetTeam();
        const int side  = outpost->GetAlliedTeam();
        // Skips the owner update, and the shield work in it, while the pad already matches the
        // outpost.
        if (owner != iTeamID || side != alliedTeamID) {
            iTeamID      = owner;
            alliedTeamID = side;
            OwnerUpdate();
        }
    } else if (mLinkedFortress.Get() == nullptr) {
        Link();
    }
    if (stepCounter < kPadStartTicks && mLinkedOutpost.Get() != nullptr)
        LatchStandingUnit();
}

// ---------------------------------------------------------------- checksum and list

void CPad::AddToSyncHash(uint32_t& state, bool& parity) const {
    // The order of the three values is part of the checksum; -1 goes in as 0xFFFFFFFF.
    nameHashAppendU32(static_cast<uint32_t>(iTeamID), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(alliedTeamID), state, parity);
    nameHashAppendU32(mLatchedUnit != nullptr ? mLatchedUnit->objectId : 0u, state, parity);
}

int padCount() {
    return static_cast<int>(pads().size());
}

CPad* padAt(int index) {
    if (index < 0 || index >= padCount())
        return nullptr;
    return pads()[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- the free-pad search

namespace {

bool passesKindRule(CPad& pad, int side, int kind, int slot, const CUnit* unit) {
    switch (kind) {
    case kPadKindCore:
        if (pad.alliedTeamID != side)
            return false;
        // For side 0, slots -1 and 0 pass on any core pad of that side, while slot 3 needs one
        // linked to a fortress.
        return slot < 0 || slot == side || pad.mLinkedFortress.Get() != nullptr;
    case kPadKindOutpost: {
        if (pad.alliedTeamID != side)
            return false;
        const COutpost* outpost = pad.mLinkedOutpost.Get();
        if (unit != nullptr && outpost != nullptr && unit->IsInfantry())
            return outpost->IsOwnedAndHeldByAlliesOf(unit->TeamID);
        return true;
    }
    default:
        // A pad without an owner slot is open to every side.
        return pad.iTeamID == -1 || pad.alliedTeamID == side;
    }
}

}  // namespace

// The point is the search centre on entry and is overwritten only on success; a failed search
// leaves both outputs untouched.
bool findNearestFreePad(uint16_t& handle, Vec3& point, int side, int kind, int slot, const CUnit* unit) {
    CPad*  best   = nullptr;
    float  bestSq = 0.0f;
    for (int i = 0; i < padCount(); ++i) {
        CPad* pad = padAt(i);
        if (pad == nullptr || pad->IsDead() || pad->mPadKind != kind)
            continue;
        // Comes before the tests because linking can set the owner and side they read, and can
        // latch a unit already standing there.
        pad->Link();
        if (!passesKindRule(*pad, side, kind, slot, unit) || pad->mLatchedUnit != nullptr)
            continue;
        const float d = distSq(pad->Position(), point);
        // Squared, so about 2.83 units: a pad 2 off on x and 2 off on y is at exactly 8 and is
        // accepted.
        if (d > kPadSearchRangeSq)
            continue;
        if (best == nullptr || d < bestSq) {
            best   = pad;
            bestSq = d;
        }
    }
    if (best == nullptr)
        return false;
    handle = best->objectId;
    point  = best->LatchPoint();
    return true;
}
