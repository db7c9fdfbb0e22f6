/*
 * Turns a camera record into what a frame needs: direction bases, a culling frustum, the
 * projection and view matrices, and the shadow camera's transform. One process-wide state holds
 * the camera defaults, the screen size and the results of the last set-up. The setters mostly
 * store inputs; setupCamera combines them, lets the game app rewrite the record and passes it on
 * to be turned into matrices. The screen and world conversions read that stored state, so they
 * answer for the latest set-up, and new defaults or a new size should be in place before it runs.
 */
#include "TavoEngine/gfx/tavoView.h"

#include <algorithm>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

constexpr float kAimDistance          = 8.0f;
// Half the side of the shadow box, so 5 covers 10 x 10 units around the aim point.
constexpr float kShadowExtent         = 5.0f;
constexpr float kShadowFollowMin      = 5.0f;
constexpr float kShadowFollowMax      = 40.0f;
constexpr float kShadowFollowFactor   = 0.9f;
// The shadow camera stands this far from the aim point when the light direction has unit length.
// With the far distance of 200 the aim point then lies halfway through the depth range.
constexpr float kShadowLightDistance  = 100.0f;
constexpr float kShadowNear           = -0.2f;
constexpr float kShadowFar            = -200.0f;
constexpr float kOrthoHalfHeight      = 10.0f;
// The height of 10 times the starting 1280 / 720 aspect, rounded; setScreenSize replaces it with
// the exact product.
constexpr float kDefaultOrthoHalfWidth = 17.78f;

struct CameraDefaults {
    Vec3  eye        = {0.0f, 0.0f, 0.0f};
    Vec3  look       = {0.0f, 1.0f, 0.0f};
    float fov        = CEngineSettings::kDefaultFOV;
    float zNear      = CEngineSettings::kDefaultNearPlane;
    float zFar       = CEngineSettings::kDefaultFarPlane;
    bool  ortho      = false;
    float halfWidth  = kDefaultOrthoHalfWidth;
    float halfHeight = kOrthoHalfHeight;
};

// Declared early because the ViewState constructor calls it before its definition.
bool invert(const Matrix4& in, Matrix4& out);

struct ViewState {
    CViewInfo      view;
    Matrix4        projection     = matIdentity();
    Matrix4        projectionCopy = matIdentity();
    Matrix4        viewMatrix     = matIdentity();
    // The camera frame without shake: the pick ray's axes.
    Vec3           steadyForward  = {0.0f, 1.0f, 0.0f};
    Vec3           steadyRight    = {1.0f, 0.0f, 0.0f};
    Vec3           steadyUp       = {0.0f, 0.0f, 1.0f};
    CameraDefaults defaults;
    CScreenSize    screen;

    // Before the first set-up the matrices are the default camera's.
    ViewState() {
        // The member initialisers have all run by now, so the defaults and the screen aspect can
        // be used here whatever their place in the struct.
        projection     = matPerspective(defaults.fov, screen.aspect, defaults.zNear, defaults.zFar);
        projectionCopy = projection;
        invert(matLookAt(defaults.eye, defaults.look, {0.0f, 0.0f, 1.0f}), viewMatrix);
    }
};

ViewState& state() {
    // Built on the first call, so code running during static initialisation also finds valid
    // defaults.
    static ViewState s;
    return s;
}

// The three axes of a camera looking from eye toward target.
void cameraAxes(const Vec3& eye, const Vec3& target, const Vec3& up, Vec3& forward, Vec3& right, Vec3& newUp) {
    // Forward must be normalised first, as the other two axes are crossed from it. Forward (0, 1,
    // 0) with up (0, 0, 1) gives right (1, 0, 0) and new up (0, 0, 1). If forward is parallel to
    // up, right is zero and so is the new up.
    forward = target - eye;
    vec3Normalize(forward);
    right = vec3Cross(forward, up);
    vec3Normalize(right);
    newUp = vec3Cross(right, forward);
    vec3Normalize(newUp);
}

// A plane with the normal n through the point p, normalised.
Vec4 planeThrough(const Vec3& n, const Vec3& p) {
    // The offset makes n . p + d zero at p and positive on the side the normal points to, which is
    // the outside.
    Vec4 plane = {n.x, n.y, n.z, -vec3Dot(n, p)};
    const float length = vec3Length(n);
    // All four numbers are scaled together, so the plane equation yields a distance in world units
    // that can be compared with a radius. A zero normal skips the division.
    if (length > 0.0f) {
        const float inv = 1.0f / length;
        plane = {plane.x * inv, plane.y * inv, plane.z * inv, plane.w * inv};
    }
    return plane;
}

