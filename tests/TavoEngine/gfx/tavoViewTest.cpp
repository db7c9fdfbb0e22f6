// The view: frustum tests, the camera set-up's renderer transforms and
// shadow box, map details, the screen size, the free camera, the pick ray
// and the screen position of a world point.

#include "TavoEngine/gfx/tavoView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMapDetails.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "tests/support/testGameApp.h"

namespace {

// Compares component by component with an absolute, inclusive tolerance. A NaN in either vector
// fails, because its comparison is false. The failure result carries both vectors, so a plain
// EXPECT_TRUE on it prints them.
testing::AssertionResult vec3Near(const Vec3& v, const Vec3& e, float tolerance = 1e-4f) {
    if (std::fabs(v.x - e.x) <= tolerance && std::fabs(v.y - e.y) <= tolerance && std::fabs(v.z - e.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << e.x << ", "
                                       << e.y << ", " << e.z << ")";
}

// A camera record at eye looking along direction (the look point one unit
// ahead), world up, the given field of view.
CGameCameraPose cameraAt(const Vec3& eye, const Vec3& direction, float fov) {
    CGameCameraPose record;
    record.position  = eye;
    record.direction = direction;
    // The set-up takes its look point from position plus direction, as the camera hook test shows;
    // lookAt feeds the aim point and through it the shadow box.
    record.lookAt    = eye + direction;
    record.up        = {0.0f, 0.0f, 1.0f};
    record.fov       = fov;
    // The set-up uses these three as the shadow box's two half extents and the mix between them,
    // whatever their names say. Zeros leave the extent to the app's choice, which suits the tests
    // that don't look at shadows.
    record.fromFov   = 0.0f;
    record.toFov     = 0.0f;
    record.blend     = 0.0f;
    return record;
}

// The view, free camera, input state and level records are held outside the fixture, so each test
// resets them on both sides: before, to start from the defaults, and after, to leave nothing
// behind for other suites in the same process.
class View : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        viewResetForTest();
        freeCameraResetForTest();
        inputStateReset();
        levelRecordsResetForTest();
    }
};

// ---------------------------------------------------------------- frustum

TEST_F(View, AnOrthographicBoxHasItsSidesAtTheHalfExtents) {
    setScreenSize(1280, 720);
    setOrthographicProjection(true);
    // Set after the screen size, because a new size derives a half width of its own, 17.777778 for
    // 1280 x 720. The 1e-4 tolerance below tells that value from the 17.78 given here.
    setOrthoHalfDims(17.78f, 10.0f);
    const Vec3 eye = {1.0f, 2.0f, 3.0f};
    // The eye looks along +y, so right is +x and up is +z. The 35-degree field of view must have
    // no effect on an orthographic box.
    buildView(35.0f, getAspectRatio(), eye, {1.0f, 3.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 10.0f, 3.0f});
    const CFrustum& frustum = getView().frustum;

    // Each side plane's distance from the eye.
    const struct {
        CFrustum::Plane plane;
        float           distance;
    } sides[] = {{CFrustum::kLeft, 17.78f}, {CFrustum::kRight, 17.78f}, {CFrustum::kTop, 10.0f},
                 {CFrustum::kBottom, 10.0f}};
    for (const auto& s : sides) {
        const Vec4& p = frustum.planes[s.plane];
        // The planes face outward: a point inside gives a negative value. The sign is turned to
        // get a distance, so the eye yields +17.78 for the left and right planes and +10 for the
        // top and bottom.
        EXPECT_NEAR(-(p.x * eye.x + p.y * eye.y + p.z * eye.z + p.w), s.distance, 1e-4f) << s.plane;
    }

    const struct {
        const char* name;
        Vec3        offset;   // from the eye: x along right, z along up, y ahead
        bool        inside;
    } points[] = {
        {"inside the right edge", {17.7f, 5.0f, 0.0f}, true},   {"beyond the right edge", {17.9f, 5.0f, 0.0f}, false},
        {"inside the left edge", {-17.7f, 5.0f, 0.0f}, true},   {"beyond the left edge", {-17.9f, 5.0f, 0.0f}, false},
        {"below the top", {0.0f, 5.0f, 9.9f}, true},             {"above the top", {0.0f, 5.0f, 10.1f}, false},
        {"above the bottom", {0.0f, 5.0f, -9.9f}, true},         {"below the bottom", {0.0f, 5.0f, -10.1f}, false},
    };
    // Radius 0 makes this a pure point test, so each pair of points brackets its plane: 17.7 and
    // 17.9 around 17.78, 9.9 and 10.1 around 10.
    for (const auto& p : points)
        EXPECT_EQ(frustum.TestSphere(eye + p.offset, 0.0f), p.inside) << p.name;
}

TEST_F(View, TheSideTestLeavesNearAndFarToTheProjection) {
    setScreenSize(1000, 1000);
    // The near distance 1 and far distance 100 come from here, as buildView takes neither. At 90
    // degrees and aspect 1 the side planes run at 45 degrees, which keeps the distances below easy
    // to work out.
    setViewParameters(90.0f, 1.0f, 100.0f);
    buildView(90.0f, 1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 8.0f, 0.0f});
    const CFrustum& frustum = getView().frustum;
    // With the right plane at x = y, a centre at (51, 50) is 1 / sqrt(2) = 0.71 outside it, so
    // radius 1 still overlaps. At (60, 50) it is 7.07 outside and is rejected. Above the top, 2 /
    // sqrt(2) = 1.41 also exceeds the radius.
    const struct {
        const char* name;
        Vec3        centre;
        float       radius;
        bool        sides;
        bool        all;
    } cases[] = {
        {"inside", {0.0f, 50.0f, 0.0f}, 1.0f, true, true},
        {"just beyond the far plane", {0.0f, 100.5f, 0.0f}, 0.25f, true, false},
        {"before the near plane", {0.0f, 0.5f, 0.0f}, 0.1f, true, false},
        {"wholly right of the 45-degree side", {60.0f, 50.0f, 0.0f}, 1.0f, false, false},
        {"overlapping the right side", {51.0f, 50.0f, 0.0f}, 1.0f, true, true},
        {"wholly above the top", {0.0f, 50.0f, 52.0f}, 1.0f, false, false},
        {"behind the eye", {0.0f, -10.0f, 0.0f}, 1.0f, false, false},
    };
    for (const auto& c : cases) {
        // TestSphere checks the four sides only, so spheres past the far plane or short of the
        // near plane still pass. The one behind the eye fails even here, since it lies 7.07
        // outside the side planes.
        EXPECT_EQ(frustum.TestSphere(c.centre, c.radius), c.sides) << c.name;
        // TestSphereAll adds the near and far planes: a sphere at 100.5 with radius 0.25 starts at
        // 100.25, beyond 100, and one at 0.5 with radius 0.1 ends at 0.6, before 1.
        EXPECT_EQ(frustum.TestSphereAll(c.centre, c.radius), c.all) << c.name;
    }
}

