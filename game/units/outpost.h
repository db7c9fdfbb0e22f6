#pragma once
// Outposts: the capturable bases of the map. An outpost is owned by one
// team at a time (its `team`; -1 while nobody holds it); its owner's units
// and crafts can see around it.
//
// Every outpost joins the outpost list when it is built and leaves it in its
// destructor; the list is kept in building order and owns nothing (the
// world's object lists own the outposts). Walks over outposts go in list
// order.
//
// What the rest of the game reads of an outpost: its position, its owning
// team, the "nocap" flag (it can never be captured), "isoRange", its
// "PointSize" and how many units of a team support it.
//
// Capture claims: per player slot four entries (0 free, else the object id
// of a unit heading there to capture it) limit how many units of one player
// set out for the same outpost. Units claim while they choose their outpost;
// the game tick forgets every claim once per tick (`ResetCaptureClaims`).
//
// This is the units module's stand-in until outposts are built: an outpost
// is a placed object with those fields; no capture logic runs yet. It has
// no marker bulbs, so the owning team holds it whole: "allied with",
// "held by allies of" and "owned and held by allies of" a player all mean
// that the outpost's team is the player's team; and it has no support
// points, so a side's support is never full and no unit is a supporter.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/world/tavoPhysObj.h"

constexpr int kOutpostKind = 2;

class COutpost : public CPhysObj {
public:
    bool        noCapture = false;   // "nocap"
    float       isoRange  = 0.0f;    // "isoRange"
    // Units of each team (0..7) that support it; a stand-in field the
    // capture logic (and tests) write.
    int         supporters[8] = {};
    // What holding it gives its team (stand-in fields the outpost's data
    // will fill): the team's power, credits, build-time and experience
    // multipliers (1: none), the credits it pays each second, and its power
    // generation with the growth per match quarter.
    float       powerMult     = 1.0f;
    float       creditsMult   = 1.0f;
    float       buildTimeMult = 1.0f;
    float       xpMult        = 1.0f;
    int         creditsEarned = 0;
    float       powerGen      = 0.0f;
    float       powerGenPerQ  = 0.0f;

    // The number of `team`'s units supporting it (0 for a team out of range).
    int         SupportCount(int supportTeam) const;
    // Whether every support point of the side is taken, with `isMember`
    // telling whether `unit` is one of the supporters (see above).
    bool        SupportCount(int side, const CPhysObj* unit, bool& isMember) const;

    // Ownership as a player slot sees it (see above; a slot that is no
    // player is allied with nothing).
    bool        IsAlliedWith(int slot) const;
    bool        IsHeldByAlliesOf(int slot) const;
    bool        IsOwnedAndHeldByAlliesOf(int slot) const;
    // Neutral (its team is neither 0 nor 1), or owned by `side`.
    bool        IsNeutralOrTeam(int side) const;

    // Claims: true at once for a negative slot; false when the slot's four
    // entries are taken. Removing clears the first entry holding the id.
    static constexpr int kClaimsPerSlot = 4;
    uint16_t    captureClaims[8][kClaimsPerSlot] = {};
    bool        AddCaptureClaim(uint16_t unitId, int slot);
    void        RemoveCaptureClaim(uint16_t unitId, int slot);
    void        ResetCaptureClaims();
    // May a unit of the slot and side set out to capture it: yes when the
    // side is not the outpost's team. The stand-in has no markers, so none
    // is missing for its own team and no capture is pending.
    bool        ReserveCapture(int slot, int side);
    // It can be captured (it is not marked "nocap").
    bool        IsCapturable() const       { return !noCapture; }
    // Its size as blasts see it ("PointSize"): a blast measures from this
    // far out of its origin.
    float       PointSize     = 2.0f;
    // Support and capture as units ask for them. The stand-in has no
    // support points: a supporter is sent to the outpost's own position,
    // and leaving changes nothing. A capture is only recorded (the team
    // that asked, and how often); the owner stays.
    int32_t     mSupportedFrame = 0;     // tick its support was last whole
    int         captureCount    = 0;
    int         lastCaptureTeam = -1;
    Vec3        AssignSupportPoint(const CPhysObj* unit);
    void        RemoveSupporter(const CPhysObj* unit);
    void        Capture(int captureTeam);
    // Occupied by the team's units on its markers. The stand-in outpost
    // has no markers, so it is occupied by no team.
    bool        IsOccupiedByTeam(int /*occupyingTeam*/) const   { return false; }

    explicit    COutpost(int ownerTeam);
                ~COutpost() override;

    bool        levelPlaced = false;  // placed by a level: cleared with it
    // A structure the level placed is one of the level's model objects, so
    // clearing the level destroys it; one made by code belongs to its maker.
    bool        IsModelObject() override       { return levelPlaced; }

    int         GetKind() const override       { return kOutpostKind; }
    const char* GetTypeName() const override   { return "Outpost"; }
};

int       outpostCount();
COutpost* outpostAt(int index);            // list order; null out of range
// The outpost nearest to the point (squared 3-D distance, the first of
// equal ones); null when there is none.
COutpost* nearestOutpost(const Vec3& point);