bool sphereOutside(const Vec4& plane, const Vec3& c, float radius) {
    // A sphere that only touches the plane is not outside. For the normal (1, 0, 0) through x =
    // 10, a centre at x = 12 lies 2 beyond: radius 1 is outside, radius 2 is kept.
    return plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w > radius;
}

// General 4x4 inverse (cofactors); false for a singular matrix, which
// leaves out alone.
bool invert(const Matrix4& in, Matrix4& out) {
    const float* m = in.m;
    // Results are gathered in a local array, so in and out may be the same matrix.
    float inv[16];
    inv[0]  = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
              m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4]  = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
              m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8]  = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
              m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1]  = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
              m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5]  = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
              m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9]  = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
              m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2]  = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
              m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6]  = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
              m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3]  = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
              m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7]  = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
              m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, reusing the four cofactors already in the first column of inv.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The second test is true only for NaN, which would pass the zero test and then spread into
    // the whole result.
    if (det == 0.0f || det != det) return false;
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * invDet;
    return true;
}

// (p, 1) x m as four numbers.
void transformRow(const float p[4], const Matrix4& m, float out[4]) {
    // Points are row vectors, so elements 12 to 14 hold the translation. The input is read again
    // for each column, so out must not be the same array as p.
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + p[3] * m.m[12 + c];
}

