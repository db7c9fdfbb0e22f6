// A unit's configuration lines and the spawn line a dying unit queues.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/testGameApp.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// A placed object with a model instance, for ". latch" to find.
class CMountStub : public CPhysObj {
public:
    CMountStub() : CPhysObj(false) {}
    CModelInstance* GetModelInstance() override { return instance; }
    // Not owned: the test keeps the instance alive. Null stands for an object without a model, on
    // which no node can be found.
    CModelInstance* instance = nullptr;
};

// Collects the text of the queued console lines in queue order. Records that are no longer live
// are skipped, so cancelled lines don't count.
std::vector<std::string> pendingLines() {
    std::vector<std::string> lines;
    for (const CPendingCmd* record : consolePendingQueue()) {
        if (record->IsLive())
            lines.emplace_back(record->text, record->length);
    }
    return lines;
}

// An orderable tank; players 0..3, player 3 of team 1, the others team 0.
class UnitConfig : public testing::Test {
protected:
    // Clears what an earlier test may have left before building anything. The catalogue has to be
    // loaded before the type id and type info are looked up, and the unit gets both by hand
    // because it is built without a definition.
    void SetUp() override {
        reset();
        test_units::loadCatalogueText(test_units::typeBlock("Tank", kUnitCategoryCombat));
        for (int slot = 0; slot < 4; ++slot) {
            CPlayer* player = createPlayer();
            player->SetExists(true);
            player->team = slot == 3 ? 1 : 0;
        }
        u = std::make_unique<CUnit>(nullptr, matIdentity(), nullptr);
        u->typeId   = test_units::typeId("Tank");
        u->typeInfo = unitTypeByIndex(u->typeId);
    }
    // The unit goes first, because it points into the type table that reset() clears.
    void TearDown() override {
        u.reset();
        reset();
    }
    // Runs before and after each test, as all of this state is global. Reseeding makes the
    // lockstep numbers the same on every run.
    static void reset() {
        destroyAllPlayers();
        unitListsClear();
        unitTypeTableResetForTest();
        unmountAllPacks();
        matchStateReset();
        consoleCancelAll();
        symTableReset();
        lockstepRandomReseed();
    }
    // Returns whether the unit recognised the line. The tests compare this with the fields, since
    // a line can be accepted and still fall back to a default.
    bool Apply(const char* line) {
        CConsoleArgs args(line);
        return u->ApplyConfigCommand(&args);
    }

    std::unique_ptr<CUnit> u;
};

// A team line needs a value after the keyword, which is matched without regard to case. The side
// is copied from the player in that slot: slot 3 gives 1, slot 2 gives 0. A value that can't be
// used falls back to slot 0, and the line still counts as handled.
TEST_F(UnitConfig, TeamLinesSetOwnerAndSide) {
    struct Case { const char* line; bool handled; int teamId; int side; };
    const Case cases[] = {
        {". team 3", true, 3, 1},
        {". TEAM 2", true, 2, 0},
        {". Team 5", true, 5, 2},          // no such player: side 2
        {". team 7x", true, 7, 2},         // the leading number
        {". team x", true, 0, 0},          // no number: slot 0
        {". team 9", true, 0, 0},          // outside the lists: slot 0
        {". team -1", true, 0, 0},
        {". team", false, 6, 4},           // two tokens: not a team line
        {"team 3", false, 6, 4},           // not for an object
    };
    for (const Case& c : cases) {
        // No handled line produces 6 or 4, so these values show when a refused line has left both
        // fields alone.
        u->TeamID = 6;
        u->alliedTeamID = 4;
        EXPECT_EQ(Apply(c.line), c.handled) << c.line;
        EXPECT_EQ(u->TeamID, c.teamId) << c.line;
        EXPECT_EQ(u->alliedTeamID, c.side) << c.line;
    }
}

