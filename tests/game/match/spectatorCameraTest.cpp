// The spectator camera: watching slots, the manual camera, the game
// camera's step with its switch and level-camera blends, and the "camera"
// command's forms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/minimap.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/spectatorCamera.h"
#include "game/player/player.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

// Each component of v within the tolerance of (x, y, z).
testing::AssertionResult vec3Near(const Vec3& v, float x, float y, float z) {
    // The tolerance is absolute, not relative: at coordinates near 500 neighbouring floats lie
    // about 3e-5 apart, so 1e-4 still leaves room for a few rounding steps there. A NaN component
    // fails every comparison and so lands in the failure branch.
    const float tolerance = 1e-4f;
    if (std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance && std::fabs(v.z - z) <= tolerance)
        return testing::AssertionSuccess();
    // The result carries both vectors, because a bare bool would leave the log without the values
    // that differed.
    return testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", "
                                       << y << ", " << z << ")";
}

// As a macro the check reports the line of the test that used it, and a caller can still stream
// its own message after it. A braced vector cannot be passed as the first argument, since the
// preprocessor would split it at its commas.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez) EXPECT_TRUE(vec3Near((v), (ex), (ey), (ez)))

// One player of a test: its slot exists when `exists`, with a craft at
// `at` when `craft`.
struct SPlayerSpec {
    // The tests fill these fields by position, as in {true, 1, false, {}}, so their order is part
    // of every table that uses them. A default spec is an existing player of team 0 with a craft
    // at the origin.
    bool exists = true;
    int  team   = 0;
    bool craft  = true;
    Vec3 at     = {0.0f, 0.0f, 0.0f};
};

// The state under test is process-wide: the watched slot, the spectator camera, the player table,
// the level records, the symbols. The fixture therefore clears it around each test, and the table
// loops call reset() again for each row so that no row depends on the one before.
class SpectatorCamera : public testing::Test {
protected:
    void SetUp() override { reset(); }
    // The test's crafts go before the players: a player's end queues its
    // craft for the world's delete pass, which would free them a second time.
    void TearDown() override {
        crafts.clear();
        reset();
    }
    void reset() {
        destroyAllPlayers();
        matchStateReset();
        levelRecordsResetForTest();
        setNetLocalPlayerIndex(0);
        setNetConnectionState(false, false);
        replayClose();
        minimapResetForTest();
        resetClockForTest();
        // Some tests count the queued script lines exactly, so a line left by an earlier row would
        // break that count.
        script_test::drainPending();
        // Several rows expect the watch symbol not to exist after a refused command, which holds
        // only when the table starts empty.
        symTableReset();
        // Tests of refused commands ask for a report count above zero; an old report would let
        // them pass with nothing newly reported.
        clearConsoleReports();
    }

    // A spec's index doubles as the slot number, so this must run on an empty player table. The
    // position in a spec is used only together with a craft; without one it has no effect.
    void players(const std::vector<SPlayerSpec>& specs) {
        for (size_t slot = 0; slot < specs.size(); ++slot) {
            CPlayer* player = createPlayer();
            player->team = specs[slot].team;
            player->SetExists(specs[slot].exists);
            if (specs[slot].craft) {
                // The vector owns the craft and the player is handed a plain pointer to it, so a
                // craft has to stay in the vector for as long as a test uses its player.
                crafts.push_back(std::make_unique<CVarnTitan>(player));
                crafts.back()->SetPosition(specs[slot].at);
                player->craft = crafts.back().get();
            }
        }
    }

