// The craft on screen: its looks (`Render`, slot 26) and the recharge lines
// from its base (`DrawQueued`, slot 13).
//
// Both run once per drawn frame from the scene pass and the deferred draw
// queue, never inside the tick. What they keep between frames (the cloak
// fade, the recharge-line fade and ends, the screen marker) is the craft's
// own presentation state and stays out of the sync checksum; the only thing
// they tell another object is the aim of a structure's charger parts, which
// only turns those parts on screen. Random values come from the cosmetic
// generator.

#include <cstdint>
#include <string>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/match/replayStream.h"
#include "game/player/craftControl.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/structureDraw.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr uint32_t kEffectDraw          = kDrawEffectMesh;   // 0x400000
constexpr float    kMarkerRaise         = 1.4f;
constexpr float    kCloakFadeStep       = 0.04f;
constexpr float    kCloakHiddenFade     = 0.9f;
constexpr float    kCloakHitFade        = 0.6f;
constexpr float    kCloakHitSeconds     = 0.15f;
constexpr int      kRechargeHoldFrames  = 4;      // lines stay this many frames after the last recharge
constexpr uint8_t  kRechargeFadeMax     = 12;
constexpr uint8_t  kRechargeFadeInFrames = 5;
constexpr float    kRechargeRetract     = 0.76f;
constexpr int      kRechargeMaxPoints   = 16;
constexpr int      kRechargeSegments    = 20;
constexpr int      kFortressChargers    = 4;
constexpr int      kOutpostChargers     = 2;
constexpr float    kLineWidthScreen     = 800.0f;

constexpr char kGhostMaterial[]        = "mat_StealthGhost";
constexpr char kShieldSphereModel[]    = "effects/SelectSphere.amf";
constexpr char kShieldSphereMaterial[] = "mat_SelectSphere";
constexpr char kCoreTransportModel[]   = "units/core/coretransport.amf";

// The shield sphere's fixed tilt (rows), scaled by the definition's size.
constexpr float kShieldSphereRows[3][3] = {
    {-0.11204f, 0.421007f, -0.900109f},
    {-0.798082f, -0.577798f, -0.170912f},
    {-0.592038f, 0.699212f, 0.400735f},
};

Vec3 forwardOf(const Matrix4& m)     { return {m.m[4], m.m[5], m.m[6]}; }

// Axis rows 0-2 multiplied by the components of the scale.
Matrix4 scaledRows(const Matrix4& m, const Vec3& scale) {
    Matrix4 out = m;
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.m[4 * row + col] *= s[row];
    return out;
}

// An upright frame whose second axis points along `forward` (the world's up
// completes it), placed at `at`. A forward along the vertical or of zero
// length gives the unturned frame.
Matrix4 frameAlong(const Vec3& forward, const Vec3& at) {
    Matrix4 m = matIdentity();
    Vec3 f = forward;
    vec3Normalize(f);
    Vec3 right = vec3Cross(f, {0.0f, 0.0f, 1.0f});
    if (vec3LengthSq(right) > 1e-12f) {
        vec3Normalize(right);
        const Vec3 up = vec3Cross(right, f);
        m.m[0] = right.x;  m.m[1] = right.y;  m.m[2] = right.z;
        m.m[4] = f.x;      m.m[5] = f.y;      m.m[6] = f.z;
        m.m[8] = up.x;     m.m[9] = up.y;     m.m[10] = up.z;
    }
    matSetTranslation(m, at);
    return m;
}

// To the nearest whole number; exactly one half goes down.
float roundHalfDown(float x) {
    const float whole = mFloor(x);
    return x - whole > 0.5f ? whole + 1.0f : whole;
}

bool gamePaused() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->pauseLevel >= 1;
}

// A wave over the match time when the period is above 0, else a cosmetic
// random value in [base, base + span).
float lineValue(float base, float span, float period) {
    if (period > 0.0f)
        return base + (mSin(kTwoPi * matchTime / period) + 1.0f) * (span * 0.5f);
    return lehmerRandRange(base, span);
}