TEST_F(UnitConfig, OrderAbductionAndUnknownLines) {
    EXPECT_TRUE(Apply(". ORDER attackenemy"));
    EXPECT_EQ(u->order, kOrderAttackEnemy);
    // Order names must match in full. A mere beginning of one is accepted as a line but sets -1,
    // no order.
    EXPECT_TRUE(Apply(". order Attack"));
    EXPECT_EQ(u->order, -1);
    EXPECT_FALSE(Apply(". order"));
    EXPECT_EQ(u->order, -1);

    EXPECT_TRUE(Apply(". abductRes 0.25"));
    EXPECT_EQ(u->AbductRes, 0.25f);
    // A keyword without its value is refused and the earlier value stays.
    EXPECT_FALSE(Apply(". abductres"));
    EXPECT_EQ(u->AbductRes, 0.25f);

    EXPECT_TRUE(Apply(". levelSC"));     // the placed object's own keyword
    EXPECT_FALSE(Apply(". wobble 3"));
    EXPECT_FALSE(Apply("."));
}

// The line swaps both the update and the draw callback. The number is optional: without one the
// config byte keeps its 7, with one it becomes 4.
TEST_F(UnitConfig, UnitPropTurnsTheUnitIntoAProp) {
    u->configByte = 7;
    EXPECT_TRUE(Apply(". unitprop"));
    EXPECT_EQ(u->configByte, 7);
    EXPECT_TRUE(u->updateCallback == &CUnit::UpdateUnitProp);
    EXPECT_TRUE(u->drawCallback == &CUnit::DrawUnitProp);
    EXPECT_TRUE(Apply(". UNITPROP 4"));
    EXPECT_EQ(u->configByte, 4);
}

// A numeric name is used as the counter itself, other names by their hash. 4294967297 is 2^32 + 1,
// so 1 is left in 32 bits. The symbol is created at "0" under the text as written, not under the
// shortened number.
TEST_F(UnitConfig, DIncNamesTheCounterByNumberOrByName) {
    struct Case { const char* line; const char* symbol; uint32_t counter; };
    const Case cases[] = {
        {". dInc 12345", "12345", 12345u},
        {". dinc S_DCount", "S_DCount", nameHash("S_DCount")},
        {". DINC 4294967297", "4294967297", 1u},    // the low 32 bits
    };
    for (const Case& c : cases) {
        u->counterSymbol = 0;
        EXPECT_TRUE(Apply(c.line)) << c.line;
        EXPECT_EQ(u->counterSymbol, c.counter) << c.line;
        EXPECT_STREQ(symGetPtr(c.symbol), "0") << c.line;
    }
    // An existing symbol keeps its count; a line without a name is none.
    symSet("S_DCount", "4");
    EXPECT_TRUE(Apply(". dInc S_DCount"));
    // The line must not reset a running count, as several units may name the same counter.
    EXPECT_STREQ(symGetPtr("S_DCount"), "4");
    u->counterSymbol = 0;
    EXPECT_FALSE(Apply(". dInc"));
    EXPECT_EQ(u->counterSymbol, 0u);
}

// Latching goes in steps: find the object, then its node, then take the time. Each failure keeps
// what was found so far, so an object without the node is still mounted, with no node and the old
// time. The line counts as handled in all these cases.
TEST_F(UnitConfig, LatchFollowsANamedObjectsNode) {
    CModel model;
    model.skeleton = std::make_unique<CSkeleton>();
    model.skeleton->AddRoot("bone_slot1", matTranslation({1.0f, 0.0f, 0.0f}));
    model.skeleton->UpdateWorld();
    auto instance = std::make_unique<CModelInstance>(&model, 0, nullptr);
    CMountStub shelf;
    shelf.SetName("shelf");
    CMountStub bare;
    bare.SetName("bare");

    struct Case { const char* line; CPhysObj* mount; bool node; float time; };
    const Case cases[] = {
        {". latch nobody bone_slot1 3", nullptr, false, 9.0f},
        {". latch bare bone_slot1 3", &bare, false, 9.0f},
        {". latch shelf bone_none 3", &shelf, false, 9.0f},
        {". LATCH shelf bone_slot1 2.5", &shelf, true, 2.5f},
    };
    for (const Case& c : cases) {
        shelf.instance = instance.get();
        u->mount = nullptr;
        u->mountNode = nullptr;
        // 9 appears in none of the lines, so it shows when the time was not written.
        u->mountTime = 9.0f;
        EXPECT_TRUE(Apply(c.line)) << c.line;
        EXPECT_EQ(u->mount.Get(), c.mount) << c.line;
        EXPECT_EQ(u->mountNode != nullptr, c.node) << c.line;
        EXPECT_EQ(u->mountTime, c.time) << c.line;
    }
    // The time is required; a line without it is refused and leaves the last case's mount in
    // place.
    EXPECT_FALSE(Apply(". latch shelf bone_slot1"));
    // Latched again to an object without the node: the shelf's node goes.
    EXPECT_TRUE(Apply(". latch bare bone_slot1 4"));
    EXPECT_EQ(u->mount.Get(), &bare);
    EXPECT_EQ(u->mountNode, nullptr);
    // Still the 2.5 of the shelf: the 4 is not taken because the node was not found.
    EXPECT_EQ(u->mountTime, 2.5f);
    // The objects are locals and go before the unit does, so the unit has to let go of them here.
    u->mount = nullptr;
}