    // Slots 0 .. count-1, crafts 10 units apart along x.
    void playersInARow(int count) {
        // All slots are on team 0. Slot 3 stands at x 30, and neighbours are 10 units apart, which
        // is inside the 35 units under which a switch of the watched slot blends.
        std::vector<SPlayerSpec> specs(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            specs[static_cast<size_t>(i)].at = {10.0f * static_cast<float>(i), 0.0f, 0.0f};
        players(specs);
    }

    static void spectate() { setNetConnectionState(true, true); }

    // The level's cameras, read as a "cameras" block.
    static void levelCamerasFrom(const std::string& text) {
        // The reader expects the file to stand on the block's first line already, hence the
        // NextLine before it. A failed ASSERT here leaves only this helper, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        CScriptFile file;
        file.OpenBuffer(text.data(), static_cast<int>(text.size()));
        ASSERT_TRUE(file.NextLine());
        ASSERT_TRUE(readCameras(file));
    }

    // The angle is text because it is pasted into a script line and goes through the level's own
    // reader. The reset clears the level records, so a row has to call this after reset(), not
    // before.
    static void levelYaw(const char* degrees) {
        const std::string text = std::string("LEVELCAMERA_ZROT ") + degrees + "\n";
        CScriptFile file;
        file.OpenBuffer(text.data(), static_cast<int>(text.size()));
        ASSERT_TRUE(file.NextLine());
        ASSERT_TRUE(readLevelCameraSettings(file));
    }

    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

// ---------------------------------------------------------------------------
// Watching slots

TEST_F(SpectatorCamera, WatchFormsPickTheSlot) {
    // The rows start from a given watched slot and a given local player, with some slots emptied,
    // and name the slot that must be watched after the line has run.
    struct Row {
        const char*      line;
        int              count;     // slots 0 .. count-1 exist
        std::vector<int> missing;   // but these
        int              watched;   // before
        int              local;
        int              expected;
    };
    const Row rows[] = {
        {"camera watch next",      6, {},        5, 0, 0},   // wraps from 5 to 0
        {"camera watch next",      8, {},        5, 0, 0},   // slots 6 and 7 are never watched
        {"CAMERA WATCH NEXT",      6, {},        1, 0, 2},
        {"camera watch next",      6, {2, 3},    1, 0, 4},   // empty slots skipped
        {"camera watch next",      6, {4, 5},    3, 0, 0},   // nothing after: slot 0
        {"camera watch 3",         6, {},        0, 0, 3},
        {"camera watch 2",         6, {2},       0, 0, 3},   // a missing slot moves on
        {"camera watch 9",         6, {},        2, 0, 0},   // past slot 5
        {"camera watch 0",         6, {0},       2, 0, 0},   // slot 0 is taken unchecked
        {"camera watch",           6, {},        1, 4, 4},   // the local player
        {"camera watch -1",        6, {},        2, 0, 2},   // refused
        {"camera watch two",       6, {},        2, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        reset();
        crafts.clear();
        playersInARow(row.count);
        for (int slot : row.missing)
            playerAt(slot)->SetExists(false);
        // The variable is set directly rather than through the camera code, so the watch symbol
        // stays absent and its later presence can only come from the command.
        watchedPlayer = row.watched;
        setNetLocalPlayerIndex(row.local);
        // True means that the console knew the command, not that its arguments were accepted: the
        // refused rows "-1" and "two" return true as well.
        ASSERT_TRUE(consoleExecute(row.line));
        EXPECT_EQ(watchedPlayer, row.expected);
        // A change of slot must also be published in the symbol. Where the slot stays, as with
        // "camera watch two" from slot 2, the missing symbol shows that the line was refused
        // before anything was written.
        if (row.expected != row.watched) {
            EXPECT_EQ(symGetInt(kWatchSymbol), row.expected);
        } else {
            EXPECT_FALSE(symExists(kWatchSymbol));
        }
    }
}

TEST_F(SpectatorCamera, AllyAndEnemyFormsFollowTeamsAndDistance) {
    struct Row {
        const char* line;
        int         watched;
        int         local;
        int         expected;
    };
    // Distances are measured from the watched craft, not the local player's. From slot 1 at x 10
    // the enemies stand at 0, 22 and 50, that is 10, 12 and 40 units away, so slot 0 wins. The
    // "nextAlly" rows also depend on the local player: when the watched slot is on the other team,
    // the view goes to the local player.
    const Row rows[] = {
        {"camera watch nearestAlly",  0, 0, 4},   // 22 units beats 50
        {"camera watch nearestEnemy", 0, 0, 3},   // 5 units beats 10
        {"camera watch nearestEnemy", 1, 1, 0},   // 10 beats 12 and 40
        {"camera watch nearestAlly",  7, 0, 4},   // no player watched: from slot 0
        {"camera watch nearestAlly",  5, 0, 5},   // no craft: stays
        {"camera watch nextAlly",     0, 0, 2},
        {"camera watch nextAlly",     4, 0, 0},   // none after: the lowest before
        {"camera watch nextAlly",     0, 1, 1},   // another team: the local player
        {"camera watch nextAlly",     0, 6, 0},   // no local player: stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line) + " from " + std::to_string(row.watched));
        reset();
        crafts.clear();
        // Team 0 holds slots 0, 2 and 4, team 1 holds slots 1, 3 and 5. Slot 5 has no craft, so it
        // can neither be measured from nor be the nearest, and it serves as the case where the
        // view stays.
        players({{true, 0, true, {0.0f, 0.0f, 0.0f}},
                 {true, 1, true, {10.0f, 0.0f, 0.0f}},
                 {true, 0, true, {50.0f, 0.0f, 0.0f}},
                 {true, 1, true, {5.0f, 0.0f, 0.0f}},
                 {true, 0, true, {22.0f, 0.0f, 0.0f}},
                 {true, 1, false, {}}});
        watchedPlayer = row.watched;
        setNetLocalPlayerIndex(row.local);
        ASSERT_TRUE(consoleExecute(row.line));
        EXPECT_EQ(watchedPlayer, row.expected);
    }
}

TEST_F(SpectatorCamera, ASwitchBlendsUnder35UnitsAndCutsFromThere) {
    struct Row {
        const char* name;
        float       distance;   // of slot 1's craft from slot 0's
        bool        craft1;
        bool        blends;
    };
    // The limit itself cuts: 34.9 units blend and 35.0 do not. In the last row the distance plays
    // no part, because players() places only crafts; the missing craft alone forces the cut.
    const Row rows[] = {
        {"near crafts blend",        34.9f, true,  true},
        {"35 units cut",             35.0f, true,  false},
        {"far crafts cut",           300.0f, true, false},
        {"a player without a craft", 1.0f,  false, false},
    };
    // The match state's setter watches by the same rules.
    const struct {
        const char* name;
        void (*watch)(int);
    } ways[] = {{"cameraWatchSlot", cameraWatchSlot}, {"setWatchedPlayer", setWatchedPlayer}};
    // Both entry points take a slot and return nothing, so the same rows run through each by
    // function pointer, and a rule kept by only one of them shows up under its name in the trace.
    for (const auto& way : ways) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(way.name) + ": " + row.name);
            reset();
            crafts.clear();
            players({{true, 0, true, {0.0f, 0.0f, 0.0f}}, {true, 0, row.craft1, {row.distance, 0.0f, 0.0f}}});
            way.watch(1);
            EXPECT_EQ(watchedPlayer, 1);
            EXPECT_EQ(symGetInt(kWatchSymbol), 1);
            // This field holds the slot a running blend comes from, and -1 means that no blend
            // runs.
            EXPECT_EQ(spectatorCamera.previousWatched, row.blends ? 0 : -1);

            // The first update after the switch tells the two cases apart: a blend still looks at
            // slot 0's craft at x 0, while a cut already looks at slot 1's craft. The row without
            // a craft has no position to compare, so its view is left unchecked.
            CGameCameraPose pose;
            ASSERT_TRUE(updateGameCamera(pose));
            if (row.blends) {
                EXPECT_NEAR(pose.lookAt.x, 0.0f, 1e-4f) << "the blend starts on the old view";
            } else if (row.craft1) {
                EXPECT_NEAR(pose.lookAt.x, row.distance, 1e-4f) << "a cut shows the new player at once";
            }
        }
    }
}

