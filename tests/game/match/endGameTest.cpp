// EndGame, the reset between two matches: what a match leaves behind in the
// engine, the HUD, the cameras and the units is gone afterwards, in the
// order that lets the level clear still reach the level's state controller,
// and the decals and props of one map never show on the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxCommand.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/frontend/eventFeed.h"
#include "game/frontend/varnFrontEndServices.h"
#include "game/match/playerCommand.h"
#include "game/player/playerNet.h"
#include "game/player/playerRecord.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/decalFixtures.h"
#include "tests/support/fakeLightingDevice.h"
#include "tests/support/modelFixtures.h"

namespace {

using match_test::MatchTest;

// Reads in binary, so the bytes reach the test pack unchanged. A path that does not open raises no
// error here: the stream yields nothing and the result is an empty string.
std::string readSourceFile(const char* relative) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Map loads record replays into the debug folder; they are removed again.
class EndGame : public MatchTest {
protected:
    // The resets after the base set-up matter because this state outlives a single test. The event
    // feed, for one, must start empty: the first test adds one entry and asserts that it then
    // holds exactly one.
    void SetUp() override {
        MatchTest::SetUp();
        setFortressEffectVariant(false);
        eventFeedResetForTest();
        menuServicesResetForTest();
        lightingResetForTest();
        frameRendererResetForTest();
        gfxCommandResetForTest();
    }
    void TearDown() override {
        // The replay is closed before its folder is deleted, as an open file can block the
        // deletion on some platforms. The error code overload keeps a failed removal from throwing
        // out of the tear-down; the result is ignored on purpose.
        replayClose();
        std::error_code ignored;
        std::filesystem::remove_all(replayFolder(), ignored);
        setFortressEffectVariant(false);
        menuServicesResetForTest();
        lightingResetForTest();
        frameRendererResetForTest();
        gfxCommandResetForTest();
        // The last test spawns a decal and a prop from a mesh and materials in its own mounted
        // pack. Both the live objects and the model and material caches are emptied, so a later
        // test cannot meet them.
        decalsResetForTest();
        clearProps();
        modelCacheResetForTest();
        clearMaterialCache();
        MatchTest::TearDown();
    }
};

// Written by the clear hook in the first test. It stands at namespace scope because that hook is a
// lambda without captures.
bool levelControllerSeenByTheClear = false;

// The menus' "EndGame" script of the test runs this command.
int g_endGameHeard = 0;
// Registered during static initialisation, so the command exists before any test loads the script
// that names it. It counts instead of setting a flag, so an event sent twice shows as 2.
CConsoleRegistrar g_endGameHeardCommand(
    "testEndGameHeard", [](CConsoleArgs&, CBaseObject*) { ++g_endGameHeard; }, false,
    "testEndGameHeard: counts the menus' EndGame event");

// A match's leftovers, each set before and checked after one "clearmap".
struct Leftover {
    const char*           name;
    // An ASSERT inside one of these functions returns from that function only. The test then goes
    // on with the next leftover, and the scoped trace tells which one failed.
    std::function<void()> leave;
    std::function<void()> expectGone;
};

// The leftovers are all in place together before the single clear, so they share one engine state:
// a new entry must not undo what an earlier one set up, nor rely on a clear in between.
TEST_F(EndGame, ClearsWhatTheMatchLeftBehind) {
    // The shipped menucmd scripts: "clearFreecam" is data. A menu script
    // listens to the menus' "EndGame" event.
    test_packs::mountMembers({{"data/gameScripts/MenuCmdsBase.txt",
                               readSourceFile("data/gameScripts/MenuCmdsBase.txt")},
                              {"data/gameScripts/EndGameHeard.txt",
                               "Script EndGame {\n\tcmd \"testEndGameHeard\"\n}\n"}});
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/MenuCmdsBase.txt"));
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/EndGameHeard.txt"));
    ensurePlayerCount(1);
    // Not passed to anything below; it only has to stay alive through the clear, which runs
    // lighting commands.
    CFakeLightingDevice lights;
    CUnit* unit = new CUnit(0, 1);
    unit->flags |= kObjKeepOnClear;   // a map clear would destroy it; this test deletes it
    unitListAdd(1, unit);

    const Leftover leftovers[] = {
        {"the highest command tick received",
         [] {
             CPlayerCommand command;
             command.InitAtValue(kCmdAutoMoveDrop, {1.0f, 2.0f, 3.0f}, 0.5f);
             command.execTick = 77;
             // The command is encoded behind a two-byte header: the encoder gets the buffer from
             // its third byte with 62 bytes of room, and the length handed on is the encoded size
             // plus 2.
             uint8_t message[64] = {18, 0};
             const size_t size = encodePlayerCommand(command, message + 2, sizeof(message) - 2);
             onNetPlayerCommand(message, size + 2);
             ASSERT_EQ(highestReceivedCommandTick(), 77u);
         },
         [] { EXPECT_EQ(highestReceivedCommandTick(), 0u); }},
        {"the event feed",
         [] {
             eventFeedAdd(0, 1, "killer", "victim");
             ASSERT_EQ(eventFeedEntries().size(), 1u);
         },
         [] { EXPECT_TRUE(eventFeedEntries().empty()); }},
        {"the flying shot effects",
         [] {
             CShotSpec tracer;
             tracer.life = 5.0f;
             spawnShotEffect({0.0f, 0.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, 20.0f, tracer);
             ASSERT_EQ(shotEffects().size(), 1u);
         },
         [] { EXPECT_TRUE(shotEffects().empty()); }},
        {"the chat log is laid out again: the layout follows the screen, held lines go",
         [] {
             chatLogResetForTest();
             // A position unlike the standard one, so the check can tell a fresh layout from one
             // left alone. The line below is due 600 steps ahead, which keeps it among the held
             // lines instead of the shown ones.
             setNoticePosition(5.0f, 6.0f);
             postChatLine(static_cast<int>(stepCounter) + 600, "Ann (all):later", kChatAll, false);
             ASSERT_EQ(delayedChatLines().size(), 1u);
         },
         [] {
             int width = 0, height = 0;
             getScreenSize(width, height);
             // The layout is given for a screen 1080 high and scaled by height. At a height of
             // 720, k is 2/3, so noticeX is about 146.7 and stackBase about 126.7.
             const float k = static_cast<float>(height) / 1080.0f;
             EXPECT_FLOAT_EQ(noticeLayout().noticeX, 220.0f * k);
             EXPECT_FLOAT_EQ(noticeLayout().stackBase, 190.0f * k);
             EXPECT_TRUE(delayedChatLines().empty());
         }},
        {"the level experience multiplier", [] { setLevelExpReqMult(2.5f); },
         [] { EXPECT_EQ(levelExpReqMult(), 1.0f); }},
        {"the engine's frame skips",
         [this] {
             app.fastForwardFrames = 4;
             app.noDrawFrames = 2;
             app.noWait = true;
         },
         [this] {
             EXPECT_EQ(app.fastForwardFrames, 0);
             EXPECT_EQ(app.noDrawFrames, 0);
             EXPECT_FALSE(app.noWait);
         }},
        {"the menus hear of it", [] { g_endGameHeard = 0; },
         [] { EXPECT_EQ(g_endGameHeard, 1) << "the menus' EndGame script ran once"; }},
        {"the lighting, switched off by a script, is on again and fading to the team colour",
         [] {
             lightingStart();
             consoleExecute("alienfx off 5");
             ASSERT_FALSE(lightingState().enabled);
         },
         [] {
             EXPECT_TRUE(lightingState().enabled);
             // The enabled flag alone would not show that a fade was begun; the morph length does.
             EXPECT_EQ(lightingState().morphLength, kLightingDefaultFrames);
         }},
        {"the colour filter and the shadow colour",
         [] {
             // Filter and shadow values far from the resting ones, so each value checked below
             // must really have been written by the reset.
             consoleExecute("gfx set uniform filterargs 4 9 9 9 9");
             consoleExecute("gfx set uniform shadowcolor 255 255 255 255");
         },
         [] {
             const CSceneUniforms& u = sceneUniforms();
             EXPECT_EQ(u.filterType, 0);
             for (float a : u.filterArgs) EXPECT_EQ(a, 1.0f);
             EXPECT_EQ(u.shadowColor[0], 0.0f);
             EXPECT_EQ(u.shadowColor[2], 0.0f);
             // The console takes colour parts as 0 to 255 and the uniforms hold fractions, so the
             // resting alpha of 100 is stored as about 0.392.
             EXPECT_FLOAT_EQ(u.shadowColor[3], 100.0f / 255.0f);
         }},
        {"the ping readouts' vote-kick counters",
         [] {
             // The connected state is needed only while the counter is raised and is taken back
             // before the clear. The clocks are moved by hand as no tick runs here. Five steps
             // still leave the chat line held above 595 steps from due.
             setNetConnectionState(true, false);
             ++frameCounter;
             stepCounter += 5;
             // The update takes the index as the digit character '3', while the reading below
             // takes the number 3.
             updateVoteKickCounter('3', 2000);
             setNetConnectionState(false, false);
             ASSERT_GT(voteKickCounter(3), 0);
         },
         [] { EXPECT_EQ(voteKickCounter(3), 0); }},
        {"the free camera", [] { setFreeCam(true); }, [] { EXPECT_FALSE(isFreeCam()); }},
        {"the follow camera's offsets",
         [] {
             spectatorCamera.offset = {1.0f, 2.0f, 3.0f};
             spectatorCamera.smoothedOffset = {4.0f, 5.0f, 6.0f};
         },
         [] {
             for (const Vec3& v : {spectatorCamera.offset, spectatorCamera.smoothedOffset}) {
                 EXPECT_EQ(v.x, 0.0f);
                 EXPECT_EQ(v.y, 0.0f);
                 EXPECT_EQ(v.z, 0.0f);
             }
         }},
        {"the floating texts and numbers",
         [] {
             addFloatingText(11, Vec3{0.0f, 0.0f, 0.0f}, 5.0f, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 1.5f, -0.25f, "+5");
             addFloatingNumber(11, 1, Vec3{0.0f, 0.0f, 0.0f}, -7.0f);
             ASSERT_FALSE(floatingTexts(1).empty());
         },
         [] {
             // The set-up only makes sure of list 1, but the reset has to empty every list.
             for (int list = 0; list < kFloatingTextLists; ++list)
                 EXPECT_TRUE(floatingTexts(list).empty()) << "list " << list;
         }},
        {"the units' selection marks",
         [unit] {
             unit->pickupRingFade = 0.5f;
             unit->linkRingTimer = 0.75f;
         },
         [unit] {
             EXPECT_EQ(unit->pickupRingFade, 0.0f);
             EXPECT_EQ(unit->linkRingTimer, 0.0f);
         }},
        {"the level's state controller, released after the level clear",
         [] {
             // The global takes over the new controller. The test never deletes it, since
             // releasing it is the reset's task.
             levelStateController = new CStateController(std::make_shared<CStateControllerDef>());
             levelControllerSeenByTheClear = false;
         },
         [] {
             // The two checks together fix the order: the controller was still there when the
             // clear hook ran, and it is null once the whole reset is over.
             EXPECT_TRUE(levelControllerSeenByTheClear);
             EXPECT_EQ(levelStateController, nullptr);
         }},
    };
    for (const Leftover& l : leftovers) {
        SCOPED_TRACE(l.name);
        l.leave();
    }

    // The clear's last step looks for the controller.
    const LevelClearHook padStep = levelClearHook(kLevelClearPlayerPads);
    // Takes the place of the usual step for this one clear, so that step does not run here; it was
    // saved above and is put back right after the clear.
    registerLevelClearHook(kLevelClearPlayerPads,
                           [] { levelControllerSeenByTheClear = levelStateController != nullptr; });
    app.ClearMap(false);
    registerLevelClearHook(kLevelClearPlayerPads, padStep);

    for (const Leftover& l : leftovers) {
        SCOPED_TRACE(l.name);
        l.expectGone();
    }
    // Deleted only after the checks, because the selection marks' check reads the unit through its
    // captured pointer.
    delete unit;
}

// The last graphics lines of the reset, in their order: the lighting back
// on, the colour filter, the shadow colour, then the free camera's menu
// script.
std::vector<std::string> g_linesRun;

TEST_F(EndGame, TheLastGraphicsStepRunsItsLinesInOrder) {
    test_packs::mountMembers({{"data/gameScripts/MenuCmdsBase.txt",
                               readSourceFile("data/gameScripts/MenuCmdsBase.txt")}});
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/MenuCmdsBase.txt"));
    g_linesRun.clear();
    // The watch sees the console lines as they are executed, including those run by other
    // commands, and keeps just the three commands of interest. The lambda captures nothing, hence
    // the list at namespace scope.
    setConsoleExecuteWatch([](const CConsoleArgs& args) {
        const std::string line = args.JoinArgs(0);
        if (args.ArgIs(0, "alienfx") || args.ArgIs(0, "gfx") || args.ArgIs(0, "menucmd"))
            g_linesRun.push_back(line);
    });
    app.ClearMap(false);
    // Removed at once, so that console lines run later are no longer added to the list.
    setConsoleExecuteWatch(nullptr);

    const std::vector<std::string> expected = {
        "alienfx on",
        "gfx set uniform filterargs 0 1 1 1 1",
        "gfx set uniform shadowcolor 0 0 0 100",
        "menucmd clearFreecam",
    };
    // Lines the reset's own commands run in turn ("alienfx on" fades through
    // "alienfx morph") and lines of the menu scripts come between; the four
    // appear in this order.
    std::vector<std::string> seen;
    // Whole lines are compared, so an "alienfx morph" line drops out here. A repeat of one of the
    // four is kept and would fail the comparison: each must run exactly once, in this order.
    for (const std::string& line : g_linesRun)
        if (std::find(expected.begin(), expected.end(), line) != expected.end())
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

// Both maps use this same text, which places no decal or prop. Whatever is alive in the second map
// would therefore have come from the first.
const char* const kOneStart =
    "quorvel {\n"
    "    P_START 0 -40 0 2\n"
    "}\n";

TEST_F(EndGame, TheDecalsAndPropsOfOneMapAreGoneInTheNext) {
    mountLevels({{"First.lvl", kOneStart}, {"Second.lvl", kOneStart}},
                {{"data/meshes/square1m.amf", model_test::amf("box - 0.5 0.5 0.01 radius 1\n")},
                 {"data/materials/mat_SelectRingDrop.mtl", "new $fn\n"}, decal_test::kMaterialMember});
    loadMap("First.lvl");
    decal_test::loadTypes(decal_test::block("mark", ""));
    // The decal is spawned by the hash of its type's name, so the type "mark" has to be loaded
    // first.
    ASSERT_TRUE(spawnDecal(nameHashNoCase("mark"), {3.0f, 4.0f, 0.0f}));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_SelectRingDrop", matIdentity(), 3.4028235e38f));
    // Makes sure the decal is alive before the map change; without this, a count of 0 afterwards
    // would prove nothing.
    ASSERT_EQ(decal_test::live("mark"), 1u);

    loadMap("Second.lvl");
    // Shows that the second map really was loaded, so the empty lists below belong to it and not
    // to a load that stopped halfway.
    EXPECT_EQ(getCurrentMapName(), "Second.lvl");
    EXPECT_EQ(decal_test::live("mark"), 0u);
    EXPECT_TRUE(liveProps().empty());
}

}  // namespace
