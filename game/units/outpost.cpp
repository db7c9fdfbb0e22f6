/*
 * Runs the capturable outposts: marker slots record who holds an outpost, and its owner and team
 * follow from them. Capture and TakeDamage change the slots; when allies hold them all the outpost
 * passes to the capturing slot, and when none is left Neutralize clears the owner. Update then
 * works from that state, paying income, healing bulb damage, lapsing reservations, firing triggers
 * and driving the platform, aiming parts and shield effect. Claims, reservations and supporters
 * are kept apart from ownership and only limit or place units. The constructor enters each outpost
 * in one shared list and the destructor takes it out; the functions at the end search and checksum
 * that list.
 */
#include "game/units/outpost.h"
#include "game/units/structureDraw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/eventFeed.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"

namespace {

constexpr float    kIncomePeriod         = 1.0f;     // seconds between income payments
constexpr float    kHeldPeriod           = 15.0f;    // seconds between "HeldOutpost" stats
constexpr float    kReservationLapse     = 5.0f;     // seconds a capture reservation lasts
constexpr int64_t  kSupportedTicks       = 2;        // a support stamp counts this many ticks on
constexpr int64_t  kBlinkTicks           = 120;
// Tested against the step counter, this bit is clear for 16 ticks and then set for 16, which gives
// the blink its rhythm.
constexpr uint32_t kBlinkBit             = 0x10;
// The node a part model turns by ("bone_root"), hashed once, not every tick.
constexpr uint32_t kPartRootHash = nameHashConst("bone_root");
// The triggers fired every tick, held or neutral, hashed once.
constexpr uint32_t kTickHeldHash    = nameHashConst("TickHeld");
constexpr uint32_t kTickNeutralHash = nameHashConst("TickNeutral");
constexpr float    kSupportReachSq       = 289.0f;   // game locations within 17 units
constexpr float    kSupportCornerOffset  = 6.5f;
constexpr float    kLocalCraftNearSq     = 110.25f;  // 10.5 units horizontally
constexpr int      kLocalCraftMaxOwner   = 6;        // owners from this slot on never open it
constexpr float    kPlatformSpin         = 45.0f;    // degrees a second
// The part rates are the share of the remaining angle turned in one tick; they are not scaled by
// dt.
constexpr float    kPartRateHeld         = 0.1f;
constexpr float    kPartRateFree         = 0.04f;
constexpr int      kPartAimHoldTicks     = 4;
constexpr int      kFlashFrames          = 8;
constexpr int      kFloatingNumberFont   = 11;
constexpr int      kDamageNumberChannel  = 1;
constexpr int      kDamageSelfDestruct   = 15;
constexpr int      kEventFeedOutpost     = 2;
constexpr int      kGameModeSurvivalId   = 1;
constexpr int      kSurvivalFirstHorde   = 6;        // slots from here are the horde's
constexpr int      kHighestPlayerSlot    = 5;
constexpr uint32_t kEffectRot45          = 0x400000;
constexpr float    kMarkerBurstRise      = 0.25f;
constexpr float    kRestPitch            = -kPi / 2.0f;

const char* const kMarkerBones[kOutpostMarkers] = {"bone_marker1", "bone_marker2", "bone_marker3",
                                                   "bone_marker4"};

// The list is built on first use, so it exists before the first outpost registers, whatever the
// order of static initialisation. It holds plain pointers and does not own the outposts.
std::vector<COutpost*>& outposts() {
    static std::vector<COutpost*> list;
    return list;
}

// A slot's bit of an alliance mask; slots outside the mask have none.
bool inMask(uint32_t mask, int slot) {
    // The range is tested before the shift, because shifting a 32-bit value by a negative count or
    // by 32 and more is undefined. An owner of -1 is therefore in no alliance.
    return slot >= 0 && slot < 32 && ((mask >> slot) & 1u) != 0;
}

bool claimSlot(int slot) {
    // Guards indexing into mCaptureClaims, which has one row per slot below kOutpostClaimSlots.
    return slot >= 0 && slot < kOutpostClaimSlots;
}

// Takes off or adds a single turn, so the input must lie within three half turns of zero. For
// example 3.5 becomes about -2.78.
float wrapPi(float angle) {
    if (angle > kPi)
        angle -= 2.0f * kPi;
    else if (angle < -kPi)
        angle += 2.0f * kPi;
    return angle;
}

std::string colorOf(int slot) {
    std::string color;
    teamColorFor(color, slot, true);
    return color;
}

// Gives -1 when there is no local player, the same number a neutral outpost carries as its team.
int localTeam() {
    const int local = netLocalPlayerIndex();
    return playerExists(local) ? playerAt(local)->team : -1;
}

void awardAtCraft(int slot, const char* stat) {
    if (playerExists(slot))
        playerAt(slot)->AwardStatAtCraft(statCounterByName(stat));
}

Vec3 recordVec3Or(const CRecord* record, const char* key, const Vec3& fallback) {
    const std::string text = recordText(record, key);
    // Starting from the fallback means an empty text returns it unchanged.
    Vec3 value = fallback;
    if (!text.empty())
        vec3FromText(value, text.c_str());
    return value;
}

void appendFloat(float value, uint32_t& state, bool& parity) {
    nameHashAppendFloat(value, state, parity);
}

void appendInt(int value, uint32_t& state, bool& parity) {
    // The cast gives negative values such as an owner of -1 a well-defined bit pattern to hash.
    nameHashAppendU32(static_cast<uint32_t>(value), state, parity);
}

}  // namespace