TEST_F(SpectatorCamera, ASwitchBlendEndsWhenThePreviousViewIsGone) {
    struct Row {
        const char* name;
        bool        playerLeaves;   // else only its craft goes
    };
    const Row rows[] = {{"the previous player leaves", true}, {"the previous craft is gone", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        crafts.clear();
        // Away from the origin, so that a blend toward an empty pose shows.
        players({{true, 0, true, {100.0f, 0.0f, 0.0f}}, {true, 0, true, {120.0f, 0.0f, 0.0f}}});
        // The crafts are 20 units apart, so this switch starts a blend. The update after it draws
        // the first frame while the previous view still exists, which puts the loss in the middle
        // of the blend.
        cameraWatchSlot(1);
        CGameCameraPose pose;
        ASSERT_TRUE(updateGameCamera(pose));
        ASSERT_EQ(spectatorCamera.previousWatched, 0);
        if (row.playerLeaves)
            playerAt(0)->SetExists(false);
        else
            playerAt(0)->craft = nullptr;
        ASSERT_TRUE(updateGameCamera(pose));
        EXPECT_EQ(spectatorCamera.previousWatched, -1);
        // Any remaining blend would show here: mixing with the old view would give an x between
        // 100 and 120, and mixing with an empty pose would pull it toward 0.
        EXPECT_NEAR(pose.lookAt.x, 120.0f, 1e-4f) << "the new player's view at once";
    }
}

TEST_F(SpectatorCamera, ACutEndsARunningSwitchBlend) {
    players({{true, 0, true, {0.0f, 0.0f, 0.0f}},
             {true, 0, true, {10.0f, 0.0f, 0.0f}},
             {true, 0, true, {500.0f, 0.0f, 0.0f}}});
    // Ten units from slot 0 to slot 1 start a blend. The next switch covers 490 units and cuts,
    // and it has to drop the old source too, or the view would still glide from slot 0 toward slot
    // 2.
    cameraWatchSlot(1);
    ASSERT_EQ(spectatorCamera.previousWatched, 0);
    cameraWatchSlot(2);
    EXPECT_EQ(spectatorCamera.previousWatched, -1);
    CGameCameraPose pose;
    ASSERT_TRUE(updateGameCamera(pose));
    EXPECT_NEAR(pose.lookAt.x, 500.0f, 1e-3f);
}

TEST_F(SpectatorCamera, WatchingTellsTheHudAndTheRespawnMenu) {
    // Each row sets the state of slot 2 and of the match, then names the one script line that
    // watching the slot must queue; a null means that nothing may be queued.
    struct Row {
        const char* name;
        bool        eliminated;
        bool        spectating;
        bool        over;
        bool        inMatch;
        const char* queued;
    };
    const Row rows[] = {
        {"a player in play",                 false, false, false, true,  "clearmenu RespawnInfo.txt"},
        {"an eliminated player",             true,  false, false, true,  "loadmenu Singleton RespawnInfo.txt"},
        {"eliminated, but spectating",       true,  true,  false, true,  nullptr},
        {"eliminated, but the match is over", true, false, true,  true,  nullptr},
        {"outside a match",                  false, false, false, false, "clearmenu RespawnInfo.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        crafts.clear();
        playersInARow(3);
        playerAt(2)->dead = row.eliminated;
        if (row.spectating)
            spectate();
        matchOver = row.over;
        inGame = row.inMatch;
        // The marker value separates a HUD symbol that was left alone from one that was written,
        // which the row outside a match needs.
        symSet("VarnIndex", "unset");
        cameraWatchSlot(2);
        // The lines are compared as queued text and are not run, so the test needs no menu file.
        const std::vector<script_test::Pending> lines = script_test::pendingLines();
        if (row.queued == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, row.queued);
        }
        // In a match the HUD follows the watched slot (a spectator's HUD
        // shows sides 0 and 1).
        EXPECT_EQ(script_test::sym("VarnIndex"), !row.inMatch ? "unset" : row.spectating ? "0" : "2");
    }
}

// ---------------------------------------------------------------------------
// The manual camera

TEST_F(SpectatorCamera, SpecPosActsOnlyWhileSpectating) {
    setMinimapExtents({0.0f, 0.0f, 0.0f}, {100.0f, 100.0f, 0.0f});
    playersInARow(2);
    // A point away from the origin lets the check below tell a command that was ignored from one
    // that zeroed the camera.
    spectatorCamera.manualPoint = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(consoleExecute("camera specPos 0.75 0.25"));
    EXPECT_FALSE(spectatorCamera.manualCamera);
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 1.0f, 2.0f, 3.0f);
    EXPECT_VEC3_NEAR(spectatorCamera.manualTarget, 0.0f, 0.0f, 0.0f);

    // The same line now takes effect. The first fraction runs along x, the second downward from
    // the map's top edge: 0.75 gives 75, and 0.25 gives 100 - 25 = 75. Taking manual control also
    // ends the team camera.
    spectate();
    spectatorCamera.teamCamera = true;
    ASSERT_TRUE(consoleExecute("camera specPos 0.75 0.25"));
    EXPECT_TRUE(spectatorCamera.manualCamera);
    EXPECT_FALSE(spectatorCamera.teamCamera);
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 75.0f, 75.0f, 0.0f) << "a far point: the camera jumps";
    EXPECT_VEC3_NEAR(spectatorCamera.manualTarget, 75.0f, 75.0f, 0.0f);
}

