#pragma once
// Outposts: the capturable structures of the map (outposts, power stations,
// factories and banks in the data: every "WorldObject" record whose
// SpecialType is "Outpost").
//
// Markers. An outpost carries four marker bulbs on the bones
// "bone_marker1".."bone_marker4". Each marker is present or not and held by
// a player slot. One capture step of a player's unit (`Capture`) knocks out
// the first marker held by someone outside the player's alliance, or, when
// there is none, adds a marker of the player's. When all four markers are
// held by allies of the capturing player the outpost becomes that player's
// (`mOwnerIndex`, the owner slot) and its team's (`team`, the placed
// object's field: the side, -1 while nobody owns it). Losing the last
// marker neutralises it. Damage never destroys an outpost: it knocks out
// bulbs one at a time (`BulbHP` each), and bulbs regenerate (`BulbRegen` a
// second, times `mSupportRegenMult` while a deployed support unit powers
// the outpost, which also shows the "OutpostShield" effect).
//
// Ownership pays: every second the owner gets `CreditsEarned`; every 15 s
// each player of the owning team is credited the stat "HeldOutpost"; the
// players' economy reads the power values and the four multipliers of the
// outposts their team owns. "TickHeld" (or "TickNeutral") fires every tick.
//
// Capture claims: per player slot 0..7 four entries (0 free, 0xFFFF taken
// by a held marker, else the object id of a unit heading there to capture)
// limit how many units of one player set out for the same outpost. The game
// tick calls `ResetCaptureClaims` of every outpost once per tick, before
// the world update. A slot outside 0..7 has no row: a negative slot's claim
// is granted at once, a higher slot's is refused, and neither is written.
// Reservations (`ReserveCapture`) are the creeps' version: at most as many
// as markers are missing, each lapsing after 5 s.
//
// Support points: for each side 0..3 the level's game locations of that
// team within 17 units, else four points 6.5 units off the outpost's
// corners. Units that stand on them are the outpost's supporters
// (`mSupporters`); the outpost follows each through its destroy notifier,
// so a supporter deleted without leaving is dropped, never read.
//
// Configuration lines: ". team N" (owner slot; outside 0..7 no markers and
// no owner), ". name text", ". isoRange x", ". pfxRot45", ". nocap" (no
// markers, immune to damage).
//
// State-controller data the outpost reads at construction (defaults in
// brackets): "OutpostPowerMult", "OutpostCreditsMult",
// "OutpostBuildTimeMult", "OutpostXpMult" [1.0]; animations
// "OutpostAnimOpen", "OutpostAnimClose", "OutpostAnimBuild" [none]. The
// server's game data may set "OutpostSupportRegenMult" [2.0].
//
// Every outpost joins the outpost list when it is built and leaves it in
// its destructor; the list keeps building order and owns nothing (the
// world's object lists own the outposts). Walks over outposts go in list
// order.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/units/partTurn.h"

class CAnimation;
class CMaterial;
class CUnit;
struct ModelNode;

constexpr int      kOutpostKind        = 2;
constexpr int      kOutpostMarkers     = 4;
constexpr int      kOutpostClaimSlots  = 8;
constexpr int      kOutpostParts       = 2;
constexpr int      kOutpostSides       = 4;
constexpr uint16_t kClaimHeldByMarker  = 0xFFFF;

class COutpost : public CWorldObject {
public:
    // One unit standing on a support point.
    struct SSupporter {
        int     point = 0;
        CUnit*  unit  = nullptr;      // followed through its destroy notifier
    };

    // Fields, in order (after the world object's).
    std::string MarkerMesh;
    std::string MarkerMaterial;
    std::string mDisplayName        = "Outpost";
    bool        mMarkerHeld[kOutpostMarkers]  = {};
    int         mMarkerOwner[kOutpostMarkers] = {-1, -1, -1, -1};
    int         mOwnerIndex         = -1;     // owner slot; the side is `team`
    float       PointSize           = 2.0f;   // how far out a blast measures from
    int         CreditsEarned       = 1;      // credits a second to the owner
    float       PowerGen            = 0.0f;
    float       PowerGenPerQ        = 0.0f;
    float       mIncomeTimer        = 0.0f;
    float       mHeldTimer          = 0.0f;
    std::vector<SSupporter> mSupporters;
    // Collected on first use (see above).
    mutable bool mSupportPointsBuilt = false;
    mutable std::vector<Vec3> mSupportPoints[kOutpostSides];
    uint16_t    mCaptureClaims[kOutpostClaimSlots][kOutpostMarkers] = {};
    bool        mPlatformOpen       = false;
    bool        mPlatformClosing    = false;
    bool        mPlatformOpening    = false;
    ModelNode*  mPlatformNode       = nullptr;
    float       mPlatformAngle      = 0.0f;   // degrees
    std::string mShownUnitName;
    float       mBuildProgress      = 0.0f;
    float       mBuildIconSize      = 0.0f;
    int         mBuildIconTeam      = -1;
    CMaterial*  mBuildProgressMaterial = nullptr;
    std::string mBuildProgressModel;
    int         mPartAimHold[kOutpostParts]     = {};
    float       mPartTargetYaw[kOutpostParts]   = {};
    float       mPartYaw[kOutpostParts]         = {};
    float       mPartTargetPitch[kOutpostParts] = {};
    float       mPartPitch[kOutpostParts]       = {};
    CPartTurn   mPartTurns[kOutpostParts];                     // the parts' last turned matrices
    float       isoRange            = 0.0f;
    float       mPowerMult          = 1.0f;
    float       mCreditsMult        = 1.0f;
    float       mBuildTimeMult      = 1.0f;
    float       mXpMult             = 1.0f;
    CAnimation* mAnimOpen           = nullptr;
    CAnimation* mAnimClose          = nullptr;
    CAnimation* mAnimBuild          = nullptr;
    int32_t     mSupportedFrame     = 0;      // tick stamped by a deployed support unit in range
    int32_t     mLastCaptureFrame   = 0;
    int         mLastCapturer       = 0;
    float       mBulbDamage         = 0.0f;
    float       BulbHP              = 100.0f;
    float       BulbRegen           = 10.0f;  // a second
    float       mSupportRegenMult   = 2.0f;
    int         mNeutralizeCount    = 0;
    int         mPendingCaptures    = 0;
    float       mPendingCaptureTimer = 0.0f;
    bool        nocap               = false;
    bool        pfxRot45            = false;
    CEmitterList mShieldEffect;
    bool        levelPlaced         = false;  // placed by a level: cleared with it