// ---------------------------------------------------------------- lifetime

COutpost::COutpost(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines)
    : CWorldObject(record, scale, nullptr, false, false) {
    // 1. The world object, an id, the update list, the record's keys, the
    // state controller, the marker model; then the list.
    LoadModel(true);
    if (record != nullptr)
        AddAttachmentsFromRecord(record);
    EnsureObjectId();
    definition = record;
    JoinUpdateList(false);
    if (record != nullptr) {
        gameDataRecordFloat(PointSize, nameHash("PointSize"), kGameDataStructures, record, nullptr);
        gameDataRecordInt(CreditsEarned, nameHash("CreditsEarned"), kGameDataStructures, record, nullptr);
        gameDataRecordFloat(PowerGen, nameHash("PowerGen"), kGameDataStructures, record, nullptr);
        gameDataRecordFloat(PowerGenPerQ, nameHash("PowerGenPerQ"), kGameDataStructures, record, nullptr);
        gameDataRecordFloat(BulbHP, nameHash("BulbHP"), kGameDataStructures, record, nullptr);
        gameDataRecordFloat(BulbRegen, nameHash("BulbRegen"), kGameDataStructures, record, nullptr);
        const std::string controller = recordText(record, "StateController");
        if (!controller.empty())
            InitStateController(controller.c_str());
        MarkerMesh     = recordText(record, "MarkerMesh");
        MarkerMaterial = recordText(record, "MarkerMaterial");
    }
    gameDataFloat(mSupportRegenMult, nameHash("OutpostSupportRegenMult"));
    // Only the targets are set here; UpdateParts eases the parts toward them tick by tick.
    for (float& pitch : mPartTargetPitch)
        pitch = kRestPitch;
    outposts().push_back(this);

    // 2. No markers yet.
    ResetCaptureClaims();

    // 3. The configuration lines, the markers, the state controller's data.
    if (configLines != nullptr)
        ApplyConfigLines(*configLines);
    // Has to follow the configuration lines: "nocap" only sets a flag, so marker models attached
    // by an earlier "team" line are taken down by this call.
    UpdateMarkers();
    mBuildProgressModel = "square1m.amf";
    const struct {
        float*      value;
        const char* key;
    } multipliers[] = {{&mPowerMult, "OutpostPowerMult"},
                       {&mCreditsMult, "OutpostCreditsMult"},
                       {&mBuildTimeMult, "OutpostBuildTimeMult"},
                       {&mXpMult, "OutpostXpMult"}};
    for (const auto& m : multipliers)
        if (stateController != nullptr)
            stateController->GetDataFloat(nameHash(m.key), *m.value);   // absent: stays 1.0
    const struct {
        CAnimation** anim;
        const char*  key;
    } animations[] = {{&mAnimOpen, "OutpostAnimOpen"},
                      {&mAnimClose, "OutpostAnimClose"},
                      {&mAnimBuild, "OutpostAnimBuild"}};
    // A missing or empty name leaves the pointer untouched. The platform and build methods test
    // these pointers for null before they play anything.
    for (const auto& a : animations) {
        const char* name = GetStateDataString(nameHash(a.key));
        if (name != nullptr && name[0] != '\0')
            *a.anim = getAnimation(name);
    }
}

COutpost::~COutpost() {
    auto& list = outposts();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    stopParticleEmitters(mShieldEffect);
    // Without this, a unit destroyed later would call OnSupporterGone on an outpost that is gone.
    for (const SSupporter& s : mSupporters)
        s.unit->destroyNotifier.Unsubscribe(this);
    mSupporters.clear();
}

// ---------------------------------------------------------------- configuration

bool COutpost::ApplyConfigCommand(CConsoleArgs* args) {
    // Lines handled here have the form ". key value", such as ". team 3". Other lines, and known
    // keys with too few arguments, go on to the base class.
    if (args == nullptr || !args->HasArgs(2) || std::strcmp(args->Arg(0), ".") != 0)
        return CWorldObject::ApplyConfigCommand(args);
    if (args->ArgIs(1, "team") && args->HasArgs(3)) {
        // The slot is stored without a range check; UpdateMarkers treats one outside the claim
        // table as holding no markers.
        mOwnerIndex = args->ArgInt(2);
        UpdateMarkers();
        return true;
    }
    if (args->ArgIs(1, "name") && args->HasArgs(3)) {
        mDisplayName = args->JoinArgs(2);
        return true;
    }
    if (args->ArgIs(1, "isoRange") && args->HasArgs(3)) {
        isoRange = args->ArgFloat(2);
        return true;
    }
    if (args->ArgIs(1, "pfxRot45")) {
        pfxRot45 = true;
        return true;
    }
    if (args->ArgIs(1, "nocap")) {
        nocap = true;
        return true;
    }
    return CWorldObject::ApplyConfigCommand(args);
}

// ---------------------------------------------------------------- markers