// The minimap's fractions go back to the world through the map frame; a
// turned level camera turns the point about the world's origin, and the
// frame's min z moves it by two thirds of its height.
TEST_F(SpectatorCamera, SpecPosPlacesTheCameraAtTheMinimapsWorldPoint) {
    struct Row {
        const char* name;
        const char* yaw;
        float       minZ;
        Vec3        target;
    };
    // Without a turn, 0.8 of the 100 units from -40 gives x 40, and 0.3 down from 80 over a height
    // of 80 gives y 56. A quarter turn takes (x, y) to (-y, x), hence (-56, 40). A frame at z 15
    // lowers y by 15 * 0.666 = 9.99 to 46.01.
    const Row rows[] = {
        {"level camera unturned", "0", 0.0f, {40.0f, 56.0f, 0.0f}},
        {"turned a quarter", "90", 0.0f, {-56.0f, 40.0f, 0.0f}},
        {"a frame above the ground", "0", 15.0f, {40.0f, 56.0f - 15.0f * 0.666f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        ASSERT_NO_FATAL_FAILURE(levelYaw(row.yaw));
        setMinimapExtents({-40.0f, 0.0f, row.minZ}, {60.0f, 80.0f, 0.0f});
        spectate();
        ASSERT_TRUE(consoleExecute("camera specPos 0.8 0.3"));
        EXPECT_VEC3_NEAR(spectatorCamera.manualTarget, row.target.x, row.target.y, row.target.z);
    }
}

TEST_F(SpectatorCamera, SpecPosJumpsOnlyAfterFourFramesAndSixteenUnits) {
    struct Row {
        const char* name;
        uint32_t    frames;   // after the first "specPos"
        float       u;        // second point: (u * 100, 50)
        bool        jumps;
    };
    // Both conditions must hold for a jump. The first two rows move 40 units and differ only in
    // the frames passed, 4 against 5; the last two wait long enough and differ in the distance, 15
    // units against 17, on either side of the limit of 16.
    const Row rows[] = {
        {"within four frames",    4, 0.9f,  false},
        {"after five frames",     5, 0.9f,  true},
        {"a short move",          9, 0.65f, false},   // 15 units
        {"seventeen units",       9, 0.67f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        setMinimapExtents({0.0f, 0.0f, 0.0f}, {100.0f, 100.0f, 0.0f});
        spectate();
        frameCounter = 100;
        cameraSpecPos(0.5f, 0.5f);
        // The rows measure their move from x 50, so the first call must have put the point there
        // at once; otherwise the distances of 15 and 17 units would mean nothing.
        ASSERT_NEAR(spectatorCamera.manualPoint.x, 50.0f, 1e-4f);
        frameCounter += row.frames;
        cameraSpecPos(row.u, 0.5f);
        // The target takes the new point in every row. Only the point the camera looks at differs:
        // it either lands there too or stays at 50 to glide over later frames.
        EXPECT_NEAR(spectatorCamera.manualTarget.x, row.u * 100.0f, 1e-3f);
        EXPECT_NEAR(spectatorCamera.manualPoint.x, row.jumps ? row.u * 100.0f : 50.0f, 1e-3f);
    }
}

TEST_F(SpectatorCamera, TheManualPointGlidesToItsTarget) {
    spectatorCamera.manualCamera = true;
    spectatorCamera.manualPoint  = {0.0f, 0.0f, 0.0f};
    spectatorCamera.manualTarget = {0.0f, 10.0f, 0.0f};
    const Vec3 ignored = {500.0f, 500.0f, 0.0f};
    // Each call moves the point by 160 / 60, about 2.67 units. Three calls reach 8; a fourth full
    // step would give 10.67, so it is cut short at the target, and the fifth call stays there.
    const float expected[] = {160.0f / 60.0f, 320.0f / 60.0f, 480.0f / 60.0f, 10.0f, 10.0f};
    for (float y : expected) {
        // While the manual camera is on, the position passed in must not pull the point; the far
        // value of 500 would make any such pull obvious.
        cameraSmoothFollow(ignored, false);
        EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 0.0f, y, 0.0f);
    }

    // A reset overrides even the manual camera and moves the target along with the point, so no
    // glide back to the old target is left over.
    cameraSmoothFollow(ignored, true);
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 500.0f, 500.0f, 0.0f) << "a reset snaps";
    EXPECT_VEC3_NEAR(spectatorCamera.manualTarget, 500.0f, 500.0f, 0.0f);

    spectatorCamera.manualCamera = false;
    cameraSmoothFollow({1.0f, 2.0f, 3.0f}, false);
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 1.0f, 2.0f, 3.0f) << "off: the point follows the game camera";
}