// ---------------------------------------------------------------- spawn on destroy

class UnitSpawnOnDestroy : public UnitConfig {
protected:
    void SetUp() override {
        UnitConfig::SetUp();
        def.UnitSpawnOnDestroy = "R";
        u->sharedDef = &def;
        u->TeamID = 3;
        u->SetPosition({1.0f, 2.0f, 0.5f});
    }
    // The next lockstep number, without drawing it.
    static int32_t peekLockstep() {
        // The lanes are the generator's whole position: saving them, drawing and putting them back
        // leaves the sequence as it was.
        const LockstepLanes lanes = lockstepRandomLanes();
        const int32_t value = lockstepRandom();
        lockstepRandomSetLanes(lanes);
        return value;
    }

    // The unit holds a plain pointer to this. That works because TearDown destroys the unit before
    // the fixture's members go.
    CUnitSharedDef def{nullptr};
};

// The second argument is added to the unit's position: 1 + 0.25 and 2 + 0.25 give 1.25 and 2.25.
// The two /data values contain blanks, so they are quoted to stay single arguments.
TEST_F(UnitSpawnOnDestroy, TheLineSpawnsTheRecordForTheOwnerToCapture) {
    u->SpawnOnDestroy(100, {0.0f, 0.0f, 0.0f});
    u->SpawnOnDestroy(100, {0.25f, 0.25f, 0.0f});
    const std::vector<std::string> expected = {
        "spawn R /pos 1.000000 2.000000 0.500000 /team 3 /data \". team 3\" /data \". order CaptureOutpost\"",
        "spawn R /pos 1.250000 2.250000 0.500000 /team 3 /data \". team 3\" /data \". order CaptureOutpost\"",
    };
    EXPECT_EQ(pendingLines(), expected);
    for (const CPendingCmd* record : consolePendingQueue()) {
        if (!record->IsLive())
            continue;
        EXPECT_EQ(record->delay, 0.2f);
        EXPECT_EQ(record->target, nullptr);
        EXPECT_EQ(record->flags, 0u);
    }
    // The line reads back as the spawn command takes it.
    CConsoleArgs args(expected[0]);
    // Each quoted value counts as one token, which puts the two lines for the new unit at 9 and
    // 11.
    ASSERT_EQ(args.tokenCount, 12);
    EXPECT_STREQ(args.Arg(9), ". team 3");
    EXPECT_STREQ(args.Arg(11), ". order CaptureOutpost");
}