// Alpha and width of each charger's line, kept for the frames drawn while
// the game is paused (one pair per charger index, shared by all crafts).
struct SLineLook {
    float alpha = 1.0f;
    float width = 1.0f;
};
SLineLook g_lineLooks[kFortressChargers];

// The capture-the-flag core's carry model: loaded once, with the one
// instance made for it (kept to the end of the program).
struct SCoreTransport {
    CModel*         model    = nullptr;
    CModelInstance* instance = nullptr;
    bool            looked   = false;
};
SCoreTransport g_coreTransport;

SCoreTransport& coreTransport() {
    if (!g_coreTransport.looked) {
        g_coreTransport.looked = true;
        g_coreTransport.model = getModel(kCoreTransportModel);
        if (g_coreTransport.model != nullptr && g_coreTransport.model->HasSkeleton())
            g_coreTransport.instance = new CModelInstance(g_coreTransport.model, 0, nullptr);
    }
    return g_coreTransport;
}

}  // namespace

// ---------------------------------------------------------------------------
// The form drawn now

void CVarnTitan::FormModel(CModel*& model, CModelInstance*& instance, CMaterial*& material) const {
    if (flying && !transforming) {
        model = airModel;
        instance = airInstance;
        material = vehicleMaterial;
    } else {
        model = groundModel;
        instance = groundInstance;
        material = groundAltMaterial != nullptr ? groundAltMaterial : vehicleMaterial;
    }
}

Matrix4 CVarnTitan::DrawTransform(const Matrix4& renderTransform) const {
    Matrix4 m = TiltedMatrix(renderTransform);
    if (propDisplay != 0 && owner != nullptr) {
        const float s = owner->def.PropRenderScale;
        m = scaledRows(m, {s, s, s});
    }
    return m;
}

// ---------------------------------------------------------------------------
// Render