TEST_F(SpectatorCamera, ScrollingTurnsWithTheLevelCamera) {
    struct Row {
        const char* yaw;
        Vec3        moved;   // by "camera specScroll 1 0"
    };
    // The scroll is given in the view's directions and turned by the level camera's yaw into the
    // world: at 90 degrees a step of (1, 0) becomes (0, 1), at 180 it becomes (-1, 0).
    const Row rows[] = {{"0", {1.0f, 0.0f, 0.0f}}, {"90", {0.0f, 1.0f, 0.0f}}, {"180", {-1.0f, 0.0f, 0.0f}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.yaw);
        reset();
        ASSERT_NO_FATAL_FAILURE(levelYaw(row.yaw));
        // Point and target start 10 units apart on purpose. Scrolling must shift both by the same
        // amount, so that a glide in progress keeps its remaining way; the height of 2 must not
        // change.
        spectatorCamera.manualPoint  = {10.0f, 10.0f, 2.0f};
        spectatorCamera.manualTarget = {20.0f, 20.0f, 2.0f};
        spectatorCamera.teamCamera   = true;
        // Unlike "camera specPos", this form works here without spectate() having been called.
        ASSERT_TRUE(consoleExecute("camera specScroll 1 0"));
        EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 10.0f + row.moved.x, 10.0f + row.moved.y, 2.0f);
        EXPECT_VEC3_NEAR(spectatorCamera.manualTarget, 20.0f + row.moved.x, 20.0f + row.moved.y, 2.0f);
        EXPECT_TRUE(spectatorCamera.manualCamera);
        EXPECT_FALSE(spectatorCamera.teamCamera);
    }
}

