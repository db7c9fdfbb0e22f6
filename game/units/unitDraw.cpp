// Unit drawing: the default draw callback with the indicators over the
// model, and the patrol marks the craft shows for the unit it carries.
//
// Everything here runs once per drawn frame. It reads the simulation and
// writes only presentation fields (`pickupRingFade`, `linkRingTimer`,
// `beamJitter`) and this file's ring angle, none of which the match reads
// or the sync checksum sees. Fades and timers run on the frame time;
// the beam flicker takes the local generator, never the lockstep one.
//
// The rings share one model, "square1m.amf", found once per ring kind. The
// abduct and the heal ring each keep their own copy of
// "mat_AbductProgressRing", because each sets its own alpha reference;
// the beam's "mat_ElectricBeam" is found once. A lookup that finds nothing
// is tried again at the next use. Team-coloured materials are found by
// name at each use.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputState.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/unit.h"

namespace {

constexpr const char* kRingModel          = "square1m.amf";
constexpr const char* kProgressRingMat    = "mat_AbductProgressRing";
constexpr const char* kBeamMat            = "mat_ElectricBeam";
constexpr const char* kPickupRingMat      = "mat_PickupRing";       // + team colour
constexpr const char* kLinkRingMat        = "mat_SelectRingLink";   // + team colour
constexpr const char* kPatrolMarkMat      = "mat_SelectMarkPatrol"; // + owner's colour

constexpr uint32_t kRingDrawFlags         = kDrawEffectMesh;
constexpr float    kRingLift              = 0.3f;
constexpr float    kProgressRingScale     = 1.2f;     // times PickupIndicatorScale
constexpr float    kRingTurnRate          = -20.0f;   // degrees a second
constexpr float    kPickupFadeIn          = 5.0f;     // per second
constexpr float    kPickupFadeOut         = 9.0f;
constexpr float    kLinkRingExponent      = 0.333f;
constexpr float    kLinkRingSize          = 7.0f * 3.0f;

constexpr float    kBeamLift              = 0.6f;
constexpr float    kBeamEndPush           = 0.8f;
constexpr int      kBeamSegments          = 12;
constexpr float    kBeamWidth             = 1.0f;
constexpr int      kBeamStrips            = 8;        // texture strips across the beam texture
constexpr float    kBeamStripWidth        = 1.0f / kBeamStrips;

constexpr float    kMarkerReferenceHeight = 1080.0f;
constexpr float    kMarkerLift            = 75.0f;    // pixels at the reference height
constexpr float    kMarkerScale           = 0.75f;

constexpr float    kPatrolMarkScale       = 3.5f;
constexpr float    kPatrolMarkLift        = 0.4f;

// A material of the cache copied once, for a draw that sets its own alpha
// reference without touching other users of the material.
struct CRingMaterial {
    std::unique_ptr<CMaterial> copy;

    CMaterial* Get() {
        if (copy == nullptr) {
            if (const CMaterial* shared = getMaterial(kProgressRingMat))
                copy = std::make_unique<CMaterial>(*shared);
        }
        return copy.get();
    }
};

// A model or material found by a fixed name, kept once found.
template <class T, T* (*Find)(const char*)>
struct CCachedByName {
    const char* name;
    T*          found = nullptr;

    T* Get() {
        if (found == nullptr)
            found = Find(name);
        return found;
    }
};

using CCachedModel    = CCachedByName<CModel, getModel>;
using CCachedMaterial = CCachedByName<CMaterial, getMaterial>;

struct CUnitDrawCache {
    CCachedModel    abductModel{kRingModel};
    CCachedModel    healModel{kRingModel};
    CCachedModel    pickupModel{kRingModel};
    CCachedModel    linkModel{kRingModel};
    CRingMaterial   abductMaterial;
    CRingMaterial   healMaterial;
    CCachedMaterial beamMaterial{kBeamMat};
    float           ringAngle = 0.0f;       // degrees, 0..360, shared by every pick-up ring
};

CUnitDrawCache& cache() {
    static CUnitDrawCache instance;
    return instance;
}

// One drawn frame's time.
float frameTime() {
    return clockStep();
}

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

// A stamp the simulation renews every tick keeps its indicator up for one
// tick of grace. A stamp of 0 was never set.
bool stampLive(int32_t stamp) {
    return stamp != 0 && tickNow() <= stamp + 1;
}

float clamp01(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// M's three axes scaled by s.
void scaleAxes(Matrix4& m, float s) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[4 * row + col] *= s;
}

Vec3 ringPoint(const Matrix4& m) {
    Vec3 at = matTranslationOf(m);
    at.z += kRingLift;
    return at;
}

// The abduct or heal ring: facing the owner's level camera, filled as far
// as the alpha reference lets through.
void drawProgressRing(CCachedModel& model, CRingMaterial& material, const CUnit& unit, const Matrix4& m,
                      float alphaRef) {
    CModel* ring = model.Get();
    CMaterial* look = material.Get();
    if (ring == nullptr || look == nullptr)
        return;
    Matrix4 placed = levelCameraRotation(unit.TeamID);
    scaleAxes(placed, unit.PickupIndicatorScale * kProgressRingScale);
    matSetTranslation(placed, ringPoint(m));
    look->SetAlphaRef(clamp01(alphaRef));
    ring->Draw(look, placed, nullptr, kRingDrawFlags);
}

CMaterial* teamMaterial(const char* base, int slot) {
    const std::string name = base + CWorldObject::TeamColorName(slot);
    return getMaterial(name.c_str());
}

}  // namespace

// ---------------------------------------------------------------- the default draw

