#include "TavoEngine/gfx/tavoImmediateDraw.h"

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGfxServices.h"

namespace {

CBeamLog g_beams;

float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

void drawBeam(CMaterial* material, const Vec3& start, const Vec3& end, int segments, const Vec4& colour,
              float halfWidth, float u0, float u1) {
    if (segments < 1) return;
    ++g_beams.drawn;
    if (static_cast<int>(g_beams.latest.size()) >= kBeamLogLimit) g_beams.latest.erase(g_beams.latest.begin());
    g_beams.latest.push_back({material, start, end, segments, colour, halfWidth, u0, u1});
}

bool worldToScreen(const Vec3& point, float& x, float& y) {
    const CViewInfo& view = getView();
    const CViewProjection& projection = getViewProjection();
    int width = 0;
    int height = 0;
    getScreenSize(width, height);

    // The view's camera frame.
    const Vec3 forward = vec3Normalized(view.forward);
    const Vec3 right   = vec3Normalized(vec3Cross(forward, view.up));
    const Vec3 up      = vec3Cross(right, forward);
    const Vec3 d       = point - view.cameraPosition;
    const float viewX = dot(d, right);
    const float viewY = dot(d, up);
    const float viewZ = dot(d, forward);

    // The projection: vertical field of view in degrees, depth mapped to
    // 0 at the near and 1 at the far plane.
    const float tanHalf = mTan(projection.fieldOfView * kPi / 360.0f);
    const float aspect  = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float clipX   = viewX / (tanHalf * aspect);
    const float clipY   = viewY / tanHalf;
    float clipZ = viewZ;
    if (projection.farPlane > projection.nearPlane) {
        const float q = projection.farPlane / (projection.farPlane - projection.nearPlane);
        clipZ = viewZ * q - projection.nearPlane * q;
    }
    // A point behind the camera (or on its near plane) has no place on the
    // screen: it would come out mirrored, or divide by zero.
    if (!(clipZ > 0.0f)) return false;
    x = (clipX / clipZ * 0.5f + 0.5f) * static_cast<float>(width);
    y = (0.5f - clipY / clipZ * 0.5f) * static_cast<float>(height);
    return true;
}

const CBeamLog& beamLog() {
    return g_beams;
}

void beamLogResetForTest() {
    g_beams = CBeamLog();
}
