// The "gfx" console command: its sub-commands reach the graphics layer, the
// view, the menus and the settings they name, bad lines change nothing,
// and screenshots land only inside the screenshot folder.

#include "TavoEngine/gfx/tavoGfxCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoDestructionDetail.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

// Sends whole "gfx" lines through consoleExecute(), as a player or key binding would, and reads
// the effect back through the getters of the graphics, view, menu and settings layers. Most tests
// are tables whose rows hold a line and what must be true afterwards. The fixture starts the null
// back end and points the settings store at a fresh temporary folder, so screenshots and settings
// stay out of the real ones. Forget() returns the shared state to its defaults around each test,
// and a test may call it between rows. Pictures are written only once renderer::frame() has run,
// so the screenshot tests close a frame before looking for files.
class GfxCommand : public testing::Test {
protected:
    void SetUp() override {
        Forget();
        if (renderer::isInitialized()) renderer::shutdown();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        resetGraphics(1280, 720, 0, 0);
        // mkdtemp() replaces the X's in place, so it needs the string's own writable buffer.
        // Afterwards folder_ holds the real, unique name.
        folder_ = testing::TempDir() + "gfxCommandXXXXXX";
        ASSERT_NE(mkdtemp(&folder_[0]), nullptr);
        // The screenshot folder hangs below this one, as settings/Screenshots, so it must be set
        // before a test asks for screenShotFolder().
        kvStoreSetFolder((folder_ + "/settings").c_str());
        clearConsoleReports();   // what the start-up's material loads said
    }
    void TearDown() override {
        Forget();
        resetGraphicsForTest();
        if (renderer::isInitialized()) renderer::shutdown();
        // The store lets go of the folder before the folder is deleted.
        kvStoreSetFolder(nullptr);
        std::filesystem::remove_all(folder_);
    }
    // Used before, after and sometimes within a test. The camera effects, decals and destruction
    // detail are set back by hand because the lines under test change them.
    static void Forget() {
        gfxCommandResetForTest();
        symTableReset();
        floatSymResetForTest();
        menusPendingResetForTest();
        floatingNoticesResetForTest();
        menuServicesResetForTest();
        viewResetForTest();
        setCameraEffectsEnabled(true);
        setDecalsEnabled(true);
        setGfxDestructionDetail(kDefaultDestructionDetail);
        // Comes last, so anything the resets themselves report does not count against a test.
        clearConsoleReports();
    }

    std::string folder_;
};

TEST_F(GfxCommand, SetUniformTakesItsValuesOnlyWhenAllAreThere) {
    struct Case {
        const char*           line;
        std::function<void()> expect;
    };
    // Both are references to live state, so a row's check sees the values after its own line has
    // run, although the lambdas were built before any line did.
    const CSceneUniforms& u = sceneUniforms();
    const CLevelViewSettings& level = levelViewSettings();
    // Colours are typed as 0 to 255 and kept as 0 to 1: 51 becomes 51 / 255 = 0.2 and an alpha of
    // 100 becomes 100 / 255. Names match in any letter case, as the second row shows. Filter type
    // 9 is kept as typed.
    const Case cases[] = {
        {"gfx set uniform filterargs 0 1 1 1 1",
         [&] {
             EXPECT_EQ(u.filterType, 0);
             for (float a : u.filterArgs) EXPECT_EQ(a, 1.0f);
         }},
        {"gfx set uniform FilterArgs 2 0.33",   // the type and only the first argument
         [&] {
             EXPECT_EQ(u.filterType, 2);
             EXPECT_FLOAT_EQ(u.filterArgs[0], 0.33f);
             EXPECT_EQ(u.filterArgs[1], 1.0f);
         }},
        {"gfx set uniform filterargs 9 0.5", [&] { EXPECT_EQ(u.filterType, 9); }},
        {"gfx set uniform shadowcolor 0 0 0 100",
         [&] {
             EXPECT_EQ(u.shadowColor[0], 0.0f);
             EXPECT_FLOAT_EQ(u.shadowColor[3], 100.0f / 255.0f);
         }},
        {"gfx set uniform shadowcolor 9 9 9",   // one value short: unchanged
         [&] { EXPECT_EQ(u.shadowColor[3], 0.5f); }},
        {"gfx set uniform fogcolor 255 0 51 255",
         [&] {
             EXPECT_EQ(level.fogColor.x, 1.0f);
             EXPECT_FLOAT_EQ(level.fogColor.z, 0.2f);
         }},
        {"gfx set uniform fogargs 3 4",
         [&] {
             EXPECT_EQ(level.fogArgs[0], 3.0f);
             EXPECT_EQ(level.fogArgs[1], 4.0f);
         }},
        {"gfx set uniform fogmods 1 2 3 4", [&] { EXPECT_EQ(u.fogMods[3], 4.0f); }},
        {"gfx set uniform stealthargs 7 8 9", [&] { EXPECT_EQ(u.stealthArgs[2], 9.0f); }},
        {"gfx set uniform rgbdisplacement 3", [&] { EXPECT_EQ(u.rgbDisplacement, 3.0f); }},
        {"gfx set uniform blurzoom 0.25", [] { EXPECT_EQ(getBlurZoomStrength(), 0.25f); }},
        {"gfx set uniform blurcenter 0.25 0.75",   // kept times the render scale (0.5 here)
         [] {
             float x = 0.0f, y = 0.0f;
             getBlurCenter(x, y);
             EXPECT_EQ(x, 0.125f);
             EXPECT_EQ(y, 0.375f);
         }},
        {"gfx set uniform blur", [&] { EXPECT_EQ(u.blur, 0.0f); }},
        {"gfx set uniform nosuchname 1 2 3 4", [&] { EXPECT_EQ(u.filterType, 0); }},
    };
    // Set once, outside the loop, because the reset in each row leaves it alone. The blur centre
    // row depends on it: 0.25 * 0.5 = 0.125 and 0.75 * 0.5 = 0.375.
    setMaxRenderScale(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, values would carry over: the row with the unknown name expects filter type
        // 0, although an earlier row set it to 9.
        gfxCommandResetForTest();
        // True means that the console took the line, not that its values were accepted: lines that
        // are a value short return true as well.
        ASSERT_TRUE(consoleExecute(c.line));
        c.expect();
    }
}

