// Fog of war: cell mapping and the grid edges, circles as runs (tiny, huge,
// clipped, erased), sweeps, the minimap shades and wrap-around, teams that
// see everything or nothing, which team each tick rebuilds, the rebuild's
// radar, jamming and unjamming rules, and the checksum of the grids.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/fog.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/outpostFixtures.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The world position at the middle of a cell.
Vec3 cellCentre(int column, int row) {
    return {static_cast<float>(2 * column - 255), static_cast<float>(2 * row - 255), 0.0f};
}

int visibleCells(const SFogGrid& grid) {
    int count = 0;
    for (int row = 0; row < kFogCells; ++row)
        for (int column = 0; column < kFogCells; ++column)
            count += grid.Cell(column, row) ? 1 : 0;
    return count;
}

std::unique_ptr<SFogGrid> emptyGrid() {
    auto grid = std::make_unique<SFogGrid>();
    grid->Clear();
    return grid;
}

uint32_t gridsHash() {
    uint32_t state = kNameHashStart;
    bool parity = true;
    fogAddToSyncHash(state, parity);
    return state;
}

class FogOfWar : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        for (CUnit* unit : units)
            delete unit;
        units.clear();
        reset();
    }
    static void reset() {
        destroyAllPlayers();
        unitListsClear();
        fogClearAll();
        stepCounter = 0;
        symTableReset();
    }

    CPlayer* addPlayer(int team) {
        CPlayer* player = createPlayer();
        player->index = playerCount() - 1;
        player->team = team;
        player->def.RadarRange = 0.0f;   // crafts reveal nothing unless a case says so
        player->SetExists(true);
        return player;
    }

    // A unit in the unit list of `slot` that sees a circle of `range`.
    CUnit* addUnit(int slot, const Vec3& at, float range) {
        CUnit* unit = new CUnit(0, slot);
        unit->SetPosition(at);
        unit->RadarRange = range;
        unitListAdd(slot, unit);
        units.push_back(unit);
        return unit;
    }

    std::vector<CUnit*> units;
};

// ---------------------------------------------------------------------------
// Cells and circles