void COutpost::RemoveMarkerAttachment(int marker, bool explode) {
    if (modelInstance == nullptr)
        return;
    modelInstance->RemoveAttachments(kMarkerBones[marker]);
    if (!explode)
        return;
    // The node's matrix is relative to the model, so its translation (elements 12 to 14) is
    // carried through worldMatrix to get a world position. If the bone is missing the burst
    // appears at the outpost itself.
    const ModelNode* node = modelInstance->FindNode(nameHash(kMarkerBones[marker]));
    Vec3 at = Position();
    if (node != nullptr)
        at = vec3TransformPoint({node->world.m[12], node->world.m[13], node->world.m[14]}, worldMatrix);
    at.z += kMarkerBurstRise;
    if (CParticleEmitter* burst = createParticleEmitterByName("ExplosionSeq3Small_Magenta"))
        burst->SetPosition(at);
}

// Does not take down a model already on the bone, so callers run RemoveMarkerAttachment first, or
// two models would overlap.
void COutpost::AttachMarker(int marker, int slot) {
    if (modelInstance == nullptr || MarkerMesh.empty())
        return;
    const std::string material = MarkerMaterial + colorOf(slot);
    modelInstance->AttachModelWithMaterial(MarkerMesh.c_str(), material.c_str(), nameHash(kMarkerBones[marker]),
                                           {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0);
}

// Rebuilds the markers from mOwnerIndex, giving all of them to that slot. It overwrites partial
// captures, so it suits setup rather than play.
void COutpost::UpdateMarkers() {
    // An existing player decides the team. A slot below playerCount() without a player falls back
    // to parity, so slot 3 is team 1; for other slots the team stays as it was.
    if (playerExists(mOwnerIndex))
        team = playerAt(mOwnerIndex)->team;
    else if (mOwnerIndex >= 0 && mOwnerIndex < playerCount())
        team = mOwnerIndex & 1;

    for (int i = 0; i < kOutpostMarkers; ++i) {
        RemoveMarkerAttachment(i, false);
        // A "nocap" outpost loses its marker models, but its held flags and owners are left alone.
        if (nocap)
            continue;
        if (!claimSlot(mOwnerIndex)) {
            mMarkerHeld[i]  = false;
            mMarkerOwner[i] = -1;
            // The shield materials belong to the whole outpost, so they are built once, on the
            // first marker.
            if (i == 0)
                BuildShieldMaterials("");
            continue;
        }
        AttachMarker(i, mOwnerIndex);
        if (i == 0)
            BuildShieldMaterials(colorOf(mOwnerIndex).c_str());
        mMarkerHeld[i]  = true;
        mMarkerOwner[i] = mOwnerIndex;
    }
}

int COutpost::OccupantCount() const {
    int count = 0;
    for (bool held : mMarkerHeld)
        count += held ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------- capture

bool COutpost::Capture(int slot) {
    // Each successful call changes exactly one marker. Against four enemy markers, four calls
    // knock them out, the fourth making the outpost neutral, and four more fill the slots, the
    // last one taking ownership. Returns false if the slot has no alliance data or if allies
    // already hold every marker.
    uint32_t mask = 0;
    int side = -1;
    if (!playerAllianceInfo(slot, mask, side))
        return false;

    // An enemy marker is knocked out first; else one of the player's is
    // added.
    int marker = -1;
    bool attack = false;
    for (int i = 0; i < kOutpostMarkers; ++i) {
        if (mMarkerHeld[i] && !inMask(mask, mMarkerOwner[i])) {
            marker = i;
            attack = true;
            break;
        }
    }
    // Knocking a marker out leaves mPendingCaptures alone; only adding a marker uses up a
    // reservation.
    if (attack) {
        mMarkerHeld[marker]  = false;
        mMarkerOwner[marker] = -1;
    } else {
        for (int i = 0; i < kOutpostMarkers && marker < 0; ++i)
            if (!mMarkerHeld[i] || mMarkerOwner[i] < 0)
                marker = i;
        if (marker < 0)
            return false;
        if (mPendingCaptures > 0)
            --mPendingCaptures;
        mMarkerHeld[marker]  = true;
        mMarkerOwner[marker] = slot;
    }

    // Stamped for added markers as well as for knocked-out ones; IsBlinkingUnderAttack reads both
    // values.
    mLastCaptureFrame = static_cast<int32_t>(stepCounter);
    mLastCapturer     = slot;
    RemoveMarkerAttachment(marker, attack);
    if (!attack)
        AttachMarker(marker, slot);

    // Must be tested after the marker change above. It cannot hold right after an attack, since
    // that has just emptied a slot.
    if (IsHeldByAlliesOf(slot)) {
        // The old team and owner are needed for the awards below, so they are looked at before
        // being overwritten.
        const int oldTeam = team;
        bool hadOwner = false;
        if (playerExists(mOwnerIndex)) {
            if (side != team)
                awardAtCraft(mOwnerIndex, "LostOutpost");
            hadOwner = true;
        }
        mOwnerIndex = slot;
        ClosePlatformForCapture();
        if (playerExists(slot)) {
            const CPlayer* owner = playerAt(slot);
            // "CapturedOutpost" is for an outpost with no previous owner that was never
            // neutralized. Neutralize leaves the team at -1, so retaking after it counts as
            // "ReCapturedOutpost" for either side. Refilling a lost marker on an outpost the team
            // still owns earns neither.
            if (!hadOwner && mNeutralizeCount == 0)
                awardAtCraft(slot, "CapturedOutpost");
            else if (owner->team != oldTeam)
                awardAtCraft(slot, "ReCapturedOutpost");
            team = owner->team;
            eventFeedAdd(kEventFeedOutpost, team == 0 ? 1 : 0, "", mDisplayName.c_str());
        } else if (slot > kHighestPlayerSlot) {
            // Outside Survival such a slot gets team 2, which IsNeutralOrTeam treats like neutral.
            team = GameMode == kGameModeSurvivalId ? 1 : 2;
        } else if (slot < playerCount()) {
            team = slot & 1;
        }
        // A new holder has to keep the outpost for a full period before the first "HeldOutpost"
        // stat.
        mHeldTimer = 0.0f;
        // Chosen after team has been updated, so the local player hears about the new holder and
        // not the old one.
        Trigger(localTeam() == team ? "OutpostCaptured" : "OutpostLost", nullptr);
        BuildShieldMaterials(colorOf(slot).c_str());
        return true;
    }

    // Some slots are still empty or in other hands. The trigger compares the local team with the
    // capturer's side, not with the outpost's team.
    bool anyLeft = false;
    for (int i = 0; i < kOutpostMarkers; ++i)
        anyLeft = anyLeft || mMarkerHeld[i] || mMarkerOwner[i] >= 0;
    if (anyLeft)
        Trigger(localTeam() == side ? "OutpostEnteredFriendly" : "OutpostEnteredEnemy", nullptr);
    else
        Neutralize();
    return true;
}

// Leaves the markers alone: both callers have already cleared the last one. The count is never
// reset here, and Capture uses it to tell a first capture from a recapture.
void COutpost::Neutralize() {
    ++mNeutralizeCount;
    mOwnerIndex = -1;
    team        = -1;
    BuildShieldMaterials("");
    ClosePlatformForCapture();
}

// False for a neutral outpost, because an owner of -1 has no bit in the mask.
bool COutpost::IsAlliedWith(int slot) const {
    uint32_t mask = 0;
    int side = -1;
    return playerAllianceInfo(slot, mask, side) && inMask(mask, mOwnerIndex);
}

// A single empty marker is enough to make this false, so it means fully held and not merely
// undisputed.
bool COutpost::IsHeldByAlliesOf(int slot) const {
    uint32_t mask = 0;
    int side = -1;
    if (!playerAllianceInfo(slot, mask, side))
        return false;
    for (int i = 0; i < kOutpostMarkers; ++i)
        if (!mMarkerHeld[i] || !inMask(mask, mMarkerOwner[i]))
            return false;
    return true;
}

bool COutpost::IsOwnedAndHeldByAlliesOf(int slot) const {
    return IsAlliedWith(slot) && IsHeldByAlliesOf(slot);
}

bool COutpost::IsNeutralOrTeam(int side) const {
    // Teams other than 0 and 1 count as neutral: -1 after Neutralize, and 2 from a capture by a
    // high slot outside Survival.
    return (team != 0 && team != 1) || team == side;
}

// The first present marker decides: outside Survival its holder's slot
// parity is its team; in Survival slots 0..5 are team 0 and the horde's
// slots team 1.
bool COutpost::IsOccupiedByTeam(int side) const {
    if (side >= 2)
        return false;
    for (int i = 0; i < kOutpostMarkers; ++i) {
        if (!mMarkerHeld[i])
            continue;
        const int holder = mMarkerOwner[i];
        if (holder < 0)
            return false;
        const int holderTeam = GameMode == kGameModeSurvivalId ? (holder >= kSurvivalFirstHorde ? 1 : 0) : (holder & 1);
        return holderTeam == side;
    }
    return false;
}

bool COutpost::ReserveCapture(int slot, int side) {
    // Only the side that has the outpost needs a reservation to add markers. Others get true at
    // once and nothing is counted for them.
    if (side != team)
        return true;
    if (IsOwnedAndHeldByAlliesOf(slot))
        return false;
    // Reservations may not exceed the empty slots. With four markers, two held and two already
    // reserved, 2 >= 2 refuses a third.
    if (mPendingCaptures >= kOutpostMarkers - OccupantCount())
        return false;
    ++mPendingCaptures;
    // One timer serves all reservations, so a new one also gives the older ones another full
    // period.
    mPendingCaptureTimer = 0.0f;
    return true;
}

// ---------------------------------------------------------------- claims

bool COutpost::AddCaptureClaim(uint16_t unitId, int slot) {
    // A slot without a row (negative, or past the table as Survival's
    // horde may be) claims nothing and is never turned away.
    if (!claimSlot(slot))
        return true;
    // Zero marks a free cell. A full row refuses the claim. Repeats are not looked for: a unit
    // that claims twice takes two cells, and RemoveCaptureClaim frees one per call.
    for (uint16_t& entry : mCaptureClaims[slot]) {
        if (entry == 0) {
            entry = unitId;
            return true;
        }
    }
    return false;
}

void COutpost::RemoveCaptureClaim(uint16_t unitId, int slot) {
    if (!claimSlot(slot))
        return;
    for (uint16_t& entry : mCaptureClaims[slot]) {
        if (entry == unitId) {
            entry = 0;
            return;
        }
    }
}

// Drops the units' claims and then puts kClaimHeldByMarker in one cell for each held marker. A
// slot holding three markers thus has three fewer cells left for its units.
void COutpost::ResetCaptureClaims() {
    std::memset(mCaptureClaims, 0, sizeof(mCaptureClaims));
    for (int i = 0; i < kOutpostMarkers; ++i) {
        if (!mMarkerHeld[i] || !claimSlot(mMarkerOwner[i]))
            continue;
        for (uint16_t& entry : mCaptureClaims[mMarkerOwner[i]]) {
            if (entry == 0) {
                entry = kClaimHeldByMarker;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- support

void COutpost::BuildSupportPoints() const {
    // Built on first use and kept afterwards, so the points belong to the outpost's position at
    // that moment.
    if (mSupportPointsBuilt)
        return;
    mSupportPointsBuilt = true;
    const Vec3 here = Position();
    for (int side = 0; side < kOutpostSides; ++side) {
        std::vector<Vec3>& points = mSupportPoints[side];
        points.clear();
        for (const CGameLocation& location : gameLocations())
            if (location.team == side && vec3LengthSq(location.position - here) < kSupportReachSq)
                points.push_back(location.position);
        // A side with no game location in reach gets four corners around the outpost instead, so
        // each side ends up with at least one point.
        if (!points.empty())
            continue;
        const float d = kSupportCornerOffset;
        points.push_back({here.x + d, here.y + d, here.z});
        points.push_back({here.x - d, here.y + d, here.z});
        points.push_back({here.x + d, here.y - d, here.z});
        points.push_back({here.x - d, here.y - d, here.z});
    }
}

// Despite its name this overload tells whether the side is full: true once it has at least as many
// supporters as support points, so four supporters fill four corners. isMember is set only if the
// unit is a supporter on that same side.
bool COutpost::SupportCount(int side, const CPhysObj* unit, bool& isMember) const {
    BuildSupportPoints();
    int count = 0;
    isMember = false;
    for (const SSupporter& s : mSupporters) {
        if (s.unit->alliedTeamID != side)
            continue;
        ++count;
        if (static_cast<const CPhysObj*>(s.unit) == unit)
            isMember = true;
    }
    return count >= static_cast<int>(mSupportPoints[side & 3].size());
}

int COutpost::SupportCount(int side) const {
    int count = 0;
    for (const SSupporter& s : mSupporters)
        count += s.unit->alliedTeamID == side ? 1 : 0;
    return count;
}

Vec3 COutpost::AssignSupportPoint(CUnit* unit) {
    BuildSupportPoints();
    const int side = unit != nullptr ? unit->alliedTeamID : -1;
    // No unit, or a unit without a valid side, gets the outpost's position and is not recorded as
    // a supporter.
    if (side < 0 || side >= kOutpostSides || mSupportPoints[side].empty())
        return Position();
    const std::vector<Vec3>& points = mSupportPoints[side];
    // A unit that asks again keeps its point. The modulo keeps the stored index valid if the unit
    // has since changed to a side with fewer points.
    for (const SSupporter& s : mSupporters)
        if (s.unit == unit)
            return points[static_cast<size_t>(s.point) % points.size()];

    // Takes the first point no supporter of this side has. When all are taken, point 0 stays
    // chosen and is shared.
    int chosen = 0;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        bool taken = false;
        for (const SSupporter& s : mSupporters)
            taken = taken || (s.point == i && s.unit->alliedTeamID == side);
        if (!taken) {
            chosen = i;
            break;
        }
    }
    mSupporters.push_back({chosen, unit});
    // The subscription drops the entry when the unit is destroyed, so mSupporters does not keep a
    // dead pointer. RemoveSupporter and the destructor must undo it.
    unit->destroyNotifier.Subscribe(this, &COutpost::OnSupporterGone);
    return points[static_cast<size_t>(chosen)];
}

void COutpost::RemoveSupporter(const CPhysObj* unit) {
    // The index moves on only when nothing was erased, since an erase brings the next entry to the
    // same place.
    for (size_t i = 0; i < mSupporters.size();) {
        if (static_cast<const CPhysObj*>(mSupporters[i].unit) == unit) {
            mSupporters[i].unit->destroyNotifier.Unsubscribe(this);
            mSupporters.erase(mSupporters.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Called through the unit's own destroyNotifier as it goes away, so unlike RemoveSupporter it only
// drops the entry and does not unsubscribe.
void COutpost::OnSupporterGone(CLinkSet* subscriber, void* object) {
    auto* self = static_cast<COutpost*>(subscriber);
    auto& list = self->mSupporters;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](const SSupporter& s) { return isReleasedObject(s.unit, object); }),
               list.end());
}

// ---------------------------------------------------------------- damage

bool COutpost::TakeDamage(float amount, const Vec3* at, const CDamageInfo*, int kind, CPhysObj*, CPhysObj*) {
    // The result is false on every path, even when the hit knocks out a marker, so callers cannot
    // learn the outcome from it.
    if (nocap)
        return false;
    // Damage goes to the first held marker, whoever owns it.
    int target = -1;
    for (int i = 0; i < kOutpostMarkers && target < 0; ++i)
        if (mMarkerHeld[i] && mMarkerOwner[i] >= 0)
            target = i;
    if (target < 0)
        return false;
    if (at != nullptr && kind != kDamageSelfDestruct && symIsTrue("GameShowDmgNumbers"))
        addFloatingNumber(kFloatingNumberFont, kDamageNumberChannel, *at, -amount);

    // All markers share one damage pool, and a hit removes at most one of them. With BulbHP at
    // 100, hits of 90 and 50 reach 140: one marker goes, the pool returns to zero and the extra 40
    // is lost.
    mBulbDamage += amount;
    if (mBulbDamage >= BulbHP) {
        mMarkerHeld[target]  = false;
        mMarkerOwner[target] = -1;
        RemoveMarkerAttachment(target, true);
        mBulbDamage = 0.0f;
        if (OccupantCount() == 0)
            Neutralize();
    }
    flashFrames = kFlashFrames;
    flashValue  = 0;
    return false;
}

// ---------------------------------------------------------------- update

void COutpost::Update(float dt) {
    CWorldObject::Update(dt);
    const int64_t tick = static_cast<int64_t>(stepCounter);
    // A stamp from tick 100 still counts on tick 102 and no longer on 103. The 64-bit sum cannot
    // wrap.
    const bool supported = tick <= static_cast<int64_t>(mSupportedFrame) + kSupportedTicks;

    // 1. Income, and the owner's team.
    mIncomeTimer += dt;
    if (mIncomeTimer >= kIncomePeriod) {
        // Subtracting the period keeps the remainder, so 1.03 carries 0.03 into the next second.
        // The timer also runs without an owner, so a new owner does not collect a backlog.
        mIncomeTimer -= kIncomePeriod;
        if (playerExists(mOwnerIndex)) {
            CPlayer* owner = playerAt(mOwnerIndex);
            owner->AddCredits(CreditsEarned, true);
            // Refreshed with each payment, so the outpost follows an owner who has changed team.
            team = owner->team;
        }
    }

    // 2. Bulb regeneration, faster while supported.
    float regen = BulbRegen * dt;
    if (supported)
        regen *= mSupportRegenMult;
    // Clamped at zero, so an undamaged outpost does not store up extra health.
    mBulbDamage = std::max(0.0f, mBulbDamage - regen);

    // 3. Reservations lapse.
    if (mPendingCaptures > 0) {
        // Reservations lapse one at a time: three left unused take three full periods to clear.
        mPendingCaptureTimer += dt;
        if (mPendingCaptureTimer > kReservationLapse) {
            --mPendingCaptures;
            mPendingCaptureTimer = 0.0f;
        }
    }

    // 4. The held tick.
    if (team >= 0) {
        mHeldTimer += dt;
        if (mHeldTimer >= kHeldPeriod) {
            mHeldTimer -= kHeldPeriod;
            const int held = statCounterByName("HeldOutpost");
            // The stat goes to every existing player of the holding team, not just to the owner.
            for (int slot = 0; slot < playerCount(); ++slot)
                if (playerExists(slot) && playerAt(slot)->team == team)
                    playerAt(slot)->AwardStat(held, Position());
        }
        Trigger("TickHeld", kTickHeldHash, nullptr);
    } else {
        Trigger("TickNeutral", kTickNeutralHash, nullptr);
    }

    // 5. Platform spin and the aiming parts.
    if (mPlatformNode != nullptr && modelInstance != nullptr) {
        // The node is looked up when the platform is first opened, so nothing spins before that.
        // The turn is applied to the rest matrix and not to the last result, so rounding errors do
        // not build up.
        mPlatformAngle += kPlatformSpin * dt;
        if (mPlatformAngle >= 360.0f)
            mPlatformAngle -= 360.0f;
        Matrix4 local;
        matMultiply(local, matRotationZ(mPlatformAngle), mPlatformNode->rest);
        modelInstance->SetNodeTransform(mPlatformNode, local);
    }
    UpdateParts();

    // 6. The platform (presentation: it follows the local craft).
    if (mPlatformClosing || mPlatformOpening) {
        // While an opening or closing animation runs nothing else is decided, so it ends before
        // the platform can reverse.
        if (modelInstance == nullptr || modelInstance->IsChannelFinished(0)) {
            mPlatformClosing = false;
            mPlatformOpening = false;
        }
    } else if (playerExists(mOwnerIndex)) {
        // Called on each tick the craft is near; OpenPlatform returns at once if the platform is
        // already open or no unit is shown.
        if (LocalCraftNear())
            OpenPlatform(mShownUnitName.c_str(), false);
        else if (mPlatformOpen && !mPlatformClosing)
            ClosePlatform(false);
    }

    // 7. The shield effect while supported.
    if (!supported) {
        stopParticleEmitters(mShieldEffect);
    } else if (mShieldEffect.empty()) {
        // Spawned once for a stretch of support, in the owner's colour at that moment. The list
        // being non-empty stops another spawn on the next tick.
        spawnParticleEmitters(mShieldEffect, "OutpostShield", this, 0, colorOf(mOwnerIndex).c_str());
        setParticleEmittersPos(mShieldEffect, Position());
        if (pfxRot45)
            setParticleEmittersFlags(mShieldEffect, kEffectRot45);
    }
}

void COutpost::UpdateParts() {
    for (int part = 0; part < kOutpostParts; ++part) {
        CModelInstance* instance = GetPartModel(part);
        if (instance == nullptr)
            continue;
        const float rate = mPartAimHold[part] > 0 ? kPartRateHeld : kPartRateFree;
        // Each tick covers a fixed share of what is left: at 0.1, an error of 1.0 shrinks to 0.9
        // and then 0.81. wrapPi picks the short way round, so going from 3.0 to -3.0 turns by
        // about 0.28 and not by -6.0.
        mPartYaw[part]   += wrapPi(mPartTargetYaw[part] - mPartYaw[part]) * rate;
        mPartPitch[part] += wrapPi(mPartTargetPitch[part] - mPartPitch[part]) * rate;
        if (ModelNode* root = instance->GetControlledNodeByHash(kPartRootHash)) {
            const float pitch = mPartPitch[part];
            const float yaw = mPartYaw[part];
            // The turn starts from the rest matrix, not from the last pose. Angles are stored in
            // radians and divided by kDegToRad because the rotation call takes degrees.
            const Matrix4& local = mPartTurns[part].Get(root->rest, pitch, yaw, [&] {
                Matrix4 m = root->rest;
                matrixRotateEulerXZY(m, pitch / kDegToRad, 0.0f, yaw / kDegToRad);
                return m;
            });
            instance->SetNodeTransform(root, local);
        }
        // Once aiming calls stop, the hold runs out and the pitch target returns to rest. The yaw
        // target stays where it was.
        if (mPartAimHold[part] > 0 && --mPartAimHold[part] == 0)
            mPartTargetPitch[part] = kRestPitch;
    }
}

void COutpost::SetPartTargetYaw(int part, float worldYaw, float pitch) {
    if (part < 0 || part >= kOutpostParts || GetPartModel(part) == nullptr)
        return;
    // Turns a world yaw into one relative to the part by taking off the outpost's heading and the
    // sub-model's own mounting angle. With a yaw of 2.0, a heading of 0.5 and a mount of 90
    // degrees, the target is about -0.07.
    const float heading = mAtan2(worldMatrix.m[5], worldMatrix.m[4]);
    const float base = subModels[static_cast<size_t>(part)].rotation.z * kDegToRad;
    mPartTargetYaw[part]   = wrapPi(worldYaw - heading - base);
    mPartTargetPitch[part] = pitch;
    mPartAimHold[part]     = kPartAimHoldTicks;
}

bool COutpost::GetPartTipPosition(int part, Vec3& out) {
    return part < kOutpostParts && structurePartTip(*this, part, out);
}

bool COutpost::IsBlinkingUnderAttack(int& slot) const {
    // The slot is filled in even when the result is false.
    slot = mLastCapturer;
    if (mLastCaptureFrame == 0)
        return false;
    const int64_t since = static_cast<int64_t>(stepCounter) - mLastCaptureFrame;
    // The phase comes from the shared step counter and not from the capture, so outposts blink
    // together. After a capture on tick 1000 the first lit stretch is ticks 1008 to 1023, and
    // blinking ends after tick 1120.
    return since <= kBlinkTicks && (stepCounter & kBlinkBit) != 0;
}

bool COutpost::LocalCraftNear() const {
    if (mOwnerIndex >= kLocalCraftMaxOwner)
        return false;
    const int local = netLocalPlayerIndex();
    if (!playerExists(local))
        return false;
    const CPlayer* player = playerAt(local);
    // Only a living player on the outpost's team counts, and the craft is checked for null before
    // its position is read.
    if (player->team != team || player->dead || player->craft.Get() == nullptr)
        return false;
    return vec3GroundDistSq(player->craft.Get()->Position(), Position()) < kLocalCraftNearSq;
}

// ---------------------------------------------------------------- platform

// The platform is closed; a channel 0 that plays something other than the
// closing animation plays it once.
void COutpost::StartClosing() {
    mPlatformOpen = false;
    if (modelInstance == nullptr || mAnimClose == nullptr)
        return;
    CAnimation* playing = modelInstance->GetChannelAnim(0);
    // mPlatformClosing is set only when an animation really starts, because Update waits for
    // channel 0 to finish before clearing it. With nothing playing, the platform simply counts as
    // closed.
    if (playing != nullptr && playing != mAnimClose) {
        modelInstance->PlayAnim(mAnimClose, kPlayOnce, 0);
        mPlatformClosing = true;
    }
}

// Unlike an ordinary close this also drops the shown unit and the build progress. With the name
// empty, Update cannot reopen the platform until a new unit is shown.
void COutpost::ClosePlatformForCapture() {
    StartClosing();
    if (modelInstance != nullptr)
        modelInstance->RemoveAttachments("bone_unit");
    mShownUnitName.clear();
    mBuildProgress = 0.0f;
}

void COutpost::OpenPlatform(const char* unitName, bool show) {
    // With show set, a new unit is put on the platform, which must not have one yet. Without it,
    // the platform reopens for the unit already there, so a name is required.
    const bool hasName = !mShownUnitName.empty();
    if ((show && hasName) || (!show && !hasName) || mPlatformOpen || mPlatformClosing || mPlatformOpening)
        return;
    // A newly shown unit is attached even if the local craft is far off, but the opening animation
    // then waits. Update closes the platform again and reopens it with show false once the craft
    // comes near.
    if (!show || LocalCraftNear()) {
        if (modelInstance != nullptr && mAnimOpen != nullptr && modelInstance->GetChannelAnim(0) != mAnimOpen)
            modelInstance->PlayAnim(mAnimOpen, kPlayOnce, 0);
        mPlatformOpening = true;
    }
    mPlatformOpen = true;
    if (mPlatformNode == nullptr && modelInstance != nullptr)
        mPlatformNode = modelInstance->GetControlledNode("bone_platform");
    if (!show || unitName == nullptr)
        return;
    const CRecord* record = findWorldObjectRecord(unitName);
    if (record == nullptr || modelInstance == nullptr)
        return;
    const std::string model = recordText(record, "Model");
    const Vec3 scale  = recordVec3Or(record, "RenderScale", {1.0f, 1.0f, 1.0f});
    const Vec3 offset = recordVec3Or(record, "PresetBoneOffset", {0.0f, 0.0f, 0.0f});
    const std::string color = colorOf(mOwnerIndex);
    CMaterialList materials;
    const std::string materialText = recordText(record, "Material");
    size_t start = 0;
    // The text is a list of material names split at spaces. A name ending in '<' is used as it
    // stands without that mark; the others get the owner's colour appended. "hull glass<" gives
    // "hull" plus the colour, then plain "glass". Repeated spaces yield empty items, which are
    // skipped.
    while (start < materialText.size()) {
        size_t end = materialText.find(' ', start);
        if (end == std::string::npos)
            end = materialText.size();
        std::string item = materialText.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        if (item.back() == '<')
            item.pop_back();
        else
            item += color;
        materials.push_back(getMaterial(item.c_str()));
    }
    modelInstance->AttachModel(model.c_str(), materials, nameHash("bone_unit"), offset, scale,
                               {0.0f, 0.0f, 0.0f}, 0.0f, 0);
    // Stored only after the model is attached, so an unknown unit leaves the name empty and a
    // later call can try again.
    mShownUnitName = unitName;
}

// An ordinary close keeps the unit and its name so that the platform can reopen for it. A forced
// one runs whatever the state and removes both.
void COutpost::ClosePlatform(bool force) {
    if (!force && (mPlatformClosing || !mPlatformOpen))
        return;
    StartClosing();
    if (force) {
        if (modelInstance != nullptr)
            modelInstance->RemoveAttachments("bone_unit");
        mShownUnitName.clear();
    }
}

void COutpost::SetBuildProgress(float progress) {
    mBuildProgress = progress;
    if (modelInstance == nullptr || mAnimBuild == nullptr)
        return;
    AnimChannel* channel = modelInstance->Channel(1);
    const bool running = channel != nullptr && channel->animation == mAnimBuild;
    // The build animation loops only for progress above 0 and below 0.5: 0.3 loops, while 0 and
    // 0.5 hold it where it is. It uses channel 1, so it does not disturb opening and closing on
    // channel 0. An animation on hold is set looping again instead of being restarted.
    if (progress < 0.5f && progress != 0.0f) {
        if (!running)
            modelInstance->PlayAnim(mAnimBuild, kPlayLooping, 1);
        else
            channel->playMode = kPlayLooping;
    } else if (running) {
        channel->playMode = kPlayStopAndHold;
    }
}

// ---------------------------------------------------------------- the list

int outpostCount() {
    return static_cast<int>(outposts().size());
}

COutpost* outpostAt(int index) {
    // Indexes follow the order of construction, and they shift down when an earlier outpost is
    // destroyed.
    if (index < 0 || index >= outpostCount())
        return nullptr;
    return outposts()[static_cast<size_t>(index)];
}

// Compares squared distances, height included. On a tie the outpost earlier in the list wins, and
// an empty list gives null.
COutpost* nearestOutpost(const Vec3& point) {
    COutpost* best = nullptr;
    float bestSq = 0.0f;
    for (COutpost* outpost : outposts()) {
        const float d2 = vec3LengthSq(outpost->Position() - point);
        if (best == nullptr || d2 < bestSq) {
            best = outpost;
            bestSq = d2;
        }
    }
    return best;
}

// The order of outposts and fields is part of the result, so a change to either changes the
// checksum. The platform state is left out because it follows the local craft and would differ
// between machines.
void outpostsAddToSyncChecksum(uint32_t& state, bool& parity) {
    for (const COutpost* o : outposts()) {
        appendInt(o->mOwnerIndex, state, parity);
        appendInt(o->team, state, parity);
        for (int i = 0; i < kOutpostMarkers; ++i) {
            nameHashAppendU8(o->mMarkerHeld[i] ? 1 : 0, state, parity);
            appendInt(o->mMarkerOwner[i], state, parity);
        }
        for (const auto& row : o->mCaptureClaims)
            for (uint16_t entry : row)
                appendInt(entry, state, parity);
        appendFloat(o->mBulbDamage, state, parity);
        appendFloat(o->mIncomeTimer, state, parity);
        appendFloat(o->mHeldTimer, state, parity);
        appendInt(o->mPendingCaptures, state, parity);
        appendFloat(o->mPendingCaptureTimer, state, parity);
        appendInt(o->mNeutralizeCount, state, parity);
        // Only the number of supporters goes in, as their pointers would not match from one
        // machine to another.
        appendInt(static_cast<int>(o->mSupporters.size()), state, parity);
    }
}
