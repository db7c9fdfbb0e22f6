// The minimap and the game's HUD draw functions, read back from what the
// null render layer recorded: the draw-id table, the map projection and its
// inverse (turned camera, min z, a frame without width), icons on and past
// the map's edge, the colour rows, blinking cores, the player's and the
// spectator's sight rules with the slots' numbers, the segmented hull bar
// and the fog-of-war grid. The icon atlas, the font material the minimap's
// material copies and the menu materials are the game's own, from the base
// pack the build writes.

#include "game/frontend/minimap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/fog.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/menuTextFixtures.h"
#include "tests/support/outpostFixtures.h"

namespace {

constexpr float kScreenW = 1920.0f;
constexpr float kScreenH = 1080.0f;

// The block the map draws into: 200 x 200 at (100, 200), screen pixels
// from the top-left.
constexpr float kMapX = 100.0f;
constexpr float kMapY = 200.0f;
constexpr float kMapSize = 200.0f;

// Sets the camera's turn by feeding one script line to the level reader. A fatal check in a helper
// leaves just the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE to stop the test as
// well.
void levelYaw(const char* degrees) {
    const std::string text = std::string("LEVELCAMERA_ZROT ") + degrees + "\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(readLevelCameraSettings(file));
}

// One quad of the 2-D view as the batch drew it, with its atlas rectangle
// (texels of the 64 x 128 atlas) and its centre in menu coordinates.
struct SDrawnIcon {
    int   icon = -1;            // the atlas rectangle's icon, -1 none
    float cx = 0.0f, cy = 0.0f; // centre, screen pixels from the top-left
    float w = 0.0f, h = 0.0f;
    float shade = 0.0f;         // the vertices' red, 0..1
};

// All four numbers must match; a rectangle that fits no icon gives -1, which then shows up in a
// test's list of icons.
int iconOfRect(int x, int y, int w, int h) {
    for (int i = 0; i < kMinimapIconCount; ++i) {
        const SMinimapIcon& r = minimapIcon(i);
        if (r.x == x && r.y == y && r.w == w && r.h == h) return i;
    }
    return -1;
}

// Closes the frame and reads the quads of the 2-D view.
std::vector<SDrawnIcon> drawnIcons() {
    // Quads still waiting in the batch must be flushed before the frame is closed, because the log
    // read below is that of the last finished frame. Calling this also starts a new frame, so a
    // second call sees just what was drawn since.
    flushQuads();
    renderer::frame();
    std::vector<SDrawnIcon> out;
    for (const renderer::CLogView& view : renderer::lastFrameLog().views) {
        if (view.id != kView2D) continue;
        for (const renderer::CLogDraw& draw : view.draws) {
            std::vector<CUiVertex> v(draw.transientVertexBytes.size() / sizeof(CUiVertex));
            // The log holds raw bytes, so they are copied into real vertices instead of being
            // cast. The copy is skipped for a draw without vertices.
            if (!v.empty()) std::memcpy(v.data(), draw.transientVertexBytes.data(), v.size() * sizeof(CUiVertex));
            // Four vertices make a quad, with the top-left corner at 0 and the bottom-right at 2.
            // The loop's limit leaves out an incomplete group at the end.
            for (size_t q = 0; q + 4 <= v.size(); q += 4) {
                const CUiVertex& topLeft = v[q];
                const CUiVertex& bottomRight = v[q + 2];
                SDrawnIcon icon;
                icon.w = bottomRight.x - topLeft.x;
                // The vertices' y grows upwards, so height is top minus bottom and the centre is
                // flipped to count from the top: a y of 780 on the 1080-high screen becomes 300.
                icon.h = topLeft.y - bottomRight.y;
                icon.cx = (topLeft.x + bottomRight.x) * 0.5f;
                icon.cy = kScreenH - (topLeft.y + bottomRight.y) * 0.5f;
                // Red is the lowest byte of the colour.
                icon.shade = static_cast<float>(topLeft.rgba & 0xFFu) / 255.0f;
                // Texture coordinates point at texel centres, so half a texel is taken off: 10.5 /
                // 64 goes back to texel 10. Both corners carry the same half, so their difference
                // is the icon's size. Rounding absorbs the float error before the exact comparison
                // in iconOfRect.
                const int x = static_cast<int>(std::lround(topLeft.u * 64.0f - 0.5f));
                const int y = static_cast<int>(std::lround(topLeft.v * 128.0f - 0.5f));
                const int r = static_cast<int>(std::lround(bottomRight.u * 64.0f - 0.5f));
                const int b = static_cast<int>(std::lround(bottomRight.v * 128.0f - 0.5f));
                icon.icon = iconOfRect(x, y, r - x, b - y);
                out.push_back(icon);
            }
        }
    }
    return out;
}

std::vector<int> iconsOf(const std::vector<SDrawnIcon>& drawn) {
    std::vector<int> out;
    for (const SDrawnIcon& d : drawn) out.push_back(d.icon);
    return out;
}

// The null render layer on a 1080-high screen (so s = 1) with its frame
// log, the base pack mounted, and a match of players, units, fortresses
// and crafts made by code.
class MinimapDraw : public testing::Test {
protected:
    void SetUp() override {
        // The pack first: the graphics start reads the core materials.
        unmountAllPacks();
        setFileEnableTavoFS(true);
        const std::string base = std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk";
        ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
        // A renderer left running by another test is closed first, so that this one starts on the
        // null back end.
        if (renderer::isInitialized()) renderer::shutdown();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        // Recording must be on before anything is drawn, since drawnIcons and the fog test read
        // the frame log.
        renderer::setRecording(true);
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        resetGraphicsForTest();
        resetGraphics(static_cast<int>(kScreenW), static_cast<int>(kScreenH), 0, 0);
        setScreenSize(static_cast<int>(kScreenW), static_cast<int>(kScreenH));
        quadBatchResetForTest();
        screenTextsResetForTest();
        Reset();
    }
    void TearDown() override {
        // The match objects go first, then the fonts, materials and textures, and the renderer
        // after them, so that graphics resources are released while it still runs. The packs are
        // unmounted last.
        Reset();
        quadBatchResetForTest();
        minimapResetForTest();
        screenTextsResetForTest();
        destroyFonts();
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        clearTextureCache();
        viewResetForTest();
        resetGraphicsForTest();
        renderer::shutdown();
        unmountAllPacks();
    }
    void Reset() {
        // The crafts go while their owners are still there.
        crafts_.clear();
        units_.clear();
        fortresses_.clear();
        outposts_.clear();
        destroyAllPlayers();
        unitListsClear();
        fogClearAll();
        matchStateReset();
        setSessionFlags(0);
        levelRecordsResetForTest();
        setNetConnectionState(false, false);
        replayClose();
        minimapResetForTest();
        symTableReset();
        // Cores are hidden on frames 0 to 5 of every 20, so 6 is the first frame that shows them.
        frameCounter = 6;   // cores show
        watchedPlayer = 0;
        symSet("TC0", "Red");
        symSet("TC1", "Blue");
    }

