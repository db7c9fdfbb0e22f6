// Core materials: the ".mtc" reader, the state word it makes, the cache by
// the name as requested and the preload lists. No render layer runs here,
// so programs are not looked at (tavoCoreMaterialGlTest.cpp builds them).

#include "TavoEngine/gfx/tavoCoreMaterial.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

using namespace renderer;

// Core materials and models are held in caches that outlast a single test, so both are emptied
// before and after each case. Otherwise a name loaded by one case would be found by the next
// without its file being read.
class CoreMaterials : public script_test::ScriptTest {
protected:
    // The base class is set up first and torn down last, so the caches are emptied while its
    // environment is in place.
    void SetUp() override {
        ScriptTest::SetUp();
        coreMaterialCacheResetForTest();
        model_test::resetModelCaches();
    }
    void TearDown() override {
        coreMaterialCacheResetForTest();
        model_test::resetModelCaches();
        ScriptTest::TearDown();
    }

    // Reads one core material file of the given text.
    std::unique_ptr<CCoreMaterial> Read(const std::string& text) {
        // Goes through loadCoreMaterial, which reads the file anew, and not through the cached
        // getCoreMaterial. That is why the same file name can serve each table row with different
        // text. The result is null if the text is refused.
        script_test::mountScripts({{"data/materials/core/t.mtc", text}});
        return loadCoreMaterial("t.mtc");
    }
};

// ---------------------------------------------------------------- the reader