TEST_F(View, BasesFollowTheLookPointTheAimPointAndTheGround) {
    // The eye-to-look vector is (0, 6, -8), of length 10, hence the camera forward (0, 0.6, -0.8).
    // The eye-to-aim vector is (8, 0, 0), so the two bases differ and a mix-up would show.
    buildView(35.0f, 1.0f, {0.0f, 0.0f, 10.0f}, {0.0f, 6.0f, 2.0f}, {0.0f, 0.0f, 1.0f}, {8.0f, 0.0f, 10.0f});
    const CViewInfo& v = getView();
    EXPECT_TRUE(vec3Near(v.forward[kCameraBasis], {0.0f, 0.6f, -0.8f}));
    EXPECT_TRUE(vec3Near(v.right[kCameraBasis], {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(vec3Near(v.up[kCameraBasis], {0.0f, 0.8f, 0.6f}));
    EXPECT_TRUE(vec3Near(v.forward[kAimBasis], {1.0f, 0.0f, 0.0f}));
    // Right is forward cross up: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    EXPECT_TRUE(vec3Near(v.right[kAimBasis], {0.0f, -1.0f, 0.0f}));
    // The ground basis is the camera forward with its height dropped and the rest brought back to
    // length 1, so (0, 0.6, -0.8) becomes (0, 1, 0).
    EXPECT_TRUE(vec3Near(v.forward[kGroundBasis], {0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(vec3Near(v.up[kGroundBasis], {0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(v.fov, 35.0f);
}

// ---------------------------------------------------------------- the renderer's transforms

class CShadowApp : public CTestGameApp {
public:
    // A plain member, so that one app object can be switched between the cases of the loop.
    bool follows = false;
    bool ShadowFollowsDistance() const override { return follows; }
};

TEST_F(View, TheCameraSetUpFeedsTheSceneViewsAndTheShadowBox) {
    ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
    // The checks read the frame log, so recording is on before the first frame is closed.
    renderer::setRecording(true);
    // The app is not passed to any call: being constructed is enough for the set-up to ask it for
    // ShadowFollowsDistance.
    CShadowApp app;
    setScreenSize(1280, 720);
    setViewParameters(35.0f, 0.2f, 80.0f);

    // The extent is the box's half size. With record values it is lo + blend x (hi - lo): 10 +
    // 0.25 x 10 = 12.5. Where hi is 0, the distance-following 40 stands in for it: 10 + 0.5 x 30 =
    // 25. Without record values a following box gets 40 at 100 away and 5 at 3 away, and a fixed
    // one stays at 5.
    const struct {
        const char* name;
        bool        follows;
        Vec3        lookAt;     // the aim point lies 8 beyond along +y
        float       lo, hi, blend;
        float       extent;
    } cases[] = {
        {"following, aim 100 away", true, {0.0f, 92.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 40.0f},
        {"following, aim 3 away", true, {0.0f, -5.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 5.0f},
        {"fixed", false, {0.0f, 92.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 5.0f},
        {"the record's extents blend", false, {0.0f, 92.0f, 0.0f}, 10.0f, 20.0f, 0.25f, 12.5f},
        {"an unset maximum is the followed one", true, {0.0f, 92.0f, 0.0f}, 10.0f, 0.0f, 0.5f, 25.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.follows = c.follows;
        CGameCameraPose record = cameraAt({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 35.0f);
        // Replaces the look point from cameraAt to move the aim point alone; the view still sits
        // at the origin looking along +y.
        record.lookAt  = c.lookAt;
        record.fromFov = c.lo;
        record.toFov   = c.hi;
        record.blend   = c.blend;
        setupCameraFromRecord(record);
        // Nothing is drawn in this test, so the four views are submitted by mask, one bit for each
        // view id, to appear in the frame log.
        renderer::submitMask((1u << kViewShadow) | (1u << kViewScene) | (1u << kViewSceneOnTop) |
                             (1u << kViewOverlay3D));
        renderer::frame();
        const renderer::CFrameLog& log = renderer::lastFrameLog();
        ASSERT_EQ(log.views.size(), 4u);
        // The log is read in view order, and the shadow view comes first among the four. The
        // assertion on its id guards the matrix checks that follow.
        const renderer::CLogView& shadow = log.views[0];
        ASSERT_EQ(shadow.id, kViewShadow);
        // An orthographic scale is one over the half extent, so an extent of 40 gives 0.025.
        // Elements 0 and 5 must agree because the box is square.
        EXPECT_NEAR(shadow.proj.m[0], 1.0f / c.extent, 1e-6f);
        EXPECT_NEAR(shadow.proj.m[5], 1.0f / c.extent, 1e-6f);
        EXPECT_FLOAT_EQ(shadow.proj.m[10], 1.0f / (-200.0f + 0.2f)) << "near -0.2, far -200";
        // The last element is 1 for an orthographic matrix and 0 for a perspective one, which
        // tells the two kinds apart.
        EXPECT_EQ(shadow.proj.m[15], 1.0f) << "an orthographic box";
        for (const renderer::CLogView& v : log.views) {
            if (v.id == kViewShadow) continue;
            // Compared exactly: the three other views must receive the very matrices that the
            // view's getters return, not recomputed ones.
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(v.proj.m[i], getProjection().m[i]) << int(v.id);
                EXPECT_EQ(v.view.m[i], getViewMatrix().m[i]) << int(v.id);
            }
            // The scene view and the on-top view are each tied to the shadow view, while the 3-D
            // overlay is tied to no other view.
            const int other = v.id == kViewOverlay3D ? renderer::kNoOtherView : static_cast<int>(kViewShadow);
            EXPECT_EQ(v.other, other) << int(v.id);
        }
    }
    EXPECT_EQ(getProjectionCopy().m[5], getProjection().m[5]);
    renderer::shutdown();
}

// The set-up asks the game's camera hook, which may rewrite the record;
// without a hook the defaults stand.
TEST_F(View, TheGamesCameraHookPlacesTheView) {
    struct CHookApp : CTestGameApp {
        bool UpdateGameCamera(CGameCameraPose& pose) override {
            pose.position  = {5.0f, 5.0f, 5.0f};
            pose.direction = {0.0f, 0.0f, -1.0f};
            // Looking straight down makes +z parallel to the view direction and leaves no right
            // axis to derive, so the hook supplies +y as up.
            pose.up        = {0.0f, 1.0f, 0.0f};
            return true;
        }
    };
    setDefaultViewPos({1.0f, 2.0f, 3.0f});
    setDefaultLookPos({1.0f, 2.0f, 0.0f});
    // No app of this test exists yet, so the view comes from the default eye and look points, here
    // three units straight down.
    setupCamera();
    EXPECT_TRUE(vec3Near(getView().eye, {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(vec3Near(getView().forward[kCameraBasis], {0.0f, 0.0f, -1.0f}));
    {
        // Constructing the app makes the next set-up call its hook; the block ends its life before
        // the test does.
        CHookApp app;
        setupCamera();
        EXPECT_TRUE(vec3Near(getView().eye, {5.0f, 5.0f, 5.0f}));
        // The hook leaves lookAt alone, yet the look point is (5, 5, 5) + (0, 0, -1). It follows
        // the direction, so a hook need not keep lookAt in step.
        EXPECT_TRUE(vec3Near(getView().look, {5.0f, 5.0f, 4.0f}));
        EXPECT_TRUE(vec3Near(getView().up[kCameraBasis], {0.0f, 1.0f, 0.0f}));
    }
}

// ---------------------------------------------------------------- map details

// Spheres of radius 0.5 on a lattice of the given size, row by row.
std::vector<Vec4> lattice(int columns, int rows) {
    std::vector<Vec4> spheres;
    // Instance i stands at column i % columns and row i / columns. On a grid of the same size its
    // cell index is therefore i itself.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) spheres.push_back({static_cast<float>(c), static_cast<float>(r), 0.0f, 0.5f});
    return spheres;
}

TEST_F(View, MapDetailsSortInstancesIntoHeldCells) {
    // Cell indices are bytes, and the largest grid, 16 x 16, uses 0 to 255 exactly. A larger grid
    // would not fit, which is why the counts are held to 16.
    std::vector<uint8_t> sixteen(256);
    for (int i = 0; i < 256; ++i) sixteen[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    std::vector<uint8_t> column(16);
    for (int i = 0; i < 16; ++i) column[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // The cells column lists one index for each instance, in instance order, as row x columns +
    // column. On the far edge both would come out as 16 and are held to 15, giving 15 x 16 + 15 =
    // 255.
    const struct {
        const char*          name;
        std::vector<Vec4>    instances;
        int                  columns, rows;
        int                  cellCount;
        std::vector<uint8_t> cells;
    } cases[] = {
        {"no instance", {}, 16, 16, 0, {}},
        {"16 x 16 use every index once", lattice(16, 16), 16, 16, 256, sixteen},
        {"counts 0 and 40 are held to 1 and 16", lattice(1, 16), 0, 40, 16, column},
        {"negative counts are held to 1", lattice(2, 2), -3, -3, 1, {0, 0, 0, 0}},
        // So far apart that the box's margin is lost in rounding: the far
        // instance lies on the box's far edge.
        {"the far edge belongs to the last row and column", {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0e8f, 1.0e8f, 0.0f, 1.0f}},
         16, 16, 256, {0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMapDetails details;
        // Filled beforehand to show that Build replaces the caller's list, also when there is no
        // instance and the result is empty.
        std::vector<uint8_t> cells = {7, 7, 7};
        details.Build(c.instances, c.columns, c.rows, cells);
        EXPECT_EQ(details.cellCount, c.cellCount);
        EXPECT_EQ(details.cells.size(), static_cast<size_t>(c.cellCount));
        EXPECT_EQ(cells, c.cells);
    }

    // A cell's sphere covers its instances' spheres.
    CMapDetails details;
    std::vector<uint8_t> cells;
    // On a 2 x 2 grid over roughly 0 to 10, the first two instances share cell 0 and the third
    // falls in row 1, column 1: 1 x 2 + 1 = 3. Cells 1 and 2 stay empty.
    details.Build({{0.0f, 0.0f, 0.0f, 0.5f}, {0.2f, 0.1f, 0.0f, 2.0f}, {10.0f, 10.0f, 0.0f, 0.5f}}, 2, 2, cells);
    ASSERT_EQ(cells, (std::vector<uint8_t>{0, 0, 3}));
    const Vec4& first = details.cells[0];
    for (const Vec4& s : {Vec4{0.0f, 0.0f, 0.0f, 0.5f}, Vec4{0.2f, 0.1f, 0.0f, 2.0f}}) {
        // The farthest point of an instance's sphere from the cell's centre is the distance
        // between centres plus the instance's radius. The cell radius must reach it, with 1e-5
        // left for rounding.
        const float reach = std::sqrt((s.x - first.x) * (s.x - first.x) + (s.y - first.y) * (s.y - first.y) +
                                      (s.z - first.z) * (s.z - first.z)) + s.w;
        EXPECT_GE(first.w + 1e-5f, reach);
    }
    // A radius of -1 marks a cell without instances. Zero would not do, since it could be a sphere
    // that is merely a point.
    EXPECT_EQ(details.cells[1].w, -1.0f) << "an empty cell";
    details.Release();
    EXPECT_EQ(details.cellCount, 0);
    EXPECT_TRUE(details.cells.empty());
}

TEST_F(View, OnlyOccupiedCellsInTheFrustumAreMarked) {
    CMapDetails details;
    std::vector<uint8_t> cells;
    // Two instances in opposite corners occupy the first and the last cell, so both ends of the
    // bit array are covered.
    details.Build({{0.0f, 0.0f, 0.0f, 0.5f}, {15.0f, 15.0f, 0.0f, 0.5f}}, 16, 16, cells);
    ASSERT_EQ(cells, (std::vector<uint8_t>{0, 255}));

    // A frustum that accepts everything marks the occupied cells only, and
    // leaves bits already set.
    uint8_t bits[kMapDetailBitBytes] = {};
    // Cell 5 holds no instance, so its bit can only survive if MarkVisible adds to the array and
    // does not clear it.
    bits[0] = 1u << 5;
    details.MarkVisible(CFrustum(), bits);
    for (int i = 0; i < kMapDetailMaxCells; ++i)
        EXPECT_EQ(mapDetailCellMarked(bits, i), i == 0 || i == 5 || i == 255) << i;

    // A box four units wide looking down on the first instance.
    CFrustum box;
    // The arguments are forward, right, up and eye, then left, right, bottom, top, near and far.
    // The box spans -2 to 2 in x and y from a height of 100, so the instance at (15, 15) lies well
    // outside.
    box.FromOrtho({0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, -2.0f, 2.0f, -2.0f,
                  2.0f, 0.2f, 200.0f);
    // A fresh array, because marks accumulate: reusing the first one would leave cell 255 set from
    // the call before.
    uint8_t seen[kMapDetailBitBytes] = {};
    details.MarkVisible(box, seen);
    EXPECT_TRUE(mapDetailCellMarked(seen, 0));
    EXPECT_FALSE(mapDetailCellMarked(seen, 255));
}

// ---------------------------------------------------------------- screen size

TEST_F(View, TheScreenSizeKeepsItsLastSizeWhenMinimised) {
    // The steps build on one another. A zero or negative value on either axis rejects the whole
    // size: 800 x -5 keeps the width at 1280 too, not just the height. The last step shows that a
    // valid size is taken again afterwards.
    const struct {
        int   width, height;
        int   keptWidth, keptHeight;
        float aspect, halfWidth;
    } steps[] = {
        {1280, 720, 1280, 720, 1.7777778f, 17.777778f},
        {1280, 0, 1280, 720, 1.7777778f, 17.777778f},     // minimised
        {0, 0, 1280, 720, 1.7777778f, 17.777778f},
        {800, -5, 1280, 720, 1.7777778f, 17.777778f},
        {800, 600, 800, 600, 1.3333334f, 13.333334f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        setScreenSize(s.width, s.height);
        const CScreenSize& r = getScreenSizeRecord();
        EXPECT_EQ(r.widthPixels, s.keptWidth);
        EXPECT_EQ(r.heightPixels, s.keptHeight);
        EXPECT_EQ(r.width, static_cast<float>(s.keptWidth));
        EXPECT_FLOAT_EQ(r.aspect, s.aspect);
        EXPECT_FLOAT_EQ(getAspectRatio(), s.aspect);
        // The half height stays 10 and the half width is 10 x aspect: 17.777778 at 1280 x 720 and
        // 13.333334 at 800 x 600.
        EXPECT_FLOAT_EQ(r.orthoHalfWidth, s.halfWidth);
        EXPECT_EQ(r.orthoHalfHeight, 10.0f);
    }
}

// ---------------------------------------------------------------- free camera

// The free camera switched on at a view from the origin along +y: right
// +x, up +z.
void freeCameraAtOrigin() {
    // The view is set first because the free camera takes over the current view when it is
    // switched on. The toggle needs it to be off beforehand. A failed assertion leaves only this
    // helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    setupCameraFromRecord(cameraAt({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 35.0f));
    ASSERT_TRUE(consoleExecute("freecamera toggle"));
    ASSERT_TRUE(isFreeCam());
}

TEST_F(View, FreeCameraKeysMoveAlongItsAxes) {
    ASSERT_NO_FATAL_FAILURE(freeCameraAtOrigin());
    // One update is a fixed step of 1/60 second, and the default speed is 35 units a second, so a
    // held key moves the camera 0.5833 units.
    const float s = 35.0f / 60.0f;
    const struct {
        const char* name;
        int         key;
        Vec3        moved;
    } keys[] = {
        {"A", 28, {-s, 0.0f, 0.0f}},       {"D", 31, {s, 0.0f, 0.0f}},        {"S", 46, {0.0f, -s, 0.0f}},
        {"W", 50, {0.0f, s, 0.0f}},        {"PageUp", 79, {0.0f, 0.0f, s}},   {"PadRT", 122, {0.0f, 0.0f, s}},
        {"PageDown", 80, {0.0f, 0.0f, -s}}, {"PadLT", 121, {0.0f, 0.0f, -s}}, {"another key", 10, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // The keys share one camera that keeps travelling, so each is judged by its displacement
        // and not by its position.
        const Vec3 before = freeCameraPosition();
        // The second argument is true for a release and false for a press.
        freeCameraKey(k.key, false);
        updateFreeCamera();
        EXPECT_TRUE(vec3Near(freeCameraPosition() - before, k.moved));
        freeCameraKey(k.key, true);
        // A key that stayed held would also spoil the next case, whose move would then be the sum
        // of both.
        const Vec3 held = freeCameraPosition();
        updateFreeCamera();
        EXPECT_TRUE(vec3Near(freeCameraPosition(), held)) << "released";
    }
}

TEST_F(View, WHeldForOneSecondMoves35Units) {
    ASSERT_NO_FATAL_FAILURE(freeCameraAtOrigin());
    // One press is enough: the key counts as held over all the updates until its release arrives,
    // giving 60 x 35 / 60 = 35 units. The looser tolerance allows for the rounding of 60
    // additions.
    freeCameraKey(50, false);
    for (int frame = 0; frame < 60; ++frame) updateFreeCamera();
    EXPECT_TRUE(vec3Near(freeCameraPosition(), {0.0f, 35.0f, 0.0f}, 1e-3f));
    EXPECT_TRUE(vec3Near(freeCameraDirection(), {0.0f, 1.0f, 0.0f}));

    ASSERT_TRUE(consoleExecute("freecamera setMoveSpeed 60"));
    // W is still held, and the new speed applies from the next update: 60 / 60 adds one unit to
    // the 35.
    updateFreeCamera();
    EXPECT_NEAR(freeCameraPosition().y, 36.0f, 1e-3f);
}

TEST_F(View, FreeCameraTurnsOnlyPastItsDeadZone) {
    // Stick values are 16-bit: 4915 / 32767 is 0.15 and must be ignored, 16384 / 32767 is 0.5 and
    // must turn. Mouse motion needs a button bit, where 1 turns and 4 moves: 10 x 0.11 x 35 / 60 =
    // 0.6417 units forward.
    const struct {
        const char* name;
        bool        mouseKeyboard;
        int16_t     lookX;
        float       mouseDx, mouseDy;
        uint32_t    buttons, previousButtons;
        bool        turns;
        float       forward;    // distance moved along the direction
    } cases[] = {
        {"pad look stick at 0.15", false, 4915, 0.0f, 0.0f, 0, 0, false, 0.0f},
        {"pad look stick at 0.5", false, 16384, 0.0f, 0.0f, 0, 0, true, 0.0f},
        {"mouse motion with button 1", true, 0, 1.0f, 0.0f, 1, 0, true, 0.0f},
        {"button 1 in the last frame's word", true, 0, 1.0f, 0.0f, 0, 1, true, 0.0f},
        {"mouse motion without a button", true, 0, 50.0f, 50.0f, 0, 0, false, 0.0f},
        {"button 4 moves instead", true, 0, 0.0f, 10.0f, 4, 0, false, 10.0f * 0.11f * 35.0f / 60.0f},
        {"the pad ignores the mouse", false, 0, 50.0f, 0.0f, 1, 0, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a camera that is off and unturned; without the reset, the toggle in the
        // helper would switch a running one off.
        freeCameraResetForTest();
        inputStateReset();
        ASSERT_NO_FATAL_FAILURE(freeCameraAtOrigin());
        setInputUsingMouseKeyboard(c.mouseKeyboard);
        setMouseButtonMasks(c.buttons, c.previousButtons);
        freeCameraSticks(0, 0, c.lookX, 0);
        freeCameraMouseMotion(c.mouseDx, c.mouseDy);
        updateFreeCamera();
        const Vec3 d = freeCameraDirection();
        // Compared exactly with the starting direction, so input inside the dead zone must leave
        // it untouched and not merely close.
        EXPECT_EQ(d.x != 0.0f || d.y != 1.0f || d.z != 0.0f, c.turns) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-5f);
        EXPECT_NEAR(freeCameraPosition().y, c.forward, 1e-5f);
    }
}

TEST_F(View, AGivenDirectionStaysUnnormalisedUntilTheNextTurn) {
    ASSERT_NO_FATAL_FAILURE(freeCameraAtOrigin());
    ASSERT_TRUE(consoleExecute("freecamera setDir 0 0 2"));
    // Without a turn the update leaves the direction as it was given, length 2 included.
    updateFreeCamera();   // no input: no turn
    EXPECT_TRUE(vec3Near(freeCameraDirection(), {0.0f, 0.0f, 2.0f}));
    // Motion turns the camera only with button 1 down, so the mask is needed for the motion to
    // count.
    setMouseButtonMasks(1, 0);
    freeCameraMouseMotion(5.0f, 0.0f);
    updateFreeCamera();
    // The turn brings the length from 2 to 1. Sideways motion turns about the vertical, which
    // leaves a direction pointing straight up where it is, so the length is the only change to
    // see.
    EXPECT_TRUE(vec3Near(freeCameraDirection(), {0.0f, 0.0f, 1.0f}));
}

TEST_F(View, FreeCameraCommand) {
    setupCameraFromRecord(cameraAt({1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, -0.8f}, 35.0f));
    // Each row gives the state after its line and builds on the rows before. Lines with missing
    // values or an unknown word change nothing, and the sub-command ignores case. Switching off
    // keeps the position and direction, switching on again takes them from the view and drops what
    // setPos and setDir gave, and a repeated off has no further effect.
    const struct {
        const char* line;
        bool        on;
        Vec3        position;
        Vec3        direction;
    } steps[] = {
        {"freecamera toggle", true, {1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, -0.8f}},   // starts at the view
        {"freecamera setPos 10 20 30", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.6f, -0.8f}},
        {"freecamera setDir 0 0 2", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera setPos 5 5", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera setDir 1", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera setMoveSpeed", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera nosuch 1 2 3", true, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera TOGGLE", false, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 2.0f}},
        {"freecamera toggle", true, {1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, -0.8f}},
        {"freecamera off", false, {1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, -0.8f}},
        {"freecamera off", false, {1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, -0.8f}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        // The result is not checked, since some of the lines are incomplete on purpose; what
        // counts is the state they leave.
        consoleExecute(s.line);
        EXPECT_EQ(isFreeCam(), s.on);
        EXPECT_TRUE(vec3Near(freeCameraPosition(), s.position));
        EXPECT_TRUE(vec3Near(freeCameraDirection(), s.direction));
    }
    ASSERT_TRUE(consoleExecute("freecamera setMoveSpeed 12"));
    ASSERT_TRUE(consoleExecute("freecamera setRotSpeed 2.5"));
    EXPECT_EQ(freeCamera().moveSpeed, 12.0f);
    EXPECT_EQ(freeCamera().rotateSpeed, 2.5f);
}

// ---------------------------------------------------------------- screen and world

TEST_F(View, TheCentreRayIsTheForwardAxisForBothCameraKinds) {
    setScreenSize(1280, 720);
    const Vec3 eye = {3.0f, 4.0f, 5.0f};
    const Vec3 forward = {0.6f, 0.0f, -0.8f};
    // The camera is set up again after each switch, so that the ray is read from a view built for
    // that kind of projection.
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        setOrthographicProjection(ortho);
        setupCameraFromRecord(cameraAt(eye, forward, 50.0f));
        Vec3 origin, direction;
        // (640, 360) is the middle of the screen, where both kinds agree: a perspective ray starts
        // at the eye, and the orthographic offset from the eye is zero.
        ASSERT_TRUE(screenToWorldRay(640.0f, 360.0f, origin, direction));
        EXPECT_TRUE(vec3Near(origin, eye));
        EXPECT_TRUE(vec3Near(direction, forward));
    }
}

// Away from the centre: the perspective ray through a pixel comes back to
// that pixel; the orthographic ray starts on the eye's plane, the box's
// half extents from the eye.
TEST_F(View, OffCentreRays) {
    setScreenSize(1280, 720);
    setViewParameters(60.0f, 0.01f, 10000.0f);
    const Vec3 eye = {0.0f, 0.0f, 10.0f};
    setupCameraFromRecord(cameraAt(eye, {0.0f, 1.0f, 0.0f}, 60.0f));
    // Two opposite corners and two uneven points, so that a flipped or swapped axis cannot cancel
    // out.
    const float pixels[][2] = {{0.0f, 0.0f}, {1280.0f, 720.0f}, {100.0f, 600.0f}, {1000.0f, 50.0f}};
    for (const auto& p : pixels) {
        Vec3 origin, direction;
        screenToWorldRay(p[0], p[1], origin, direction);
        float x = 0.0f, y = 0.0f;
        // A point 1000 units along the ray lies far beyond twice the near distance, 0.02, below
        // which worldToScreen refuses a point. The 0.1 pixel tolerance covers the rounding of the
        // way there and back.
        EXPECT_TRUE(worldToScreen(origin + direction * 1000.0f, x, y));
        EXPECT_NEAR(x, p[0], 0.1f);
        EXPECT_NEAR(y, p[1], 0.1f);
    }

    setOrthographicProjection(true);
    setupCameraFromRecord(cameraAt(eye, {0.0f, 1.0f, 0.0f}, 60.0f));
    Vec3 origin, direction;
    // Pixel (0, 0) is 17.777778 left of the eye and 10 above it, so the height is 10 + 10 = 20.
    // The origin's y stays 0, on the eye's plane, and the direction is the view's own because
    // orthographic rays are parallel.
    screenToWorldRay(0.0f, 0.0f, origin, direction);   // top left
    EXPECT_TRUE(vec3Near(origin, {-17.777778f, 0.0f, 20.0f}));
    EXPECT_TRUE(vec3Near(direction, {0.0f, 1.0f, 0.0f}));
}

TEST_F(View, WorldToScreen) {
    setScreenSize(1280, 720);
    setViewParameters(90.0f, 0.2f, 80.0f);
    setupCameraFromRecord(cameraAt({0.0f, -10.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 90.0f));
    const float w = 1280.0f, h = 720.0f;

    // In front: divided by clip z, 20 x 80.2 / 79.8 - 32 / 79.8 = 19.699248
    // at 20 units (not 20).
    const struct {
        // At 90 degrees the vertical scale is 1 and the horizontal one 720 / 1280 = 0.5625. The
        // second point gives x = (0.142772 x 0.5 + 0.5) x 1280 = 731.4 and y = (0.5 - 0.152290 x
        // 0.5) x 720 = 305.2, as y runs downwards on the screen.
        const char* name;
        Vec3        point;
        float       x, y;
    } front[] = {
        {"straight ahead", {0.0f, 10.0f, 0.0f}, 640.0f, 360.0f},
        {"20 ahead, off the axis", {5.0f, 10.0f, 3.0f}, (5.0f * 0.5625f / 19.699248f * 0.5f + 0.5f) * w,
         (0.5f - 3.0f / 19.699248f * 0.5f) * h},
    };
    for (const auto& c : front) {
        // Starts off the expected values, so outputs that were not written fail the comparison.
        float x = -1.0f, y = -1.0f;
        EXPECT_TRUE(worldToScreen(c.point, x, y)) << c.name;
        EXPECT_NEAR(x, c.x, 0.01f) << c.name;
        EXPECT_NEAR(y, c.y, 0.01f) << c.name;
    }
    float bx = 0.0f, by = 0.0f;
    // True means in front of the eye, not on the screen: this point lands near x = 9777, and
    // callers must check the screen bounds themselves.
    EXPECT_TRUE(worldToScreen({500.0f, 10.0f, 0.0f}, bx, by)) << "beside the screen, in front";
    EXPECT_GT(bx, w);

    // Behind the eye or within two near distances of it: false, and a
    // finite point at least 2 W or 2 H from the centre toward where the
    // point lies (-1 left or up, +1 right or down, 0 on the centre line).
    const struct {
        const char* name;
        Vec3        point;
        int         sideX, sideY;
    } unsafe[] = {
        {"straight behind", {0.0f, -20.0f, 0.0f}, 0, 1},   // straight below the centre
        {"at the eye", {0.0f, -10.0f, 0.0f}, 0, 1},
        {"behind, to the right and up", {5.0f, -20.0f, 2.0f}, -1, 1},   // mirrored through the eye
        {"behind, to the left and down", {-5.0f, -20.0f, -2.0f}, 1, -1},
        {"0.3 ahead, to the right and up", {0.1f, -9.7f, 0.05f}, 1, -1},
        {"0.3 ahead, to the left", {-0.1f, -9.7f, 0.0f}, -1, 0},
    };
    for (const auto& c : unsafe) {
        SCOPED_TRACE(c.name);
        float x = 0.0f, y = 0.0f;
        EXPECT_FALSE(worldToScreen(c.point, x, y));
        // Checked first, since a NaN would make the side comparisons below read as 0 and hide the
        // failure.
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << x << " " << y;
        const float dx = x - w * 0.5f, dy = y - h * 0.5f;
        EXPECT_TRUE(std::fabs(dx) >= 2.0f * w - 0.01f || std::fabs(dy) >= 2.0f * h - 0.01f) << x << " " << y;
        // Yields -1, 0 or 1, and treats anything within half a pixel of the centre line as being
        // on it.
        EXPECT_EQ((dx > 0.5f) - (dx < -0.5f), c.sideX) << x;
        EXPECT_EQ((dy > 0.5f) - (dy < -0.5f), c.sideY) << y;
    }
}

}  // namespace