// The queued line, run by the console, asks the factory for the record at
// the point, for the dead unit's owner, with the two lines for the new unit.
TEST_F(UnitSpawnOnDestroy, TheSpawnCommandHandsTheFactoryWhatTheLineSays) {
    // Stands in for the game's factory and keeps what it was asked for. It returns null, so no
    // object is made.
    struct CSpawnWatch : public CTestGameApp {
        CPhysObj* CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3&,
                                    const std::vector<std::string>& configLines, int team,
                                    const std::vector<std::string>&, const std::vector<float>&,
                                    const std::vector<float>&) override {
            ++calls;
            record = recordName;
            // Elements 12 to 14 of the matrix hold the translation.
            at = {transform.m[12], transform.m[13], transform.m[14]};
            lines = configLines;
            owner = team;
            return nullptr;
        }
        int calls = 0;
        std::string record;
        Vec3 at{0.0f, 0.0f, 0.0f};
        std::vector<std::string> lines;
        int owner = -1;
    } app;
    setGameApp(&app);
    u->SpawnOnDestroy(100, {0.25f, 0.25f, 0.0f});
    consoleRunPending(0.1f);
    EXPECT_EQ(app.calls, 0);      // not before 0.2 s
    consoleRunPending(0.1f);
    // Three steps make 0.3 s, past the delay of 0.2 s. The count of 1 checked below also shows
    // that the line did not run twice.
    consoleRunPending(0.1f);
    // The app is a local, so the global pointer is cleared before the first ASSERT, which could
    // leave the function early.
    setGameApp(nullptr);
    ASSERT_EQ(app.calls, 1);
    EXPECT_EQ(app.record, "R");
    EXPECT_EQ(app.at.x, 1.25f);
    EXPECT_EQ(app.at.y, 2.25f);
    EXPECT_EQ(app.at.z, 0.5f);
    EXPECT_EQ(app.owner, 3);
    EXPECT_EQ(app.lines, (std::vector<std::string>{". team 3", ". order CaptureOutpost"}));
}

// The comparison includes the chance itself, so 50 spawns on 51 of the 100 values. The seed is
// fixed, so the 3000 draws are the same on each run.
TEST_F(UnitSpawnOnDestroy, OneLockstepNumberDecidesBelow100) {
    // Chance 50 spawns on 0..50 of the number's last two digits.
    bool seen[100] = {};
    int spawnsPerValue = 0;
    for (int i = 0; i < 3000; ++i) {
        const int32_t next = peekLockstep();
        const size_t before = pendingLines().size();
        u->SpawnOnDestroy(50, {0.0f, 0.0f, 0.0f});
        const bool spawned = pendingLines().size() > before;
        ASSERT_EQ(spawned, next % 100 <= 50) << next;
        ASSERT_NE(peekLockstep(), next);           // the number was drawn
        // Values repeat over the draws, so each one is counted the first time it turns up.
        if (!seen[next % 100]) {
            seen[next % 100] = true;
            spawnsPerValue += spawned ? 1 : 0;
        }
        consoleCancelAll();
    }
    int values = 0;
    for (bool s : seen)
        values += s ? 1 : 0;
    // The count of 51 means something only if all 100 values have been seen.
    ASSERT_EQ(values, 100);
    EXPECT_EQ(spawnsPerValue, 51);
}

// A chance of 0 has to be refused before the roll, because the inclusive comparison would let it
// spawn on a 0. The record name goes into the line unquoted, where a blank, a quote or a control
// character would change how the line splits.
TEST_F(UnitSpawnOnDestroy, NothingSpawnsWithoutAChanceOrAPlainRecordName) {
    struct Case { const char* name; int chance; const char* record; bool spawns; };
    const Case cases[] = {
        {"chance 0", 0, "R", false},
        {"a negative chance", -5, "R", false},
        {"chance above 100", 250, "R", true},
        {"no record", 100, "", false},
        {"a blank in the name", 100, "R /team 0", false},
        {"a quote in the name", 100, "R\"", false},
        {"a tab in the name", 100, "R\tX", false},
        {"a line break in the name", 100, "R\nexit", false},
        {"a delete character", 100, "R\x7f", false},
        {"a plain name", 100, "Tank_Heavy-2", true},
    };
    for (const Case& c : cases) {
        def.UnitSpawnOnDestroy = c.record;
        const LockstepLanes before = lockstepRandomLanes();
        u->SpawnOnDestroy(c.chance, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(pendingLines().size(), c.spawns ? 1u : 0u) << c.name;
        const LockstepLanes after = lockstepRandomLanes();
        // None of these cases may advance the generator, including those that spawn: from 100 up
        // the result is certain and needs no roll.
        EXPECT_TRUE(before.z == after.z && before.w == after.w) << c.name << ": no number drawn";
        consoleCancelAll();
    }
    // Without a shared definition there is no record name to read, so even a certain chance queues
    // nothing.
    u->sharedDef = nullptr;
    u->SpawnOnDestroy(100, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(pendingLines().empty());
}

}  // namespace