    static MenuTextBlock Block() {
        MenuTextBlock block;
        block.width = kMapSize;
        block.height = kMapSize;
        return block;
    }

    // Slots 0 .. teams.size() - 1 exist, on the given teams.
    static void Players(const std::vector<int>& teams) {
        // The index is taken after creation, when the count already includes the new player, so
        // the first one gets 0. A radar range of 0 keeps the players from adding sight of their
        // own to the fog tests.
        for (int team : teams) {
            CPlayer* player = createPlayer();
            player->index = playerCount() - 1;
            player->team = team;
            player->def.RadarRange = 0.0f;
            player->SetExists(true);
        }
    }

    // The team is copied from the slot's player, so Players must have run before. Radar and
    // jamming are switched off to keep sight predictable. The unit is owned by the fixture and
    // entered in the slot's list, where the maps look for it.
    CUnit* Unit(int slot, const Vec3& at, bool core = false) {
        units_.push_back(std::make_unique<CUnit>(0, slot));
        CUnit* unit = units_.back().get();
        unit->alliedTeamID = playerAt(slot)->team;
        unit->RadarRange = 0.0f;
        unit->RadarJamRange = 0.0f;
        unit->SetPosition(at);
        if (core) unit->unitFlags |= kUnitFlagCore;
        unitListAdd(slot, unit);
        return unit;
    }

    // Takes a team and not a slot. Its sight range is left as constructed, unlike that of players
    // and units, so in these tests a fortress is what lifts the fog.
    CFortress* Fortress(int team, const Vec3& at) {
        fortresses_.push_back(std::make_unique<CFortress>(team));
        fortresses_.back()->SetPosition(at);
        return fortresses_.back().get();
    }

    // The player gets a plain pointer to a craft that the fixture owns, which is why Reset drops
    // the crafts before the players.
    CVarnTitan* Craft(int slot, const Vec3& at) {
        crafts_.push_back(std::make_unique<CVarnTitan>(playerAt(slot)));
        CVarnTitan* craft = crafts_.back().get();
        craft->SetPosition(at);
        playerAt(slot)->craft = craft;
        return craft;
    }

