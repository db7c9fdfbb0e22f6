/*
 * Draws what the bases show on top of their ordinary world-object rendering. Both Render methods
 * let CWorldObject draw first, give up quietly when there is no transform, then pass the size from
 * nextIconSize to drawBuildSquare. That size is stored in the object between frames, which is what
 * lets the square shrink gradually. An outpost goes on to a second overlay in screen space that
 * does not depend on any build. structurePartTip stands apart: it draws nothing and only reports a
 * position.
 */
#include "game/units/structureDraw.h"

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputState.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"

namespace {

constexpr char kBuildProgressMaterial[] = "mat_BuildProgress";
constexpr char kColorBlindMark[]        = "v";
const char* const kBulbNodes[kOutpostMarkers] = {"bone_marker1", "bone_marker2", "bone_marker3", "bone_marker4"};

// The square facing the owner's level camera, `size` wide, above the
// structure; the material's alpha reference lets the progress show.
void drawBuildSquare(const std::string& modelName, CMaterial* material, float progress, float size, int ownerSlot,
                     const Matrix4& at) {
    CModel* square = getModel(modelName.c_str());
    if (square == nullptr)
        return;
    // Progress 0.25 gives a reference of 0.75. A missing material skips this step but not the
    // draw, whereas a missing model ends the function.
    if (material != nullptr)
        material->SetAlphaRef(1.0f - progress);
    Matrix4 m = levelCameraRotation(ownerSlot);
    // Scales just the 3x3 part (indexes 0-2, 4-6 and 8-10); the position is written afterwards, so
    // it is not multiplied by the size.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[4 * row + col] *= size;
    // Only the position comes from the structure. Its rotation is left out, or the square would
    // turn with the building instead of facing the camera.
    m.m[12] = at.m[12];
    m.m[13] = at.m[13];
    m.m[14] = at.m[14] + kBuildIconRaise;
    square->Draw(material, m, nullptr, kDrawEffectMesh);
}

// The next size of the square: the full size, or shrinking once the build
// is done and the platform has opened for it.
float nextIconSize(float previous, float fullSize, bool platformOpen, float progress) {
    // Works on the previous result, so a fortress goes 5.0, 4.1, 3.362 and so on. As soon as
    // either condition fails, the full size returns at once, ready for the next build.
    return platformOpen && progress >= 1.0f ? previous * kBuildIconShrink : fullSize;
}

}  // namespace

bool structurePartTip(const CWorldObject& structure, int part, Vec3& out) {
    // `out` is written only on success, so a caller must test the result before using it.
    if (part < 0 || static_cast<size_t>(part) >= structure.subModels.size())
        return false;
    const WorldSubModel& sub = structure.subModels[static_cast<size_t>(part)];
    if (sub.instance == nullptr)
        return false;
    const ModelNode* tip = sub.instance->FindNode(nameHash("bone_tip"));
    if (tip == nullptr)
        return false;
    out = vec3TransformPoint({tip->world.m[12], tip->world.m[13], tip->world.m[14]}, sub.placement);
    return true;
}

// ---------------------------------------------------------------------------
// Fortress

bool CFortress::Render(const Matrix4* transform) {
    CWorldObject::Render(transform);
    if (transform == nullptr || buildProgress == 0.0f)
        return true;
    buildIconSize = nextIconSize(buildIconSize, kFortressBuildIconSize, platformOpen, buildProgress);
    drawBuildSquare(buildProgressModel, getMaterial(buildProgressMaterial.c_str()), buildProgress, buildIconSize,
                    ownerIndex, *transform);
    return true;
}

// ---------------------------------------------------------------------------
// Outpost

bool COutpost::Render(const Matrix4* transform) {
    CWorldObject::Render(transform);
    if (transform == nullptr)
        return true;

    // 1. The local player's build at this outpost.
    if (mBuildProgress != 0.0f) {
        mBuildIconSize = nextIconSize(mBuildIconSize, kOutpostBuildIconSize, mPlatformOpen, mBuildProgress);
        // The pointer is kept together with the team it was looked up for, so the name is built
        // again only on a change. A null result is tried again at the next draw.
        if (mBuildProgressMaterial == nullptr || GetTeam() != mBuildIconTeam) {
            mBuildProgressMaterial = getMaterial((kBuildProgressMaterial + TeamColorName(mOwnerIndex)).c_str());
            mBuildIconTeam = GetTeam();
        }
        drawBuildSquare(mBuildProgressModel, mBuildProgressMaterial, mBuildProgress, mBuildIconSize, mOwnerIndex,
                        *transform);
    }

    // 2. Colour-blind mode: the local side's bulbs marked on the screen.
    if (!matchToggles.colorBlind || modelInstance == nullptr)
        return true;
    const int local = netLocalPlayerIndex();
    if (!playerExists(local) || isPlayerInputPaused(local))
        return true;
    const int side = playerAt(local)->team;
    int width = 0;
    int height = 0;
    getScreenSize(width, height);
    for (int i = 0; i < kOutpostMarkers; ++i) {
        // A slot's lowest bit is its side: owner 3 belongs to side 1, owner 4 to side 0. The
        // negative test must come first, because -1 & 1 is 1 and an unowned bulb would count for
        // side 1.
        if (!mMarkerHeld[i] || mMarkerOwner[i] < 0 || (mMarkerOwner[i] & 1) != side)
            continue;
        // The node's position is in model space and worldMatrix places it. A model without one of
        // the nodes loses just that mark.
        const ModelNode* node = modelInstance->FindNode(nameHash(kBulbNodes[i]));
        if (node == nullptr)
            continue;
        const Vec3 bulb = vec3TransformPoint({node->world.m[12], node->world.m[13], node->world.m[14]}, worldMatrix);
        float x = 0.0f;
        float y = 0.0f;
        if (!worldToScreen(bulb, x, y))
            continue;
        // Screen texts count y upwards from the bottom edge.
        printText2D(0, {x, static_cast<float>(height) - y, 0.0f}, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, "%s",
                    kColorBlindMark);
    }
    return true;
}