TEST_F(CoreMaterials, LinesChangeTheStateByMeaning) {
    // The word a file gets from its core line alone. Expected values are built from it, so the
    // rows stay right if the default changes, as long as it has no blending and tests depth with
    // LESS.
    const uint64_t d = kStateDefault;
    struct Case {
        const char* name;
        const char* lines;       // after "core $fn"
        uint64_t    state;
        int         reports;     // unrecognised arguments
    };
    // Fields that hold a default must be masked out before the new value is ORed in, as for the
    // depth test and culling; blending starts empty and needs no mask. A second blendMode must
    // replace the field, since ORing both would mix the factor bits. In the GREATER, SOMETIMES row
    // the unknown name still overwrites GREATER and lands on LESS, which equals the default. Lines
    // with a wrong argument count leave the state alone and are reported.
    const Case cases[] = {
        {"defaults", "", d, 0},
        {"a later blendMode replaces the first",
         "blendMode SRC_ALPHA ONE_MINUS_SRC_ALPHA\nblendMode ONE ONE\n",
         d | stateBlend(BlendFactor::one, BlendFactor::one), 0},
        {"an unknown source factor is ONE", "blendMode BOGUS ZERO\n",
         d | stateBlend(BlendFactor::one, BlendFactor::zero), 0},
        {"source colour",
         "blendMode SRC_COLOR ONE_MINUS_SRC_COLOR\n", d | stateBlend(BlendFactor::srcColor, BlendFactor::invSrcColor), 0},
        {"factor names ignore case", "blendMode dst_alpha One_Minus_Dst_Alpha\n",
         d | stateBlend(BlendFactor::dstAlpha, BlendFactor::invDstAlpha), 0},
        {"more factors", "blendMode DST_COLOR ONE_MINUS_DST_COLOR\n",
         d | stateBlend(BlendFactor::dstColor, BlendFactor::invDstColor), 0},
        {"saturate", "blendMode SRC_ALPHA_SATURATE ZERO\n",
         d | stateBlend(BlendFactor::srcAlphaSat, BlendFactor::zero), 0},
        {"blendMode with one factor is reported", "blendMode ONE\n", d, 1},
        {"blendMode with three factors is reported", "blendMode ONE ONE ONE\n", d, 1},
        {"zFunction without a name is reported", "zFunction\n", d, 1},
        {"zFunction GEQUAL", "zFunction GEQUAL\n",
         (d & ~kStateDepthTestMask) | stateDepthTest(DepthTest::gequal), 0},
        {"zFunction ALWAYS then EQUAL", "zFunction ALWAYS\nzFunction EQUAL\n",
         (d & ~kStateDepthTestMask) | stateDepthTest(DepthTest::equal), 0},
        {"an unknown depth function is LESS", "zFunction GREATER\nzFunction SOMETIMES\n", d, 0},
        {"write masks", "noZWrite\nnoAlphaWrite\nnoColorWrite\n",
         d & ~(kStateDepthWrite | kStateAlphaWrite | kStateRgbWrite), 0},
        {"no multisampling, lines", "noMSAA\nlines\n", (d & ~kStateMsaa) | kStateLines, 0},
        {"no culling", "noCullFace\n", (d & ~kStateCullMask) | stateCull(Cull::none), 0},
        {"front faces culled", "cullFrontFaces\n",
         (d & ~kStateCullMask) | stateCull(Cull::counterClockwise), 0},
        {"flag keywords take any count", "noZWrite please\n", d & ~kStateDepthWrite, 0},
        {"keywords ignore case", "NOZWRITE\nBlendMode ONE ZERO\n",
         (d & ~kStateDepthWrite) | stateBlend(BlendFactor::one, BlendFactor::zero), 0},
        {"unknown keywords are reported", "shine 1\nglow\n", d, 2},
        {"'#' and '//' comments, blank lines", "# noZWrite\n\n  // noMSAA\nlines // noZWrite\nnoAlphaWrite # lines\n",
         (d & ~kStateAlphaWrite) | kStateLines, 0},
        {"a later core line starts over", "noZWrite\ncore $fn\nlines\n", d | kStateLines, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        // The core line goes in front because a file without one gives no material. A row that has
        // its own core line therefore tests a second one, which drops what came before it.
        const auto m = Read(std::string("core $fn\n") + c.lines);
        ASSERT_NE(m, nullptr);
        // The whole word is compared, so a keyword that touches a bit outside its own field fails
        // too.
        EXPECT_EQ(m->state, c.state) << std::hex << m->state << " want " << c.state;
        EXPECT_EQ(consoleReportCount(), c.reports) << lastConsoleReport();
        // Checked on the word as bound, with the alpha reference filled in, since that is what
        // drawing uses.
        EXPECT_TRUE(stateWordValid(m->DrawState()));
    }
}

// The first name gets the prefix "vs_" and the second "fs_", with the spelling kept as written.
// The skinned and wiggle flags follow from "skin" or "wiggle" within the vertex name in either
// case, as MeshSkinUnlit shows.
TEST_F(CoreMaterials, ShaderNamesAndFlags) {
    struct Case {
        const char* line;
        const char* vs;
        const char* fs;
        bool        skinned, wiggle;
        int         reports;
    };
    // Names beyond the second are ignored, but a single name is reported and sets neither shader,
    // so a material is not left with half a pair.
    const Case cases[] = {
        {"shaders meshskin mesh", "vs_meshskin", "fs_mesh", true, false, 0},
        {"shaders meshwiggle meshunlit", "vs_meshwiggle", "fs_meshunlit", false, true, 0},
        {"shaders MeshSkinUnlit MeshUnlit", "vs_MeshSkinUnlit", "fs_MeshUnlit", true, false, 0},
        {"shaders shadowpassalphawiggle x extra", "vs_shadowpassalphawiggle", "fs_x", false, true, 0},
        {"shaders mesh/meshteam", "vs_mesh", "fs_meshteam", false, false, 0},          // '/' separates
        {"shaders ui,a font", "vs_ui,a", "fs_font", false, false, 0},                 // ',' does not
        {"shaders mesh", "", "", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearConsoleReports();
        const auto m = Read(std::string("core $fn\n") + c.line + "\n");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->vertexShader, c.vs);
        EXPECT_EQ(m->fragmentShader, c.fs);
        EXPECT_EQ(m->skinned, c.skinned);
        EXPECT_EQ(m->wiggle, c.wiggle);
        EXPECT_EQ(consoleReportCount(), c.reports);
    }
}

// Without these lines a material casts shadows and does not alpha-test them.
TEST_F(CoreMaterials, ShadowFlags) {
    struct Case {
        const char* lines;
        bool        casts, alphaTested;
        int         reports;
    };
    // Numbers and words are both accepted as truth values, and a later line overrides an earlier
    // one: "1" followed by "f" ends as false. A keyword without a value is reported and keeps the
    // default.
    const Case cases[] = {
        {"", true, false, 0},
        {"castsShadows 0\nshadowAlphaTest true\n", false, true, 0},
        {"castsShadows false\nshadowAlphaTest 1\nshadowAlphaTest f\n", false, false, 0},
        {"castsShadows\nshadowAlphaTest\n", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        clearConsoleReports();
        const auto m = Read(std::string("core $fn\n") + c.lines);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->castsShadows, c.casts);
        EXPECT_EQ(m->shadowAlphaTest, c.alphaTested);
        EXPECT_EQ(consoleReportCount(), c.reports);
    }
}

// The file keeps the mark; a bind writes the reference x 255, truncated.
TEST_F(CoreMaterials, AlphaTestReferenceWhenBound) {
    // Keeps two things apart: alphaRef as the file gave it, unclamped, and the 8-bit field that
    // DrawState derives from it.
    struct Case {
        const char* lines;
        float       alphaRef;
        uint8_t     bound;      // the state word's alpha field at a bind
    };
    // Truncation shows in 0.5 x 255 = 127.5, bound as 127, and 0.9 x 255 = 229.5, bound as 229.
    // Unclamped, 2.5 would give 637, which does not fit in 8 bits. The first row and the NEVER row
    // both have alphaRef 1.0 but bind 0 and 255, so the reference alone does not tell whether the
    // material is alpha-tested.
    const Case cases[] = {
        {"", 1.0f, 0},                                   // not alpha-tested
        {"alphaTest GREATER 0.5\n", 0.5f, 127},
        {"alphaTest LEQUAL 0.9\n", 0.9f, 229},           // the comparison does not matter
        {"alphaTest NEVER 1\n", 1.0f, 255},
        {"alphaTest GREATER 0\n", 0.0f, 0},
        {"alphaTest GREATER 2.5\n", 2.5f, 255},          // held within 0..1, never wrapped
        {"alphaTest GREATER -0.5\n", -0.5f, 0},
        {"alphaTest GREATER\n", 1.0f, 0},                // reported, no change
        {"alphaTest GREATER 0.5 0.7\n", 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto m = Read(std::string("core $fn\n") + c.lines);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->alphaRef, c.alphaRef);
        const uint64_t bound = m->DrawState();
        // Shifted down to compare plain numbers; the line after it checks that the remaining bits
        // match the stored state.
        EXPECT_EQ((bound & kStateAlphaRefMask) >> kStateAlphaRefShift, c.bound);
        EXPECT_EQ(bound & ~kStateAlphaRefMask, m->state & ~kStateAlphaRefMask) << "only the field changes";
    }
}

TEST_F(CoreMaterials, TheReferenceSetLaterIsWhatABindWrites) {
    auto m = Read("core $fn\nalphaTest GREATER 0.9\n");
    ASSERT_NE(m, nullptr);
    // Changed after loading. A field fixed at load time would still bind 229 for the 0.9 in the
    // file; 127 shows that DrawState works from the current alphaRef.
    m->alphaRef = 0.5f;
    EXPECT_EQ((m->DrawState() & kStateAlphaRefMask) >> kStateAlphaRefShift, 127u);
}

TEST_F(CoreMaterials, FilesThatGiveNone) {
    struct Case {
        const char* name;
        const char* text;
    };
    // A core line must have exactly one name after it. With none or two the whole file is refused,
    // even if the lines that follow are well formed.
    const Case cases[] = {
        {"no core line", "shaders mesh mesh\nnoZWrite\n"},
        {"core with a third token", "core $fn extra\nshaders mesh mesh\n"},
        {"core alone", "core\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), nullptr) << c.name;
    // A missing file, a name leading out of the material folder and a null name give null as well,
    // so callers of the reader must check its result.
    EXPECT_EQ(loadCoreMaterial("missing.mtc"), nullptr);
    EXPECT_EQ(loadCoreMaterial("../t.mtc"), nullptr);
    EXPECT_EQ(loadCoreMaterial(nullptr), nullptr);
}

// ---------------------------------------------------------------- the cache

TEST_F(CoreMaterials, NamesAreCachedAsRequested) {
    script_test::mountScripts({
        {"data/materials/core/default2D.mtc", "core $fn\nshaders ui ui\nnoZWrite\n"},
    });
    // The file is found whatever the case of the name, while the cache compares names exactly, so
    // the two spellings become separate objects with equal contents. No default has been set here,
    // so a non-null result cannot be the fallback.
    CCoreMaterial* upper = getCoreMaterial("default2D.mtc");
    CCoreMaterial* lower = getCoreMaterial("default2d.mtc");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower) << "one file, two entries";
    EXPECT_EQ(upper->name, "default2D.mtc");
    EXPECT_EQ(lower->name, "default2d.mtc");
    EXPECT_EQ(lower->state, upper->state);
    // With the pack gone the files cannot be read again, so equal pointers mean the entries came
    // from the cache.
    unmountAllPacks();   // found again without the file
    EXPECT_EQ(getCoreMaterial("default2D.mtc"), upper);
    EXPECT_EQ(getCoreMaterial("default2d.mtc"), lower);
}

// The fallback exists only after setDefaultCoreMaterial has run. Until then a failed name gives
// null, and afterwards it gives the shared default, which callers cannot tell from success except
// by comparing pointers.
TEST_F(CoreMaterials, FailuresGiveTheDefaultAndAreNotCached) {
    script_test::mountScripts({
        {"data/materials/core/default.mtc", "core $fn\nshaders mesh mesh\n"},
        {"data/materials/core/broken.mtc", "shaders mesh mesh\n"},
    });
    // Before the default exists, unrecognised names give none.
    for (const char* name : {"nothing.mtc", "broken.mtc", "default2D.mtc", "../default.mtc"})
        EXPECT_EQ(getCoreMaterial(name), nullptr) << name;

    setDefaultCoreMaterial();   // no base list in this pack: reported, nothing else
    CCoreMaterial* fallback = defaultCoreMaterial();
    ASSERT_NE(fallback, nullptr);
    // The default is an ordinary cache entry too: asking for it by name gives the same object.
    EXPECT_EQ(fallback, getCoreMaterial("default.mtc"));
    for (const char* name : {"nothing.mtc", "broken.mtc", "default2D.mtc"})
        EXPECT_EQ(getCoreMaterial(name), fallback) << name;

    // The name that failed is read again once its file exists.
    script_test::mountScripts({{"data/materials/core/default2D.mtc", "core $fn\nlines\n"}});
    // This name has failed twice by now. Had the fallback been stored under it, the new file would
    // go unread and the default would come back.
    CCoreMaterial* late = getCoreMaterial("default2D.mtc");
    ASSERT_NE(late, fallback);
    EXPECT_EQ(late->state, kStateDefault | kStateLines);
}

TEST_F(CoreMaterials, TheDefaultRunsTheBaseList) {
    script_test::mountScripts({
        {"data/materials/core/default.mtc", "core $fn\n"},
        {"data/materials/core/font.mtc", "core $fn\nshaders ui font\n"},
        {"data/materials/core/CorePreloadBase.txt", "core font.mtc\n"},
    });
    // Loads the default and also runs the base list lying beside it, whose one line names
    // font.mtc.
    setDefaultCoreMaterial();
    CCoreMaterial* font = getCoreMaterial("font.mtc");
    unmountAllPacks();
    EXPECT_EQ(getCoreMaterial("font.mtc"), font) << "cached by the base list";
    // The default in this pack names no shaders, so this name can only have come from font.mtc
    // itself.
    EXPECT_EQ(font->fragmentShader, "fs_font");
}

// ---------------------------------------------------------------- preload lists

TEST_F(CoreMaterials, PreloadListLoadsEachKind) {
    // The material is named without its extension and the others with it. The loadTexture line is
    // not a known keyword and the last core line lacks a name.
    script_test::mountScripts({
        {"data/materials/core/mesh.mtc", "core $fn\nshaders mesh mesh\n"},
        {"data/materials/rock.mtl", "new $fn\n"},
        {"data/meshes/rock.amf", model_test::amf("box - 1 1 1\n")},
        {"data/animation/spin.aaf", model_test::aaf("track Gun\nkey 0 0 0 2\n")},
        {"data/lists/all.txt",
         "# every kind, and what is read past\n"
         "core mesh.mtc\n"
         "loadMaterial rock\n"
         "LoadModel rock.amf   # keywords ignore case\n"
         "loadAnim spin.aaf\n"
         "loadTexture rock.dds\n"
         "core\n"},
    });
    clearConsoleReports();
    // Bad lines are reported and passed over; the run still counts as a success because the list
    // itself could be read.
    EXPECT_TRUE(runPreloadList("data/lists/all.txt"));
    EXPECT_EQ(consoleReportCount(), 2) << "the unknown line and the core line without a name";

    CCoreMaterial* mesh = getCoreMaterial("mesh.mtc");
    CMaterial* rock = findMaterial("rock");
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(rock, nullptr);
    // Taken before getModel is called, so the one model counted was loaded by the list.
    const int models = modelCacheSize();
    EXPECT_EQ(models, 1);
    unmountAllPacks();   // what the list loaded stays
    EXPECT_EQ(getCoreMaterial("mesh.mtc"), mesh);
    EXPECT_NE(getModel("rock.amf"), nullptr);
    EXPECT_NE(getAnimation("spin.aaf"), nullptr);
    // An unchanged count shows that getModel above found the existing entry and did not add one.
    EXPECT_EQ(modelCacheSize(), models);
}

// A list that cannot be opened returns false with one report, and a null path returns false too.
TEST_F(CoreMaterials, AMissingListIsAFailure) {
    clearConsoleReports();
    EXPECT_FALSE(runPreloadList("data/materials/core/none.txt"));
    EXPECT_EQ(consoleReportCount(), 1);
    EXPECT_FALSE(runPreloadList(nullptr));
}

// ---------------------------------------------------------------- the game's data

// Every core material the game ships reads without a report, names a
// shader pair of the set, and is listed in one of the two preload lists
// (each once).
TEST_F(CoreMaterials, TheGameCoreMaterialsRead) {
    // Reads the source tree directly, not a built pack, so an edited material is checked without
    // packing the data first.
    const std::string folder = std::string(QUORVEL_SOURCE_DIR) + "/data/materials/core";
    test_packs::Members members;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string leaf = entry.path().filename().string();
        // Everything in the folder is mounted, including the preload lists that the calls below
        // need; the names to check are limited to the ".mtc" files.
        members.push_back({"data/materials/core/" + leaf, test_packs::readTextFile(entry.path())});
        if (entry.path().extension() == ".mtc") names.push_back(leaf);
    }
    script_test::mountScripts(members);

    clearConsoleReports();
    // Also runs the base list, so together with runPreloadList below both lists are covered by the
    // single report count of 0.
    setDefaultCoreMaterial();
    ASSERT_NE(defaultCoreMaterial(), nullptr);
    EXPECT_TRUE(runPreloadList(kCorePreloadList));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    // Guards against a wrong or nearly empty folder, for which the loop below would pass without
    // checking much.
    ASSERT_GE(names.size(), 20u);

    // Counts the exact lines "core NAME" in a list's source text. The leading keyword and the
    // closing newline keep a name from matching inside a longer one. A line with extra spaces or a
    // trailing comment, or a last line without a newline, is not counted.
    const auto listed = [&](const char* list, const std::string& name) {
        const std::string text = test_packs::sourceText(std::string(list));
        int count = 0;
        // The search resumes one character after each hit, so a repeated line is counted again.
        for (size_t at = text.find("core " + name + "\n"); at != std::string::npos;
             at = text.find("core " + name + "\n", at + 1))
            ++count;
        return count;
    };
    unmountAllPacks();   // every one must be cached by now
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CCoreMaterial* m = getCoreMaterial(name.c_str());
        ASSERT_NE(m, nullptr);
        // The default is loaded by setDefaultCoreMaterial and is equal to itself, so neither check
        // fits it. For the others, a name missing from the cache would come back as the default,
        // since its file is unmounted.
        if (name != "default.mtc") {
            EXPECT_NE(m, defaultCoreMaterial()) << "not read";
            // The sum is 0 for a name in neither list and 2 for one in both or listed twice, so 1
            // rules out both mistakes.
            EXPECT_EQ(listed(kCorePreloadBaseList, name) + listed(kCorePreloadList, name), 1);
        }
        // The prefixed name is also the source file's name: vs_mesh has to exist as vs_mesh.glsl
        // and must not be empty. The fragment shader is checked the same way.
        EXPECT_TRUE(test_packs::sourceText("data/shaders/glslSrc/" + m->vertexShader + ".glsl").size() > 0)
            << m->vertexShader;
        EXPECT_TRUE(test_packs::sourceText("data/shaders/glslSrc/" + m->fragmentShader + ".glsl").size() > 0)
            << m->fragmentShader;
        EXPECT_TRUE(stateWordValid(m->DrawState()));
    }
}

}  // namespace