bool CVarnTitan::Render(const Matrix4* transform) {
    if (transform == nullptr || owner == nullptr)
        return true;
    // 1. A primary flown through its local echo stays out of sight.
    if (control != nullptr && control->hasSecondCraft != 0 && control->isSecondCraft == 0 && !isShowLocalSim())
        return true;

    const CVarnDef& def = owner->def;
    // 2. The draw transform: banked and pitched.
    const Matrix4 drawn = DrawTransform(*transform);
    const Matrix4 body = scaledRows(drawn, def.VehicleScale);

    // 3. The screen marker.
    Vec3 marked = matTranslationOf(worldMatrix);
    marked.z += ((control != nullptr ? control->walkBlend : 0.0f) - 0.25f) * kMarkerRaise;
    float x = markerScreenPos[0];
    float y = markerScreenPos[1];
    // Off the screen, or behind the eye, the position still lies in the
    // point's direction, so the marker points the right way.
    worldToScreen(marked, x, y);
    markerScreenPos[0] = roundHalfDown(x);
    markerScreenPos[1] = roundHalfDown(y);
    markerVisible = 1;

    // 4. The walking form's texture pan.
    if (def.QuorvelGndPanRate > 0.0f) {
        const float pan = def.QuorvelGndPanRate * matchTime;
        setMeshPan(pan - mFloor(pan));
    }

    // 5.-7. Guardians and pets.
    DrawGuardians(*transform);
    DrawFollowers();

    // 8. The eye position for the craft's shaders.
    const Vec3 eye = getView().eye;
    const float eyeValues[3] = {eye.x, eye.y, eye.z};
    setShaderUniform(kUniformEyePos, eyeValues, 3);

    CModel* model = nullptr;
    CModelInstance* instance = nullptr;
    CMaterial* material = nullptr;
    FormModel(model, instance, material);

    // 9. Cloak: fading out (or back in), drawn in the stealth look.
    if (IsCloaked() || cloakFade > 0.0f) {
        markerVisible = (owner->IsLocal() || replayIsPlaying() || netIsSpectating()) ? 1 : 0;
        cloakFade += IsCloaked() ? kCloakFadeStep : -kCloakFadeStep;
        if (cloakFade < 0.0f) cloakFade = 0.0f;
        if (cloakFade > 1.0f) cloakFade = 1.0f;
        if (control != nullptr && control->autoRepairTimer < kCloakHitSeconds && cloakFade >= kCloakHiddenFade)
            cloakFade = kCloakHitFade;   // a fresh hit shows the craft again
        if (cloakFade >= kCloakHiddenFade)
            return true;
        if (model != nullptr) {
            const ShaderUniform stealth = kUniformStealthArgs;
            float saved[kShaderUniformMaxValues];
            for (int i = 0; i < kShaderUniformMaxValues; ++i)
                saved[i] = shaderUniformValues(stealth)[i];
            float faded[kShaderUniformMaxValues] = {saved[0], saved[1], saved[2], saved[3] * (1.0f - cloakFade)};
            setShaderUniform(stealth, faded, kShaderUniformMaxValues);
            const bool shadows = material != nullptr && material->castsShadows;
            if (material != nullptr) material->castsShadows = false;
            model->Draw(material, body, instance, kEffectDraw);
            if (material != nullptr) material->castsShadows = shadows;
            setShaderUniform(stealth, saved, kShaderUniformMaxValues);
        }
        return true;
    }

    // 10. The dash ghost while a blink lasts.
    if (control != nullptr && static_cast<int64_t>(stepCounter) < static_cast<int64_t>(control->blinkEndFrame)) {
        if (airModel != nullptr)
            airModel->Draw(getMaterial(kGhostMaterial), body, airInstance, kEffectDraw);
        return true;
    }

    // 11. A lost craft shows only its reconstruction.
    if (owner->dead) {
        if (reconstructing != 0) {
            if (respawnModel != nullptr)
                respawnModel->Draw(vehicleMaterial, body, respawnInstance, 0);
            queueDeferredDraw(this, drawn);
        }
        return true;
    }

    // 12. The normal look.
    if (groundModel == nullptr)
        return true;
    if (specialActive != 0 && FormAbility() == kAbilityShield)
        DrawShieldSphere(drawn);
    if (model != nullptr)
        model->Draw(material, body, instance, 0);
    DrawCarriedLoad(body, instance);
    if (control != nullptr &&
        (static_cast<int64_t>(frameCounter) <= static_cast<int64_t>(control->energyChangeFrame) + kRechargeHoldFrames ||
         rechargeFade != 0))
        queueDeferredDraw(this, drawn);
    return true;
}

void CVarnTitan::DrawGuardians(const Matrix4& renderTransform) {
    const Vec3 at = matTranslationOf(renderTransform);
    for (const CObjectRef<CUnit>& ref : owner->guardians) {
        CUnit* unit = ref.Get();
        if (unit == nullptr || unit->IsDead())
            continue;
        Matrix4 m;
        switch (unit->GuardianPower) {
        case kGuardianPowerRadar:
            m = matTranslation(unit->guardianPos);
            break;
        case kGuardianPowerRepair:
            m = frameAlong(at - unit->guardianPos, unit->guardianPos);
            break;
        case kGuardianPowerBlaster:
            m = frameAlong((flying != 0 || transforming != 0) ? forwardOf(renderTransform)
                                                               : vec3Normalized(facingDirection),
                           unit->guardianPos);
            break;
        default:
            continue;
        }
        unit->Render(&m);
    }
}

void CVarnTitan::DrawFollowers() {
    // Pets: each of the owner's followers draws itself, after the guardians
    // and before the craft.
    if (owner == nullptr)
        return;
    for (const std::unique_ptr<CFollower>& follower : owner->followers) {
        if (follower != nullptr)
            follower->Draw();
    }
}

