// 3-D menu elements: the "menu3d" command, the element update with its
// animation scripts, the two composition orders and the camera frame, and
// what is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/propFixtures.h"

namespace {

// Treats p as a row vector with w = 1: rows 0 to 2 of m carry the rotation and scale, and
// m[12..14] the translation, so the origin maps straight to (m[12], m[13], m[14]). The loop
// indexes from x and therefore needs x, y and z to lie next to each other in Vec3.
Vec3 transformPoint(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    for (int c = 0; c < 3; ++c)
        (&out.x)[c] = p.x * m.m[c] + p.y * m.m[4 + c] + p.z * m.m[8 + c] + m.m[12 + c];
    return out;
}

// Compares each axis on its own with an absolute tolerance of 1e-4, which absorbs the rounding of
// chained float matrices. A mismatch doesn't stop the test, and what tells which check it came
// from.
void expectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Menu elements live in global state, so the fixture empties that state on both sides of a test.
// Tests drive it through console lines, as a script would, and read back either the element's
// fields or what the draw sink recorded.
class Menu3D : public script_test::ScriptTest {
protected:
    // State left by an earlier test is dropped before the new files are mounted, so models,
    // scripts and materials load from this test's members and not from a cache.
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        test_packs::Members members = prop_test::propSceneMembers();
        // In each script both keyframes carry the same values, so the output is constant at
        // whatever time an update samples it and the tests can expect exact numbers.
        const test_packs::Members scripts = {
            // Holds its values for ten seconds.
            {"data/animScripts/pushX.txt", "absoluteTimes\nkf time 0 {\n offset 1 0 0\n}\nkf time 10 {\n offset 1 0 0\n}\n"},
            {"data/animScripts/pushY.txt", "absoluteTimes\nkf time 0 {\n offset 0 2 0\n}\nkf time 10 {\n offset 0 2 0\n}\n"},
            {"data/animScripts/grow.txt", "absoluteTimes\nkf time 0 {\n scale 2 2 2\n}\nkf time 10 {\n scale 2 2 2\n}\n"},
            {"data/animScripts/turn.txt", "absoluteTimes\nkf time 0 {\n rot 0 0 30\n}\nkf time 10 {\n rot 0 0 30\n}\n"},
            {"data/animScripts/echo.txt",
             "absoluteTimes\nkf time 0 {\n offset .cOffsetX 5 0\n}\nkf time 10 {\n offset .cOffsetX 5 0\n}\n"},
            // Ends after a tenth of a second.
            {"data/animScripts/blip.txt", "absoluteTimes\nkf time 0 {\n offset 0 0 7\n}\nkf time 0.1 {\n offset 0 0 7\n}\n"},
        };
        members.insert(members.end(), scripts.begin(), scripts.end());
        script_test::mountScripts(members);
        // Stands in for the eye: each drawn element adds one name and one world matrix in the same
        // call, so equal indices in the two vectors belong to the same element.
        setMenu3DDrawSinkForTest([this](const CMenu3DElement& e, const Matrix4& w) {
            drawn_.push_back(e.name);
            worlds_.push_back(w);
        });
    }
    // The sink goes first because its lambda holds this fixture's address, which is invalid once
    // the test object is gone.
    void TearDown() override {
        setMenu3DDrawSinkForTest(nullptr);
        reset();
        ScriptTest::TearDown();
    }
    // Elements are removed before the caches are emptied, so no element outlives the model,
    // animation or material it was built from.
    static void reset() {
        removeAllMenu3DElements();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }
    static void run(const std::string& line) { consoleExecute(line.c_str()); }
    // An unknown name records a failure but still yields a reference, to a shared static element,
    // so the test goes on instead of dereferencing null. That element is the same on each miss and
    // keeps whatever a test writes to it.
    static CMenu3DElement& element(const char* name) {
        CMenu3DElement* e = findMenu3DElement(name);
        EXPECT_NE(e, nullptr) << name;
        static CMenu3DElement none;
        return e != nullptr ? *e : none;
    }
    // Clears both records first, so the result covers one draw pass only. The names come back as a
    // copy in draw order; the matching matrices stay in worlds_ until the next call.
    std::vector<std::string> Draw() {
        drawn_.clear();
        worlds_.clear();
        menu3dDraw();
        return drawn_;
    }