TEST_F(SpectatorCamera, TheGameCameraLooksAtTheManualPoint) {
    playersInARow(1);
    spectate();   // the manual camera is a spectator's view
    CGameCameraPose pose;
    ASSERT_TRUE(updateGameCamera(pose));
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, 0.0f, 0.0f, 0.0f) << "off: the point rides with the craft";
    // The camera's offset from its look point is kept, because the manual camera should move the
    // whole view and leave its angle and distance as they were.
    const Vec3 behind = pose.position - pose.lookAt;

    // Scrolling moves point and target together, so the next update already looks at (3, 4) with
    // no glide between.
    ASSERT_TRUE(consoleExecute("camera specScroll 3 4"));
    ASSERT_TRUE(updateGameCamera(pose));
    EXPECT_VEC3_NEAR(pose.lookAt, 3.0f, 4.0f, 0.0f);
    EXPECT_VEC3_NEAR(pose.position - pose.lookAt, behind.x, behind.y, behind.z);

    // Slot 0 is watched already, yet naming it still ends the manual camera, and the view returns
    // to the craft at the origin.
    ASSERT_TRUE(consoleExecute("camera watch 0"));
    EXPECT_FALSE(spectatorCamera.manualCamera);
    ASSERT_TRUE(updateGameCamera(pose));
    EXPECT_VEC3_NEAR(pose.lookAt, 0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// The level-camera blend

class SpectatorCameraBlend : public SpectatorCamera {
protected:
    void SetUp() override {
        // The base set-up has to come first, because its reset clears the level records and would
        // remove the cameras read below.
        SpectatorCamera::SetUp();
        // The blend refers to cameras by their order in this block: Top is 0, Side is 1, and -1
        // stands for the game camera. The fields of view 30 and 90 both differ from the incoming
        // 60, so each end of a blend can be recognised by its value.
        ASSERT_NO_FATAL_FAILURE(levelCamerasFrom("cameras {\n"
                                                 "/name Top /pos 0 0 100 /at 0 0 0 /fov 30\n"
                                                 "/name Side /pos 100 0 10 /at 100 50 10 /fov 90\n"
                                                 "}\n"));
        incoming.position = {0.0f, -10.0f, 10.0f};
        incoming.lookAt   = {0.0f, 0.0f, 0.0f};
        incoming.up       = {0.0f, 0.0f, 1.0f};
        incoming.fov      = 60.0f;
    }

    // Runs the blend up to the frame that shows phase pi; the pose of each frame.
    std::vector<CGameCameraPose> runBlend() {
        std::vector<CGameCameraPose> poses;
        // The bound ends a blend that never reaches pi; it would return 200 poses and fail the
        // count in the tests.
        for (int i = 0; i < 200; ++i) {
            // The phase is read before the call, because the call shows the current phase and then
            // advances it. The loop thus ends after the pose drawn at pi, not after the one before
            // it.
            const float phase = gameCameraBlend().phase;
            // Every frame starts from the untouched game view. The blend writes its result into
            // the pose, so reusing the last one would blend an already blended view.
            CGameCameraPose pose = incoming;
            applyCameraBlend(gameCameraBlend(), pose);
            poses.push_back(pose);
            // Exact equality is enough here, as the phase is clamped to kPi itself when a step
            // would pass it.
            if (phase == kPi)
                break;
        }
        return poses;
    }

    CGameCameraPose incoming;
};

TEST_F(SpectatorCameraBlend, ToACameraBlendsFromTheGameCameraAndStays) {
    ASSERT_TRUE(consoleExecute("camera to Side"));
    EXPECT_EQ(gameCameraBlend().from, -1);
    EXPECT_EQ(gameCameraBlend().to, 1);

    const std::vector<CGameCameraPose> poses = runBlend();
    EXPECT_VEC3_NEAR(poses.front().position, 0.0f, -10.0f, 10.0f) << "phase 0 shows the incoming view";
    EXPECT_NEAR(poses.front().fov, 60.0f, 1e-4f);
    EXPECT_NEAR(poses.front().blend, 0.0f, 1e-6f);
    // The pose also carries the target camera's own field of view, which is 90 from the first
    // frame on, while the blended value still stands at 60.
    EXPECT_EQ(poses.front().toFov, 90.0f);
    EXPECT_VEC3_NEAR(poses.back().position, 100.0f, 0.0f, 10.0f);
    EXPECT_VEC3_NEAR(poses.back().direction, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(poses.back().fov, 90.0f, 1e-4f);
    EXPECT_NEAR(poses.back().blend, 1.0f, 1e-6f);
    EXPECT_EQ(gameCameraBlend().phase, kPi) << "the phase stops at pi";
    // After 89 steps of 0.035 the phase is 3.115, still below pi; the 90th would give 3.15 and is
    // held at pi. With the pose at phase 0 that makes 91 frames.
    EXPECT_EQ(poses.size(), 91u) << "0.035 per frame reaches pi after 90 frames";
}

TEST_F(SpectatorCameraBlend, AnUnknownNameBlendsBackToTheGameCamera) {
    ASSERT_TRUE(consoleExecute("camera to Top"));
    // The blend to Top runs to its end first, so that the next command starts from a camera that
    // is fully shown.
    runBlend();
    // A name that is not found selects the game camera, -1, and the old target becomes the source.
    // The second word is the rate.
    ASSERT_TRUE(consoleExecute("camera to Nowhere 2"));
    EXPECT_EQ(gameCameraBlend().from, 0);
    EXPECT_EQ(gameCameraBlend().to, -1);
    EXPECT_EQ(gameCameraBlend().rate, 2.0f);

    const std::vector<CGameCameraPose> poses = runBlend();
    EXPECT_VEC3_NEAR(poses.front().position, 0.0f, 0.0f, 100.0f) << "starts on the previous target";
    EXPECT_VEC3_NEAR(poses.front().up, 1.0f, 0.0f, 0.0f) << "looking straight down";
    EXPECT_EQ(poses.front().fromFov, 30.0f);
    EXPECT_VEC3_NEAR(poses.back().position, 0.0f, -10.0f, 10.0f);
    EXPECT_VEC3_NEAR(poses.back().up, 0.0f, 0.0f, 1.0f);
    // Rate 2 advances the phase by 0.07 a frame: 44 steps give 3.08 and the 45th is held at pi, so
    // 46 poses with the first one.
    EXPECT_EQ(poses.size(), 46u) << "rate 2 takes half the frames";
}

TEST_F(SpectatorCameraBlend, NoCamerasLeaveThePoseAlone) {
    CGameCameraPose pose = incoming;
    // The level has cameras, but the blend names none, so the pose must pass through unchanged and
    // the phase must not advance.
    applyCameraBlend(gameCameraBlend(), pose);
    EXPECT_VEC3_NEAR(pose.position, 0.0f, -10.0f, 10.0f);
    EXPECT_EQ(pose.blend, 0.0f);
    EXPECT_EQ(gameCameraBlend().phase, 0.0f);

    // The bad rate refuses the whole line: the target stays -1 although the name Side is valid,
    // and the refusal is reported.
    ASSERT_TRUE(consoleExecute("camera to Side fast"));   // a rate that does not read
    EXPECT_EQ(gameCameraBlend().to, -1);
    EXPECT_GT(consoleReportCount(), 0);
}

// ---------------------------------------------------------------------------
// The remaining forms

TEST_F(SpectatorCamera, OtherFormsSetTheirState) {
    struct Row {
        const char* line;
        bool        manual;   // after the line, starting from manual on, team off, watched 0
        bool        team;
        int         watched;
        Vec3        offset;
    };
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    // Refused lines must leave no partial change: "camera offset 1 2 z" keeps the offset at zero
    // even though its first two numbers read well. "camera teamMode 1" moves from slot 0 to slot
    // 1, since 0 and 1 differ in parity, and leaves the manual camera on, while "camera watch 1"
    // turns it off.
    const Row rows[] = {
        {"camera offset 1 2.5 -3",    true,  false, 0, {1.0f, 2.5f, -3.0f}},
        {"camera offset 1 2",         true,  false, 0, zero},   // too few tokens
        {"camera offset 1 2 z",       true,  false, 0, zero},   // not a number
        {"camera teamMode 1",         true,  true,  1, zero},   // parity differs: watch it
        {"camera teamMode 2",         true,  true,  0, zero},   // same parity: stay
        {"camera teamMode x",         true,  false, 0, zero},
        {"camera watch 1",            false, false, 1, zero},
        {"camera watch one",          true,  false, 0, zero},   // refused before anything changes
        {"camera",                    true,  false, 0, zero},
        {"camera zoom 3",             true,  false, 0, zero},
        {"camera specPos 0.5",        true,  false, 0, zero},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        reset();
        crafts.clear();
        playersInARow(3);
        // The manual camera starts on because the interesting question is which lines switch it
        // off; from off, a line that wrongly cleared it would go unnoticed.
        spectatorCamera.manualCamera = true;
        ASSERT_TRUE(consoleExecute(row.line));
        EXPECT_EQ(spectatorCamera.manualCamera, row.manual);
        EXPECT_EQ(spectatorCamera.teamCamera, row.team);
        EXPECT_EQ(watchedPlayer, row.watched);
        EXPECT_VEC3_NEAR(spectatorCamera.offset, row.offset.x, row.offset.y, row.offset.z);
    }
}

TEST_F(SpectatorCamera, UpdateRereadsANamedLevelCamera) {
    ASSERT_NO_FATAL_FAILURE(levelCamerasFrom("cameras {\n/name Look /pos 5 5 5 /at 5 5 0\n}\n"));
    // The direction is worked out again from the new points: from (0, 0, 0) to (0, 2, 0) gives the
    // unit vector (0, 1, 0), where the first reading looked straight down.
    ASSERT_TRUE(consoleExecute("camera update Look /pos 0 0 0 /at 0 2 0 /fov 40"));
    const CLevelCamera& camera = levelCameraAt(findLevelCamera("Look"));
    EXPECT_VEC3_NEAR(camera.direction, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(camera.fov, 40.0f);

    clearConsoleReports();
    ASSERT_TRUE(consoleExecute("camera update Missing /fov 10"));
    EXPECT_GT(consoleReportCount(), 0);
}

TEST_F(SpectatorCamera, TheEndOfGameResetKeepsTheWatchedPlayer) {
    ASSERT_NO_FATAL_FAILURE(levelCamerasFrom("cameras {\n/name A /pos 0 0 1\n}\n"));
    playersInARow(3);
    // This switch over 10 units leaves a blend running from slot 0, so the -1 expected after the
    // reset is a real change. The lines below likewise move each field off its resting value
    // first.
    cameraWatchSlot(1);
    ASSERT_TRUE(consoleExecute("camera to A 3"));
    spectatorCamera.manualCamera = true;
    spectatorCamera.teamCamera   = true;
    gameCameraBlend().phase      = 1.0f;

    spectatorCameraEndGameReset();
    EXPECT_EQ(watchedPlayer, 1);
    EXPECT_EQ(spectatorCamera.previousWatched, -1);
    EXPECT_FALSE(spectatorCamera.manualCamera);
    EXPECT_FALSE(spectatorCamera.teamCamera);
    EXPECT_EQ(gameCameraBlend().from, -1);
    EXPECT_EQ(gameCameraBlend().to, -1);
    EXPECT_EQ(gameCameraBlend().phase, 0.0f);
    EXPECT_EQ(gameCameraBlend().rate, 1.0f);
}

// The spectator drags the manual camera over the ground with the pick ray:
// dragging from the screen centre (the ray hits the look point) to where
// the point (5, 0, 0) shows moves the manual camera by (-5, 0).
TEST_F(SpectatorCamera, DraggingMovesTheManualCameraAlongTheGround) {
    spectate();
    setScreenSize(1280, 720);
    // The screen and view settings, and the camera set up from the pose below, must be in place
    // before a world point can be turned into a pixel or a pixel into a ray.
    setViewParameters(35.0f, 0.2f, 1000.0f);
    CGameCameraPose pose;
    pose.position  = {0.0f, -30.0f, 40.0f};
    pose.lookAt    = {0.0f, 0.0f, 0.0f};
    // The direction has to agree with the two points by hand: (0, 30, -40) has length 50, which
    // gives (0, 0.6, -0.8).
    pose.direction = {0.0f, 0.6f, -0.8f};
    pose.fov       = 35.0f;
    setupCameraFromRecord(pose);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(worldToScreen({5.0f, 0.0f, 0.0f}, x, y));

    const Vec3 before = spectatorCamera.manualPoint;
    setMenuMouseX(640);
    setMenuMouseY(360);
    // A state of 0 is the button held down and 1 is released, as the later steps of this test use
    // it.
    setMenuMouseButton(0, 0);
    // The drag counts only for a press that began on the world rather than on a menu, so the test
    // sets that mark itself.
    selectionRingState().pressOnWorld = true;
    theGameApp().OnMouseMove(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    EXPECT_TRUE(spectatorCamera.manualCamera);
    // The view moves against the mouse so that the ground stays under the cursor. The tolerance of
    // 0.1 covers the rounding of the cursor to whole pixels.
    EXPECT_NEAR(spectatorCamera.manualPoint.x - before.x, -5.0f, 0.1f);
    EXPECT_NEAR(spectatorCamera.manualPoint.y - before.y, 0.0f, 0.1f);

    // Without the button held the view stays.
    setMenuMouseButton(0, 1);
    clearMenuMouseEdges();
    // This is the point after the drag; both later cases must leave it exactly here.
    const Vec3 held = spectatorCamera.manualPoint;
    theGameApp().OnMouseMove(0, 0);
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, held.x, held.y, held.z);

    // Over a menu item with a tool-tip (or drag lists) the press is the
    // menu's: the view stays.
    CMenuItem tipped(nullptr, "", 0, 0, 0);
    tipped.ToolTip = "Hint";
    tipped.MouseInteract = 1;
    // The rectangle spans 600 to 700 by 300 to 400 and so contains the cursor at (640, 360).
    setMouseRect(&tipped, 600, 300, 700, 400);
    menuRoots().push_back(&tipped);
    setMenuMouseX(640);
    setMenuMouseY(360);
    setMenuMouseButton(0, 0);
    // The drag consults the tool-tip state, which this update fills from the item under the
    // cursor; without it the item would not yet count as hit.
    gameUiMouseUpdate(1.0f / 60.0f);
    ASSERT_TRUE(toolTipState().itemHasLists);
    // The same movement that shifted the view by 5 units above must now do nothing.
    theGameApp().OnMouseMove(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    EXPECT_VEC3_NEAR(spectatorCamera.manualPoint, held.x, held.y, held.z);
    // The list holds the address of an item on this function's stack, so it must be emptied before
    // the test returns.
    menuRoots().clear();
    gameUiResetForTest();
    setMenuMouseButton(0, 1);
    clearMenuMouseEdges();

    // The fixture's reset() has no step of its own for the selection ring or the view, so the test
    // puts both back itself.
    selectionRingState() = SSelectionRingState();
    viewResetForTest();
}

}  // namespace
