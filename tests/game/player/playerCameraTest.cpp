// The player's follow camera: smoothing per drawn frame, the death cam,
// the team view's pull toward allies, the bounds with and without a level
// camera yaw, the spectator's views, and the eye's rise over a structure
// between it and the craft.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/spectatorCamera.h"
#include "game/player/player.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

testing::AssertionResult vec3Near(const Vec3& v, const Vec3& e, float tolerance = 1e-4f) {
    if (std::fabs(v.x - e.x) <= tolerance && std::fabs(v.y - e.y) <= tolerance && std::fabs(v.z - e.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << e.x << ", "
                                       << e.y << ", " << e.z << ")";
}

// One level line through its section reader.
template <typename Reader>
void readLevelLine(const std::string& line, Reader reader) {
    const std::string text = line + "\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(reader(file));
}

class PlayerCamera : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        crafts.clear();
    }
    void reset() {
        // The crafts are the fixture's own: their players let go of them
        // first, or the players' clear queues them for a delete pass that
        // comes after the fixture freed them.
        for (int i = 0; i < playerCount(); ++i) {
            CPlayer* player = playerAt(i);
            for (const std::unique_ptr<CVarnTitan>& craft : crafts) {
                if (player->craft == craft.get()) player->SetPrimaryCraft(nullptr);
                if (player->secondCraft == craft.get()) player->SetSecondCraft(nullptr);
            }
        }
        destroyAllPlayers();
        matchStateReset();
        spectatorCameraEndGameReset();
        cameraFollowReset();
        freeCameraResetForTest();   // a test that switched it on leaves the follow camera unused
        spectatorCamera = SSpectatorCamera();
        levelRecordsResetForTest();
        // Bounds far out: only the bounds tests set near ones.
        resetSessionExtents();
        bounds({-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f});
        forceBoxRecord(0).followsCamera = 0;
        forceBoxRecord(0).enabled       = 0;
        clearForceBoxLines();
        setNetConnectionState(false, false);
        replayClose();
        frameRendererResetForTest();
        script_test::drainPending();
        watchedPlayer = 0;
    }

    // A player with a craft at `at`; the definition's camera offsets all
    // zero unless a test sets them.
    CPlayer& addPlayer(const Vec3& at, uint32_t allianceMask = 0) {
        CPlayer* player = createPlayer();
        player->SetExists(true);
        if (allianceMask != 0)
            player->allianceMask = allianceMask;
        crafts.push_back(std::make_unique<CVarnTitan>(player));
        crafts.back()->SetPosition(at);
        player->SetPrimaryCraft(crafts.back().get());
        return *player;
    }

    // The offsets already settled at (0, -5, 5), so only what a test
    // changes moves.
    static void settledOffsets(CPlayer& player) {
        player.def.GndCameraOffset = player.def.AirCameraOffset = {0.0f, -5.0f, 5.0f};
        player.smoothedGroundOffset = player.smoothedAirOffset = {0.0f, -5.0f, 5.0f};
    }

    static void bounds(const Vec3& lo, const Vec3& hi) {
        sessionRecord().currentMin = lo;
        sessionRecord().currentMax = hi;
    }

    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

// ---------------------------------------------------------------------------
// Smoothing

// Each smoothing factor applies once per call: after 30 drawn frames an
// offset change of 10 has gone 1 - (1 - factor)^30 of the way, whatever
// the frames' length (the camera reads no clock).
TEST_F(PlayerCamera, OffsetChangesSettlePerDrawnFrame) {
    struct Row {
        const char* name;
        float       blend;     // the craft's camera blend: 1 flying offsets, 0 walking
        int         changed;   // 0 air offset, 1 ground offset, 2 the "camera offset" command
        float       reached;   // share of the change after 30 frames
    };
    const Row rows[] = {
        {"the air offset while flying", 1.0f, 0, 1.0f - std::pow(0.92f, 30.0f)},   // about 92 percent
        {"the ground offset while walking", 0.0f, 1, 1.0f - std::pow(0.92f, 30.0f)},
        {"the air offset does not show while walking", 0.0f, 0, 0.0f},
        {"the camera command's offset", 1.0f, 2, 1.0f - std::pow(0.99f, 30.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        CPlayer& player = addPlayer({0.0f, 0.0f, 0.0f});
        settledOffsets(player);
        player.control[0].cameraBlend = row.blend;
        const Vec3 change = {10.0f, 0.0f, 0.0f};
        if (row.changed == 0) {
            player.def.AirCameraOffset += change;
        } else if (row.changed == 1) {
            player.def.GndCameraOffset += change;
        } else {
            ASSERT_TRUE(consoleExecute("camera offset 10 0 0"));
        }

        CGameCameraPose pose;
        for (int frame = 0; frame < 30; ++frame)
            ASSERT_TRUE(player.UpdateCamera(pose));
        const Vec3 eyeFromCraft = pose.position;
        EXPECT_NEAR(eyeFromCraft.x, 10.0f * row.reached, 1e-3f);
        EXPECT_NEAR(eyeFromCraft.y, -5.0f, 1e-4f);
        const float targetX = row.changed == 2 ? 10.0f * row.reached : 0.0f;   // the command offset moves it too
        EXPECT_NEAR(pose.lookAt.x, targetX, 1e-3f);
    }
}

TEST_F(PlayerCamera, TheFormOffsetSlewsAndTheCloseZoomAddsItsOffsets) {
    CPlayer& player = addPlayer({0.0f, 0.0f, 0.0f});
    settledOffsets(player);
    player.def.VarnCameraPosOffsetAir   = {0.0f, 4.0f, 0.0f};
    player.def.VarnCameraPosOffsetRobot = {0.0f, 2.0f, 0.0f};
    player.def.VarnCameraPosOffsetSlew  = 0.5f;
    CGameCameraPose pose;
    ASSERT_TRUE(player.UpdateCamera(pose));
    EXPECT_TRUE(vec3Near(pose.lookAt, {0.0f, 2.0f, 0.0f})) << "half of the flying form's offset";
    EXPECT_TRUE(vec3Near(pose.position, {0.0f, -3.0f, 5.0f}));
    EXPECT_TRUE(vec3Near(pose.direction, vec3Normalized({0.0f, 5.0f, -5.0f})));
    EXPECT_TRUE(vec3Near(pose.up, {0.0f, 0.0f, 1.0f}));

    // Zoomed in, the offsets move toward offset + CloseZoomOffset and the
    // target toward CloseZoomTgtOffset.
    player.def.VarnCameraPosOffsetSlew = 0.0f;
    player.def.CloseZoomOffset    = {0.0f, 3.0f, -3.0f};
    player.def.CloseZoomTgtOffset = {0.0f, 0.0f, 100.0f};
    player.closeZoom = true;
    ASSERT_TRUE(player.UpdateCamera(pose));
    EXPECT_TRUE(vec3Near(player.smoothedAirOffset, {0.0f, -5.0f + 0.24f, 5.0f - 0.24f}));
    EXPECT_TRUE(vec3Near(spectatorCamera.smoothedOffset, {0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(vec3Near(pose.lookAt, {0.0f, 2.0f, 1.0f}));
}

// ---------------------------------------------------------------------------
// The death cam

TEST_F(PlayerCamera, ADeadPlayerHoldingDeathCamLooksAtTheWreck) {
    struct Row {
        const char* name;
        bool        dead;
        bool        held;
        Vec3        looksAt;
    };
    const Vec3 wreck  = {40.0f, 10.0f, 2.0f};
    const Vec3 glider = {-20.0f, 0.0f, 15.0f};   // the craft on its way back to the spawn point
    const Row rows[] = {
        {"dead, Death Cam held", true, true, wreck},
        {"dead, not held", true, false, glider},
        {"alive, held", false, true, glider},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        CPlayer& player = addPlayer(glider);
        player.dead          = row.dead;
        player.deathPosition = wreck;
        player.input.held    = row.held ? playerActionMask(kActDeathCam) : 0;
        CGameCameraPose pose;
        ASSERT_TRUE(player.UpdateCamera(pose));
        EXPECT_TRUE(vec3Near(pose.lookAt, row.looksAt));
    }
}

TEST_F(PlayerCamera, WithoutACraftThereIsNothingToFollow) {
    CPlayer& player = addPlayer({0.0f, 0.0f, 0.0f});
    player.SetPrimaryCraft(nullptr);
    player.craft = nullptr;
    CGameCameraPose pose;
    pose.lookAt = {7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(player.UpdateCamera(pose));
    EXPECT_TRUE(vec3Near(pose.lookAt, {7.0f, 7.0f, 7.0f}));

    setFreeCam(true);
    ASSERT_TRUE(consoleExecute("freecamera setPos 1 2 3"));
    ASSERT_TRUE(consoleExecute("freecamera setDir 0 2 0"));
    ASSERT_TRUE(player.UpdateCamera(pose)) << "the free camera needs no craft";
    EXPECT_TRUE(vec3Near(pose.position, {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(vec3Near(pose.lookAt, {1.0f, 82.0f, 3.0f})) << "40 times the direction as set";
}

// ---------------------------------------------------------------------------
// The team view's focus

TEST_F(PlayerCamera, CloseAlliesPullTheTeamViewAtMostAThird) {
    struct Row {
        const char* name;
        Vec3        ally;      // slot 1's craft; slot 0's sits at the origin
        bool        allied;
        Vec3        focus;
    };
    const Row rows[] = {
        {"an ally 32 units away", {32.0f, 0.0f, 0.0f}, true, {0.0f, 0.0f, 0.0f}},
        {"an ally 8 units away pulls a quarter", {8.0f, 0.0f, 0.0f}, true, {2.0f, 0.0f, 0.0f}},
        {"an ally 20 units away", {0.0f, 20.0f, 0.0f}, true, {0.0f, 20.0f * 12.0f / 96.0f, 0.0f}},
        {"measured in 3-D", {0.0f, 0.0f, 8.0f}, true, {0.0f, 0.0f, 2.0f}},
        {"an enemy 8 units away", {8.0f, 0.0f, 0.0f}, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        const uint32_t mask = row.allied ? 0x3u : 0u;
        addPlayer({0.0f, 0.0f, 0.0f}, mask);
        addPlayer(row.ally, mask);
        EXPECT_TRUE(vec3Near(playerAt(0)->CameraFocusWithAllies(), row.focus));
    }

    // Two allies add up; one without a craft adds nothing.
    reset();
    addPlayer({0.0f, 0.0f, 0.0f}, 0xFu);
    addPlayer({8.0f, 0.0f, 0.0f}, 0xFu);
    addPlayer({0.0f, -8.0f, 0.0f}, 0xFu);
    CPlayer& lost = addPlayer({0.0f, 4.0f, 0.0f}, 0xFu);
    lost.SetPrimaryCraft(nullptr);
    lost.craft = nullptr;
    EXPECT_TRUE(vec3Near(playerAt(0)->CameraFocusWithAllies(), {2.0f, -2.0f, 0.0f}));
}

// ---------------------------------------------------------------------------
// Bounds

// Bounds of x -10..10 and y -30..30 and a craft at x = 20, the view 5 back
// and 5 up. Without a yaw the eye is clamped. With the level turned 90
// degrees the target is clamped: in the level camera's frame the craft's
// x = 20 is y = 20, inside, unless the force box line ends in "NR" (or
// there is none), when world x is clamped; the eye's offset turns with the
// level camera.
TEST_F(PlayerCamera, TheEyeOrTheTargetIsClampedAfterTheLevelCamera) {
    struct Row {
        const char* name;
        const char* yaw;         // "LEVELCAMERA_ZROT" line, or null
        const char* forceBox;    // "FORCEBOX" line, or null
        Vec3        eye;
        Vec3        target;
    };
    const Row rows[] = {
        {"no yaw: the eye", nullptr, nullptr, {10.0f, -5.0f, 5.0f}, {10.0f, 0.0f, 0.0f}},
        {"no yaw, a turning force box", nullptr, "FORCEBOX -5 5 -5 5 1", {10.0f, -5.0f, 5.0f},
         {10.0f, 0.0f, 0.0f}},
        {"yaw, turning force box: the level camera's frame", "LEVELCAMERA_ZROT 90", "FORCEBOX -5 5 -5 5 1",
         {25.0f, 0.0f, 5.0f}, {20.0f, 0.0f, 0.0f}},
        {"yaw, force box NR: world axes", "LEVELCAMERA_ZROT 90", "FORCEBOX -5 5 -5 5 1 nr", {15.0f, 0.0f, 5.0f},
         {10.0f, 0.0f, 0.0f}},
        {"yaw, no force box: world axes", "LEVELCAMERA_ZROT 90", nullptr, {15.0f, 0.0f, 5.0f},
         {10.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        if (row.yaw != nullptr) {
            ASSERT_NO_FATAL_FAILURE(readLevelLine(row.yaw, readLevelCameraSettings));
        }
        if (row.forceBox != nullptr) {
            ASSERT_NO_FATAL_FAILURE(readLevelLine(row.forceBox, readForceBox));
        }
        bounds({-10.0f, -30.0f, -100.0f}, {10.0f, 30.0f, 100.0f});
        CPlayer& player = addPlayer({20.0f, 0.0f, 0.0f});
        settledOffsets(player);
        CGameCameraPose pose;
        ASSERT_TRUE(player.UpdateCamera(pose));
        EXPECT_TRUE(vec3Near(pose.position, row.eye));
        EXPECT_TRUE(vec3Near(pose.lookAt, row.target));
    }
}

// ---------------------------------------------------------------------------
// Spectators

// A spectator (or a replay) may look at the manual camera's point or at
// the team view; a player in a match always follows its craft. The view is
// handed to the spectator's look-at point, which jumps when it is clamped.
TEST_F(PlayerCamera, SpectatorsGetTheFixedPointOrTheTeamView) {
    struct Row {
        const char* name;
        bool        spectating;
        const char* line;        // camera command, or null
        Vec3        target;
        Vec3        manualPoint; // afterwards
    };
    const Row rows[] = {
        {"following", true, nullptr, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"the team view pulls toward the ally", true, "camera teamMode 0", {2.0f, 0.0f, 0.0f},
         {2.0f, 0.0f, 0.0f}},
        {"the team view only while spectating", false, "camera teamMode 0", {0.0f, 0.0f, 0.0f},
         {-6.0f, 1.0f, 0.0f}},
        {"the fixed point", true, "camera specScroll 3 0", {-3.0f, 1.0f, 0.0f}, {-3.0f, 1.0f, 0.0f}},
        {"a fixed point out of bounds jumps inside", true, "camera specScroll 30 0", {10.0f, 1.0f, 0.0f},
         {10.0f, 1.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        bounds({-10.0f, -10.0f, -100.0f}, {10.0f, 10.0f, 100.0f});
        addPlayer({0.0f, 0.0f, 0.0f}, 0x3u);
        addPlayer({8.0f, 0.0f, 0.0f}, 0x3u);
        for (int slot = 0; slot < 2; ++slot)
            settledOffsets(*playerAt(slot));
        playerAt(0)->def.AirCameraOffset = {0.0f, -6.0f, 8.0f};
        setNetConnectionState(row.spectating, row.spectating);
        // The manual point starts off the craft, as a glide would have left it.
        spectatorCamera.manualPoint = spectatorCamera.manualTarget = {-6.0f, 1.0f, 0.0f};
        if (row.line != nullptr) {
            ASSERT_TRUE(consoleExecute(row.line));
        }

        CGameCameraPose pose;
        ASSERT_TRUE(updateGameCamera(pose));
        EXPECT_EQ(watchedPlayer, 0);
        EXPECT_TRUE(vec3Near(pose.lookAt, row.target));
        EXPECT_TRUE(vec3Near(spectatorCamera.manualPoint, row.manualPoint));
        if (row.spectating && row.line != nullptr) {
            EXPECT_TRUE(vec3Near(pose.position - pose.lookAt, {0.0f, -6.0f, 8.0f}))
                << "the eye sits at the raw air offset";
        }
    }
}

// ---------------------------------------------------------------------------
// The sight-line lift

// Physics on the game's group names with the camera's query mask; a block
// 1 x 4 x 4 standing on the ground halfway between the eye (10 behind the
// craft, 2 up) and the craft, its top at z = 4.
class PlayerCameraLift : public PlayerCamera {
protected:
    void SetUp() override {
        PlayerCamera::SetUp();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        phys_test::mountFiles({{kCollisionGroupsFile,
                                "group World 0\ngroup Terrain 1\ngroup Scenery 2\ngroup Structure 3\n"
                                "group 0QV 8\ngroupMask cameraSeg Scenery Structure\n"},
                               {kMaterialsFile, "Material Stone {\nArchtype concrete\n}\n"}});
        physInit(nullptr, nullptr);
    }
    void TearDown() override {
        physShutdown();
        blocks.clear();
        physResetCollisionGroups();
        physClearMaterials();
        unmountAllPacks();
        PlayerCamera::TearDown();
    }

    void block(const char* group, const Vec3& at = {0.0f, -5.0f, 2.0f}) {
        CPhysBodyDesc desc;
        desc.transform = matTranslation(at);
        desc.AddShape((std::string("Group ") + group + " Material Stone Box 2 0.5 2").c_str(), {1.0f, 1.0f, 1.0f});
        blocks.push_back(std::make_unique<phys_test::CBodyObj>());
        ASSERT_TRUE(physCreateBodies(desc, blocks.back().get()));
    }

    static void offsets(CPlayer& player) {
        player.def.GndCameraOffset = player.def.AirCameraOffset = {0.0f, -10.0f, 2.0f};
        player.smoothedGroundOffset = player.smoothedAirOffset = {0.0f, -10.0f, 2.0f};
    }

    std::vector<std::unique_ptr<phys_test::CBodyObj>> blocks;
};

// The line from (0, -10, 2 + lift) to 1 short of the craft at the origin
// passes over the block's near top edge (y = -5.5, z = 4) from a lift of
// 5.5 and over its far one (y = -4.5) from 7: the lift is 7. The eye rises
// by 0.3 of the way per frame, comes down by 0.05, and the look-at point
// rises by 0.6 of the eye's rise. What the mask leaves out, and a block no
// rise up to 24 sees over, raise nothing.
TEST_F(PlayerCameraLift, TheEyeRisesOverAStructureThatHidesTheCraft) {
    struct Row {
        const char* name;
        const char* group;       // the block's, null for none
        Vec3        at;          // the block's centre
        float       lift;        // what the eye rises to
    };
    const Row rows[] = {
        {"a structure in the sight line", "Structure", {0.0f, -5.0f, 2.0f}, 7.0f},
        {"scenery in the sight line", "Scenery", {0.0f, -5.0f, 2.0f}, 7.0f},
        {"nothing in the way", nullptr, {0.0f, -5.0f, 2.0f}, 0.0f},
        {"a structure beside the sight line", "Structure", {5.0f, -5.0f, 2.0f}, 0.0f},
        {"a craft's body is not in the mask", "0QV", {0.0f, -5.0f, 2.0f}, 0.0f},
        {"the ground and cliffs are not in the mask", "Terrain", {0.0f, -5.0f, 2.0f}, 0.0f},
        {"the craft against a tall structure: no lift up to 24 clears the line", "Structure", {0.0f, -1.0f, 0.0f}, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        physReset();
        blocks.clear();
        if (row.group != nullptr) block(row.group, row.at);
        CPlayer& player = addPlayer({0.0f, 0.0f, 0.0f});
        offsets(player);

        CGameCameraPose pose;
        ASSERT_TRUE(player.UpdateCamera(pose));
        EXPECT_NEAR(player.cameraLift, 0.3f * row.lift, 1e-4f) << "0.3 of the way in the first frame";
        for (int frame = 1; frame < 60; ++frame)
            ASSERT_TRUE(player.UpdateCamera(pose));
        EXPECT_NEAR(player.cameraLift, row.lift, 1e-3f);
        EXPECT_TRUE(vec3Near(pose.position, {0.0f, -10.0f, 2.0f + row.lift}, 1e-3f));
        EXPECT_TRUE(vec3Near(pose.lookAt, {0.0f, 0.0f, 0.6f * row.lift}, 1e-3f));

        // The craft steps out of the block's shadow: the eye comes down
        // slowly.
        crafts.back()->SetPosition({20.0f, 0.0f, 0.0f});
        ASSERT_TRUE(player.UpdateCamera(pose));
        EXPECT_NEAR(player.cameraLift, 0.95f * row.lift, 1e-3f);
    }
}

// A spectator's look-at point takes the view's before the lift: it stays
// on the ground while the view rises, and does not climb frame by frame.
TEST_F(PlayerCameraLift, TheSpectatorsPointStaysOnTheGround) {
    block("Structure");
    CPlayer& player = addPlayer({0.0f, 0.0f, 0.0f});
    offsets(player);
    setNetConnectionState(true, true);
    CGameCameraPose pose;
    for (int frame = 0; frame < 60; ++frame)
        ASSERT_TRUE(player.UpdateCamera(pose));
    EXPECT_NEAR(player.cameraLift, 7.0f, 1e-3f);
    EXPECT_TRUE(vec3Near(spectatorCamera.manualPoint, {0.0f, 0.0f, 0.0f}, 1e-3f));
    EXPECT_TRUE(vec3Near(pose.lookAt, {0.0f, 0.0f, 4.2f}, 1e-3f));
}

}  // namespace