TEST_F(FogOfWar, PositionsMapToCellsAndTheGridEndsAt256) {
    // The whole grid is visible to team 0 (a fortress radius far beyond it).
    addPlayer(0)->totalStats.RadarRangeBonus = 20.0f;
    CFortress fortress(0);
    fortress.SetPosition({0.0f, 0.0f, 0.0f});
    fogRebuildTeam(0);
    ASSERT_EQ(visibleCells(*fogGrid(0)), kFogCells * kFogCells);

    const struct { const char* name; Vec3 at; bool visible; } cases[] = {
        {"lowest corner is cell (0,0)", {-256.0f, -256.0f, 0.0f}, true},
        {"just inside the top corner", {255.9f, 255.9f, 0.0f}, true},
        {"x = 256 is outside", {256.0f, 0.0f, 0.0f}, false},
        {"y = 256 is outside", {0.0f, 256.0f, 0.0f}, false},
        {"truncation toward zero keeps -257 in column 0", {-257.0f, 0.0f, 0.0f}, true},
        {"x = -258 is column -1", {-258.0f, 0.0f, 0.0f}, false},
        {"far away", {1e20f, -1e20f, 0.0f}, false},
        {"NaN", {kNaN, 0.0f, 0.0f}, false},
        {"infinite", {0.0f, -kInf, 0.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fogIsVisible(c.at, 0), c.visible) << c.name;
}

TEST_F(FogOfWar, CirclesAreRowsOfRunsAndSmallOnesRevealNothing) {
    const struct { const char* name; float radius; int cells; } cases[] = {
        {"zero", 0.0f, 0},
        {"negative", -5.0f, 0},
        {"NaN", kNaN, 0},
        {"just below 2: k is 0", 1.99f, 0},
        {"2: the centre row only, two cells", 2.0f, 2},
        {"4: centre 4, rows +-2 two each", 4.0f, 8},
        {"10", 10.0f, 10 + 2 * (8 + 8 + 8 + 6)},
        {"huge covers the grid", 1e30f, kFogCells * kFogCells},
        {"infinite covers the grid", kInf, kFogCells * kFogCells},
    };
    for (const auto& c : cases) {
        auto grid = emptyGrid();
        fogStampCircle(*grid, {0.0f, 0.0f, 0.0f}, c.radius);
        EXPECT_EQ(visibleCells(*grid), c.cells) << c.name;
    }

    // Radius 10 at the origin: the centre row is cells 123..132, the rows
    // at +-8 world units are 3 cells either side of the middle.
    auto grid = emptyGrid();
    fogStampCircle(*grid, {0.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_FALSE(grid->Cell(122, 128));
    EXPECT_TRUE(grid->Cell(123, 128));
    EXPECT_TRUE(grid->Cell(132, 128));
    EXPECT_FALSE(grid->Cell(133, 128));
    EXPECT_TRUE(grid->Cell(125, 132));
    EXPECT_TRUE(grid->Cell(130, 124));
    EXPECT_FALSE(grid->Cell(124, 132));
    EXPECT_FALSE(grid->Cell(128, 133));

    // Erasing the same circle from a full grid takes exactly those cells.
    auto full = emptyGrid();
    fogStampCircle(*full, {0.0f, 0.0f, 0.0f}, 1000.0f);
    fogEraseCircle(*full, {0.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_EQ(visibleCells(*full), kFogCells * kFogCells - 70);
    EXPECT_FALSE(full->Cell(128, 128));
    EXPECT_TRUE(full->Cell(122, 128));
}

TEST_F(FogOfWar, RunsAreClippedToTheGridAndNeverSpillIntoTheNextRow) {
    const struct { const char* name; Vec3 centre; float radius; int cells; } cases[] = {
        // Half of the radius-10 circle hangs over an edge. The runs start
        // at the circle's left side, so the halves differ: on the left
        // edge the start columns truncate toward zero (-4.9 -> -4).
        {"right edge", {256.0f, 0.0f, 0.0f}, 10.0f, 5 + 2 * (5 + 5 + 4 + 3)},
        {"left edge", {-256.0f, 0.0f, 0.0f}, 10.0f, 5 + 2 * (4 + 4 + 4 + 3)},
        {"beyond the top", {0.0f, 300.0f, 0.0f}, 10.0f, 0},
        // Far centres with radii that still reach: only the rows near the
        // grid are drawn, and every one of them must be.
        {"far below, huge radius", {0.0f, -1e7f, 0.0f}, 2e7f, kFogCells * kFogCells},
        {"far left, huge radius", {-1e7f, 0.0f, 0.0f}, 2e7f, kFogCells * kFogCells},
        {"far away, radius short of the grid", {0.0f, 1e7f, 0.0f}, 9e6f, 0},
        {"centre row NaN", {0.0f, kNaN, 0.0f}, 50.0f, 0},
    };
    for (const auto& c : cases) {
        auto grid = emptyGrid();
        fogStampCircle(*grid, c.centre, c.radius);
        EXPECT_EQ(visibleCells(*grid), c.cells) << c.name;
    }

    auto grid = emptyGrid();
    fogStampCircle(*grid, {256.0f, 0.0f, 0.0f}, 10.0f);
    for (int row = 0; row < kFogCells; ++row)
        for (int column = 0; column < 200; ++column)
            ASSERT_FALSE(grid->Cell(column, row)) << column << "," << row;
}

TEST_F(FogOfWar, RunsStartAndEndAnywhereInTheRowsWords) {
    // The centre row of a circle of radius 2k + 1 whose left side is the
    // middle of cell `first`: cells [first, first + 2k), clipped to the grid.
    // A row is eight 32-cell words; the cases put run ends on both sides of
    // word edges and whole words between them.
    const struct { const char* name; int first; int k; } cases[] = {
        {"inside one word", 33, 7},
        {"ending at a word's end", 28, 2},
        {"starting at a word's start", 64, 3},
        {"across one word edge", 31, 1},
        {"whole words between part words", 1, 47},
        {"exactly one word", 96, 16},
        {"clipped at the grid's end", 200, 40},
        {"the last cell", 255, 1},
    };
    const int row = 128;   // y = 1
    auto rowText = [row](const SFogGrid& grid) {
        std::string text;
        for (int column = 0; column < kFogCells; ++column)
            text += grid.Cell(column, row) ? '1' : '0';
        return text;
    };
    for (const auto& c : cases) {
        const float r = static_cast<float>(2 * c.k + 1);
        const Vec3 centre = {static_cast<float>(2 * c.first - 255) + r, 1.0f, 0.0f};
        std::string expected(kFogCells, '0');
        for (int column = c.first; column < c.first + 2 * c.k && column < kFogCells; ++column)
            expected[column] = '1';

        auto grid = emptyGrid();
        fogStampCircle(*grid, centre, r);
        EXPECT_EQ(rowText(*grid), expected) << c.name;

        // Erasing takes exactly those cells out of a full row.
        auto full = emptyGrid();
        fogStampCircle(*full, {0.0f, 0.0f, 0.0f}, 1000.0f);
        fogEraseCircle(*full, centre, r);
        std::string left = expected;
        for (char& cell : left)
            cell = cell == '1' ? '0' : '1';
        EXPECT_EQ(rowText(*full), left) << c.name << ", erased";
    }
}

TEST_F(FogOfWar, SweepsRevealOnlyTheirArc) {
    // Facing +x with an arc of 30 degrees either side; the eye's height
    // does not matter.
    auto grid = emptyGrid();
    const float threshold = 0.96f * std::cos(30.0f * 0.017453292f);
    fogStampSweep(*grid, {0.0f, 0.0f, 50.0f}, 20.0f, {1.0f, 0.0f, 0.0f}, threshold);
    const struct { const char* name; Vec3 at; bool visible; } cases[] = {
        {"ahead", {10.0f, 0.0f, 0.0f}, true},
        {"ahead, off-axis within the arc", {12.0f, 4.0f, 0.0f}, true},
        {"beyond the radius", {24.0f, 0.0f, 0.0f}, false},
        {"to the side", {0.0f, 10.0f, 0.0f}, false},
        {"behind", {-10.0f, 0.0f, 0.0f}, false},
        {"outside the arc", {8.0f, 8.0f, 0.0f}, false},
    };
    for (const auto& c : cases) {
        int64_t column = static_cast<int64_t>((c.at.x + 256.0f) * 0.5f);
        int64_t row = static_cast<int64_t>((c.at.y + 256.0f) * 0.5f);
        EXPECT_EQ(grid->Cell(static_cast<int>(column), static_cast<int>(row)), c.visible) << c.name;
    }

    // A sweep only adds: cells already visible behind it stay.
    fogStampCircle(*grid, {-10.0f, 0.0f, 0.0f}, 4.0f);
    fogStampSweep(*grid, {0.0f, 0.0f, 0.0f}, 20.0f, {1.0f, 0.0f, 0.0f}, threshold);
    EXPECT_TRUE(grid->Cell(123, 128));
}

// ---------------------------------------------------------------------------
// Questions: teams and the minimap image

TEST_F(FogOfWar, TeamsAbove2SeeEverythingAndNegativeTeamsNothing) {
    addPlayer(0);
    addUnit(0, {0.0f, 0.0f, 0.0f}, 30.0f);
    fogRebuildTeam(0);
    const struct { int team; Vec3 at; bool visible; } cases[] = {
        {0, {0.0f, 0.0f, 0.0f}, true},
        {0, {100.0f, 0.0f, 0.0f}, false},
        {1, {0.0f, 0.0f, 0.0f}, false},
        {3, {100.0f, 0.0f, 0.0f}, true},
        {3, {1000.0f, -5000.0f, 0.0f}, true},
        {7, {kNaN, 0.0f, 0.0f}, true},
        {-1, {0.0f, 0.0f, 0.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fogIsVisible(c.at, c.team), c.visible) << "team " << c.team;

    uint8_t image[4];
    ASSERT_EQ(fogSampleToImage({100.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 2, image, 4, 3), 4u);
    for (uint8_t b : image)
        EXPECT_EQ(b, 255);
    ASSERT_EQ(fogSampleToImage({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 2, image, 4, -1), 4u);
    for (uint8_t b : image)
        EXPECT_EQ(b, 64);
    // Team ids outside 0..2 rebuild nothing (and do not crash).
    fogRebuildTeam(3);
    fogRebuildTeam(-1);
    EXPECT_EQ(fogGrid(3), nullptr);
    EXPECT_EQ(fogGrid(-1), nullptr);
}

TEST_F(FogOfWar, ImageShadesHiddenCellsByTheirVisibleNeighbours) {
    // Radius-2 units each reveal two cells side by side:
    //   row 131: 125 126
    //   row 130:         127 128
    //   row 129: 125 126  .  128 129
    //   row 128:         127 128
    addPlayer(0);
    addUnit(0, {0.0f, 0.0f, 0.0f}, 2.0f);
    addUnit(0, {0.0f, 4.0f, 0.0f}, 2.0f);
    addUnit(0, {-4.0f, 2.0f, 0.0f}, 2.0f);
    addUnit(0, {2.0f, 2.0f, 0.0f}, 2.0f);
    addUnit(0, {-4.0f, 6.0f, 0.0f}, 2.0f);
    fogRebuildTeam(0);

    // Nine samples per row from cell (123,125), rows upward to 133.
    constexpr int n = 9;
    uint8_t image[n * n];
    std::memset(image, 0xAB, sizeof(image));
    ASSERT_EQ(fogSampleToImage(cellCentre(123, 125), {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, n, image,
                               sizeof(image), 0),
              sizeof(image));
    const struct { const char* name; int column, row; uint8_t value; } cases[] = {
        {"visible", 125, 129, 255},
        {"visible", 128, 128, 255},
        {"none", 123, 129, 64},
        {"none (diagonals do not count)", 130, 130, 64},
        {"none, far corner", 131, 133, 64},
        {"one (right)", 124, 129, 96},
        {"one (left)", 130, 129, 96},
        {"two (right and above)", 126, 128, 128},
        {"two (left and below)", 129, 130, 128},
        {"three", 126, 130, 164},
        {"all four", 127, 129, 196},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image[(c.row - 125) * n + (c.column - 123)], c.value) << c.name << " " << c.column << "," << c.row;

    // Nothing for n <= 0, and nothing at all when n x n does not fit.
    std::memset(image, 0xAB, sizeof(image));
    EXPECT_EQ(fogSampleToImage(cellCentre(0, 0), {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 0, image, 81, 0), 0u);
    EXPECT_EQ(fogSampleToImage(cellCentre(0, 0), {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, -3, image, 81, 0), 0u);
    EXPECT_EQ(fogSampleToImage(cellCentre(0, 0), {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 10, image, 81, 0), 0u);
    EXPECT_EQ(fogSampleToImage(cellCentre(0, 0), {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 70000, image, 81, 0), 0u);
    for (uint8_t b : image)
        EXPECT_EQ(b, 0xAB);
}

TEST_F(FogOfWar, ImageCellsWrapAroundTheGrid) {
    // Cells (0,128) and (1,128) visible.
    addPlayer(0);
    addUnit(0, {-254.0f, 0.0f, 0.0f}, 2.0f);
    fogRebuildTeam(0);
    EXPECT_TRUE(fogIsVisible({-256.0f, 0.0f, 0.0f}, 0));
    EXPECT_FALSE(fogIsVisible({257.0f, 1.0f, 0.0f}, 0)) << "no wrap for the visibility question";

    // One row from column 254 to 258 (which wraps to 2), on row 128; then
    // a row 256 rows up, which wraps to the same row.
    uint8_t image[25];
    ASSERT_EQ(fogSampleToImage(cellCentre(254, 128), {2.0f, 0.0f, 0.0f}, {0.0f, 512.0f, 0.0f}, 5, image,
                               sizeof(image), 0),
              25u);
    const uint8_t expected[5] = {64, 96, 255, 255, 96};
    for (int line = 0; line < 5; ++line)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(image[line * 5 + i], expected[i]) << "line " << line << " sample " << i;
}

// ---------------------------------------------------------------------------
// The rebuild

TEST_F(FogOfWar, EachTickRebuildsTheTeamOfTheTickNumberModulo3) {
    CFortress fort0(0), fort1(1), fort2(2);
    CFortress* forts[3] = {&fort0, &fort1, &fort2};
    const Vec3 places[3] = {{-150.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {150.0f, 0.0f, 0.0f}};
    for (int team = 0; team < 3; ++team)
        forts[team]->SetPosition(places[team]);

    const struct { uint32_t tick; int rebuilt; } cases[] = {{4, 1}, {5, 2}, {6, 0}, {3000000000u, 0}, {3000000001u, 1}};
    for (const auto& c : cases) {
        fogClearAll();
        stepCounter = c.tick;
        fogUpdateTick();
        for (int team = 0; team < 3; ++team)
            EXPECT_EQ(fogIsVisible(places[team], team), team == c.rebuilt) << "tick " << c.tick << " team " << team;
    }

    // A grid keeps its picture for the two ticks after its rebuild, and its
    // next rebuild starts from scratch.
    fogClearAll();
    stepCounter = 1;
    fogUpdateTick();
    forts[1]->SetPosition({0.0f, 100.0f, 0.0f});
    for (uint32_t tick : {2u, 3u}) {
        stepCounter = tick;
        fogUpdateTick();
        EXPECT_TRUE(fogIsVisible({0.0f, 0.0f, 0.0f}, 1)) << tick;
        EXPECT_FALSE(fogIsVisible({0.0f, 100.0f, 0.0f}, 1)) << tick;
    }
    stepCounter = 4;
    fogUpdateTick();
    EXPECT_FALSE(fogIsVisible({0.0f, 0.0f, 0.0f}, 1));
    EXPECT_TRUE(fogIsVisible({0.0f, 100.0f, 0.0f}, 1));
}

TEST_F(FogOfWar, StructuresRevealScaledByTheTeamsRadarBonus) {
    addPlayer(0)->totalStats.RadarRangeBonus = 0.5f;
    addPlayer(0)->totalStats.RadarRangeBonus = 0.5f;        // m = 2
    addPlayer(1)->totalStats.RadarRangeBonus = 10.0f;       // another team's bonus
    CPlayer* gone = addPlayer(0);
    gone->totalStats.RadarRangeBonus = 10.0f;
    gone->SetExists(false);                      // a player that left

    CFortress fortress(0);
    fortress.SetPosition({-100.0f, 0.0f, 0.0f});
    CFortress enemyFortress(1);
    enemyFortress.SetPosition({100.0f, 100.0f, 0.0f});
    CTestOutpost owned(0);
    owned.SetPosition({100.0f, -100.0f, 0.0f});
    CTestOutpost enemyOutpost(1);
    enemyOutpost.SetPosition({100.0f, 0.0f, 0.0f});
    CTestOutpost neutral(-1);
    neutral.SetPosition({0.0f, 200.0f, 0.0f});
    fogRebuildTeam(0);

    const struct { const char* name; Vec3 at; bool visible; } cases[] = {
        {"fortress radius 100, inside", {-10.0f, 0.0f, 0.0f}, true},
        {"fortress radius 100, outside", {10.0f, 0.0f, 0.0f}, false},
        {"outpost radius 20, inside", {116.0f, -100.0f, 0.0f}, true},
        {"outpost radius 20, outside", {124.0f, -100.0f, 0.0f}, false},
        {"enemy fortress", {100.0f, 100.0f, 0.0f}, false},
        {"enemy outpost", {100.0f, 0.0f, 0.0f}, false},
        {"neutral outpost", {0.0f, 200.0f, 0.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fogIsVisible(c.at, 0), c.visible) << c.name;
}

TEST_F(FogOfWar, CraftsRevealTheirRadarRangeWhileActive) {
    CPlayer* pilot = addPlayer(0);
    pilot->def.RadarRange = 20.0f;
    pilot->totalStats.RadarRangeBonus = 1.0f;        // m = 2
    pilot->guardianRadarMult = 2.25f;     // two radar guardians of 1.5: radius 90
    CVarnTitan craft(pilot);
    craft.SetPosition({0.0f, 0.0f, 0.0f});
    pilot->craft = &craft;

    CPlayer* enemy = addPlayer(1);
    enemy->def.RadarRange = 200.0f;
    CVarnTitan enemyCraft(enemy);
    enemyCraft.SetPosition({-200.0f, 0.0f, 0.0f});
    enemy->craft = &enemyCraft;

    fogRebuildTeam(0);
    EXPECT_TRUE(fogIsVisible({86.0f, 0.0f, 0.0f}, 0));
    EXPECT_FALSE(fogIsVisible({94.0f, 0.0f, 0.0f}, 0));
    EXPECT_FALSE(fogIsVisible({-200.0f, 0.0f, 0.0f}, 0)) << "the enemy's craft sees for its own team";

    pilot->dead = true;
    fogRebuildTeam(0);
    EXPECT_FALSE(fogIsVisible({0.0f, 0.0f, 0.0f}, 0));
    pilot->craft = nullptr;
    fogRebuildTeam(0);
    EXPECT_FALSE(fogIsVisible({0.0f, 0.0f, 0.0f}, 0));
}

TEST_F(FogOfWar, UnitsThatAreCarriedOrHiddenDoNotSee) {
    addPlayer(0);
    const struct { const char* name; uint32_t flags; bool sees; } cases[] = {
        {"plain", 0u, true},
        {"mine and flag core", kUnitFlagMine | kUnitFlagCore, true},
        {"carried", kUnitFlagCarried, false},
        {"hidden (bit 30)", kUnitFlagKilled, false},
        {"hidden (bit 31)", kUnitFlagGuardian, false},
    };
    for (const auto& c : cases) {
        CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f}, 20.0f);
        unit->unitFlags = c.flags;
        fogRebuildTeam(0);
        EXPECT_EQ(fogIsVisible({10.0f, 0.0f, 0.0f}, 0), c.sees) << c.name;
        unitListRemove(unit);
    }
}

TEST_F(FogOfWar, WhoseUnitsSeeForWhichTeam) {
    addPlayer(0);                                      // slot 0
    addPlayer(1);                                      // slot 1
    addPlayer(2);                                      // slot 2, on the creeps' team
    addUnit(0, {-200.0f, 0.0f, 0.0f}, 10.0f);
    addUnit(1, {-100.0f, 0.0f, 0.0f}, 10.0f);
    addUnit(2, {0.0f, 0.0f, 0.0f}, 10.0f);
    addUnit(6, {100.0f, 0.0f, 0.0f}, 10.0f);
    addUnit(7, {200.0f, 0.0f, 0.0f}, 10.0f);
    CUnit* sweeper = addUnit(7, {200.0f, 100.0f, 0.0f}, 20.0f);
    sweeper->UnitSpecial = kUnitSpecialSweep;
    sweeper->worldMatrix.m[0] = -1.0f;   // turned about z to face -y
    sweeper->worldMatrix.m[5] = -1.0f;
    sweeper->rangeArcCos = 0.8f;
    for (int team = 0; team < 3; ++team)
        fogRebuildTeam(team);

    const struct { const char* name; Vec3 at; bool team0, team1, team2; } cases[] = {
        {"slot 0's unit", {-200.0f, 0.0f, 0.0f}, true, false, false},
        {"slot 1's unit", {-100.0f, 0.0f, 0.0f}, false, true, false},
        {"a team-2 player's own unit sees for nobody", {0.0f, 0.0f, 0.0f}, false, false, false},
        {"list 6", {100.0f, 0.0f, 0.0f}, false, false, true},
        {"list 7", {200.0f, 0.0f, 0.0f}, false, false, true},
        {"list 7 sweep, ahead", {200.0f, 88.0f, 0.0f}, false, false, true},
        {"list 7 sweep, behind", {200.0f, 112.0f, 0.0f}, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fogIsVisible(c.at, 0), c.team0) << c.name;
        EXPECT_EQ(fogIsVisible(c.at, 1), c.team1) << c.name;
        EXPECT_EQ(fogIsVisible(c.at, 2), c.team2) << c.name;
    }
}

TEST_F(FogOfWar, EnemyJammersEraseAndCraftsUnjamAroundThemselves) {
    CPlayer* pilot = addPlayer(0);                 // slot 0
    pilot->totalStats.RadarRangeBonus = 1.0f;                 // m = 2
    pilot->def.RadarUnjamRange = 10.0f;           // radius 20
    CVarnTitan craft(pilot);
    craft.SetPosition({-100.0f, 0.0f, 0.0f});
    pilot->craft = &craft;
    addPlayer(1)->totalStats.RadarRangeBonus = 1.0f;          // slot 1, the enemy
    addPlayer(0);                                  // slot 2, an ally

    CFortress fortress(0);
    fortress.SetPosition({0.0f, 0.0f, 0.0f});      // radius 100: covers the examples
    CFortress enemyFortress(1);
    enemyFortress.SetPosition({0.0f, 0.0f, 0.0f});   // radius 100 for team 1 too

    auto jammer = [&](int slot, const Vec3& at, float jam) {
        CUnit* unit = addUnit(slot, at, 0.0f);
        unit->RadarJamRange = jam;
        return unit;
    };
    jammer(1, {50.0f, 0.0f, 0.0f}, 10.0f);            // enemy: erases 10, not scaled by m
    jammer(2, {-50.0f, 50.0f, 0.0f}, 10.0f);          // ally: erases nothing
    jammer(6, {0.0f, -50.0f, 0.0f}, 10.0f);           // list 6: jams teams 0 and 1
    jammer(1, {-100.0f, 0.0f, 0.0f}, 40.0f);          // on the craft; the craft unjams 20
    jammer(1, {0.0f, 50.0f, 0.0f}, 10.0f)->unitFlags = kUnitFlagCarried;   // carried: no jamming
    fogRebuildTeam(0);
    fogRebuildTeam(1);

    const struct { const char* name; Vec3 at; bool visible; } cases[] = {
        {"enemy jammer centre", {50.0f, 0.0f, 0.0f}, false},
        {"enemy jammer, just inside 10", {56.0f, 0.0f, 0.0f}, false},
        {"enemy jammer, outside 10", {64.0f, 0.0f, 0.0f}, true},
        {"ally jammer", {-50.0f, 50.0f, 0.0f}, true},
        {"list 6 jammer", {0.0f, -50.0f, 0.0f}, false},
        {"carried jammer", {0.0f, 50.0f, 0.0f}, true},
        {"unjammed by the craft", {-90.0f, 0.0f, 0.0f}, true},
        {"jammed beyond the craft's unjam radius", {-75.0f, 0.0f, 0.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fogIsVisible(c.at, 0), c.visible) << c.name;

    // Team 1: its own jammers do not erase, list 6 still does.
    EXPECT_TRUE(fogIsVisible({50.0f, 0.0f, 0.0f}, 1));
    EXPECT_FALSE(fogIsVisible({0.0f, -50.0f, 0.0f}, 1));
}

TEST_F(FogOfWar, Team2IsJammedOnlyByPlayersAndNeverUnjammed) {
    addUnit(6, {0.0f, 0.0f, 0.0f}, 60.0f);
    CUnit* ownJammer = addUnit(7, {30.0f, 0.0f, 0.0f}, 0.0f);
    ownJammer->RadarJamRange = 10.0f;
    CPlayer* enemy = addPlayer(0);
    enemy->def.RadarUnjamRange = 100.0f;
    CVarnTitan craft(enemy);
    craft.SetPosition({-30.0f, 0.0f, 0.0f});
    enemy->craft = &craft;
    addUnit(0, {-30.0f, 0.0f, 0.0f}, 0.0f)->RadarJamRange = 10.0f;
    CPlayer* creepSide = addPlayer(2);
    creepSide->def.RadarRange = 200.0f;
    creepSide->def.RadarUnjamRange = 100.0f;
    CVarnTitan creepCraft(creepSide);
    creepCraft.SetPosition({-30.0f, 0.0f, 0.0f});
    creepSide->craft = &creepCraft;
    fogRebuildTeam(2);

    EXPECT_TRUE(fogIsVisible({30.0f, 0.0f, 0.0f}, 2)) << "lists 6 and 7 do not jam their own team";
    EXPECT_FALSE(fogIsVisible({-30.0f, 0.0f, 0.0f}, 2)) << "a player's jammer, no unjam for team 2";
    EXPECT_FALSE(fogIsVisible({100.0f, 0.0f, 0.0f}, 2)) << "team 2 crafts do not see";
}

// ---------------------------------------------------------------------------
// The checksum

// The grids' sum keeps what it can of the last one (a grid unchanged since
// is not hashed again); it must still be the hash of every grid's bytes
// from the state it is given, with either parity, on grids that change,
// stay, and change back.
TEST_F(FogOfWar, GridChecksumIsTheHashOfTheGridsBytes) {
    auto direct = [](uint32_t state, bool parity) {
        std::vector<uint8_t> bytes;
        for (int team = 0; team < kFogTeams; ++team)
            for (uint32_t w : fogGrid(team)->words)
                for (int k = 0; k < 4; ++k)
                    bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
        nameHashAppend(bytes.data(), bytes.size(), state, parity);
        return state;
    };
    addPlayer(0);
    addPlayer(1);
    CUnit* scout = addUnit(0, {0.0f, 0.0f, 0.0f}, 30.0f);
    addUnit(6, {-100.0f, 0.0f, 0.0f}, 25.0f);
    const float path[] = {0.0f, 40.0f, 40.0f, 0.0f, 80.0f, 0.0f};
    for (uint32_t tick = 0; tick < 12; ++tick) {
        scout->SetPosition({path[tick % 6], 0.0f, 0.0f});
        stepCounter = tick;
        fogUpdateTick();
        for (const uint32_t start : {kNameHashStart, 0u, 0x80000001u, 0x0F0F1234u * (tick + 1)}) {
            for (const bool parity : {true, false}) {
                SCOPED_TRACE(testing::Message() << "tick " << tick << " state " << start << " parity " << parity);
                uint32_t state = start;
                bool p = parity;
                fogAddToSyncHash(state, p);
                EXPECT_EQ(state, direct(start, parity));
                EXPECT_EQ(p, parity);
            }
        }
    }
}

TEST_F(FogOfWar, GridChecksumIsTheSameForTheSameMatch) {
    // Two runs of the same six ticks with a moving unit give the same
    // checksum every tick; every grid takes part in it.
    auto run = [&]() {
        reset();
        for (CUnit* unit : units)
            delete unit;
        units.clear();
        addPlayer(0);
        addPlayer(1);
        CUnit* scout = addUnit(0, {0.0f, 0.0f, 0.0f}, 30.0f);
        addUnit(1, {100.0f, 0.0f, 0.0f}, 30.0f)->RadarJamRange = 8.0f;
        addUnit(6, {-100.0f, 0.0f, 0.0f}, 25.0f);
        std::vector<uint32_t> sums;
        for (uint32_t tick = 0; tick < 6; ++tick) {
            stepCounter = tick;
            fogUpdateTick();
            sums.push_back(gridsHash());
            scout->SetPosition({10.0f * static_cast<float>(tick + 1), 0.0f, 0.0f});
        }
        return sums;
    };
    const std::vector<uint32_t> first = run();
    const std::vector<uint32_t> second = run();
    EXPECT_EQ(first, second);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NE(first[i], first[i - 1]) << "tick " << i << " changed a grid";

    // One more cell in team 2's grid alone changes the sum, and the sum
    // continues the state it is given.
    const uint32_t before = gridsHash();
    addUnit(6, {200.0f, 200.0f, 0.0f}, 4.0f);
    fogRebuildTeam(2);
    EXPECT_NE(gridsHash(), before);
    uint32_t state = 0x12345678u;
    bool parity = false;
    fogAddToSyncHash(state, parity);
    EXPECT_NE(state, gridsHash());
}

}  // namespace