    std::vector<std::string> drawn_;
    std::vector<Matrix4>     worlds_;
};

// Fragments of an element spec, written as keyword and value and joined with spaces after the
// element's name. The square has no skeleton and the walker has one, which decides whether an
// element gets an instance.
constexpr const char* kSquare = "model: square1m.amf";
constexpr const char* kWalker = "model: units/walker.amf";
constexpr const char* kRing   = "material: mat_Ring";

TEST_F(Menu3D, AddAndAddChildRefuseNamesInUseAnywhereInTheTree) {
    run(std::string("menu3d add Back ") + kSquare + " " + kRing);
    run("menu3d addChild Back Kid");
    ASSERT_NE(findMenu3DElement("Kid"), nullptr);

    // The three clashes differ in kind: a new root against an existing child, a child against its
    // own sibling name, and a root against a root.
    const char* lines[] = {"menu3d add Kid", "menu3d addChild Back Kid", "menu3d add Back"};
    for (const char* line : lines) {
        clearConsoleReports();
        run(line);
        // The refused name is the last word of the line: for "menu3d addChild Back Kid" the text
        // after the final space is "Kid".
        const std::string name = std::string(line).substr(std::string(line).rfind(' ') + 1);
        EXPECT_EQ(lastConsoleReport(), "menu3d - element '" + name + "' already exists") << line;
    }
    // menu3dElements() holds the roots only, so Back counts here and Kid is counted in Back's
    // children. Both sizes prove that a refused add left nothing behind.
    EXPECT_EQ(menu3dElements().size(), 1u);
    EXPECT_EQ(element("Back").children.size(), 1u);

    // A parent that does not exist adds nothing; too short lines do nothing.
    run("menu3d addChild Nobody Orphan");
    run("menu3d add");
    EXPECT_EQ(findMenu3DElement("Orphan"), nullptr);
    EXPECT_EQ(menu3dElements().size(), 1u);
}

TEST_F(Menu3D, TheSpecSetsModelInstanceMaterialsAndBinding) {
    run(std::string("menu3d add Flat ") + kSquare + " " + kRing + " material: mat_Missing cbinding: 3");
    // The ring is named twice and the line ends in a lone word without a value. Repeated materials
    // are both kept, giving two entries, and the odd word at the end does not spoil the pairs
    // before it.
    run(std::string("menu3d add Rig ") + kWalker + " " + kRing + " " + kRing + " dangling");
    CMenu3DElement& flat = element("Flat");
    ASSERT_NE(flat.model, nullptr);
    EXPECT_EQ(flat.instance, nullptr) << "no skeleton, no instance";
    EXPECT_EQ(flat.materials.size(), 1u) << "a missing material is left out";
    EXPECT_EQ(flat.controllerBinding, 3);
    CMenu3DElement& rig = element("Rig");
    ASSERT_NE(rig.instance, nullptr);
    EXPECT_TRUE(rig.instance->presentation);
    EXPECT_EQ(rig.materials.size(), 2u);
    // -1 is what an element holds when its spec has no cbinding.
    EXPECT_EQ(rig.controllerBinding, -1);

    clearConsoleReports();
    // Exactly one report is expected for the pair, so its value "red" must not be reported as a
    // second unknown keyword. The element is created all the same.
    run("menu3d add Odd colour: red");
    EXPECT_EQ(consoleReportCount(), 1) << "an unknown keyword is reported";
    EXPECT_NE(findMenu3DElement("Odd"), nullptr);
    clearConsoleReports();
    run("menu3d spin Flat");
    EXPECT_EQ(consoleReportCount(), 1) << "an unknown sub-command is reported";
}