void CUnit::DrawDefault(const Matrix4* d) {
    if ((unitFlags & kUnitFlagCarried) != 0)
        return;
    setMeshPan(wheelPhase);
    CUnitDrawCache& c = cache();

    if (IsSlowTrap())
        DrawSlowTrapBeams();

    // The model, at the mount's node when it rides one.
    Matrix4 m;
    if (!MountedMatrix(m)) {
        if (d == nullptr)
            return;
        m = *d;
    }
    CWorldObject::Render(&m);

    if (stampLive(abductTick))
        drawProgressRing(c.abductModel, c.abductMaterial, *this, m, 1.0f - abductProgress / maxHitPoints);
    if (stampLive(healTick))
        drawProgressRing(c.healModel, c.healMaterial, *this, m, 1.0f - hitPoints / maxHitPoints);

    // The pick-up ring of the local side's candidates fades in while a craft
    // hovers over the unit and out after it left.
    const bool hovered = stampLive(pickupHoverTick);
    if ((pickupRingFade > 0.0f || hovered) && playerIsLocalOrActive(TeamID)) {
        c.ringAngle += kRingTurnRate * frameTime();
        if (c.ringAngle < 0.0f)
            c.ringAngle += 360.0f;
        CMaterial* look = teamMaterial(kPickupRingMat, TeamID);
        CModel* ring = c.pickupModel.Get();
        if (look != nullptr) {
            if (hovered)
                pickupRingFade = std::min(pickupRingFade + kPickupFadeIn * frameTime(), 1.0f);
            else
                pickupRingFade = std::max(pickupRingFade - kPickupFadeOut * frameTime(), 0.0f);
            const float scale = pickupRingFade * PickupIndicatorScale;
            if (scale != 0.0f && ring != nullptr) {
                Matrix4 placed;
                matMultiply(placed, matRotationZ(c.ringAngle), m);
                scaleAxes(placed, scale);
                matSetTranslation(placed, ringPoint(m));
                ring->Draw(look, placed, nullptr, kRingDrawFlags);
            }
        }
    }

    // The link ring shrinks away over a second after a unit linked to this one.
    if (linkRingTimer > 0.0f) {
        if (CMaterial* look = teamMaterial(kLinkRingMat, TeamID)) {
            const float scale = mPow(linkRingTimer, kLinkRingExponent) * kLinkRingSize;
            CModel* ring = c.linkModel.Get();
            if (scale != 0.0f && ring != nullptr) {
                Matrix4 placed = m;
                scaleAxes(placed, scale);
                matSetTranslation(placed, ringPoint(m));
                ring->Draw(look, placed, nullptr, kRingDrawFlags);
            }
        }
        linkRingTimer -= frameTime();
    }

    DrawColorBlindMarker();
}

// Each linked pair shares one beam: of two partners on screen the one with
// the lower object id draws it; a partner off screen leaves it to this one.
void CUnit::DrawSlowTrapBeams() {
    for (CUnit* partner : links) {
        if (partner == nullptr)
            continue;
        if (partner->objectId < objectId && partner->WasVisibleRecently())
            continue;
        Vec3 from = partner->Position();
        Vec3 to = Position();
        from.z += kBeamLift;
        to.z += kBeamLift;
        Vec3 along = to - from;
        vec3Normalize(along);                  // coinciding ends stay as they are
        from -= along * kBeamEndPush;
        to += along * kBeamEndPush;
        if ((frameCounter & 1u) != 0)
            beamJitter = static_cast<uint8_t>(mwcRand() & (kBeamStrips - 1));
        CMaterial* look = cache().beamMaterial.Get();
        if (look == nullptr)
            continue;
        const float u0 = static_cast<float>(beamJitter) * kBeamStripWidth;
        drawBeam(look, from, to, kBeamSegments, {1.0f, 1.0f, 1.0f, 1.0f}, kBeamWidth, u0, u0 + kBeamStripWidth);
    }
}

// In colour-blind mode a "v" over the units of the viewed player's side.
void CUnit::DrawColorBlindMarker() const {
    if (!matchToggles.colorBlind || !playerExists(watchedPlayer) || isPlayerInputPaused(netLocalPlayerIndex()) ||
        playerAt(watchedPlayer)->team != alliedTeamID)
        return;
    float x = 0.0f;
    float y = 0.0f;
    if (!worldToScreen(matTranslationOf(renderMatrix), x, y))
        return;
    int width = 0;
    int height = 0;
    getScreenSize(width, height);
    const float perPixel = static_cast<float>(height) / kMarkerReferenceHeight;
    const Vec3 at = {x, static_cast<float>(height) - y + kMarkerLift * perPixel, 0.0f};
    printText2D(0, at, kMarkerScale * perPixel, {1.0f, 1.0f, 1.0f, 1.0f}, "v");
}

bool CUnit::MountedMatrix(Matrix4& out) const {
    if (mount == nullptr || mountNode == nullptr)
        return false;
    matMultiply(out, mountNode->world, mount->worldMatrix);
    return true;
}

// ---------------------------------------------------------------- patrol marks

void CUnit::DrawPatrolMarks() const {
    if (order != kOrderPatrolArea || waypoints.empty())
        return;
    std::string colour;
    teamColorFor(colour, TeamID, true);
    const std::string material = std::string(kPatrolMarkMat) + colour;
    for (const Vec3& point : waypoints) {
        Matrix4 placed = matIdentity();
        scaleAxes(placed, kPatrolMarkScale);
        matSetTranslation(placed, {point.x, point.y, point.z + kPatrolMarkLift});
        spawnProp(kRingModel, material, placed, kPropOneFrame);
    }
}

// ---------------------------------------------------------------- caches

float CUnit::PickupRingAngle() {
    return cache().ringAngle;
}

void CUnit::ResetDrawCaches() {
    cache() = CUnitDrawCache();
}
