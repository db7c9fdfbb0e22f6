// The game's core materials on the OpenGL back end, in a desktop window on
// a private X server (tests/support/privateDisplay.h): every ".mtc" of the
// base pack as the build wrote it reads, and its shader pair builds a
// program that links. Without a display the cases skip.

#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "tests/support/glWindowTest.h"


namespace {

using namespace renderer;

std::vector<std::pair<int, std::string>> g_fatals;
void recordFatal(int code, const char* message) { g_fatals.emplace_back(code, message != nullptr ? message : ""); }

void collectName(const char* fileName, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(fileName);
}

class CoreMaterialsGl : public CGlWindowTest {
protected:
    void SetUp() override {
        const std::string why = OpenDisplay("tavoCoreGl_");
        if (!why.empty()) GTEST_SKIP() << why;
        unmountAllPacks();
        ASSERT_TRUE(mountPack(BasePack().c_str())) << lastFileError();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        g_fatals.clear();
        std::string error;
        window_ = osCreateWindow("Quorvel", OsRect{0, 0, 320, 180}, false, error);
        ASSERT_TRUE(window_) << error;
        ASSERT_TRUE(init(BackEnd::openGl, recordFatal, nullptr, window_.get()));
        ASSERT_TRUE(reset(320, 180, 0));

        listPackFolder("data/materials/core", "mtc", collectName, &names_);
    }

    void TearDown() override {
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        resetGraphicsForTest();
        shutdown();
        window_.reset();
        unmountAllPacks();
        CloseDisplay();
    }

    std::vector<std::string>   names_;   // the ".mtc" files of the base pack
};

// The shader of the packed set, as the plain (highest quality) binary.
ShaderHandle packedShader(const std::string& name, bool vertex) {
    std::string path = "data/shaders/glsl/" + name + ".bin";
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CMemReader file;
    if (!fileOpen(path.c_str(), file, 0)) {
        ADD_FAILURE() << path << " is not in the base pack";
        return {};
    }
    const Memory* mem = copy(file.Data(), static_cast<uint32_t>(file.Size()));
    return vertex ? createVertexShader(mem) : createFragmentShader(mem);
}

// Each core material of the game reads (not the default in its place) and
// its two shaders, from the pack, link into a program.
TEST_F(CoreMaterialsGl, EveryGameCoreMaterialNamesAPairThatLinks) {
    ASSERT_GE(names_.size(), 20u);
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        const std::unique_ptr<CCoreMaterial> m = loadCoreMaterial(name.c_str());
        ASSERT_NE(m, nullptr);
        g_fatals.clear();
        const ProgramHandle p =
            createProgram(packedShader(m->vertexShader, true), packedShader(m->fragmentShader, false));
        EXPECT_TRUE(isValid(p)) << m->vertexShader << " + " << m->fragmentShader
                                << (g_fatals.empty() ? "" : ": " + g_fatals[0].second);
        EXPECT_TRUE(g_fatals.empty());
        destroyProgram(p);
    }
}

// The programs the core materials build for themselves at start-up, and
// again after two shader reloads.
TEST_F(CoreMaterialsGl, EveryGameCoreMaterialBuildsAValidProgram) {
    initGraphics();   // the shader directory, the default and the base list
    ASSERT_TRUE(runPreloadList(kCorePreloadList));
    for (int reload = 0; reload < 3; ++reload) {
        for (const std::string& name : names_) {
            CCoreMaterial* m = getCoreMaterial(name.c_str());
            ASSERT_NE(m, nullptr) << name;
            EXPECT_TRUE(isValid(m->program)) << name << " after " << reload << " reloads";
        }
        EXPECT_TRUE(g_fatals.empty()) << g_fatals.front().second;
        reloadShaders();
    }
}

}  // namespace