TEST_F(Menu3D, OnlyVisibleElementsWithModelAndMaterialAreDrawn) {
    struct Case {
        std::string spec;
        bool        drawn;
    };
    // Walks the four combinations of model and material; only the one with both may reach the
    // sink.
    const Case cases[] = {
        {std::string(kSquare) + " " + kRing, true},
        {kSquare, false},
        {kRing, false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Frees the name E, since adding it again would be refused.
        removeAllMenu3DElements();
        run("menu3d add E " + c.spec + " ");
        run("menu3d addAnimScript E pushX");
        menu3dUpdate(0.1f);
        EXPECT_FLOAT_EQ(element("E").offset.x, 1.0f) << "updated whatever it draws: " << c.spec;
        EXPECT_EQ(Draw().size(), c.drawn ? 1u : 0u) << c.spec;
    }

    removeAllMenu3DElements();
    const std::string drawable = std::string(kSquare) + " " + kRing;
    run("menu3d add A " + drawable);
    run("menu3d addChild A B " + drawable);
    run("menu3d addChild B C " + drawable);
    run("menu3d add Z " + drawable);
    // Drawing goes depth first, each parent before its children and roots in the order they were
    // added, which puts C before the later root Z.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"A", "B", "C", "Z"}));
    run("menu3d setVisible B 0");
    EXPECT_EQ(Draw(), (std::vector<std::string>{"A", "Z"})) << "an invisible element hides its subtree";
    // Without a value, setVisible shows the element. C comes back with B because hiding B never
    // changed C's own setting.
    run("menu3d setVisible B");
    EXPECT_EQ(Draw().size(), 4u);
}

TEST_F(Menu3D, AnimatePlaysOnlyOnElementsWithAnInstance) {
    run(std::string("menu3d add Flat ") + kSquare);
    run(std::string("menu3d add Rig ") + kWalker);
    run("menu3d animate Flat spin.aaf");                    // no skeleton: nothing
    EXPECT_EQ(element("Flat").instance, nullptr);
    // The words after the animation are the play mode, the channel and the speed: channel 2 at
    // half speed. Channel 0 staying empty, checked below, shows that the number really picks the
    // channel.
    run("menu3d animate Rig spin.aaf playonce 2 0.5");
    CModelInstance* instance = element("Rig").instance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetChannelAnimName(2), "spin.aaf");
    ASSERT_NE(instance->Channel(2), nullptr);
    EXPECT_FLOAT_EQ(instance->Channel(2)->speed, 0.5f);
    EXPECT_EQ(instance->GetChannelAnimName(0), "");
}

// The steps build on each other: the root values set here stay in force to the end, while the
// animated transform carries over from one group of scripts to the next.
TEST_F(Menu3D, ScriptOutputsCombineByKind) {
    run("menu3d add E");
    run("menu3d setRootOffset E 10 0 0");
    run("menu3d setRootScale E 1 2 3");
    run("menu3d setRootRot E 0 0 15");
    CMenu3DElement& e = element("E");

    run("menu3d addAnimScript E pushX");
    run("menu3d addAnimScript E pushY");
    menu3dUpdate(0.1f);
    // Root and outputs add per axis: 10 + 1 = 11 and 0 + 2 = 2. The sum without the root is kept
    // apart in animatedOffset, which is what scripts can read back.
    expectNear(e.offset, {11.0f, 2.0f, 0.0f}, "two offsets add to the root");
    expectNear(e.animatedOffset, {1.0f, 2.0f, 0.0f}, "the animated offset is the sum alone");
    expectNear(e.scale, {1.0f, 2.0f, 3.0f}, "no scale output: the scale stays");
    expectNear(e.rotation, {0.0f, 0.0f, 15.0f}, "no rot output: the rotation stays");

    run("menu3d removeAnimScript E pushY");
    run("menu3d removeAnimScript E pushX");
    ASSERT_TRUE(e.scripts.empty());
    run("menu3d addAnimScript E grow");
    run("menu3d addAnimScript E turn");
    menu3dUpdate(0.1f);
    // The offset is still that of the removed push scripts, not the root's (10, 0, 0): a kind of
    // output that no script delivers is left as it was.
    expectNear(e.offset, {11.0f, 2.0f, 0.0f}, "a scale-only script leaves the offset");
    // Scale multiplies per axis, (1, 2, 3) x 2 = (2, 4, 6), whereas rotation adds angles, 15 + 30
    // = 45.
    expectNear(e.scale, {2.0f, 4.0f, 6.0f}, "scales multiply the root scale");
    expectNear(e.rotation, {0.0f, 0.0f, 45.0f}, "rotations add to the root");

    run("menu3d removeAnimScript E *");
    EXPECT_TRUE(e.scripts.empty());
    menu3dUpdate(0.1f);
    expectNear(e.offset, {11.0f, 2.0f, 0.0f}, "stopping all scripts keeps the transform");
    expectNear(e.scale, {2.0f, 4.0f, 6.0f}, "stopping all scripts keeps the transform");

    // A finished script is destroyed; its last output still counts.
    run("menu3d addAnimScript E blip");
    // A step of 0.5 is already past the script's end at 0.1, so its final values must be applied
    // even though no update falls inside its running time.
    menu3dUpdate(0.5f);
    menu3dUpdate(0.5f);
    EXPECT_TRUE(e.scripts.empty());
    EXPECT_FLOAT_EQ(e.offset.z, 7.0f);

    // Children update first, with their own scripts.
    run("menu3d addChild E Kid");
    run("menu3d addAnimScript Kid pushY");
    menu3dUpdate(0.1f);
    // A child's offset is relative to its parent: E's own offset is not added here and only enters
    // when the matrices are combined for drawing.
    expectNear(element("Kid").offset, {0.0f, 2.0f, 0.0f}, "the child's own script");
}

