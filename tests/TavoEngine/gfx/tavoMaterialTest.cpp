// Materials: the ".mtl" reader over a small data tree (core materials and
// one-pixel textures of distinct colours), the cache, clones, the bind as
// the null back end's frame log shows it, and the game's own materials as
// the build packs them.

#include "TavoEngine/gfx/tavoMaterial.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using namespace renderer;

// A 1 x 1 RGBA8 DDS file of one colour.
std::string ddsOfColour(uint32_t rgba) {
    // The bytes are taken from the top of the number down, so 0xFF0000FF gives red 255, green 0,
    // blue 0, alpha 255 on a host of either byte order.
    const uint8_t pixel[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    CTextureDesc desc;
    desc.width = desc.height = 1;
    desc.surfaces.push_back({pixel, 4});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encodeDds(desc, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// The data tree every case reads: core materials, textures "a" to "d",
// "s", "q" and "tile" (data/textures) and the specular default.
script_test::Members baseTree() {
    // Material "t" and the other test files build on these three cores. "mesh" leaves the flags at
    // their defaults, "cut" adds an alpha test at 0.9, and "sway" turns shadow casting off and
    // wiggle on, so a flag copied from a core can be told from a default.
    return {
        {"data/materials/core/mesh.mtc", "core $fn\nshaders mesh mesh\n"},
        {"data/materials/core/cut.mtc", "core $fn\nshaders mesh mesh\nalphaTest GREATER 0.9\n"},
        {"data/materials/core/sway.mtc", "core $fn\nshaders meshwiggle mesh\ncastsShadows 0\n"},
        {"data/textures/a.dds", ddsOfColour(0xFF0000FF)},
        {"data/textures/b.dds", ddsOfColour(0x00FF00FF)},
        {"data/textures/c.dds", ddsOfColour(0x0000FFFF)},
        {"data/textures/d.dds", ddsOfColour(0xFFFF00FF)},
        {"data/textures/s.dds", ddsOfColour(0x00FFFFFF)},
        {"data/textures/q.dds", ddsOfColour(0xFF00FFFF)},
        {"data/textures/tile.dds", ddsOfColour(0x404040FF)},
        {"data/obj/debug/nospec.dds", ddsOfColour(0x808080FF)},
    };
}

// Starts each test with the null back end and empty material, core and texture caches. No files
// are mounted by SetUp; a test calls mount or readOne for the tree it needs.
class Materials : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // A renderer left open by an earlier test is closed first, so that init below starts from
        // nothing.
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        clearTextureCache();
    }
    void TearDown() override {
        clearMaterialCache();   // before the textures its materials point at
        coreMaterialCacheResetForTest();
        clearTextureCache();
        // The renderer goes down after the caches, since the textures in them hold handles it gave
        // out.
        shutdown();
        ScriptTest::TearDown();
    }

    // The base tree plus the given files.
    static void mount(const script_test::Members& extra) {
        // Dropping the packs first means a second mount in one test replaces the earlier tree
        // instead of adding to it. Materials already cached are not touched by this.
        unmountAllPacks();
        script_test::Members all = baseTree();
        all.insert(all.end(), extra.begin(), extra.end());
        script_test::mountScripts(all);
    }

    // The texture a name gives; null for "".
    static CTexture* tex(const char* name) {
        // Cases compare the result with a material's slot by pointer. That works because the
        // texture cache hands out one object per name, and null for "" stands for an empty slot in
        // the tables.
        return name[0] != '\0' ? getTexture(name, true, 0) : nullptr;
    }

    // Reads "data/materials/t.mtl" holding "new $fn" and the lines.
    static CMaterial* readOne(const std::string& lines, const std::string& before = "") {
        // Without this the second row of a table would get the "t" cached by the first row instead
        // of reading its own file. A pointer from an earlier call must not be used after it.
        clearMaterialCache();
        // "$fn" becomes the file's name without its extension, here "t", which is the name asked
        // for next. What is in `before` comes ahead of that line and so belongs to no material.
        mount({{"data/materials/t.mtl", before + "new $fn\n" + lines}});
        return getMaterial("t");
    }
};

// ---------------------------------------------------------------- names and the cache

TEST_F(Materials, FileNamesAndTheRequestedName) {
    mount({
        {"data/materials/defaultMaterial.mtl", "new $fn\n"},
        {"data/materials/sub/looks.v2.mtl", "new $fn\n"},
        {"data/materials/pair.mtl", "new left\nnew right\n"},
    });
    struct Case {
        const char* request;   // to getMaterial
        const char* name;      // the material found; "" = none
    };
    // The rows share one cache and depend on their order: "left" is found only because the request
    // for "pair" just before it read pair.mtl, and "sub/looks.v2" because the row above it read
    // that file.
    const Case cases[] = {
        {"defaultMaterial", "defaultMaterial"},
        {"DEFAULTMATERIAL", "defaultMaterial"},        // the same entry, whatever the case
        {"defaultMaterial.mtl", ""},                   // the file defines "defaultMaterial" only
        {"sub/looks.v2.mtl", ""},                      // "$fn" is "sub/looks.v2"
        {"sub/looks.v2", "sub/looks.v2"},              // read earlier; now found in the cache
        {"pair", ""},                                  // the file defines two other names
        {"left", "left"},                              // ... which are cached now
        {"missing", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const CMaterial* m = getMaterial(c.request);
        if (c.name[0] == '\0') {
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            // The name keeps the spelling of the file, not of the request: asking for
            // "DEFAULTMATERIAL" still gives "defaultMaterial".
            EXPECT_EQ(m->name, c.name);
        }
    }
    EXPECT_EQ(findMaterial("DefaultMaterial"), getMaterial("defaultMaterial"));
    EXPECT_EQ(getMaterial("defaultMaterial")->sourcePath, "data/materials/defaultMaterial.mtl");
    // A request that finds nothing may still add entries, as "pair" does with its two, but it
    // leaves none under the name requested.
    EXPECT_EQ(materialCacheCount(), 4) << "defaultMaterial, sub/looks.v2, left, right";

    // The reader takes a file name with its extension, although getMaterial gave null for this
    // same string: getMaterial also needs a material of exactly the requested name.
    EXPECT_TRUE(loadMaterialFile("defaultMaterial.mtl", false)) << "the start-up form";
    EXPECT_FALSE(loadMaterialFile("missing", false));
    EXPECT_EQ(findMaterial("never"), nullptr) << "find never loads";
}

TEST_F(Materials, FileNamesBreakingTheNameRuleAreRefused) {
    mount({{"data/materials/ok.mtl", "new $fn\n"}});
    // One name for each way to break the rule: climbing at the start, an absolute path, climbing
    // in the middle, and a control character. The first and third would lead to the existing
    // ok.mtl if they were followed, so the refusal comes from the name itself and not from a
    // missing file.
    for (const char* name : {"../materials/ok", "/data/materials/ok", "sub/../ok", "o\x01k"}) {
        SCOPED_TRACE(name);
        clearConsoleReports();
        EXPECT_FALSE(loadMaterialFile(name, false));
        EXPECT_EQ(getMaterial(name), nullptr);
        // Both calls above may report, so the test asks for at least one report and not for an
        // exact count.
        EXPECT_GE(consoleReportCount(), 1);
        // A missing file also makes the load return false; the word in the report is what tells a
        // refusal from that.
        EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
    }
}

// ---------------------------------------------------------------- the lines of a material

TEST_F(Materials, LinesOfAMaterial) {
    struct Case {
        const char* name;
        const char* before;      // lines before "new $fn"
        const char* lines;       // after it
        Vec4        diffuse;
        bool        casts;
        bool        alphaTested;
        bool        wiggle;
        const char* core;        // the core's file name; "" = none
        int         reports;
    };
    // The default colour, and also what must remain when a diffuse line is rejected for having too
    // few numbers.
    const Vec4 white = {1, 1, 1, 1};
    // Lines take effect in the order they stand, and a core line copies the core's flags at that
    // point. With "core sway.mtc" alone casts is false; "castsShadows 1" after it makes casts true
    // again while wiggle stays true. "castsShadows 0" ahead of "core mesh.mtc" is lost, since the
    // core's own value, true, replaces it.
    const Case cases[] = {
        {"defaults", "", "", white, true, false, false, "", 0},
        {"diffuse of three: alpha 1", "", "diffuse 1 0 0\n", {1, 0, 0, 1}, true, false, false, "", 0},
        {"diffuse of four", "", "diffuse 1 0 0 0.5\n", {1, 0, 0, 0.5f}, true, false, false, "", 0},
        {"diffuse of two is reported", "", "diffuse 1 0\n", white, true, false, false, "", 1},
        {"ambient is accepted", "", "ambient 0.2 0.2 0.2\n", white, true, false, false, "", 0},
        {"ambient too short", "", "ambient 0.2\n", white, true, false, false, "", 1},
        {"keywords ignore case", "", "DIFFUSE 0 0 1\nCastsShadows false\n", {0, 0, 1, 1}, false, false, false, "", 0},
        {"shadow alpha test", "", "shadowAlphaTest 1\n", white, true, true, false, "", 0},
        {"core copies its flags", "", "core sway.mtc\n", white, false, false, true, "sway.mtc", 0},
        {"core overrides an earlier castsShadows", "", "castsShadows 0\ncore mesh.mtc\n", white, true, false, false,
         "mesh.mtc", 0},
        {"castsShadows after core wins", "", "core sway.mtc\ncastsShadows 1\n", white, true, false, true, "sway.mtc",
         0},
        {"core without a name", "", "core\n", white, true, false, false, "", 1},
        {"a core name breaking the name rule", "", "core ../core/mesh.mtc\n", white, true, false, false, "", 1},
        {"lines before the first new are read past", "diffuse 0 0 0 0\nbogus\n", "", white, true, false, false, "",
         0},
        {"unknown lines are reported", "", "glossy 1\nnew a b\n", white, true, false, false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports add up over calls, so each row starts its count from zero.
        clearConsoleReports();
        const CMaterial* m = readOne(c.lines, c.before);
        ASSERT_NE(m, nullptr);
        // Exact comparison is fine here: the colours use only 0, 0.5 and 1, which a float holds
        // without rounding.
        EXPECT_EQ(m->diffuse.x, c.diffuse.x);
        EXPECT_EQ(m->diffuse.y, c.diffuse.y);
        EXPECT_EQ(m->diffuse.z, c.diffuse.z);
        EXPECT_EQ(m->diffuse.w, c.diffuse.w);
        EXPECT_EQ(m->castsShadows, c.casts);
        EXPECT_EQ(m->shadowAlphaTest, c.alphaTested);
        EXPECT_EQ(m->wiggle, c.wiggle);
        if (c.core[0] == '\0') {
            EXPECT_EQ(m->core, nullptr);
        } else {
            ASSERT_NE(m->core, nullptr);
            EXPECT_EQ(m->core->name, c.core);
        }
        // The count is exact, so a row with 0 also fails when an accepted line is reported, not
        // just when a bad one is missed.
        EXPECT_EQ(consoleReportCount(), c.reports) << lastConsoleReport();
        EXPECT_EQ(m->textures[kSlotSpecular], tex("debug/nospec.dds")) << "specular starts as the default";
    }
}

TEST_F(Materials, MapsBlock) {
    // The symbols must be set before the files are read, because names are expanded during the
    // read. "escape" would lead to the existing texture "a" if its path were followed, so its row
    // shows the name rule applied after expansion.
    symSet("_Arg1_", "b");
    symSet("look", "c");
    symSet("escape", "../textures/a");
    struct Case {
        const char* name;
        const char* block;                   // between "maps {" and "}"
        const char* slots[kMaterialSlots];   // colour, tile, remap, specular, cube; "" = empty
        int         reports;
    };
    // A bare name goes to the first empty slot among colour, tile and remap, never to specular or
    // cube. With "tile b", "a", "c", the first line fills tile, "a" goes to colour, and "c" skips
    // the filled tile for remap. In the last row both keyword lines are refused with a report
    // each, so colour is still empty for "d" and specular keeps its default. An unknown flag costs
    // a report but not the texture.
    const Case cases[] = {
        {"bare names fill colour, tile, remap; a fourth is ignored", "a\nb\nc\nd\n",
         {"a", "b", "c", "debug/nospec.dds", ""}, 0},
        {"a bare name takes the first empty slot", "tile b\na\nc\n", {"a", "b", "c", "debug/nospec.dds", ""}, 0},
        {"every keyword", "color a\ntile b\nremap c\nspecular s\ncube q\n", {"a", "b", "c", "s", "q"}, 0},
        {"keywords ignore case", "COLOR a\nSpecular s\n", {"a", "", "", "s", ""}, 0},
        {"a later line wins its slot", "color a\ncolor d\n", {"d", "", "", "debug/nospec.dds", ""}, 0},
        {"known flags", "color a uvClamp noFilter\ncube q uvClamp\nb uvClamp\n",
         {"a", "b", "", "debug/nospec.dds", "q"}, 0},
        {"unknown flags are reported; bare names know no noFilter", "color a shiny\nb noFilter\n",
         {"a", "b", "", "debug/nospec.dds", ""}, 2},
        {"a keyword alone is a bare name", "tile\n", {"tile", "", "", "debug/nospec.dds", ""}, 0},
        {"names expanded by the symbols", "color @_Arg1_@\n$look\n", {"b", "c", "", "debug/nospec.dds", ""}, 0},
        {"an expanded name breaking the name rule", "color $escape\nspecular /abs\nd\n",
         {"d", "", "", "debug/nospec.dds", ""}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        const CMaterial* m = readOne(std::string("maps {\n") + c.block + "}\ndiffuse 0 1 0\n");
        ASSERT_NE(m, nullptr);
        for (int slot = 0; slot < kMaterialSlots; ++slot) EXPECT_EQ(m->textures[slot], tex(c.slots[slot])) << slot;
        // The default is 1, so a 0 can only come from the diffuse line that follows the closing
        // brace.
        EXPECT_EQ(m->diffuse.x, 0.0f) << "the lines after the block belong to the material again";
        EXPECT_EQ(consoleReportCount(), c.reports) << lastConsoleReport();
    }
}

TEST_F(Materials, ASecondFileAndAReload) {
    mount({
        {"data/materials/first.mtl", "new shared\ncore cut.mtc\ndiffuse 0 0 1\nmaps {\na\nspecular s\ncube q\n}\n"},
        {"data/materials/second.mtl", "new Shared\nmaps {\nb\n}\n"},
    });
    ASSERT_TRUE(loadMaterialFile("first", false));
    // This pointer is held through both loads below; the test relies on the reader changing the
    // cached material and not replacing it.
    CMaterial* shared = findMaterial("shared");
    ASSERT_NE(shared, nullptr);
    CCoreMaterial* cut = shared->core;
    ASSERT_NE(cut, nullptr);

    // Without reload the second file's lines go on top.
    ASSERT_TRUE(loadMaterialFile("second", false));
    // "Shared" and "shared" are one entry, since names are matched without regard to case. The
    // entry keeps the name and path from the file that made it.
    EXPECT_EQ(findMaterial("shared"), shared);
    EXPECT_EQ(materialCacheCount(), 1);
    EXPECT_EQ(shared->name, "shared");
    EXPECT_EQ(shared->sourcePath, "data/materials/first.mtl");
    // Colour still holds "a", so the second file's bare "b" falls through to tile. The specular,
    // cube and core set by the first file stay as they were.
    const CTexture* added[kMaterialSlots] = {tex("a"), tex("b"), nullptr, tex("s"), tex("q")};
    for (int slot = 0; slot < kMaterialSlots; ++slot) EXPECT_EQ(shared->textures[slot], added[slot]) << slot;
    EXPECT_EQ(shared->core, cut);

    // A reload starts the material again in place: only the second file's
    // texture, specular back to its default, no core; the colour stays.
    ASSERT_TRUE(loadMaterialFile("second", true));
    EXPECT_EQ(findMaterial("shared"), shared) << "holders keep the same material";
    // The slots were emptied before the file was read, so the same bare "b" now lands in colour.
    const CTexture* reloaded[kMaterialSlots] = {tex("b"), nullptr, nullptr, tex("debug/nospec.dds"), nullptr};
    for (int slot = 0; slot < kMaterialSlots; ++slot) EXPECT_EQ(shared->textures[slot], reloaded[slot]) << slot;
    EXPECT_EQ(shared->core, nullptr);
    EXPECT_EQ(shared->diffuse.z, 1.0f);

    // A reload of a name not yet cached defines it.
    mount({{"data/materials/late.mtl", "new $fn\nmaps {\nc\n}\n"}});
    // The mount above took first.mtl and second.mtl out of the tree, but this load needs only
    // late.mtl.
    ASSERT_TRUE(loadMaterialFile("late", true));
    ASSERT_NE(findMaterial("late"), nullptr);
    EXPECT_EQ(findMaterial("late")->textures[kSlotColor], tex("c"));
}

TEST_F(Materials, CloneSharesCoreAndTexturesButIsNotCached) {
    mount({{"data/materials/hull.mtl",
            "new $fn\ncore sway.mtc\ncastsShadows 1\nshadowAlphaTest 1\ndiffuse 0.5 0.5 0.5 0.25\n"
            "maps {\na\nb\ncube q\n}\n"}});
    CMaterial* hull = getMaterial("hull");
    ASSERT_NE(hull, nullptr);
    const int cached = materialCacheCount();
    // The caller owns the clone. No cache will free it, so the test holds it in a unique_ptr.
    std::unique_ptr<CMaterial> red(hull->Clone("hullRed"));
    ASSERT_NE(red, nullptr);
    EXPECT_NE(red.get(), hull);
    EXPECT_EQ(red->name, "hullRed");
    EXPECT_EQ(red->sourcePath, hull->sourcePath);
    EXPECT_EQ(red->core, hull->core);
    for (int slot = 0; slot < kMaterialSlots; ++slot) EXPECT_EQ(red->textures[slot], hull->textures[slot]) << slot;
    EXPECT_EQ(red->diffuse.w, 0.25f);
    // The core has castsShadows 0 and the material's later line set it to 1. A clone that took its
    // flags from the core again would be false here.
    EXPECT_TRUE(red->castsShadows);
    EXPECT_TRUE(red->shadowAlphaTest);
    EXPECT_TRUE(red->wiggle);
    EXPECT_EQ(findMaterial("hullRed"), nullptr);
    EXPECT_EQ(materialCacheCount(), cached);
    // Core and textures are shared by pointer, while the colour is held by value, so this write
    // must not reach the original.
    red->diffuse = {1, 0, 0, 1};
    EXPECT_EQ(hull->diffuse.x, 0.5f) << "the colour is the clone's own";
}

// ---------------------------------------------------------------- the bind

std::string shaderBytes(ShaderKind kind) {
    // Both kinds get the same empty main; only the kind stored in the container differs.
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, "#version 330 core\nvoid main() {}\n", bytes, error)) << error;
    return bytes;
}

// Kept outside the fixture because the flush hook is a plain function with no object to write to.
// MaterialBind's SetUp resets both before each test.
int g_flushes = 0;
std::vector<const CMaterial*> g_flushedUnder;   // the current material at each flush
void countFlush() {
    ++g_flushes;
    // Read during the flush itself, so the list shows whether Bind flushes before or after it
    // changes the current material.
    g_flushedUnder.push_back(currentImmediateMaterial());
}

// Adds to the base fixture what a bind needs to show up in the frame log: recording, the shader
// uniforms, a program on the cores, and a counter in place of the batch flush. The materials in
// looks.mtl are loaded before each test, so the cases can use findMaterial.
class MaterialBind : public Materials {
protected:
    void SetUp() override {
        // The base set-up comes first because programs and uniforms can only be made once the
        // renderer is open.
        Materials::SetUp();
        setRecording(true);
        createShaderUniforms();
        const std::string vs = shaderBytes(ShaderKind::vertex), fs = shaderBytes(ShaderKind::fragment);
        program_ = createProgram(createVertexShader(copy(vs.data(), uint32_t(vs.size()))),
                                 createFragmentShader(copy(fs.data(), uint32_t(fs.size()))));
        ASSERT_TRUE(isValid(program_));
        g_flushes = 0;
        g_flushedUnder.clear();
        setMaterialFlushForTest(countFlush);
        mount({
            {"data/materials/looks.mtl",
             "new full\ncore mesh.mtc\ndiffuse 0.25 0.5 0.75 1\nmaps {\ncolor a\ntile b\nremap c\nspecular s\ncube q\n}\n"
             "new bare\ncore mesh.mtc\n"
             "new cutA\ncore cut.mtc\nnew cutB\ncore cut.mtc\n"
             "new solidA\ncore mesh.mtc\n"
             "new coreless\n"},
        });
        // Mounting reads no materials and findMaterial never loads, so the file is read here once
        // for the cases below.
        ASSERT_TRUE(loadMaterialFile("looks", false));
        // The shader folder is not set up here: every core draws with one
        // program made for the test.
        for (const char* name : {"full", "bare", "cutA", "solidA"}) findMaterial(name)->core->program = program_;
    }
    void TearDown() override {
        // The hook outlives the fixture unless it is taken out, and would go on counting in later
        // tests.
        setMaterialFlushForTest(nullptr);
        // Shaders are dropped while the renderer is still open; the base TearDown closes it.
        forgetShaders();
        Materials::TearDown();
    }

    // The draws of view 2 after binding the material and submitting once.
    static std::vector<CLogDraw> drawWith(CMaterial& m) {
        m.Bind();
        submit(2);
        // Ending the frame on each call means the log holds this one submit and no draws from an
        // earlier call.
        frame();
        for (const CLogView& v : lastFrameLog().views)
            if (v.id == 2) return v.draws;
        // No entry for view 2 gives an empty list, the same as a view without draws.
        return {};
    }

    ProgramHandle program_;
};

TEST_F(MaterialBind, TexturesGoToTheirStagesWithTheirSamplers) {
    struct Case {
        // Indexed by stage, not by slot. The first four slots match their stages, but the cube
        // slot, index 4, binds at stage 5.
        const char* material;
        bool        used[kMaxTextureStages];   // stages 0..5
    };
    const Case cases[] = {
        {"full", {true, true, true, true, false, true}},   // stage 4 is the shadow map's
        {"bare", {false, false, false, true, false, false}},
    };
    // Also indexed by stage. The "" at stage 4 is never looked up, since no row marks that stage
    // as used.
    const char* const samplers[kMaxTextureStages] = {"u_texColor", "u_texTiled", "u_texColorRemap", "u_texSpecular",
                                                     "", "u_texCube"};
    // Each filled slot gets an image of its own colour, made here so that
    // the frame log tells the five apart.
    std::vector<std::unique_ptr<CTexture>> images;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        CMaterial* m = findMaterial(c.material);
        // The loop variable is a reference to the slot's pointer, so the assignment at its end
        // changes the material itself.
        for (CTexture*& slot : m->textures) {
            if (slot == nullptr) continue;
            // The first byte is the running number of the image, so "full" gets 0 to 4 and the
            // specular default of "bare" gets 5.
            const uint8_t pixel[4] = {uint8_t(images.size()), 0x40, 0x80, 0xFF};
            CTextureDesc desc;
            desc.width = desc.height = 1;
            desc.surfaces.push_back({pixel, 4});
            images.push_back(std::make_unique<CTexture>());
            images.back()->handle = createTexture(desc, 0);
            ASSERT_TRUE(isValid(images.back()->handle));
            // The slot keeps a bare pointer. It stays good when the vector grows, because the
            // vector moves its unique_ptrs and not the textures they own.
            slot = images.back().get();
        }
        const std::vector<CLogDraw> draws = drawWith(*m);
        ASSERT_EQ(draws.size(), 1u);
        const CLogDraw& d = draws[0];
        std::vector<uint64_t> seen;
        for (int stage = 0; stage < kMaxTextureStages; ++stage) {
            if (!c.used[stage]) {
                // A sampler of 0 in the log means nothing was bound at the stage.
                EXPECT_EQ(d.stages[stage].sampler, 0u) << stage;
                continue;
            }
            EXPECT_EQ(d.stages[stage].sampler, hashName(samplers[stage])) << stage;
            EXPECT_NE(d.stages[stage].texture, 0u) << stage;
            // Comparing with the stages before it catches one slot's image bound at two stages,
            // which the check for a non-zero texture would let through.
            for (uint64_t t : seen) EXPECT_NE(d.stages[stage].texture, t) << "each slot its own image, stage " << stage;
            seen.push_back(d.stages[stage].texture);
        }
        EXPECT_NE(d.program, 0u);
        EXPECT_EQ(d.state, m->core->state);
        // Without this flag a draw that never set the uniform would pass, as the loop would then
        // compare nothing. In "full" the components 0.25, 0.5, 0.75 and 1 all differ, so a swapped
        // pair shows as well.
        bool diffuseSeen = false;
        for (const CLogUniform& u : d.uniforms) {
            if (u.name != "u_matDiffuse") continue;
            diffuseSeen = true;
            ASSERT_EQ(u.values.size(), 4u);
            EXPECT_EQ(u.values[0], m->diffuse.x);
            EXPECT_EQ(u.values[1], m->diffuse.y);
            EXPECT_EQ(u.values[2], m->diffuse.z);
            EXPECT_EQ(u.values[3], m->diffuse.w);
        }
        EXPECT_TRUE(diffuseSeen);
    }
}

// The reference lives in the core: set through one material, every
// material on that core binds it; a core that is not alpha-tested keeps
// its field clear.
TEST_F(MaterialBind, AlphaReferenceIsSharedThroughTheCore) {
    CMaterial* a = findMaterial("cutA");
    CMaterial* b = findMaterial("cutB");
    CMaterial* solid = findMaterial("solidA");
    // Everything below rests on the two materials getting the same core object from the core
    // cache.
    ASSERT_EQ(a->core, b->core);
    b->core->program = program_;
    auto alphaField = [](const std::vector<CLogDraw>& draws) -> uint64_t {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns a number. The fallback 0xFFFF matches none of the values expected below, so a
        // missing draw fails there too.
        EXPECT_EQ(draws.size(), 1u);
        return draws.empty() ? 0xFFFF : (draws[0].state & kStateAlphaRefMask) >> kStateAlphaRefShift;
    };
    // The reference is scaled by 255 and the fraction cut off: 0.9 gives 229.5 and so 229, and 0.5
    // below gives 127.5 and so 127, where rounding would give 128.
    EXPECT_EQ(alphaField(drawWith(*b)), 229u) << "the file's 0.9";
    a->SetAlphaRef(0.5f);
    EXPECT_EQ(alphaField(drawWith(*b)), 127u);
    EXPECT_EQ(alphaField(drawWith(*a)), 127u);
    a->SetAlphaRef(7.0f);
    EXPECT_EQ(alphaField(drawWith(*b)), 255u) << "held within 0..1";
    EXPECT_EQ(a->alphaRef, 1.0f);
    // The mesh core has no alphaTest line, so setting a reference must leave the field in its
    // state at 0.
    solid->SetAlphaRef(0.5f);
    EXPECT_EQ(alphaField(drawWith(*solid)), 0u);

    // A material without a core keeps the value and binds no state.
    CMaterial* coreless = findMaterial("coreless");
    coreless->SetAlphaRef(0.25f);
    EXPECT_EQ(coreless->alphaRef, 0.25f);
}

TEST_F(MaterialBind, AChangeOfMaterialFlushesTheBatchFirst) {
    CMaterial* a = findMaterial("full");
    CMaterial* b = findMaterial("bare");
    struct Step {
        CMaterial* bind;
        int        flushes;      // so far
    };
    // A bind flushes only when the material differs from the current one. The first bind counts
    // too, since the current material is still null; repeating a or b adds nothing, and going back
    // to a flushes again.
    const Step steps[] = {{a, 1}, {a, 1}, {b, 2}, {b, 2}, {a, 3}};
    for (const Step& s : steps) {
        s.bind->Bind();
        EXPECT_EQ(g_flushes, s.flushes) << s.bind->name;
        EXPECT_EQ(currentImmediateMaterial(), s.bind);
    }
    // Each flush drew what was batched under the material current before.
    EXPECT_EQ(g_flushedUnder, (std::vector<const CMaterial*>{nullptr, a, b}));

    // A clone that goes away is no longer current; the cache reset clears it too.
    std::unique_ptr<CMaterial> clone(a->Clone("fullCopy"));
    clone->Bind();
    EXPECT_EQ(currentImmediateMaterial(), clone.get());
    // Destroying the clone clears the current material, so no pointer to a freed object is left
    // behind.
    clone.reset();
    EXPECT_EQ(currentImmediateMaterial(), nullptr);
    // Binding a cached material first gives the reset something to clear; after the reset neither
    // a nor b may be used.
    b->Bind();
    clearMaterialCache();
    EXPECT_EQ(currentImmediateMaterial(), nullptr);
}

TEST_F(MaterialBind, AMaterialWithoutACoreDrawsNothing) {
    CMaterial* coreless = findMaterial("coreless");
    ASSERT_NE(coreless, nullptr);
    EXPECT_EQ(coreless->core, nullptr);
    // The submit in drawWith still runs, so the empty list shows that a submit after such a bind
    // records no draw.
    EXPECT_TRUE(drawWith(*coreless).empty());
}

// ---------------------------------------------------------------- the game's materials

TEST(GameMaterials, EveryNamedMaterialLoadsFromTheBasePack) {
    // The pack is a product of the build, so it has to be built before this test can run.
    const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
    ASSERT_TRUE(std::filesystem::exists(pack)) << pack;
    unmountAllPacks();
    setFileEnableTavoFS(true);
    ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();
    // There is no fixture here, so the test opens the renderer and empties the caches itself, in
    // the fixture's order.
    if (isInitialized()) shutdown();
    ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
    clearMaterialCache();
    coreMaterialCacheResetForTest();
    clearTextureCache();

    struct Case {
        const char* name;
        const char* core;
    };
    // Each row pairs a material with the file name of its core. Several materials may share one
    // core, as the two debug line materials and the two fonts do.
    const Case cases[] = {
        {"defaultMaterial", "mesh.mtc"},
        {"defaultMaterial2D", "default2D.mtc"},
        {"defaultMaterial2DNoTexBlendStd", "color2D.mtc"},
        {"menu2DGreyed", "menu2DBlendStd.mtc"},
        {"physDebugLines", "debugLines.mtc"},
        {"navMeshDebug", "debugLines.mtc"},
        {"mat_font2dbase", "font.mtc"},
        {"mat_font3dbase", "font.mtc"},
        {"menu2D", "menu2D.mtc"},
        {"menu2DBlendStd", "menu2DBlendStd.mtc"},
        {"menu2DBlendStdAlphaTest", "menu2DBlendStdAlphaTest.mtc"},
        {"menu2DBlendAdd", "menu2DBlendAdd.mtc"},
        {"menu2DBlendColorAdd", "menu2DBlendColorAdd.mtc"},
        {"menu2DBlendDestColor", "menu2DBlendDestColor.mtc"},
        {"menu2DBlendNoneAlphaTest", "menu2DBlendNoneAlphaTest.mtc"},
        {"blur", "blur.mtc"},
        {"blurzoom", "blurzoom.mtc"},
        {"interlace", "interlace.mtc"},
        {"mat_particleDefault", "particle.mtc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        const CMaterial* m = getNamedMaterial(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, c.name);
        ASSERT_NE(m->core, nullptr);
        EXPECT_EQ(m->core->name, c.core);
        // No row is exempt: the 2D and font materials have a specular texture too, since the slot
        // starts with the default.
        EXPECT_NE(m->textures[kSlotSpecular], nullptr);
        // The material reader itself found nothing to complain about.
        EXPECT_EQ(lastConsoleReport().find("[msg: material"), std::string::npos) << lastConsoleReport();
        EXPECT_EQ(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
    }
    // The position in this list is the index getMenuMaterial takes, so the order matters.
    const char* const menu[] = {"menu2D", "menu2DBlendStd", "menu2DBlendStdAlphaTest", "menu2DBlendAdd",
                                "menu2DBlendColorAdd", "menu2DBlendDestColor", "menu2DBlendNoneAlphaTest"};
    for (int i = 0; i < 7; ++i) {
        // Checked on its own because two nulls would pass the comparison below.
        ASSERT_NE(getMenuMaterial(i), nullptr) << i;
        // findMaterial does not load, so this relies on the loop above having read all seven
        // materials.
        EXPECT_EQ(getMenuMaterial(i), findMaterial(menu[i])) << i;
    }
    // The indices just outside 0 to 6 on either side give null.
    EXPECT_EQ(getMenuMaterial(-1), nullptr);
    EXPECT_EQ(getMenuMaterial(7), nullptr);

    // Materials go before the cores and textures they point at, and the renderer closes only after
    // its resources have been dropped.
    clearMaterialCache();
    coreMaterialCacheResetForTest();
    clearTextureCache();
    forgetShaders();
    shutdown();
    unmountAllPacks();
}

}  // namespace