void CVarnTitan::DrawShieldSphere(const Matrix4& drawn) {
    CModel* sphere = getModel(kShieldSphereModel);
    if (sphere == nullptr)
        return;
    std::string color;
    teamColorFor(color, GetTeam(), true);
    CMaterial* material = getMaterial((std::string(kShieldSphereMaterial) + color).c_str());
    const Vec3& size = owner->def.ShieldSphere;
    Matrix4 m = matIdentity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[4 * row + col] = kShieldSphereRows[row][col] * size.x;
    Vec3 at = matTranslationOf(drawn);
    at.z += size.y;
    matSetTranslation(m, at);
    sphere->Draw(material, m, nullptr, kEffectDraw);
}

void CVarnTitan::DrawCarriedLoad(const Matrix4& body, CModelInstance* formInstance) {
    if (carriedHead == nullptr && reservedPickups == 0 && !(carriedLoad > 0.0f))
        return;
    if (transportModel == nullptr)
        return;
    Matrix4 load = body;
    const ModelNode* latch = formInstance != nullptr ? formInstance->FindNode(owner->def.TransportBoneLatch) : nullptr;
    if (latch != nullptr) {
        load = latch->world;
        matMultiplyInPlace(load, body);
    }

    CUnit* unit = carriedHead;
    if (unit == nullptr || unit->IsDead()) {
        transportModel->Draw(transportMaterial, load, transportInstance, 0);
        return;
    }

    // Where the carried unit will go once dropped.
    float heading = 0.0f;
    if (indicatorModel != nullptr && playerIsLocalOrActive(owner->index) && unit->GetOrderTarget(heading)) {
        Matrix4 m = matRotationZ(heading * 180.0f / kPi);
        matSetTranslation(m, matTranslationOf(body));
        indicatorModel->Draw(indicatorMaterial, m, nullptr, kEffectDraw);
    }
    // The local player also sees the carried unit's patrol marks.
    if (owner->IsLocal())
        unit->DrawPatrolMarks();

    if ((unit->unitFlags & kUnitFlagCore) != 0) {
        SCoreTransport& core = coreTransport();
        if (core.model != nullptr)
            core.model->DrawInstance(unit->materials, load, core.instance, 0);
    } else if (unit->UnitSpecial == kUnitSpecialBombs && unit->model != nullptr) {
        unit->model->Draw(unit->GetMaterial(), load, unit->GetModelInstance(), 0);
    } else {
        transportModel->Draw(transportMaterial, load, transportInstance, 0);
    }
}

// ---------------------------------------------------------------------------
// DrawQueued: the recharge lines