TEST_F(Menu3D, ScriptsReadTheAnimatedOffset) {
    run("menu3d add E");
    CMenu3DElement& e = element("E");
    // Set by hand to three different values, so that a mix-up of axes would show.
    e.animatedOffset = {4.0f, 5.0f, 6.0f};
    struct Case {
        const char* name;
        bool        resolved;
        float       value;
    };
    // Variable names match without regard to case. A name that is unknown or empty returns false,
    // and v then still reads zero.
    const Case cases[] = {{".cOffsetX", true, 4.0f}, {".COFFSETY", true, 5.0f}, {".cOffsetZ", true, 6.0f},
                          {".cRotX", false, 0.0f}, {"", false, 0.0f}};
    for (const Case& c : cases) {
        float v = 0.0f;
        EXPECT_EQ(e.Resolve(c.name, v), c.resolved) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    run("menu3d addAnimScript E echo 1 0");
    ASSERT_EQ(e.scripts.size(), 1u);
    menu3dUpdate(0.1f);
    // The script's offset names .cOffsetX, so it turns the 4 stored above into its own output and
    // the sum stays 4. Had the variable been read after the animated offset was cleared, x would
    // be 0.
    EXPECT_FLOAT_EQ(e.animatedOffset.x, 4.0f) << "read when the script started";
}

TEST_F(Menu3D, CompositionOrdersFollowTheirFormulas) {
    // The scale differs per axis on purpose: a uniform scale commutes with a rotation, and the two
    // composition orders could then not be told apart by it. These values must match the console
    // lines in the loop.
    const Vec3 s = {2.0f, 3.0f, 0.5f};
    const Vec3 o = {1.0f, -2.0f, 4.0f};
    const Vec3 angles = {10.0f, 20.0f, 30.0f};
    Matrix4 r = matIdentity();
    matrixRotateEulerXZY(r, angles.x, angles.y, angles.z);
    // A parent that both turns and moves shows that it is applied after the local transform; an
    // identity parent would hide a wrong order.
    Matrix4 parent = matIdentity();
    matrixRotateEulerXZY(parent, 0.0f, 0.0f, 90.0f);
    matSetTranslation(parent, {5.0f, 6.0f, 7.0f});

    for (bool inPlace : {false, true}) {
        removeAllMenu3DElements();
        run(std::string("menu3d add E ") + kSquare + " " + kRing);
        run("menu3d setRotateInPlace E " + std::string(inPlace ? "true" : "false"));
        run("menu3d setRootScale E 2 3 0.5");
        run("menu3d setRootRot E 10 20 30");
        run("menu3d setRootOffset E 1 -2 4");
        const CMenu3DElement& e = element("E");
        EXPECT_EQ(e.rotateInPlace, inPlace);
        const Matrix4 l = e.LocalMatrix(parent);
        // The matrix is checked by where it sends points, against the steps written out one by
        // one. The origin isolates the translation; the other two bring in scale and rotation.
        for (const Vec3& p : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 2.0f, 3.0f}, Vec3{-4.0f, 0.5f, 1.0f}}) {
            const Vec3 scaled = {p.x * s.x, p.y * s.y, p.z * s.z};
            Vec3 local;
            if (!inPlace) {
                // Scale, then offset, then rotation: the offset itself is rotated, so the
                // element's origin lands at o turned by r.
                local = transformPoint(scaled + o, r);               // orbits the parent origin
            } else {
                // Rotation, then scale, then offset: the element's origin lands exactly at o = (1,
                // -2, 4), whatever the angles are.
                const Vec3 turned = transformPoint(p, r);           // turns about its own origin
                local = Vec3{turned.x * s.x, turned.y * s.y, turned.z * s.z} + o;
            }
            expectNear(transformPoint(p, l), transformPoint(local, parent), inPlace ? "in place" : "orbit");
        }
    }
}