    // Held through pointers, so the addresses returned by the helpers and kept in lists and
    // players stay valid while these vectors grow.
    std::vector<std::unique_ptr<CUnit>>        units_;
    std::vector<std::unique_ptr<CFortress>>    fortresses_;
    std::vector<std::unique_ptr<CTestOutpost>> outposts_;
    std::vector<std::unique_ptr<CVarnTitan>>   crafts_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The draw-id table

TEST_F(MinimapDraw, DrawNamesMapToTheirIdsWhateverTheirCase) {
    // The whole name has to match, since several names begin alike: _HudMiniMap is a draw of its
    // own, and _HudMiniMapX is none. An empty or null name gives the same answer as an unknown
    // one.
    const struct { const char* name; int32_t id; } cases[] = {
        {"_Draw_G3x3_HealthBar", kHudDrawHealthBar},
        {"_HudMiniMapMeshFOW", kHudDrawFog},
        {"_HudMiniMapMeshFOWSpec", kHudDrawFogSpectator},
        {"_HudMiniMap", kHudDrawMinimap},
        {"_hudminimapsm", kHudDrawMinimapSpec},
        {"_MapPlayTime", kHudDrawElapsedClock},
        {"_GAMETIME", kHudDrawGameTime},
        {"_HudMiniMapX", kHudDrawNotGame},
        {"", kHudDrawNotGame},
        {nullptr, kHudDrawNotGame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hudDrawId(c.name), c.id) << (c.name != nullptr ? c.name : "(null)");

    MenuTextBlock block = Block();
    // The return value says whether the name was handled, so a caller can go on with other draws
    // after a false.
    EXPECT_FALSE(hudDrawGameItem("NoSuchDraw", 0.0f, 0.0f, block)) << "not the game's";
    EXPECT_TRUE(hudDrawGameItem("_GameTime", 0.0f, 0.0f, block)) << "the match clocks";
    EXPECT_TRUE(hudDrawGameItem("_MapPlayTime", 0.0f, 0.0f, block)) << "the match clocks";
    EXPECT_TRUE(hudDrawGameItem("_HudMiniMap", kMapX, kMapY, block));
    EXPECT_TRUE(hudDrawGameItem("_FramesPerSecond", 0.0f, 0.0f, block)) << "the menus' own draws go first";
}

// ---------------------------------------------------------------------------
// Projection

TEST_F(MinimapDraw, WorldPointsLandOnTheMap) {
    struct Case {
        const char* name;
        Vec3        min, max;
        const char* yaw;
        Vec3        p;
        float       scale;
        bool        placed;
        float       u, v;
    };
    // Without a turn, u runs from min x to max x and v from max y down to min y. In the offset
    // frame, x 25 of 100 gives 50 of 200, and y 40 of 50 leaves 10 from the top, so 20 of 100. The
    // turn happens in map units: (200, 50) lies 100 right of the centre, and 90 degrees bring it
    // 100 below, to (100, 150). That is off the map and still reported as placed.
    const Case cases[] = {
        {"the map's centre at the block's centre", {-120, -120, 0}, {120, 120, 0}, "0", {0, 0, 0}, 1, true, 100, 50},
        {"max x at the block's width", {-120, -120, 0}, {120, 120, 0}, "0", {120, 0, 0}, 1, true, 200, 50},
        {"min x and max y at the top-left", {-120, -120, 0}, {120, 120, 0}, "0", {-120, 120, 0}, 1, true, 0, 0},
        {"an offset frame", {0, 0, 0}, {100, 50, 0}, "0", {25, 40, 0}, 1, true, 50, 20},
        {"min z lifts by its scaled height", {-120, -120, 30}, {120, 120, 0}, "0", {0, 0, 0}, 1.333f, true, 100,
         50 - 30 * 1.333f},
        {"a turned camera turns about the map's centre", {-120, -120, 0}, {120, 120, 0}, "90", {120, 0, 0}, 1, true,
         100, 150},
        {"a frame without width", {5, -120, 0}, {5, 120, 0}, "0", {5, 0, 0}, 1, false, -1, -1},
        {"a frame without height", {-120, 7, 0}, {120, 7, 0}, "0", {0, 7, 0}, 1, false, -1, -1},
        {"a frame turned inside out", {120, -120, 0}, {-120, 120, 0}, "0", {0, 0, 0}, 1, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(levelYaw(c.yaw));
        setMinimapExtents(c.min, c.max);
        // Preset to -1 so that the failing rows can show that the outputs are left alone.
        float u = -1.0f;
        float v = -1.0f;
        // The block is 200 by 100 here, so a mix-up of the two axes would show.
        EXPECT_EQ(minimapWorldToMap(200.0f, 100.0f, c.p, u, v, c.scale), c.placed);
        EXPECT_NEAR(u, c.u, 1e-3f);
        EXPECT_NEAR(v, c.v, 1e-3f);
    }
}

TEST_F(MinimapDraw, MapFractionsGoBackToTheWorld) {
    struct Case {
        const char* name;
        Vec3        min, max;
        const char* yaw;
        float       fx, fy;
        float       x, y;
    };
    // For fractions 0.8 and 0.3, x is -40 + 0.8 * 100 = 40 and y is 80 - 0.3 * 80 = 56. Turning
    // (40, 56) by 90 degrees about the origin gives (-56, 40). The two directions don't mirror
    // each other: this one turns about the world's origin, scales min z by a fixed 0.666 and has
    // no failure to report for an empty frame.
    const Case cases[] = {
        {"the top-left corner", {-40, 0, 0}, {60, 80, 0}, "0", 0, 0, -40, 80},
        {"the bottom-right corner", {-40, 0, 0}, {60, 80, 0}, "0", 1, 1, 60, 0},
        {"min z moves y by two thirds of it", {-40, 0, 15}, {60, 80, 0}, "0", 0.8f, 0.3f, 40, 56 - 15 * 0.666f},
        {"a turned camera turns about the world's origin", {-40, 0, 0}, {60, 80, 0}, "90", 0.8f, 0.3f, -56, 40},
        {"a frame without width still answers", {5, 0, 0}, {5, 80, 0}, "0", 0.5f, 0.5f, 5, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(levelYaw(c.yaw));
        setMinimapExtents(c.min, c.max);
        float x = 0.0f;
        float y = 0.0f;
        minimapMapToWorld(c.fx, c.fy, x, y);
        EXPECT_NEAR(x, c.x, 1e-3f);
        EXPECT_NEAR(y, c.y, 1e-3f);
    }
}

// ---------------------------------------------------------------------------
// Icons

TEST_F(MinimapDraw, UnitsOnTheMapsEdgeAreDrawnAndThoseBeyondItAreNot) {
    Players({0});
    // The default frame runs from -120 to 120 on both axes and its edge belongs to the map. The
    // icon is centred on the point, so half of it reaches past the block.
    Unit(0, {120.0f, 0.0f, 0.0f});      // max x: u = the block's width
    Unit(0, {-120.0f, -120.0f, 0.0f});  // the bottom-left corner
    Unit(0, {121.0f, 0.0f, 0.0f});      // beyond max x
    Unit(0, {0.0f, 120.5f, 0.0f});      // beyond max y
    hudDrawPlayerMinimap(kMapX, kMapY, Block());
    const std::vector<SDrawnIcon> drawn = drawnIcons();
    // Fatal, because the two entries are read by index below. They come in the order in which the
    // units were added.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].icon, 19) << "a red unit";
    EXPECT_FLOAT_EQ(drawn[0].cx, kMapX + kMapSize);
    EXPECT_FLOAT_EQ(drawn[0].cy, kMapY + kMapSize / 2);
    EXPECT_FLOAT_EQ(drawn[0].w, 7.0f);
    EXPECT_FLOAT_EQ(drawn[0].h, 7.0f);
    EXPECT_FLOAT_EQ(drawn[1].cx, kMapX);
    EXPECT_FLOAT_EQ(drawn[1].cy, kMapY + kMapSize);
}

TEST_F(MinimapDraw, AFrameWithoutWidthOrHeightDrawsNoIcon) {
    Players({0});
    Unit(0, {5.0f, 0.0f, 0.0f});
    Fortress(0, {5.0f, 0.0f, 0.0f});
    Craft(0, {5.0f, 0.0f, 0.0f});
    // The objects stand at x 5, y 0, which lies within all three frames, so an icon can be missing
    // only because the frame has no size. The default frame yields one icon each for unit,
    // fortress and craft.
    const struct { const char* name; Vec3 min, max; size_t icons; } cases[] = {
        {"the default frame", {-120, -120, 0}, {120, 120, 0}, 3},
        {"no width", {5, -120, 0}, {5, 120, 0}, 0},
        {"no height", {-120, 0, 0}, {120, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        setMinimapExtents(c.min, c.max);
        EXPECT_EQ(minimapDrawIcon({5.0f, 0.0f, 0.0f}, 19, Block(), kMapX, kMapY, nullptr, 1.0f, true), c.icons > 0)
            << c.name;
        // Drops the quad queued by the direct call above. What is counted afterwards comes from
        // the two maps alone, which is why the expected number is twice the row's.
        quadBatchResetForTest();
        hudDrawPlayerMinimap(kMapX, kMapY, Block());
        hudDrawSpectatorMinimap(kMapX, kMapY, Block());
        EXPECT_EQ(drawnIcons().size(), 2 * c.icons) << c.name;
    }
    EXPECT_FALSE(minimapDrawIcon({0.0f, 0.0f, 0.0f}, 38, Block(), kMapX, kMapY, nullptr, 1.0f, true));
    EXPECT_FALSE(minimapDrawIcon({0.0f, 0.0f, 0.0f}, -1, Block(), kMapX, kMapY, nullptr, 1.0f, true));
}

TEST_F(MinimapDraw, ColourRowsComeFromTheColoursFirstLetter) {
    // Red, Green and Yellow are told apart by their first letter, but B needs a closer look: Black
    // has its own row, while the cut-off Bl and B fall to Blue. Case matters, so red is no colour,
    // and unknown, empty and null names give -1.
    const struct { const char* name; int row; } rows[] = {
        {"Red", 0}, {"Blue", 1}, {"Black", 3}, {"Bl", 1}, {"B", 1}, {"Green", 2}, {"Yellow", 4},
        {"Purple", -1}, {"red", -1}, {"", -1}, {nullptr, -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(minimapColorRow(r.name), r.row) << (r.name != nullptr ? r.name : "(null)");

    // Drawn: a black team's fortress and outpost take row 3, a purple
    // team's the neutral icons.
    symSet("TC0", "Black");
    symSet("TC1", "Purple");
    Players({0, 1});
    Fortress(0, {-60.0f, 0.0f, 0.0f});
    Fortress(1, {60.0f, 0.0f, 0.0f});
    outposts_.push_back(std::make_unique<CTestOutpost>(0));
    outposts_.back()->SetPosition({0.0f, 60.0f, 0.0f});
    outposts_.push_back(std::make_unique<CTestOutpost>(1));
    outposts_.back()->SetPosition({0.0f, -60.0f, 0.0f});
    hudDrawPlayerMinimap(kMapX, kMapY, Block());
    // The icon is the red one's number plus the colour row. Red's fortress is 7, so black takes 7
    // + 3 = 10, and the unknown colour's row of -1 lands on the neutral 6. For outposts the base
    // is 13, giving 16 and 12.
    EXPECT_EQ(iconsOf(drawnIcons()), (std::vector<int>{10, 6, 16, 12}));
    hudDrawSpectatorMinimap(kMapX, kMapY, Block());
    // The spectator map has its own set, with base 25 for fortresses and 31 for outposts: 28 and
    // 24, then 34 and 30.
    EXPECT_EQ(iconsOf(drawnIcons()), (std::vector<int>{28, 24, 34, 30}));
}

TEST_F(MinimapDraw, CoresAreHiddenOnFramesZeroToFiveOfEveryTwenty) {
    Players({0});
    Unit(0, {0.0f, 0.0f, 0.0f}, true);
    Unit(0, {10.0f, 0.0f, 0.0f});
    // The rule is the frame number modulo 20 with 0 to 5 hidden, which the large numbers check as
    // well: 1005 leaves 5 and 1006 leaves 6. The ordinary unit is expected on all these frames, so
    // it must not blink along.
    const struct { uint32_t frame; bool shown; } frames[] = {
        {0, false}, {5, false}, {6, true}, {19, true}, {20, false}, {25, false}, {26, true}, {1005, false},
        {1006, true},
    };
    for (const auto& f : frames) {
        frameCounter = f.frame;
        hudDrawPlayerMinimap(kMapX, kMapY, Block());
        EXPECT_EQ(iconsOf(drawnIcons()), f.shown ? (std::vector<int>{1, 19}) : (std::vector<int>{19}))
            << "frame " << f.frame;
    }
}

// What each map shows of the other side: the watched player (slot 0, team
// 0) sees the circle its fortress reveals.
TEST_F(MinimapDraw, EachMapShowsWhatItsViewerMaySee) {
    Players({0, 1});
    Fortress(0, {-100.0f, -100.0f, 0.0f});
    Fortress(1, {100.0f, 100.0f, 0.0f});          // out of sight
    Unit(1, {-90.0f, -100.0f, 0.0f});             // in sight
    Unit(1, {100.0f, 100.0f, 0.0f});              // out of sight
    Unit(1, {100.0f, -100.0f, 0.0f}, true);       // a core out of sight
    Unit(0, {100.0f, 0.0f, 0.0f});                // an own unit out of sight
    CVarnTitan* enemyCraft = Craft(1, {0.0f, 100.0f, 0.0f});   // out of sight
    Craft(0, {-100.0f, 100.0f, 0.0f});
    // Sight is worked out from what stands on the map, so this has to follow the placing of the
    // fortress. The two checks after it make sure the scene is what the rows assume: one enemy
    // unit inside the circle, the rest outside.
    fogRebuildTeam(0);
    ASSERT_TRUE(fogIsVisible({-90.0f, -100.0f, 0.0f}, 0));
    ASSERT_FALSE(fogIsVisible({100.0f, 100.0f, 0.0f}, 0));

    struct Row {
        const char*      name;
        bool             spectatorMap, spectating, cloaked;
        std::vector<int> icons;
        std::vector<int> shades;   // percent
    };
    // Icons 19 and 20 are red and blue units, 1 and 2 their cores and crafts. On the player's map
    // the hidden enemy unit and craft are missing, but the enemy core is drawn though out of
    // sight. The spectator map dims the unseen enemy fortress to 75 percent. Spectating adds the
    // hidden unit and craft, the second 20 and the last 2; a cloak takes that craft away again.
    const Row rows[] = {
        // Player map: fortresses, units of slot 0 then slot 1, crafts.
        {"player map", false, false, false, {7, 8, 19, 20, 2, 1}, {100, 100, 100, 100, 100, 100}},
        // Spectator map: units, fortresses, crafts.
        {"spectator map, not spectating", true, false, false, {19, 20, 2, 25, 26, 1},
         {100, 100, 100, 100, 75, 100}},
        {"spectator map, spectating", true, true, false, {19, 20, 20, 2, 25, 26, 1, 2},
         {100, 100, 100, 100, 100, 75, 100, 100}},
        {"spectating, the enemy cloaked", true, true, true, {19, 20, 20, 2, 25, 26, 1},
         {100, 100, 100, 100, 100, 75, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setNetConnectionState(row.spectating, row.spectating);
        // The cloak needs both values, an active special and the cloak as its kind. The scene is
        // shared by all rows, so both are written each time and a row cannot inherit them.
        enemyCraft->specialActive = row.cloaked ? 1 : 0;
        enemyCraft->airSpecialKind = row.cloaked ? kAbilityCloak : kAbilityNone;
        if (row.spectatorMap)
            hudDrawSpectatorMinimap(kMapX, kMapY, Block());
        else
            hudDrawPlayerMinimap(kMapX, kMapY, Block());
        const std::vector<SDrawnIcon> drawn = drawnIcons();
        EXPECT_EQ(iconsOf(drawn), row.icons);
        std::vector<int> shades;
        // The shade went through a colour byte, so it is rounded to whole percent before it is
        // compared.
        for (const SDrawnIcon& d : drawn) shades.push_back(static_cast<int>(std::lround(d.shade * 100.0f)));
        EXPECT_EQ(shades, row.shades);
    }
}

TEST_F(MinimapDraw, SpectatorsSeeTheSlotsNumbersWithTheWatchedOneLast) {
    Players({0, 1, 0});
    Craft(0, {0.0f, 0.0f, 0.0f});
    Craft(1, {60.0f, 0.0f, 0.0f});
    Craft(2, {-60.0f, 0.0f, 0.0f});
    // Numbers are the slot plus one, so the watched slot 1 reads 2. It comes last, on top of the
    // others, and at full shade while the rest are at 0.6.
    watchedPlayer = 1;
    hudDrawSpectatorMinimap(kMapX, kMapY, Block());
    EXPECT_TRUE(screenTexts().empty()) << "only while spectating or replaying";

    setNetConnectionState(true, true);
    hudDrawSpectatorMinimap(kMapX, kMapY, Block());
    const std::vector<CScreenText>& texts = screenTexts();
    ASSERT_EQ(texts.size(), 3u);
    // A craft at x 60 of a 240 wide frame lies 50 pixels right of the centre on the 200 wide map.
    // The text starts 7 pixels left of its craft and 25 above it; in upward coordinates that is
    // 1080 - 275 = 805.
    const struct { const char* text; float x, shade; } want[] = {
        {"1", kMapX + 100 - 7, 0.6f}, {"3", kMapX + 100 - 50 - 7, 0.6f}, {"2", kMapX + 100 + 50 - 7, 1.0f}};
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(texts[i].text, want[i].text);
        EXPECT_NEAR(texts[i].position.x, want[i].x, 1e-3f);
        EXPECT_NEAR(texts[i].position.y, kScreenH - (kMapY + 100 - 25), 1e-3f);
        EXPECT_NEAR(texts[i].colour.x, want[i].shade, 1e-6f);
        EXPECT_FLOAT_EQ(texts[i].scale, 0.25f);
    }
}

// ---------------------------------------------------------------------------
// Fog of war

TEST_F(MinimapDraw, TheFogGridSamplesTheWatchedTeamsSight) {
    Players({0});
    Fortress(0, {-120.0f, 120.0f, 0.0f});   // the map's top-left corner in sight
    fogRebuildTeam(0);
    // The record's name is made up, so the item starts without a definition and gets the one thing
    // the fog needs, a material, by hand. The block must point to the item for the draw to find
    // it.
    CMenuItem item(nullptr, "NoSuchRecord", 0, 0, 0);
    item.material = getMaterial("menu2DBlendStd");
    ASSERT_NE(item.material, nullptr);
    MenuTextBlock block = Block();
    block.item = &item;

    struct Case {
        const char* name;
        int         grid;
        bool        spectator, freeCamera, material;
        size_t      vertices;
        float       right, bottom;           // the grid's last vertex, screen pixels
        std::vector<uint8_t> alphas;         // of the corner vertices
    };
    // A grid of n has n * n vertices and needs at least two on a side. Seen points have alpha 255
    // and unseen ones 64; with the fortress in the top-left corner just the first corner is clear.
    // The spectator's grid covers 300 by 300 for the block of 200. With a free camera the whole
    // grid is clear.
    const Case cases[] = {
        {"no grid", 0, false, false, true, 0, 0, 0, {}},
        {"a grid of one", 1, false, false, true, 0, 0, 0, {}},
        {"a grid of two: the corners", 2, false, false, true, 4, kMapX + 200, kMapY + 200, {255, 64, 64, 64}},
        {"the detail level's grid", getOverlayGridSize(), false, false, true,
         static_cast<size_t>(getOverlayGridSize() * getOverlayGridSize()), kMapX + 200, kMapY + 200,
         {255, 64, 64, 64}},
        {"the spectator's grid is half as large again", 2, true, false, true, 4, kMapX + 300, kMapY + 300,
         {255, 64, 64, 64}},
        {"a free camera sees everything", 2, true, true, true, 4, kMapX + 300, kMapY + 300, {255, 255, 255, 255}},
        {"no material to lay it over", 2, false, false, false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spectatorCamera.manualCamera = c.freeCamera;
        // The item is shared by the rows, so the material is set again for each one and taken away
        // for the last.
        item.material = c.material ? getMaterial("menu2DBlendStd") : nullptr;
        hudDrawFog(kMapX, kMapY, block, c.spectator, c.grid);
        flushQuads();
        renderer::frame();
        std::vector<CUiVertex> v;
        for (const renderer::CLogView& view : renderer::lastFrameLog().views)
            for (const renderer::CLogDraw& draw : view.draws)
                if (view.id == kView2D) {
                    // The vertices are replaced by each 2-D draw, not added up, so the grid is
                    // expected to be a single draw.
                    v.resize(draw.transientVertexBytes.size() / sizeof(CUiVertex));
                    std::memcpy(v.data(), draw.transientVertexBytes.data(), v.size() * sizeof(CUiVertex));
                }
        ASSERT_EQ(v.size(), c.vertices);
        if (v.empty()) continue;
        EXPECT_FLOAT_EQ(v.front().x, kMapX);
        EXPECT_FLOAT_EQ(v.front().y, kScreenH - kMapY);
        EXPECT_FLOAT_EQ(v.back().x, c.right);
        EXPECT_FLOAT_EQ(v.back().y, kScreenH - c.bottom);
        const size_t n = static_cast<size_t>(c.grid);
        // Vertices run row by row from the top-left: first and last of the top row, then first and
        // last of the bottom row. For a grid of 2 these are 0, 1, 2 and 3.
        const size_t corners[4] = {0, n - 1, n * (n - 1), n * n - 1};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[corners[k]].rgba >> 24, c.alphas[static_cast<size_t>(k)]) << "corner " << k;
            // The colour stays white in seen and unseen places alike; the fog lies in the alpha
            // byte alone.
            EXPECT_EQ(v[corners[k]].rgba & 0xFFFFFFu, 0xFFFFFFu);
        }
    }
}

// ---------------------------------------------------------------------------
// The hull bar, read back from the menus' draw log: the pieces of each
// segment's nine-piece box (corners and centre 2 texels, so every segment
// here is wider than its fixed pieces).

namespace {

// Builds on the menu text fixture, which supplies the item, the text block and the draw log. The
// texture is filled in by hand, as the log records pieces and no image is needed.
class HullBar : public menu_text::CMenuTextTest {
protected:
    void SetUp() override {
        CMenuTextTest::SetUp();
        destroyAllPlayers();
        texture_.width = 64;
        texture_.height = 64;
        texture_.invWidth = texture_.invHeight = 1.0f / 64.0f;
        item_->texture = &texture_;
        // The item's start, middle and end cells in their normal, focused and disabled forms serve
        // here as the top, middle and bottom rows of the box. Row r, column c gets the 2 x 2
        // texels at (2c, 2r), so the nine cells don't overlap.
        MenuRect* cells[9] = {&item_->CoordsStart,         &item_->CoordsMid,         &item_->CoordsEnd,
                              &item_->CoordsStartFocused,  &item_->CoordsMidFocused,  &item_->CoordsEndFocused,
                              &item_->CoordsStartDisabled, &item_->CoordsMidDisabled, &item_->CoordsEndDisabled};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) *cells[3 * r + c] = {2.0f * c, 2.0f * r, 2.0f, 2.0f};
    }
    void TearDown() override {
        // The item points at a member of this fixture, so the pointer is taken back before the
        // base class tears the item down.
        item_->texture = nullptr;
        destroyAllPlayers();
        CMenuTextTest::TearDown();
    }

    // Left edge and width of each segment drawn: every segment here is a
    // whole nine-piece box, its top row first.
    static std::vector<std::pair<float, float>> Segments() {
        // Nine pieces make one segment. The first three are its top row, so piece 0 gives the left
        // edge and piece 2 the right one. The remainder check catches a segment drawn with fewer
        // pieces, which would shift all groups after it.
        std::vector<std::pair<float, float>> out;
        const std::vector<MenuBoxPiece>& pieces = Log().pieces;
        for (size_t i = 0; i + 9 <= pieces.size(); i += 9)
            out.push_back({pieces[i].left, pieces[i + 2].right - pieces[i].left});
        EXPECT_EQ(pieces.size() % 9, 0u);
        return out;
    }

    CTexture texture_;
};

}  // namespace

TEST_F(HullBar, WholeHundredsDrawSegmentsAndTheRestAPart) {
    struct Case {
        const char*        name;
        float              hull, maxHull;
        bool               exists;
        std::vector<float> lefts, widths;
    };
    // The widths fit a bar of 200 shared by the hundreds of max hull, less half a unit per
    // segment. For 1000 that is 200 / 10 - 0.5 = 19.5, and the last 50 points take half of it,
    // 9.75. Four segments end at 108 and the fifth starts at 110. For 50 it is 200 / 0.5 - 0.5 =
    // 399.5 per hundred, of which half is 199.75. 40 of 1000 gives 0.4 * 19.5 = 7.8.
    const Case cases[] = {
        {"750 of 1000: 7 segments and a half, a gap after the fourth", 750, 1000, true,
         {30, 49.5f, 69, 88.5f, 110, 129.5f, 149, 168.5f}, {19.5f, 19.5f, 19.5f, 19.5f, 19.5f, 19.5f, 19.5f, 9.75f}},
        {"a craft of 50 max hull draws its bar", 50, 50, true, {30}, {199.75f}},
        {"below 100 of 1000: only the part", 40, 1000, true, {30}, {7.8f}},
        {"no hull: nothing", 0, 1000, true, {}, {}},
        {"a max hull of 0: nothing", 100, 0, true, {}, {}},
        {"a negative max hull: nothing", 100, -50, true, {}, {}},
        {"no such player: nothing", 750, 1000, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty table puts the row's player in slot 0, which is the slot the
        // block's integer argument names below.
        destroyAllPlayers();
        CPlayer* player = createPlayer();
        player->SetExists(c.exists);
        player->def.HullMaxStrength = c.maxHull;
        player->hullPoints = c.hull;
        // Pieces of the row before would otherwise be read as segments of this one.
        ClearLog();
        MenuTextBlock block = TextBlock();
        block.intArg = 0;
        hudDrawHealthBar(30.0f, 40.0f, block);
        // The block is passed by reference and its width may change while segments are drawn, so
        // the draw has to put it back before it returns.
        EXPECT_FLOAT_EQ(block.width, 200.0f) << "the block's width is the bar's again";
        const std::vector<std::pair<float, float>> segments = Segments();
        // Fatal on a mismatch, since the loop below indexes the expected edges and widths by the
        // number of segments drawn.
        ASSERT_EQ(segments.size(), c.lefts.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].first, c.lefts[i], 1e-3f) << "segment " << i;
            EXPECT_NEAR(segments[i].second, c.widths[i], 1e-3f) << "segment " << i;
        }
    }
}