    // record may be null (the built-in defaults); configLines may be null.
                COutpost(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines);
                ~COutpost() override;

    // Slots.
    int         GetKind() const override       { return kOutpostKind; }                        //  3
    int         GetTeam() override             { return mOwnerIndex; }                         // 16
    int         GetAlliedTeam() override       { return team; }                                // 17
    // A structure the level placed is one of the level's model objects, so
    // clearing the level destroys it; one made by code belongs to its maker.
    bool        IsModelObject() override       { return levelPlaced; }                         // 22
    float       GetAimHeight() override        { return 2.5f; }                                // 34
    void        Update(float dt) override;                                                     // 45
    // Knocks out bulbs; always false (an outpost is never destroyed).
    bool        TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                           CPhysObj* source, CPhysObj* secondSource) override;                 // 51
    bool        ApplyConfigCommand(CConsoleArgs* args) override;                               // 53

    // Capture.
    // One capture step by a unit of the slot: false when the slot has no
    // alliance data or every marker is already held by its allies.
    bool        Capture(int slot);
    // The owner's slot bit is in the slot's alliance mask.
    bool        IsAlliedWith(int slot) const;
    // All four markers exist and are held by slots in the slot's alliance.
    bool        IsHeldByAlliesOf(int slot) const;
    bool        IsOwnedAndHeldByAlliesOf(int slot) const;
    // Neutral (its team is neither 0 nor 1), or owned by `side`.
    bool        IsNeutralOrTeam(int side) const;
    // The side's markers are on it (see the source for the slot rule).
    bool        IsOccupiedByTeam(int side) const;
    int         OccupantCount() const;                 // markers present
    bool        IsCapturable() const           { return !nocap; }
    // May a unit of the slot and side set out to capture it (a reservation).
    bool        ReserveCapture(int slot, int side);

    // Claims (see above).
    bool        AddCaptureClaim(uint16_t unitId, int slot);
    void        RemoveCaptureClaim(uint16_t unitId, int slot);
    void        ResetCaptureClaims();

    // Support.
    // Whether the side's support points are all taken, with `isMember`
    // telling whether `unit` is one of the side's supporters.
    bool        SupportCount(int side, const CPhysObj* unit, bool& isMember) const;
    // The number of the side's supporters.
    int         SupportCount(int side) const;
    // The support point for the unit (its own when it already supports the
    // outpost); the unit becomes a supporter. Without points for the unit's
    // side, the outpost's position.
    Vec3        AssignSupportPoint(CUnit* unit);
    void        RemoveSupporter(const CPhysObj* unit);
    void        BuildSupportPoints() const;

    // The minimap's blink: true for 120 ticks after a capture step, on
    // ticks with bit 4 set; `slot` gets the last capturer.
    bool        IsBlinkingUnderAttack(int& slot) const;

    // The platform and the build progress (the build queue and drops).
    void        SetBuildProgress(float progress);
    void        OpenPlatform(const char* unitName, bool show);
    void        ClosePlatform(bool force);
    // The two aiming parts (the craft's overlays). The tip is in the
    // outpost's own space (structureDraw.h `structurePartTip`).
    void        SetPartTargetYaw(int part, float worldYaw, float pitch);
    bool        GetPartTipPosition(int part, Vec3& out);

    // The owner's local craft is within 10.5 units horizontally.
    bool        LocalCraftNear() const;

    // Drawing (structureDraw.cpp): the model, the build-progress square and
    // the colour-blind bulb marks.
    bool        Render(const Matrix4* transform) override;                                     // 26

private:
    void        UpdateMarkers();
    void        Neutralize();
    void        RemoveMarkerAttachment(int marker, bool explode);
    void        AttachMarker(int marker, int slot);
    void        StartClosing();
    void        ClosePlatformForCapture();
    void        UpdateParts();
    static void OnSupporterGone(CLinkSet* subscriber, void* object);
};

int       outpostCount();
COutpost* outpostAt(int index);            // list order; null out of range
// The outpost nearest to the point (squared 3-D distance, the first of
// equal ones); null when there is none.
COutpost* nearestOutpost(const Vec3& point);

// Folds every outpost's simulated state into the sync checksum, in list
// order: owner, team, markers, claims, bulb damage, timers, reservations.
void      outpostsAddToSyncChecksum(uint32_t& state, bool& parity);