TEST_F(Menu3D, DrawAppliesTheCameraFrameAndFixedTransforms) {
    const std::string drawable = std::string(kSquare) + " " + kRing;
    run("menu3d add E " + drawable);
    run("menu3d setRootOffset E 1 2 3");
    run("menu3d addChild E Kid " + drawable);
    run("menu3d setRootOffset Kid 0 10 0");
    ASSERT_EQ(Draw().size(), 2u);
    const Matrix4 c = menu3dCameraFrame();
    const CViewInfo& view = getView();
    // The element's origin: eye + 1 right + 2 along the aim + 3 up.
    const Vec3 want = view.eye + view.right[kAimBasis] * 1.0f + view.forward[kAimBasis] * 2.0f +
                      view.up[kAimBasis] * 3.0f;
    expectNear(transformPoint({0.0f, 0.0f, 0.0f}, worlds_[0]), want, "element in the camera frame");
    // With no rotation or scale on E, the two offsets simply add: (1, 2, 3) + (0, 10, 0) = (1, 12,
    // 3), which the camera frame then carries into the world.
    expectNear(transformPoint({0.0f, 0.0f, 0.0f}, worlds_[1]), transformPoint({1.0f, 12.0f, 3.0f}, c),
               "the child sits under the parent's local matrix");

    // The six numbers are a position and three angles. They replace the root offset as well as the
    // camera frame, so (1, 2, 3) no longer appears in the result.
    run("menu3d setFixedTransform E 7 8 9 0 0 90");
    ASSERT_EQ(Draw().size(), 2u);
    expectNear(transformPoint({0.0f, 0.0f, 0.0f}, worlds_[0]), {7.0f, 8.0f, 9.0f}, "fixed: no camera frame");
    // Subtracting the position leaves the rotated x axis alone, which is compared with a matrix
    // built from the same angles.
    expectNear(transformPoint({1.0f, 0.0f, 0.0f}, worlds_[0]) - Vec3{7.0f, 8.0f, 9.0f},
               transformPoint({1.0f, 0.0f, 0.0f}, [] {
                   Matrix4 m = matIdentity();
                   matrixRotateEulerXZY(m, 0.0f, 0.0f, 90.0f);
                   return m;
               }()),
               "fixed: the rotation of its angles");
}

TEST_F(Menu3D, RemovingAChildTakesItOutOfItsParent) {
    run("menu3d add A");
    run("menu3d addChild A B");
    run("menu3d addChild B C");
    run("menu3d add Z");
    run("menu3d remove B");
    EXPECT_EQ(findMenu3DElement("B"), nullptr);
    EXPECT_EQ(findMenu3DElement("C"), nullptr) << "the subtree goes with it";
    EXPECT_TRUE(element("A").children.empty());
    // Both calls walk the whole tree, so a link to B left behind in A would be followed here.
    menu3dUpdate(0.1f);
    Draw();

    // An unknown name removes nothing. Removing A afterwards must leave its neighbour Z in the
    // root list.
    run("menu3d remove Nobody");
    run("menu3d remove A");
    EXPECT_EQ(findMenu3DElement("A"), nullptr);
    EXPECT_NE(findMenu3DElement("Z"), nullptr);
    run("menu3d addChild Z Y");
    // The star empties the root list, and Y goes along with its parent Z.
    run("menu3d remove *");
    EXPECT_TRUE(menu3dElements().empty());
}

}  // namespace
