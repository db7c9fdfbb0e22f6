#pragma once
// The view: where the frame is drawn from, what it can see, and the two
// conversions between the screen and the world.
//
// Once per drawn frame, before the scene pass, `setupCamera` turns the
// game's camera into the renderer's view and projection transforms, the
// shadow camera and one shared view record (`CViewInfo`) that the rest of
// the frame reads (and the next frame's update, as its last values):
//
//   1. a camera record (tavoEngineApp.h `CGameCameraPose`) is filled from
//      the camera defaults below (direction = look - eye, up (0, 0, 1),
//      shadow extents 0) and handed to the game's camera hook
//      (`UpdateGameCamera`), which may rewrite it;
//   2. aim point = the record's look point + 8 x row 1 of the level
//      camera's orientation (the local player's slot); look point = eye +
//      shake x direction (the camera-shake rotation of the frame,
//      tavoCameraShake.h);
//   3. `buildView`: the camera, aim and ground bases, eye, look, field of
//      view and the frustum (orthographic box or perspective pyramid);
//   4. the projection: orthographic (-w, w, -h, h, near, -far) with the
//      half extents, else the perspective of the record's field of view,
//      the screen's aspect, near and far; stored twice;
//   5. the view matrix: the inverse of the camera placement (eye, look,
//      the record's up);
//   6. views 2 to 7 and 22 get (view, projection) with view 1 as their
//      "other" transform; views 8 and 30 get (view, projection);
//   7. the shadow camera on view 1: d = eye-to-aim distance; e = 5, or
//      clamp(0.9 d, 5, 40) while the game asks for distance-following
//      shadows (`ShadowFollowsDistance`); lo = the record's shadow minimum
//      (`fromFov`) or e when 0, hi = its maximum (`toFov`) or e when 0,
//      extent = lo + (hi - lo) x blend (`blend`); it sits at aim + 100 L and
//      looks at aim - 100 L (L the light's direction) with an orthographic
//      box (-extent .. extent, near -0.2, far -200). A light parallel to
//      the record's up has no camera frame about that up: the shadow camera
//      then takes the world's Y axis as its up.
//   Steps 5 to 7 reach the renderer only while it runs.
//
// Bases: camera forward = normalise(look - eye), right = normalise(forward
// x up), up = normalise(right x forward); the aim basis the same toward the
// aim point; ground right = normalise(camera right with z = 0), up (0, 0, 1),
// forward = up x right. A zero-length vector stays unnormalised.
//
// The frustum: six planes (unit normal, offset; a point p is outside a
// plane when n . p + d > 0): near, far, left, right, top, bottom.
// `TestSphere` tries only the four side planes (objects beyond the far
// plane are left to the projection), `TestSphereAll` all six. A frustum
// that was never built has all-zero planes and accepts everything.
//
// The screen size record (`setScreenSize`, at start-up, on window resizes
// and by the graphics command): width and height (float and integer
// copies), aspect = width / height, orthographic half extents aspect x 10
// and 10. A size of 0 or less on either side (a minimised window) keeps the
// previous record.
//
//   screenToWorldRay(x, y)   the pick ray under a screen pixel (top-left
//       origin, y downwards), from the steady camera axes (without shake):
//       orthographic: origin on the eye's plane, direction forward;
//       perspective: origin the eye, direction through the pixel as the
//       stored projection's field of view and aspect place it
//   worldToScreen(point)     (point, 1) x view x projection = clip; screen
//       x = (clip x / clip z x 0.5 + 0.5) W, y = (0.5 - clip y / clip z x
//       0.5) H, true. With clip w at or below the near distance or clip z
//       at or below 0 (behind the eye, or within about two near distances
//       of it) the answer is false and the outputs lie from the screen
//       centre toward (clip x, -clip y), reversed when clip w <= 0, at
//       least 2 W across or 2 H down or up (straight below the centre when
//       that direction is zero): off-screen markers still point the right
//       way and never carry inf or NaN. Callers that ask "in front of the
//       camera" use the answer.
//
// Presentation only: nothing here feeds the simulation.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

struct CGameCameraPose;

// The six planes of a view volume.
class CFrustum {
public:
    enum Plane { kNear = 0, kFar, kLeft, kRight, kTop, kBottom, kPlaneCount };

    // Angles in radians (the whole opening, not its half).
    void FromPerspective(const Vec3& forward, const Vec3& right, const Vec3& up, const Vec3& eye,
                         float horizontalAngle, float verticalAngle, float zNear, float zFar);
    // The box's edges as distances along right and up from the eye.
    void FromOrtho(const Vec3& forward, const Vec3& right, const Vec3& up, const Vec3& eye, float leftEdge,
                   float rightEdge, float bottomEdge, float topEdge, float zNear, float zFar);

    bool TestSphere(const Vec3& centre, float radius) const;      // the four side planes
    bool TestSphereAll(const Vec3& centre, float radius) const;   // all six

    Vec4 planes[kPlaneCount] = {};   // normal x, y, z and offset d
};

// The bases of the view record.
enum ViewBasis : int { kCameraBasis = 0, kAimBasis = 1, kGroundBasis = 2, kViewBasisCount = 3 };

// The per-frame view record.
struct CViewInfo {
    Vec3     eye                      = {0.0f, 0.0f, 0.0f};
    Vec3     look                     = {0.0f, 1.0f, 0.0f};
    Vec3     forward[kViewBasisCount] = {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    Vec3     right[kViewBasisCount]   = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Vec3     up[kViewBasisCount]      = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    CFrustum frustum;
    float    fov                      = 35.0f;   // degrees, vertical
};

// The screen size record.
struct CScreenSize {
    float width           = 1280.0f;
    float height          = 720.0f;
    int   widthPixels     = 1280;
    int   heightPixels    = 720;
    float aspect          = 1280.0f / 720.0f;
    float orthoHalfWidth  = 1280.0f / 720.0f * 10.0f;
    float orthoHalfHeight = 10.0f;
};

// The view of the current frame and its stored matrices.
const CViewInfo& getView();
const Matrix4&   getProjection();
const Matrix4&   getProjectionCopy();          // the second stored copy (the text layer's)
const Matrix4&   getViewMatrix();

// The per-frame set-up, and its steps 2 to 7 from a filled camera record.
void setupCamera();
void setupCameraFromRecord(const CGameCameraPose& record);
void buildView(float fov, float aspect, const Vec3& eye, const Vec3& look, const Vec3& up, const Vec3& aim);

// Camera defaults (the settings' Gfx_FOV, Gfx_NearPlane, Gfx_FarPlane; the
// graphics command's default eye and look point, orthographic switch and
// half extents).
void  setViewParameters(float fov, float zNear, float zFar);
float getViewNearPlane();
float getViewFarPlane();
void  setDefaultViewPos(const Vec3& eye);
void  setDefaultLookPos(const Vec3& look);
void  setOrthographicProjection(bool on);
bool  isOrthographicProjection();
void  setOrthoHalfDims(float halfWidth, float halfHeight);

// The screen size.
void  setScreenSize(int width, int height);
const CScreenSize& getScreenSizeRecord();
void  getScreenSize(int& width, int& height);
float getAspectRatio();

// Screen and world.
bool  screenToWorldRay(float x, float y, Vec3& origin, Vec3& direction);
bool  worldToScreen(const Vec3& point, float& x, float& y);

// Tests: the view, the matrices, the defaults and the screen size back to
// their start.
void  viewResetForTest();