bool finite(float v) {
    // NaN fails the first test. Infinity passes it, but infinity minus itself is NaN and fails the
    // second.
    return v == v && v - v == 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// The frustum

void CFrustum::FromPerspective(const Vec3& forward, const Vec3& right, const Vec3& up, const Vec3& eye,
                               float horizontalAngle, float verticalAngle, float zNear, float zFar) {
    // The near normal points back at the eye and the far normal away from it, so the volume
    // between them is on the negative side of both.
    planes[kNear] = planeThrough(-forward, eye + forward * zNear);
    planes[kFar]  = planeThrough(forward, eye + forward * zFar);
    // The side planes pass through the eye, their outward normals turned
    // away from forward by half the opening.
    const float ch = mCos(horizontalAngle * 0.5f);
    const float sh = mSin(horizontalAngle * 0.5f);
    const float cv = mCos(verticalAngle * 0.5f);
    const float sv = mSin(verticalAngle * 0.5f);
    // With a 90 degree opening both factors are about 0.707. A point 10 ahead and 12 to the left
    // gets 0.707 x (12 - 10) = 1.41, which is outside; at 10 to the left it lies exactly on the
    // plane.
    planes[kLeft]   = planeThrough(-right * ch - forward * sh, eye);
    planes[kRight]  = planeThrough(right * ch - forward * sh, eye);
    planes[kTop]    = planeThrough(up * cv - forward * sv, eye);
    planes[kBottom] = planeThrough(-up * cv - forward * sv, eye);
}

void CFrustum::FromOrtho(const Vec3& forward, const Vec3& right, const Vec3& up, const Vec3& eye, float leftEdge,
                         float rightEdge, float bottomEdge, float topEdge, float zNear, float zFar) {
    planes[kNear]   = planeThrough(-forward, eye + forward * zNear);
    planes[kFar]    = planeThrough(forward, eye + forward * zFar);
    // Edges are signed distances. With a left edge of -17.78, a point at -20 along right gets 20 -
    // 17.78 = 2.22 and is outside.
    planes[kLeft]   = planeThrough(-right, eye + right * leftEdge);
    planes[kRight]  = planeThrough(right, eye + right * rightEdge);
    planes[kTop]    = planeThrough(up, eye + up * topEdge);
    planes[kBottom] = planeThrough(-up, eye + up * bottomEdge);
}

bool CFrustum::TestSphere(const Vec3& centre, float radius) const {
    // Relies on the four side planes standing together in the enum. True means "not ruled out": a
    // sphere beyond a corner can pass although no part of it is in the volume.
    for (int i = kLeft; i <= kBottom; ++i)
        if (sphereOutside(planes[i], centre, radius)) return false;
    return true;
}

bool CFrustum::TestSphereAll(const Vec3& centre, float radius) const {
    for (const Vec4& plane : planes)
        if (sphereOutside(plane, centre, radius)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// The view

const CViewInfo& getView()           { return state().view; }
// These return references to the live state, so their contents change at the next set-up; copy a
// value to keep it across frames.
const Matrix4&   getProjection()     { return state().projection; }
const Matrix4&   getProjectionCopy() { return state().projectionCopy; }
const Matrix4&   getViewMatrix()     { return state().viewMatrix; }

void buildView(float fov, float aspect, const Vec3& eye, const Vec3& look, const Vec3& up, const Vec3& aim) {
    ViewState& s = state();
    CViewInfo& v = s.view;
    cameraAxes(eye, look, up, v.forward[kCameraBasis], v.right[kCameraBasis], v.up[kCameraBasis]);
    cameraAxes(eye, aim, up, v.forward[kAimBasis], v.right[kAimBasis], v.up[kAimBasis]);
    // Flattening right instead of forward keeps the ground basis usable when the camera looks
    // steeply down. Forward (0, 0.8, -0.6) gives right (1, 0, 0), and up x right is then the level
    // (0, 1, 0).
    Vec3 groundRight = v.right[kCameraBasis];
    groundRight.z = 0.0f;
    vec3Normalize(groundRight);
    v.right[kGroundBasis]   = groundRight;
    v.up[kGroundBasis]      = {0.0f, 0.0f, 1.0f};
    v.forward[kGroundBasis] = vec3Cross(v.up[kGroundBasis], groundRight);
    v.eye  = eye;
    v.look = look;
    v.fov  = fov;

    // Near, far, the orthographic switch and the half extents come from the defaults, not from the
    // arguments. In orthographic mode the field of view is recorded but does not shape the
    // frustum.
    const CameraDefaults& d = s.defaults;
    const Vec3& f = v.forward[kCameraBasis];
    const Vec3& r = v.right[kCameraBasis];
    const Vec3& u = v.up[kCameraBasis];
    if (d.ortho) {
        v.frustum.FromOrtho(f, r, u, eye, -d.halfWidth, d.halfWidth, -d.halfHeight, d.halfHeight, d.zNear, d.zFar);
    } else {
        // The horizontal opening is the vertical one times the aspect. For 35 degrees at 16:9 that
        // is 62.2 degrees, a little wider than the roughly 58.5 the projection shows.
        const float vertical = fov * kDegToRad;
        v.frustum.FromPerspective(f, r, u, eye, vertical * aspect, vertical, d.zNear, d.zFar);
    }
}

void setupCamera() {
    const CameraDefaults& d = state().defaults;
    CGameCameraPose record;
    record.position  = d.eye;
    record.lookAt    = d.look;
    record.direction = d.look - d.eye;
    record.up        = {0.0f, 0.0f, 1.0f};
    record.fov       = d.fov;
    record.fromFov   = 0.0f;   // the shadow extents: not set
    record.toFov     = 0.0f;
    record.blend     = 0.0f;
    // Without an app the defaults go through unchanged. A hook that moves the camera must keep
    // lookAt and direction in step: the aim point is built from lookAt, the view itself from
    // position and direction.
    if (CGameAppBase* app = getGameApp()) app->UpdateGameCamera(record);
    setupCameraFromRecord(record);
}

void setupCameraFromRecord(const CGameCameraPose& record) {
    ViewState& s = state();
    const CameraDefaults& d = s.defaults;
    const float aspect = s.screen.aspect;

    // 2. Aim point and look point, the direction turned by this frame's
    // camera shake.
    const Vec3 aim  = record.lookAt + matRow(levelCameraRotation(netServices().LocalPlayerIndex()), 1) * kAimDistance;
    const Vec3 eye  = record.position;
    // Shake turns the direction about the eye and leaves the eye where it is.
    const Vec3 look = eye + vec3TransformVector(record.direction, *getCameraShakeMatrix());
    // Taken from the unshaken direction, so a pick ray through a still cursor does not jitter
    // during camera shake.
    cameraAxes(eye, eye + record.direction, record.up, s.steadyForward, s.steadyRight, s.steadyUp);

    // 3. The view record and its frustum.
    buildView(record.fov, aspect, eye, look, record.up, aim);

    // 4. The projection, kept twice.
    if (d.ortho)
        s.projection = matOrtho(-d.halfWidth, d.halfWidth, -d.halfHeight, d.halfHeight, d.zNear, -d.zFar);
    else
        s.projection = matPerspective(record.fov, aspect, d.zNear, d.zFar);
    s.projectionCopy = s.projection;

    // 5. The view matrix: the camera placement inverted. A degenerate
    // placement keeps the last one.
    invert(matLookAt(eye, look, record.up), s.viewMatrix);

    // 7's numbers: the shadow box follows the aim point.
    const float distance = vec3Length(aim - eye);
    float e = kShadowExtent;
    CGameAppBase* app = getGameApp();
    // At a distance of 30 the extent is 27. The limits take over below about 5.6 units and above
    // about 44.4.
    if (app != nullptr && app->ShadowFollowsDistance())
        e = std::min(std::max(kShadowFollowFactor * distance, kShadowFollowMin), kShadowFollowMax);
    // Zero in the record means "not set" for each end separately. A minimum of 10, no maximum, e =
    // 27 and a blend of 0.5 give 10 + 17 x 0.5 = 18.5. The blend is not clamped here.
    const float lo = record.fromFov != 0.0f ? record.fromFov : e;
    const float hi = record.toFov != 0.0f ? record.toFov : e;
    const float extent = lo + (hi - lo) * record.blend;

    // The stored matrices and the view record are complete by this point, so culling and the
    // screen conversions work without a renderer.
    if (!renderer::isInitialized()) return;

    // 6. The scene views.
    for (int id = kViewScene; id <= kViewSceneLast; ++id)
        renderer::setViewTransform(id, &s.viewMatrix, &s.projection, kViewShadow);
    renderer::setViewTransform(kViewSceneOnTop, &s.viewMatrix, &s.projection, kViewShadow);
    renderer::setViewTransform(kViewOverlay3D, &s.viewMatrix, &s.projection);
    renderer::setViewTransform(kViewCamera, &s.viewMatrix, &s.projection);

    // 7. The shadow camera.
    const Vec3* lightDirection = getLightDirection();
    const Vec3 light = lightDirection != nullptr ? *lightDirection : Vec3{0.0f, 0.0f, -1.0f};
    const Vec3 from = aim + light * kShadowLightDistance;
    const Vec3 to   = aim - light * kShadowLightDistance;
    Vec3 shadowUp = record.up;
    // The fallback light (0, 0, -1) with the default up (0, 0, 1) takes this branch: the two are
    // parallel and their cross product is zero.
    if (vec3IsZero(vec3Cross(to - from, shadowUp))) shadowUp = {0.0f, 1.0f, 0.0f};
    // invert leaves its output alone on failure, so this identity is what the renderer would then
    // receive.
    Matrix4 shadowView = matIdentity();
    invert(matLookAt(from, to, shadowUp), shadowView);
    const Matrix4 shadowProjection = matOrtho(-extent, extent, -extent, extent, kShadowNear, kShadowFar);
    renderer::setViewTransform(kViewShadow, &shadowView, &shadowProjection);
}

// ---------------------------------------------------------------------------
// Camera defaults

void setViewParameters(float fov, float zNear, float zFar) {
    // Near and far are not taken from the camera record, so these values hold for every set-up.
    // The field of view is only the record's starting value, which the app may replace.
    CameraDefaults& d = state().defaults;
    d.fov   = fov;
    d.zNear = zNear;
    d.zFar  = zFar;
}

float getViewNearPlane() { return state().defaults.zNear; }
float getViewFarPlane()  { return state().defaults.zFar; }

void setDefaultViewPos(const Vec3& eye)   { state().defaults.eye = eye; }
void setDefaultLookPos(const Vec3& look)  { state().defaults.look = look; }
// screenToWorldRay reads this switch at once, while the projection and frustum follow at the next
// set-up; change it before setupCamera.
void setOrthographicProjection(bool on)   { state().defaults.ortho = on; }
bool isOrthographicProjection()           { return state().defaults.ortho; }

void setOrthoHalfDims(float halfWidth, float halfHeight) {
    // setScreenSize overwrites both values, so custom extents must be set again after a resize.
    state().defaults.halfWidth  = halfWidth;
    state().defaults.halfHeight = halfHeight;
}

// ---------------------------------------------------------------------------
// The screen size

void setScreenSize(int width, int height) {
    // A minimised window reports no size: the last one stays.
    if (width <= 0 || height <= 0) return;
    ViewState& s = state();
    CScreenSize& r = s.screen;
    r.width           = static_cast<float>(width);
    r.height          = static_cast<float>(height);
    r.widthPixels     = width;
    r.heightPixels    = height;
    r.aspect          = r.width / r.height;
    r.orthoHalfWidth  = r.aspect * kOrthoHalfHeight;
    r.orthoHalfHeight = kOrthoHalfHeight;
    // The orthographic box keeps its height of 10 and follows the window's shape: 800 x 600 gives
    // a half width of 13.33.
    s.defaults.halfWidth  = r.orthoHalfWidth;
    s.defaults.halfHeight = r.orthoHalfHeight;
}

const CScreenSize& getScreenSizeRecord() { return state().screen; }

void getScreenSize(int& width, int& height) {
    width  = state().screen.widthPixels;
    height = state().screen.heightPixels;
}

float getAspectRatio() { return state().screen.aspect; }

// ---------------------------------------------------------------------------
// Screen and world

bool screenToWorldRay(float x, float y, Vec3& origin, Vec3& direction) {
    const ViewState& s = state();
    const CScreenSize& screen = s.screen;
    const Vec3& f = s.steadyForward;
    const Vec3& r = s.steadyRight;
    const Vec3& u = s.steadyUp;
    const Vec3& eye = s.view.eye;
    if (s.defaults.ortho) {
        const float ex = screen.aspect * kOrthoHalfHeight;
        const float ey = kOrthoHalfHeight;
        // Maps pixels to distances from the centre. At 1280 x 720, x = 320 gives 0.25 x 35.56 -
        // 17.78 = -8.89, and y = 0 gives +10 because screen y runs downwards.
        origin = eye + r * ((x / screen.width) * 2.0f * ex - ex) +
                 u * (((screen.height - y) / screen.height) * 2.0f * ey - ey);
        direction = f;
        return true;
    }
    // The opening is read back from the stored matrix instead of the defaults, so the ray matches
    // a field of view the app has changed.
    const float m0 = s.projection.m[0];
    const float m5 = s.projection.m[5];
    const float t = 1.0f / m5;   // tangent of half the vertical field of view
    const float aspect = m5 / m0;
    // The height of the view 50 units ahead is 2 x 50 x t. With a 90 degree field t is 1, so the
    // top pixel lies 50 up and 50 ahead, a 45 degree ray.
    const float spread = 100.0f * t;
    direction = f * 50.0f + r * (spread * aspect * (x / screen.width - 0.5f)) +
                u * (spread * (0.5f - y / screen.height));
    vec3Normalize(direction);
    origin = eye;
    return true;
}

bool worldToScreen(const Vec3& point, float& x, float& y) {
    const ViewState& s = state();
    const float w = s.screen.width;
    const float h = s.screen.height;
    const float p[4] = {point.x, point.y, point.z, 1.0f};
    float viewed[4];
    float clip[4];
    transformRow(p, s.viewMatrix, viewed);
    transformRow(viewed, s.projection, clip);

    if (clip[3] > s.defaults.zNear && clip[2] > 0.0f) {
        x = (clip[0] / clip[2] * 0.5f + 0.5f) * w;
        y = (0.5f - clip[1] / clip[2] * 0.5f) * h;
        if (finite(x) && finite(y)) return true;
    }

    // Behind the eye or too close to it: a point far off the screen in the
    // direction the point lies, so that edge markers point the right way.
    float dx = clip[0];
    // Clip y grows upwards and screen y downwards.
    float dy = -clip[1];
    // Behind the eye the projection mirrors both axes, so the direction is turned back.
    if (clip[3] <= 0.0f) {
        dx = -dx;
        dy = -dy;
    }
    const float larger = std::max(mAbs(dx), mAbs(dy));
    // A point straight behind the eye has no sideways direction; it is sent below the centre.
    if (!finite(larger) || larger == 0.0f) {
        dx = 0.0f;
        dy = 1.0f;
    } else {
        dx /= larger;
        dy /= larger;
    }
    // Scales the direction until the first axis reaches its limit. On 1280 x 720 the direction (1,
    // 0.5) gives 1 / 2560, so the point is 2560 right and 1280 down from the centre: (3200, 1640).
    const float reach = std::max(mAbs(dx) / (2.0f * w), mAbs(dy) / (2.0f * h));
    x = w * 0.5f + dx / reach;
    y = h * 0.5f + dy / reach;
    return false;
}

void viewResetForTest() {
    // Assigns over the existing object, so references handed out by the getters stay valid and now
    // show the start values.
    state() = ViewState();
}