bool CVarnTitan::DrawQueued(const Matrix4* /*transform*/) {
    if (owner == nullptr || control == nullptr)
        return true;
    const bool active =
        reconstructing != 0 ||
        static_cast<int64_t>(control->energyChangeFrame) + kRechargeHoldFrames >= static_cast<int64_t>(frameCounter);
    if (!active && rechargeFade == 0)
        return true;

    // 2. The own base nearest to the craft (horizontally): the team's
    // fortress, or an own outpost strictly nearer.
    const Vec3 here = Position();
    CWorldObject* source = nullptr;
    CFortress* fortress = owner->GetFortress();
    COutpost* outpost = nullptr;
    float best = 0.0f;
    if (fortress != nullptr) {
        source = fortress;
        best = vec3GroundDistSq(here, fortress->Position());
    }
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* candidate = outpostAt(i);
        if (candidate == nullptr || candidate->team != owner->team)
            continue;
        const float d = vec3GroundDistSq(here, candidate->Position());
        if (source == nullptr || d < best) {
            source = candidate;
            outpost = candidate;
            best = d;
        }
    }
    if (source == nullptr)
        return true;
    const int chargers = outpost != nullptr ? kOutpostChargers : kFortressChargers;

    // 3. Where the lines end: the recharge nodes of the flying form, or
    // the respawn effect nodes while reconstructing.
    Vec3 points[kRechargeMaxPoints];
    int pointCount = 0;
    if (active) {
        const bool rebuilding = reconstructing != 0;
        const std::vector<uint32_t>& names = rebuilding ? owner->def.RespawnFXBones : owner->def.RechargeBones;
        const CModelInstance* instance = rebuilding ? respawnInstance : airInstance;
        const Matrix4 placed = rebuilding ? worldMatrix : TiltedMatrix(worldMatrix);
        for (uint32_t name : names) {
            if (instance == nullptr || pointCount >= kRechargeMaxPoints)
                break;
            if (const ModelNode* node = instance->FindNode(name))
                points[pointCount++] = vec3TransformPoint(matTranslationOf(node->world), placed);
        }
    }

    // 4. Fading in over five frames, out over the frames counted up.
    float fade = 1.0f;
    if (active) {
        if (rechargeFade < kRechargeFadeMax) {
            const bool fadingIn = rechargeFade < kRechargeFadeInFrames;
            ++rechargeFade;
            if (fadingIn)
                fade = static_cast<float>(rechargeFade) / static_cast<float>(kRechargeFadeInFrames);
        }
    } else {
        --rechargeFade;
    }

    // 5. One line per charger part.
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    source->GetRenderScale(&scale);
    const Matrix4 structure = scaledRows(source->worldMatrix, scale);
    const bool paused = gamePaused();
    const CVarnDef& def = owner->def;
    int width = 0;
    int height = 0;
    getScreenSize(width, height);
    for (int i = 0; i < chargers; ++i) {
        Vec3 local;
        if (!structurePartTip(*source, i, local))
            continue;
        const Vec3 tip = vec3TransformPoint(local, structure);

        const Vec3 toCraft = here - tip;
        if (outpost != nullptr)
            outpost->SetPartTargetYaw(i, vec3Heading(toCraft), vec3Pitch(toCraft));
        else
            fortress->SetPartTargetYaw(i, vec3Heading(toCraft), vec3Pitch(toCraft));

        Vec3 end = tip;
        if (active) {
            if (pointCount == 0) {
                // No recharge nodes: no line, and nothing to retract later.
                rechargeEnds[i] = tip;
                continue;
            }
            end = points[0];
            float nearest = vec3LengthSq(points[0] - tip);
            for (int p = 1; p < pointCount; ++p) {
                const float d = vec3LengthSq(points[p] - tip);
                if (d < nearest) {
                    nearest = d;
                    end = points[p];
                }
            }
            if (fade < 1.0f)
                end = tip + (end - tip) * fade;
        } else {
            end = tip + (rechargeEnds[i] - tip) * kRechargeRetract;
        }

        SLineLook& look = g_lineLooks[i];
        if (!paused) {
            const Vec3& alphaRange = def.RechargeAlphaRange;
            const Vec3& widthRange = def.RechargeLineWidthRange;
            look.alpha = lineValue(alphaRange.x, alphaRange.y, alphaRange.z);
            look.width = lineValue(widthRange.x, widthRange.y, alphaRange.z) *
                         (static_cast<float>(width) / kLineWidthScreen);
        }

        rechargeEnds[i] = end;
        if (!vec3NotEqual(end, tip))
            continue;   // nothing left to see
        Vec3 d = end - tip;
        vec3Normalize(d);
        const Vec3& c = def.RechargeSplineColor;
        drawBeam(rechargeLineMaterial, tip - d * 0.5f, end + d * 0.5f, kRechargeSegments, {c.x, c.y, c.z, look.alpha},
                 look.width, 0.0f, 1.0f);
    }
    return true;
}

// ---------------------------------------------------------------------------

void craftDrawResetForTest() {
    delete g_coreTransport.instance;
    g_coreTransport.instance = nullptr;
    g_coreTransport.model = nullptr;
    g_coreTransport.looked = false;
    for (SLineLook& look : g_lineLooks)
        look = SLineLook();
}