TEST_F(GfxCommand, TogglesAndSwitches) {
    struct Case {
        const char*           line;
        std::function<bool()> state;   // read before and after
        bool                  flips;
    };
    // The rows build on each other, with no reset between them. The second "decalfx 0" finds
    // decals already off and so changes nothing, and the bare "gfx toggle" must leave the
    // wireframe bit as the first row set it. The debug switches are separate bits: 1, 2, 4 and 8.
    const Case cases[] = {
        {"gfx toggle wireframeMode", [] { return (getRendererDebug() & 1) != 0; }, true},
        {"gfx toggle IFH", [] { return (getRendererDebug() & 2) != 0; }, true},
        {"gfx toggle stats", [] { return (getRendererDebug() & 4) != 0; }, true},
        {"gfx toggle text", [] { return (getRendererDebug() & 8) != 0; }, true},
        {"gfx toggle orthographicProjection", [] { return isOrthographicProjection(); }, true},
        {"gfx toggle uimsg", [] { return floatingNoticesShown(); }, true},
        {"gfx set camerafx false", [] { return cameraEffectsEnabled(); }, true},
        {"gfx set decalfx 0", [] { return decalsEnabled(); }, true},
        {"gfx set decalfx 0", [] { return decalsEnabled(); }, false},
        {"gfx toggle", [] { return (getRendererDebug() & 1) != 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The state is compared with its value just before the line, so the table need not know
        // the defaults.
        const bool before = c.state();
        ASSERT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(c.state(), c.flips ? !before : before);
    }
}

TEST_F(GfxCommand, SetLinesForTheRenderScaleAndTheClearColour) {
    ASSERT_TRUE(consoleExecute("gfx set scale 0.05"));
    // 0.05 lies below the smallest scale and is raised to 0.1.
    EXPECT_EQ(getMaxRenderScale(), 0.1f);
    ASSERT_TRUE(consoleExecute("gfx set clearColor 0.1 0.2 0.3 0.4"));
    EXPECT_FLOAT_EQ(levelViewSettings().canvasColor.w, 0.4f);
    ASSERT_TRUE(consoleExecute("gfx set clearColor 0.9 0.9 0.9"));   // short: unchanged
    // Still 0.1 from the full line before, not the 0.9 of the short one.
    EXPECT_FLOAT_EQ(levelViewSettings().canvasColor.x, 0.1f);
}

TEST_F(GfxCommand, FloatSymbolsScaleIntoTheirRange) {
    float out = -1.0f;
    ASSERT_TRUE(consoleExecute("gfx set floatSym bar 15 10 20"));
    ASSERT_TRUE(floatSymGet("bar", out));
    // The value's place within its range is stored: (15 - 10) / (20 - 10) = 0.5.
    EXPECT_EQ(out, 0.5f);
    // An empty range sets nothing (no division by zero) and says so.
    ASSERT_TRUE(consoleExecute("gfx set floatSym empty 5 3 3"));
    EXPECT_FALSE(floatSymGet("empty", out));
    // Exactly one report, so the valid line before it must have been silent.
    EXPECT_EQ(consoleReportCount(), 1);
}

TEST_F(GfxCommand, SetResolutionInBothForms) {
    const uint32_t largest = renderer::kMaxTextureSize;   // the null back end reports none of its own
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        int         width, height;   // the screen afterwards
        int         quality;
        uint32_t    msaaFlags;
    };
    // Each row lists one or more lines and the state after the last of them. The multisampling
    // words show up as reset flag bits: x2 is 0x10, x4 is 0x20, and anything unknown is 0. Rows
    // that are refused or only remembered keep the starting 1280 by 720.
    const Case cases[] = {
        {"size, multisampling and quality", {"gfx set resolution 800x600 x4 1"}, 800, 600, 1, 0x20},
        {"unknown multisampling is none; quality above 2 is 2", {"gfx set resolution 1024x768 x3 7"}, 1024, 768, 2,
         0},
        {"W H is remembered, not applied without the WindowSize setting", {"gfx set resolution 640 480 2"}, 1280,
         720, 0, 0},
        {"then WindowSize applies it", {"gfx set resolution 640 480", "gfx set resolution WindowSize x2 0"}, 640,
         480, 0, 0x10},
        {"a size beyond the largest texture is cut to it", {"gfx set resolution 99999x400 none 0"},
         static_cast<int>(largest), 400, 0, 0},
        {"a negative size is refused", {"gfx set resolution -800x600 x2 0"}, 1280, 720, 0, 0},
        {"not a size", {"gfx set resolution big x2 0"}, 1280, 720, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Symbols, a remembered size and the view are cleared for each row, so graphics and screen
        // size are both put back to 1280 by 720 before its lines run.
        Forget();
        resetGraphics(1280, 720, 0, 0);
        setScreenSize(1280, 720);
        for (const char* line : c.lines) ASSERT_TRUE(consoleExecute(line));
        EXPECT_EQ(getScreenWidth(), static_cast<float>(c.width));
        EXPECT_EQ(getScreenHeight(), static_cast<float>(c.height));
        // The size is read through the float getters and through getScreenSize(), and both have to
        // agree after a change.
        int w = 0, h = 0;
        getScreenSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(getGraphicsQuality(), c.quality);
        EXPECT_EQ(getResetFlags() & kGraphicsMsaaMask, c.msaaFlags);
        // The width alone tells whether a size was applied. This holds only while no row applies a
        // size 1280 wide.
        const bool applied = c.width != 1280;
        // One invalidation, even for the row with two lines, since its first line only remembers
        // the size.
        EXPECT_EQ(textCacheInvalidations(), applied ? 1 : 0);
        // The notices are laid out again for the new height.
        EXPECT_EQ(noticeLayout().scale, applied ? static_cast<float>(c.height) / 1080.0f : 1.0f);
    }
    // With the setting the W H form applies at once, with its index.
    Forget();
    // Set after Forget(), which empties the symbol table.
    symSet("Resolution", "WindowSize");
    ASSERT_TRUE(consoleExecute("gfx set resolution 1000 500 9"));
    EXPECT_EQ(getScreenWidth(), 1000.0f);
    // The trailing 9 has to come back as 0x40 in the multisampling bits.
    EXPECT_EQ(getResetFlags() & kGraphicsMsaaMask, 0x40u);
}

TEST_F(GfxCommand, ScreenShotsStayInsideTheScreenshotFolder) {
    const std::string shots = screenShotFolder();
    EXPECT_EQ(shots, folder_ + "/settings/Screenshots");
    ASSERT_TRUE(consoleExecute("gfx screenShot first.png"));
    // The picture reaches the disk with the frame, not with the command.
    renderer::frame();
    EXPECT_TRUE(std::filesystem::exists(shots + "/first.png"));
    EXPECT_NE(lastConsoleReport().find(shots + "/first.png"), std::string::npos) << "a line names the file";

    // Four ways out of the folder: a leading "..", an absolute path, backslashes, and a ".."
    // hidden behind a subfolder. After C++ unescaping the third line holds two backslashes inside
    // quotes.
    const char* refused[] = {
        "gfx screenShot ../escape.png",
        "gfx screenShot /tmp/absolute.png",
        "gfx screenShot \"a\\\\b.png\"",
        "gfx screenShot sub/../../escape.png",
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        clearConsoleReports();
        ASSERT_TRUE(consoleExecute(line));
        // A frame is closed for refused lines too, so a shot queued by mistake would be on disk
        // when the checks below look for it.
        renderer::frame();
        EXPECT_EQ(consoleReportCount(), 1);
        EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos);
    }
    // From settings/Screenshots, both "../escape.png" and "sub/../../escape.png" would end up
    // here.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/settings/escape.png"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/escape.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.png"));

    // Peers never take screenshots.
    EXPECT_FALSE(consoleExecute("gfx screenShot remote.png", nullptr, ConsoleOrigin::gameServer));
    renderer::frame();
    EXPECT_FALSE(std::filesystem::exists(shots + "/remote.png"));
}

// The screenshot keys bind "gfx screenShot" without a name: each press
// gets the next number, never one whose file exists or is still waiting
// for its frame.
TEST_F(GfxCommand, UnnamedScreenShotsTakeTheNextFreeNumber) {
    const std::string shots = screenShotFolder();
    std::filesystem::create_directories(shots);
    // Only screenshot004.png counts for the numbering. The others have a letter after the digits,
    // no digits, or a different name, so the next number is 5.
    for (const char* name : {"screenshot004.png", "screenshot12x.png", "screenshot.png", "other099.png"})
        std::ofstream(shots + "/" + name) << "kept";
    std::filesystem::create_directories(shots + "/screenshot050.png");   // a folder is no picture

    ASSERT_TRUE(consoleExecute("gfx screenShot"));
    // No frame lies between the two lines, so 005 is not on disk when the second one picks its
    // number. It must still skip to 006.
    ASSERT_TRUE(consoleExecute("gfx screenShot"));
    renderer::frame();
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot005.png"));
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot006.png"));
    EXPECT_NE(lastConsoleReport().find(shots + "/screenshot006.png"), std::string::npos);
    // Reading the old picture back shows that the numbering did not write over it.
    std::ifstream kept(shots + "/screenshot004.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "kept");

    // A named one past the others moves the numbering on.
    ASSERT_TRUE(consoleExecute("gfx screenShot screenshot1000.png"));
    renderer::frame();
    ASSERT_TRUE(consoleExecute("gfx screenShot"));
    renderer::frame();
    // Numbers may grow past three digits: after 1000 comes 1001.
    EXPECT_TRUE(std::filesystem::exists(shots + "/screenshot1001.png"));
}

TEST_F(GfxCommand, DestructionDetailAndMasterMaterialArguments) {
    symSet("GfxDestructionDetail", "20");
    symSet("MyDetail", "75");
    // Without an argument the detail comes from the GfxDestructionDetail symbol; with one, the
    // argument names the symbol to read. A symbol that does not exist gives 0, not the default.
    ASSERT_TRUE(consoleExecute("gfx updateGfxDestructionDetail"));
    EXPECT_EQ(gfxDestructionDetail(), 20);
    ASSERT_TRUE(consoleExecute("gfx updateGfxDestructionDetail MyDetail"));
    EXPECT_EQ(gfxDestructionDetail(), 75);
    ASSERT_TRUE(consoleExecute("gfx updateGfxDestructionDetail NoSuchSymbol"));
    EXPECT_EQ(gfxDestructionDetail(), 0);

    ASSERT_TRUE(consoleExecute("gfx loadMasterMaterial nosuch.mtl red 0.5"));
    // The words after the material's name are stored in order as _Arg1_ and _Arg2_. Wrapping them
    // in std::string compares the text and not the pointers.
    EXPECT_EQ(std::string(symGetPtr("_Arg1_")), "red");
    EXPECT_EQ(std::string(symGetPtr("_Arg2_")), "0.5");
}

TEST_F(GfxCommand, UnknownLinesAreReportedAndChangeNothing) {
    // The lines fail at different depths: no sub-command, an unknown one, and known ones followed
    // by a name they do not have. Each must give exactly one report, not one per level.
    const char* lines[] = {"gfx", "gfx frobnicate", "gfx toggle nothing", "gfx set nothing 1", "gfx lerp fog 0 1 1"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        clearConsoleReports();
        ASSERT_TRUE(consoleExecute(line));
        EXPECT_EQ(consoleReportCount(), 1);
    }
    EXPECT_EQ(getRendererDebug(), 0u);
}

}  // namespace
